/*
 * Splits a path through a ".wex" connection file into its parts and turns them into a workspace or
 * dataset name. SplitGeodataServicePath does the text work alone; CanParse keeps just its verdict,
 * while Parse runs it again and then calls the geodata server. With no dataset path the server's
 * workspace name is the result, and the workspace is not opened here. Otherwise the workspace
 * comes from the thread's dataset cache, or is opened and added to it, and the dataset is resolved
 * inside it.
 */
#include "dataelements/parsers/WexCatalogPathParser.h"

#include "dataelements/parsers/ServiceParsing.h"

#include "cloudlink/GeodataServer.h"
#include "com/bstr.h"
#include "com/errors.h"
#include "elemfound/GPCatalogPath.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IWorkspace.h"
#include "veltraxis/IDEUtilities.h"

#include <cwctype>

namespace kavo {
namespace {

constexpr std::wstring_view kConnectionExtension = L".wex";
constexpr std::wstring_view kTimestampProperty = L"HISTORICAL_TIMESTAMP";

bool IsBlank(wchar_t c) noexcept { return std::iswspace(static_cast<wint_t>(c)) != 0; }

// The result is a view into the caller's text and must not outlive it; text made of blanks alone
// gives an empty view.
std::wstring_view TrimStart(std::wstring_view text) noexcept
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

std::wstring_view TrimEnd(std::wstring_view text) noexcept
{
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

bool SplitGeodataServicePath(std::wstring_view path, GeodataServicePath& parts)
{
    // Cleared first and filled only after the tests below, so a refused path leaves the parts
    // empty.
    parts = GeodataServicePath{};
    const std::size_t at = FindNoCase(path, kConnectionExtension);
    if (at == std::wstring::npos)
        return false;
    const std::size_t fileEnd = at + kConnectionExtension.size();
    // A path that ends with the file is recognised too, but as a qualifier without a property
    // name, which Parse answers with E_INVALIDARG.
    if (fileEnd == path.size()) {
        parts.qualifier = std::wstring(path);
        return true;
    }
    // One separator follows the file, whatever it is.
    const std::wstring_view rest = path.substr(std::min(fileEnd + 1, path.size()));
    const std::size_t open = rest.find(L'(');
    if (open == std::wstring_view::npos)
        return false;
    const std::size_t close = rest.find(L')', open);
    // This is the first colon after "(", so a time such as "12:30" keeps its own colon in the
    // value. It must come before ")", or a colon in the dataset path would be taken for the
    // property's.
    const std::size_t colon = rest.find(L':', open);
    if (close == std::wstring_view::npos || colon == std::wstring_view::npos || colon > close)
        return false;

    parts.connectionFile = std::wstring(path.substr(0, fileEnd));
    // For "C:\c\geo.wex\Main (HISTORICAL_TIMESTAMP: 2024/01/31)\Roads" the rest starts at "Main":
    // the qualifier is "Main", the value "2024/01/31" and the dataset path "Roads".
    parts.qualifier = std::wstring(TrimEnd(rest.substr(0, open)));
    // Unlike the value, the name is not trimmed, so blanks around it count in the comparison
    // below.
    parts.propertyName = std::wstring(rest.substr(open + 1, colon - open - 1));
    const std::wstring value(TrimEnd(TrimStart(rest.substr(colon + 1, close - colon - 1))));
    if (EqualsNoCase(parts.propertyName, kTimestampProperty)) {
        // A date written with "\" between its parts gets "/" before the conversion. The result of
        // the conversion is ignored: a value that is no date goes on as text.
        parts.propertyValue = Variant::FromString(Replaced(value, L'\\', L'/'));
        (void)parts.propertyValue.ChangeType(VT_DATE);
    } else {
        parts.propertyValue = Variant::FromString(value);
    }
    std::wstring_view dataset = TrimStart(rest.substr(close + 1));
    // One leading separator is dropped, so "\Roads" and "Roads" give the same dataset path.
    if (!dataset.empty() && (dataset.front() == L'\\' || dataset.front() == L'/'))
        dataset.remove_prefix(1);
    parts.datasetPath = std::wstring(TrimEnd(dataset));
    return true;
}

HRESULT WexCatalogPathParser::InternalQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    return detail::FindInterface<WexCatalogPathParser, IParseNameString>(this, riid, ppv);
}

HRESULT WexCatalogPathParser::GetClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = *Identity.clsid;
    return S_OK;
}

HRESULT WexCatalogPathParser::CanParse(BSTR path, VARIANT_BOOL* accepted)
{
    RETURN_IF_NULL_OUT(accepted);
    *accepted = VARIANT_FALSE;
    return Boundary([&] {
        GeodataServicePath parts;
        *accepted = SplitGeodataServicePath(BstrView(path), parts) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

HRESULT WexCatalogPathParser::Parse(BSTR path, IName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    return Boundary([&]() -> HRESULT {
        const std::wstring_view text = BstrView(path);
        GeodataServicePath parts;
        if (!SplitGeodataServicePath(text, parts))
            return E_FAIL;
        // The value may be a date by now, so the test for empty text applies just to a VT_BSTR.
        const bool noValue = parts.propertyValue.IsEmpty() ||
                             (parts.propertyValue.vt() == VT_BSTR && BstrView(parts.propertyValue.get().bstrVal).empty());
        if (parts.qualifier.empty() || parts.propertyName.empty() || noValue)
            return E_INVALIDARG;

        ComPtr<IUnknown> server;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GeodataServer, server));
        const auto init = server.query<IGeodataServerInit>();
        const auto views = server.query<IGeodataServerViews>();
        RETURN_HR_IF(E_NOINTERFACE, !init || !views);
        RETURN_IF_FAILED(init->InitFromFile(BString(parts.connectionFile).get()));
        ComPtr<IName> workspaceName;
        RETURN_IF_FAILED(views->GetQualifiedWorkspaceName(BString(parts.qualifier).get(),
                                                          BString(parts.propertyName).get(),
                                                          parts.propertyValue.get(), workspaceName.put()));
        RETURN_HR_IF(E_FAIL, !workspaceName);
        if (parts.datasetPath.empty()) {
            *name = workspaceName.detach();
            return S_OK;
        }

        // The view's workspace stays in the thread's dataset cache under the
        // path's folder part, for later paths into the same view.
        ComPtr<IDEUtilitiesImpl> utilities;
        RETURN_IF_FAILED(ThreadDEUtilities(utilities));
        // The key is taken from the whole path, so two datasets in the same folder share one
        // opened workspace.
        const BString workspacePath(GPCatalogPath(text).GetPath(false));
        ComPtr<IUnknown> cached;
        (void)utilities->FindCachedDataset(workspacePath.get(), cached.put());
        auto workspace = cached.query<IWorkspace>();
        // A cache entry that is missing or is no workspace leads to a fresh open. Failing to store
        // the new workspace fails the parse as well.
        if (!workspace) {
            ComPtr<IUnknown> opened;
            RETURN_IF_FAILED(workspaceName->Open(opened.put()));
            workspace = opened.query<IWorkspace>();
            RETURN_HR_IF(E_FAIL, !workspace);
            RETURN_IF_FAILED(utilities->AddDatasetToCache(workspacePath.get(), workspace.get()));
        }

        const GPCatalogPath dataset(parts.datasetPath);
        ComPtr<IArray> found;
        // Compared with S_OK instead of tested for success, so S_FALSE counts as not found.
        if (utilities->ResolveTablePath(workspace.get(), 1, BString(dataset.GetPath(false)).get(),
                                        BString(dataset.GetFile()).get(), found.put()) == S_OK &&
            found) {
            ComPtr<IUnknown> first;
            if (SUCCEEDED(found->get_Element(0, first.put())) && first)
                (void)first.query_to<IName>(name);
        }
        // This is also reached when the dataset was not found or has no name, so callers must test
        // the name and not just the result.
        return S_OK;
    });
}

} // namespace kavo
