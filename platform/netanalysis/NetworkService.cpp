// The connector to network data services and the check that tells them
// from other addresses: both read the service's description at
// "<address>?f=json" through the downloads, which reach https addresses of
// allowed hosts only and refuse the rest before connecting.
#include "netanalysis/NetworkDataset.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "com/utf8.h"
#include "elemfound/DataElement.h"
#include "oxbase/BString.h"
#include "toolrunner/Download.h"

#include <boost/json.hpp>

namespace json = boost::json;

namespace netanalysis {

// Both outputs are written only after the whole text has been accepted, so a refused description
// leaves the caller's values as they were. For example,
// {"networkDataset":{"name":"Roads","travelModes":[{"name":"Walk"}]}} gives the name Roads and one
// mode, Walk.
HRESULT ReadServiceDescription(std::string_view text, std::wstring& name, std::vector<TravelModeEntry>& modes)
{
    return kavo::Boundary([&]() -> HRESULT {
        // With an error code passed in, malformed JSON is reported through it and not by an
        // exception; valid JSON that is not an object is refused by the same test.
        std::error_code error;
        const json::value parsed = json::parse(json::string_view(text.data(), text.size()), error);
        RETURN_HR_IF(E_INVALIDARG, error || !parsed.is_object());
        const json::value* network = parsed.as_object().if_contains("networkDataset");
        RETURN_HR_IF(E_INVALIDARG, !network || !network->is_object());
        const json::object& description = network->as_object();
        std::wstring readName;
        // The name is optional: without one the result is an empty name, but a name of another
        // type, even null, refuses the whole description.
        if (const json::value* given = description.if_contains("name")) {
            RETURN_HR_IF(E_INVALIDARG, !given->is_string());
            readName = WideFromUtf8(std::string_view(given->as_string()));
            // Measured after the conversion, so the limit counts wide characters and not UTF-8
            // bytes.
            RETURN_HR_IF(E_INVALIDARG, readName.size() > kMaxTravelModeName);
        }
        std::vector<TravelModeEntry> read;
        // A missing list means no travel modes. The list's length is checked before any entry is
        // converted, which bounds the work a large answer can cause.
        if (const json::value* list = description.if_contains("travelModes")) {
            RETURN_HR_IF(E_INVALIDARG, !list->is_array() || list->as_array().size() > kMaxTravelModes);
            for (const json::value& item : list->as_array()) {
                // One entry that is not an object or has no text name fails the whole list;
                // entries are not skipped.
                const json::object* mode = item.if_object();
                RETURN_HR_IF(E_INVALIDARG, !mode);
                const json::value* modeName = mode->if_contains("name");
                RETURN_HR_IF(E_INVALIDARG, !modeName || !modeName->is_string());
                TravelModeEntry entry;
                entry.name = WideFromUtf8(std::string_view(modeName->as_string()));
                RETURN_HR_IF(E_INVALIDARG, entry.name.size() > kMaxTravelModeName);
                // Units are treated more leniently than names: when missing or not text, the entry
                // keeps its default units.
                if (const json::value* units = mode->if_contains("units"); units && units->is_string())
                    entry.units = UnitsOfWord(std::string_view(units->as_string()));
                read.push_back(std::move(entry));
            }
        }
        name = std::move(readName);
        modes = std::move(read);
        return S_OK;
    });
}

} // namespace netanalysis

