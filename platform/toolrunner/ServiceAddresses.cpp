// Splitting a service address into its service name, service type and
// server address, by its text alone.
#include "toolrunner/GPServerUtil.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "oxbase/BString.h"

#include <optional>
#include <string>
#include <vector>

namespace GPServerUtil {
namespace {

using kavo::EqualsNoCase;
using kavo::FindNoCase;
using kavo::StartsWithNoCase;

// The types of services a server publishes, as it spells them.
constexpr std::wstring_view kServiceTypes[] = {
    L"MapServer",    L"ImageServer",    L"FeatureServer",    L"GPServer",      L"GeocodeServer",
    L"GeometryServer", L"GeoDataServer", L"GlobeServer",     L"NAServer",      L"SceneServer",
    L"StreamServer", L"VectorTileServer", L"KnowledgeGraphServer", L"MobileServer", L"UtilityNetworkServer",
};

// Protocols served on top of a map or image service.
constexpr std::wstring_view kProtocolTypes[] = {
    L"WMSServer", L"WMTS", L"WFSServer", L"WCSServer", L"KmlServer",
};

// Compares without regard to case and answers with the table's spelling, so "mapserver" in an
// address comes out as "MapServer".
template <std::size_t N>
std::optional<std::wstring_view> Known(const std::wstring_view (&table)[N], std::wstring_view segment)
{
    for (const std::wstring_view known : table)
        if (EqualsNoCase(known, segment))
            return known;
    return std::nullopt;
}

bool AllDigits(std::wstring_view text)
{
    return !text.empty() && text.find_first_not_of(L"0123456789") == std::wstring_view::npos;
}

struct ServiceParts {
    std::wstring name;
    std::wstring type;
    std::wstring server;
};

// Works from the outside in: the marker splits off the server, then the last segments give the
// type, and what is left is the name. An address whose path is
// /gis/rest/services/Roads/Streets/MapServer/3 gives a server ending in "/gis", the type
// "MapServer" and the name "Roads/Streets".
std::optional<ServiceParts> Split(std::wstring_view text)
{
    if (!StartsWithNoCase(text, L"http://") && !StartsWithNoCase(text, L"https://"))
        return std::nullopt;
    text = text.substr(0, text.find_first_of(L"?#"));
    // The longer marker is tried first, because "/services/" also occurs inside "/rest/services/"
    // and would leave "/rest" on the server part.
    std::size_t marker = FindNoCase(text, L"/rest/services/");
    std::size_t markerLength = 15;
    if (marker == std::wstring_view::npos) {
        marker = FindNoCase(text, L"/services/");
        markerLength = 10;
    }
    const std::size_t schemeEnd = text.find(L"//") + 2;
    if (marker == std::wstring_view::npos || marker <= schemeEnd)
        return std::nullopt;

    std::wstring_view rest = text.substr(marker + markerLength);
    while (!rest.empty() && rest.back() == L'/')
        rest.remove_suffix(1);
    std::vector<std::wstring_view> segments;
    // The <= lets an empty rest still give one empty segment, which the check below refuses, so
    // segments.back() is valid after it.
    for (std::size_t start = 0; start <= rest.size();) {
        const std::size_t end = std::min(rest.find(L'/', start), rest.size());
        segments.push_back(rest.substr(start, end - start));
        start = end + 1;
    }
    // A doubled slash inside the path shows up here as an empty segment; trailing slashes are
    // already gone.
    for (const std::wstring_view segment : segments)
        if (segment.empty())
            return std::nullopt;

    // A closing number is dropped, so "Roads/MapServer/3" is read as "Roads/MapServer".
    if (segments.size() > 1 && AllDigits(segments.back()))
        segments.pop_back();
    if (segments.empty())
        return std::nullopt;
    std::optional<std::wstring_view> type;
    // A protocol counts only directly after a known service type, and both segments go:
    // "Roads/MapServer/WMSServer" has the type WMSServer and the name Roads.
    if (const auto protocol = Known(kProtocolTypes, segments.back());
        protocol && segments.size() > 1 && Known(kServiceTypes, segments[segments.size() - 2])) {
        type = protocol;
        segments.resize(segments.size() - 2);
    } else if ((type = Known(kServiceTypes, segments.back()))) {
        segments.pop_back();
    }
    // One name, under at most one folder.
    if (!type || segments.empty() || segments.size() > 2)
        return std::nullopt;

    ServiceParts parts;
    parts.server = std::wstring(text.substr(0, marker));
    parts.type = std::wstring(*type);
    parts.name = std::wstring(segments.front());
    if (segments.size() == 2)
        parts.name += L"/" + std::wstring(segments.back());
    return parts;
}

} // namespace

HRESULT GetInfoFromServiceURL(BSTR address, BSTR* name, BSTR* type, BSTR* server)
{
    CLEAR_OUT_OR_RETURN(name);
    CLEAR_OUT_OR_RETURN(type);
    CLEAR_OUT_OR_RETURN(server);
    return kavo::Boundary([&]() -> HRESULT {
        // A null address has length 0, so it becomes an empty view, which Split refuses.
        const auto parts = Split(std::wstring_view(address ? address : L"", SysStringLen(address)));
        RETURN_HR_IF(E_FAIL, !parts);
        // The three strings are built before an output is set, so a throw while building them
        // leaves the outputs cleared.
        BString n(parts->name), t(parts->type), s(parts->server);
        *name = n.detach();
        *type = t.detach();
        *server = s.detach();
        return S_OK;
    });
}

} // namespace GPServerUtil
