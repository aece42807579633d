// The catalog paths of locator names (under their workspace's path, the
// catalog's locators, or a server's geocoding task), of web coverages
// (their connection file found by address, then the coverage) and of
// service layers (their connection path and layer name).
#include "dataelements/ConnectionTexts.h"
#include "dataelements/DEUtilities.h"
#include "server/StringTable.h"

#include "cloudlink/ServerConnections.h"
#include "cloudlink/WebServiceConnections.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "elemfound/GPCatalogPath.h"
#include "oxbase/BString.h"
#include "oxbase/DirectoryCursor.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "storefound/LocatorNames.h"

#include <algorithm>
#include <string>

namespace kavo {
namespace {

// String table entry that serves as the base path when a workspace of the catalog's locators
// reports no path itself.
constexpr UINT kAddressLocators = 4090;
// A locator workspace's kinds.
constexpr LONG kCatalogLocators = 0;
// Covers both a locator kept under a path and one at a web address; the text of the path decides
// between them.
constexpr LONG kLocatorPath = 1;
constexpr LONG kLocatorsInWorkspace = 2;
constexpr LONG kServerLocators = 4;

// Null set, missing property and non-text value give the same empty string, so callers treat them
// alike and cannot tell them apart.
std::wstring TextOfProperty(IPropertySet* properties, const wchar_t* key)
{
    Variant value;
    if (!properties || FAILED(properties->GetProperty(BString(key).get(), value.put())) || value.vt() != VT_BSTR)
        return {};
    return std::wstring(BstrView(value.get().bstrVal));
}

bool IsWebAddress(std::wstring_view text)
{
    return StartsWithNoCase(text, L"http://") || StartsWithNoCase(text, L"https://");
}

} // namespace

// Works in two steps: choose a base path, then append the locator's name and extension unless the
// base already names the locator. With kind 1, base C:\data and name Streets, the appended part is
// Streets.loc.
HRESULT DEUtilities::GetCatalogPathOfLocatorName(ILocatorName* name, BSTR* path)
{
    ComPtr<ILocatorWorkspaceName> workspace;
    // Matches none of the kinds above, so it cannot select a branch by accident.
    LONG kind = -1;
    RETURN_HR_IF(E_FAIL, FAILED(name->get_LocatorWorkspaceName(workspace.put())) || !workspace);
    RETURN_HR_IF(E_FAIL, FAILED(workspace->get_Kind(&kind)));
    // Kind 1 gets its extension further down, because that depends on whether the base turns out
    // to be a web address.
    std::wstring extension = kind == kCatalogLocators ? L".loc" : L"";
    BString text;
    std::wstring base;
    bool appendName = true;
    // A path reported by the workspace wins over its kind. The branches below run only without
    // one, so an unlisted kind fails only when it has no path.
    if (SUCCEEDED(workspace->get_Path(text.put())) && !text.empty()) {
        base = text.str();
    } else if (kind == kLocatorsInWorkspace) {
        ComPtr<IWorkspaceName> workspaceName;
        RETURN_IF_FAILED(workspace->get_WorkspaceName(workspaceName.put()));
        RETURN_HR_IF(E_FAIL, !workspaceName);
        BString workspacePath;
        RETURN_IF_FAILED(GetCatalogPathOfWorkspaceName(workspaceName.get(), workspacePath.put()));
        base = workspacePath.str();
    } else if (kind == kCatalogLocators) {
        base = std::wstring(LoadResourceString(kAddressLocators));
    } else if (kind == kServerLocators) {
        // Without a server the locator's name alone is the path.
        if (const auto served = QueryAs<ILocatorWorkspaceServerName>(workspace.get())) {
            ComPtr<IUnknown> connection;
            RETURN_IF_FAILED(served->get_ServerConnectionName(connection.put()));
            RETURN_HR_IF(E_FAIL, !connection);
            // A connection without a catalog path of its own is known by
            // its connection text, which a path holds without its secrets.
            BString connectionPath;
            if (FAILED(GetCatalogPathOfServerConnectionName(connection.get(), connectionPath.put()))) {
                const auto texts = QueryAs<IRudServerConnectionName2>(connection.get());
                RETURN_HR_IF_NULL(E_FAIL, texts);
                BString address;
                RETURN_HR_IF(E_FAIL, FAILED(texts->get_ConnectionString(address.put())) || address.empty());
                connectionPath = BString(WithoutSecrets(address.view()));
            }
            // The task suffix completes a server path. Skipping the append step also skips its
            // slash replacement, which would turn the slashes of a server address into
            // backslashes.
            base = connectionPath.str() + L";SERVICETASK=GeocodeServer";
            appendName = false;
        }
    } else {
        return E_FAIL;
    }
    BString locator;
    if (kind == kLocatorPath) {
        if (!IsWebAddress(base)) {
            extension = L".loc";
        } else {
            // A locator at an address is known by its own name.
            if (SUCCEEDED(name->get_Name(locator.put())))
                base = locator.str();
            // The result must bypass the append step, or the name would be added to itself. If the
            // name cannot be read, the address stays as the path.
            appendName = false;
        }
    }
    if (appendName) {
        RETURN_IF_FAILED(name->get_Name(locator.put()));
        GPCatalogPath joined(base);
        joined.AppendFile(locator.str() + extension);
        base = joined.str();
        // Runs over the joined text as a whole, so forward slashes that came with the base or the
        // name change too.
        std::replace(base.begin(), base.end(), L'/', L'\\');
    }
    return CopyToBstr(base, path);
}

HRESULT DEUtilities::GetCatalogPathOfCoverageName(ICoverageName* name, BSTR* path)
{
    ComPtr<IName> connectionName;
    RETURN_IF_FAILED(name->get_CoverageConnectionName(connectionName.put()));
    const auto connection = QueryAs<ICoverageConnection>(connectionName.get());
    ComPtr<IPropertySet> properties, fileProperties;
    // The result can be ignored because the set stays null on a missing connection or a failed
    // read, and the next check rejects null. Past that check the connection is known to be
    // non-null.
    if (connection)
        (void)connection->get_ConnectionProperties(properties.put());
    RETURN_HR_IF(E_INVALIDARG, !properties);
    if (FAILED(connection->get_FileProperties(fileProperties.put())))
        fileProperties.reset();
    const std::wstring address = TextOfProperty(properties.get(), L"url");
    // Folder and file name are concatenated directly below, so this text has to carry its trailing
    // separator already.
    const std::wstring folder = GPCatalogPath(TextOfProperty(fileProperties.get(), L"Path")).GetPath(true);

    // The connection file of the folder that names the same address.
    ComPtr<IWCSConnectionMaker> opener;
    // Without the opener the loop does not run, and the function ends with E_FAIL because no file
    // was found.
    if (FAILED(OxCreateInstance(CLSID_WCSConnectionMaker, opener)))
        opener.reset();
    std::wstring found;
    DirectoryCursor entries(folder, L"*.wcs");
    // Stops at the first match: if two files name the same address, the one the cursor yields
    // first is used. Files that cannot be opened are passed over.
    for (std::wstring entry; opener && found.empty() && entries.Next(entry);) {
        ComPtr<IUnknown> opened;
        if (FAILED(opener->MakeConnectionName(BString(folder + entry).get(), opened.put())) || !opened)
            continue;
        const auto other = QueryAs<ICoverageConnection>(opened.get());
        ComPtr<IPropertySet> otherProperties;
        if (other && SUCCEEDED(other->get_ConnectionProperties(otherProperties.put())) &&
            EqualsNoCase(TextOfProperty(otherProperties.get(), L"url"), address))
            found = entry;
    }
    RETURN_HR_IF(E_FAIL, found.empty());
    GPCatalogPath result(folder + GPCatalogPath(found).GetFile());

    ComPtr<ICoverageContainer> coverages;
    RETURN_IF_FAILED(connection->GetCoverages(0, coverages.put()));
    BString wanted;
    LONG count = 0;
    // Not finding the coverage is no error. The path of the connection file alone is then returned
    // with S_OK.
    if (coverages && SUCCEEDED(name->get_CoverageName(wanted.put())) && SUCCEEDED(coverages->get_Count(&count)))
        for (LONG index = 0; index < count; ++index) {
            ComPtr<ICoverageEntry> entry;
            BString title, identifier;
            // The coverage name is compared with the entry's title, ignoring case, but the entry's
            // own name goes into the path. A coverage named Elevation whose entry is called dem_1
            // adds dem_1.
            if (FAILED(coverages->get_Entry(index, entry.put())) || !entry ||
                FAILED(entry->get_Title(title.put())) || !EqualsNoCase(title.view(), wanted.view()))
                continue;
            if (SUCCEEDED(entry->get_Name(identifier.put())))
                result.AppendFile(identifier.view());
            // The search ends at the first matching title, even when that entry's name could not
            // be read.
            break;
        }
    return CopyToBstr(result.str(), path);
}

// S_OK does not promise a path: for a service without a single named layer, path is left
// unwritten, so the caller has to preset it.
HRESULT DEUtilities::GetCatalogPathOfServiceLayerName(IWebConnectionName* name, REFIID opensTo, BSTR* path)
{
    ComPtr<IPropertySet> properties;
    if (FAILED(name->get_ConnectionProperties(properties.put())))
        properties.reset();
    const std::wstring layer = TextOfProperty(properties.get(), L"LAYERNAME");
    // A service without one layer named has no path of its own.
    if (layer.empty() || EqualsNoCase(layer, L"Layers"))
        return S_OK;
    const auto opener = QueryAs<IName>(name);
    ComPtr<IUnknown> opened;
    // The name is really opened here, just to learn whether the object answers the interface the
    // caller expects; the object is not used further.
    RETURN_HR_IF(E_FAIL, !opener || FAILED(opener->Open(opened.put())) || !opened || !Answers(opened.get(), opensTo));
    std::wstring connectionPath;
    // The connection path counts only when the URL holds a double slash. Otherwise the base stays
    // empty and the layer name is the one part added.
    if (TextOfProperty(properties.get(), L"URL").find(L"//") != std::wstring::npos)
        connectionPath = TextOfProperty(properties.get(), L"CONNECTIONPATH");
    GPCatalogPath result(connectionPath);
    result.AppendFile(layer);
    return CopyToBstr(result.str(), path);
}

} // namespace kavo