namespace {

using netanalysis::TravelModeEntry;

// The connection's own face, by which the connector knows its connections.
struct INetworkConnection : IUnknown {
    static constexpr IID iid = MakeGuid("{E18CE51F-10BE-5393-B822-EFA1925726D8}");

protected:
    // Protected and not virtual, so a holder of the interface cannot delete through it and has to
    // use Release.
    ~INetworkConnection() = default;
};

// What a connection read: the service's address, name and travel modes.
class NetworkConnection final : public platform::PlatformObject<INetworkConnection> {
public:
    // Stays empty until Describe has succeeded, and holds the address as the caller gave it,
    // without the added query.
    std::wstring address;
    std::wstring name;
    std::vector<TravelModeEntry> modes;

private:
    ~NetworkConnection() override = default;
};

// The reason a download failed, in words.
const wchar_t* DownloadReason(HRESULT hr) noexcept
{
    if (hr == Download::kRefused)
        return L"the address is refused: downloads are off, or it is not https to an allowed host";
    if (hr == Download::kTooLarge)
        return L"the service's description is larger than downloads may be";
    if (hr == Download::kTimedOut)
        return L"the service did not answer in time";
    // Every code other than the three above ends here.
    return L"the service could not be reached";
}

// An address that already has a query gets the parameter appended to it: "a/b" becomes
// "a/b?f=json" and "a/b?x=1" becomes "a/b?x=1&f=json".
std::wstring DescriptionAddress(std::wstring_view address)
{
    std::wstring asked(address);
    asked += asked.find(L'?') == std::wstring::npos ? L"?f=json" : L"&f=json";
    return asked;
}

// The description of the service at the address; the reason in words when
// it cannot be had or read.
HRESULT Describe(std::wstring_view address, NetworkConnection& connection, std::wstring& reason)
{
    std::string body;
    // The download's own code is returned unchanged beside the words, so callers can still tell a
    // refusal from a timeout.
    if (const HRESULT hr = Download::ToMemory(DescriptionAddress(address), {}, body); FAILED(hr)) {
        reason = DownloadReason(hr);
        return hr;
    }
    if (const HRESULT hr = netanalysis::ReadServiceDescription(body, connection.name, connection.modes); FAILED(hr)) {
        reason = L"the address does not describe a network data service";
        return hr;
    }
    connection.address = std::wstring(address);
    return S_OK;
}

// Connect does the only download and keeps the result in the connection; GetDataElement builds its
// element from those stored fields without asking the service again.
class NetworkSourceConnector final : public platform::PlatformObject<INetworkSourceConnector> {
public:
    HRESULT Connect(BSTR address, LONG, LONG, BSTR* errorText, IUnknown** connection) override
    {
        // The error text is optional, and is cleared first so that it holds null on every path
        // that does not set it.
        if (errorText)
            *errorText = nullptr;
        CLEAR_OUT_OR_RETURN(connection);
        return kavo::Boundary([&]() -> HRESULT {
            // The pointer takes over the new object's first reference and drops it on leaving. The
            // AddRef below gives the caller a reference of its own, without which the returned
            // connection would already be destroyed.
            const auto made = ComPtr<NetworkConnection>::attach(new NetworkConnection());
            std::wstring reason;
            if (const HRESULT hr = Describe(BstrView(address), *made, reason); FAILED(hr)) {
                // The words accompany the failure code and do not replace it, though a failure to
                // copy them is returned in its place.
                if (errorText)
                    RETURN_IF_FAILED(CopyToBstr(reason, errorText));
                return hr;
            }
            *connection = static_cast<INetworkConnection*>(made.get());
            (*connection)->AddRef();
            return S_OK;
        });
    }

    HRESULT GetDataElement(IUnknown* connection, IDataElement** element) override
    {
        CLEAR_OUT_OR_RETURN(element);
        // The interface query finds the connection and the cast reaches its fields. A cast of null
        // gives null, so an object without the interface and one of another class both end in
        // E_INVALIDARG. The queried pointer also keeps the connection alive while its fields are
        // read.
        const auto face = QueryAs<INetworkConnection>(connection);
        const auto* read = dynamic_cast<NetworkConnection*>(face.get());
        RETURN_HR_IF_NULL(E_INVALIDARG, read);
        return netanalysis::NewServiceElement(read->address, read->name, read->modes, element);
    }

private:
    ~NetworkSourceConnector() override = default;
};

// Answers by trying the same read as Connect and throwing the result away, so each question costs
// a download.
class NetworkServiceCheck final : public platform::PlatformObject<INetworkServiceCheck> {
public:
    HRESULT IsNetworkService(LONG, BSTR address, LONG, VARIANT_BOOL* isService) override
    {
        RETURN_IF_NULL_OUT(isService);
        *isService = VARIANT_FALSE;
        return kavo::Boundary([&]() -> HRESULT {
            const auto probe = ComPtr<NetworkConnection>::attach(new NetworkConnection());
            std::wstring reason;
            // A refused address, a timeout and an unreadable description all count as "no": the
            // call still returns S_OK, and the reason is dropped.
            if (SUCCEEDED(Describe(BstrView(address), *probe, reason)))
                *isService = VARIANT_TRUE;
            return S_OK;
        });
    }

private:
    ~NetworkServiceCheck() override = default;
};

// Registration runs as this constant is initialized at load. The second class is registered only
// if the first succeeded.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_NetworkSourceConnector,
                                         &platform::CreatePlatformObject<NetworkSourceConnector>)) &&
    SUCCEEDED(
        CoRegisterPlatformFunction(CLSID_NetworkServiceCheck, &platform::CreatePlatformObject<NetworkServiceCheck>));

} // namespace
