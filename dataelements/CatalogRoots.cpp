// Catalog paths that begin with a virtual catalog root, name a geodatabase
// item of the open project or an elevation source layer, turned into
// file-system paths; file-system paths of connection files and of the
// product's folders turned back into their catalog form.
#include "dataelements/CatalogPaths.h"
#include "dataelements/DEUtilities.h"
#include "dataelements/RepositorySync.h"

#include "server/StringTable.h"

#include "com/errors.h"
#include "com/variant_convert.h"
#include "docmodel/ProjectItems.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPCatalogPath.h"
#include "oxbase/BString.h"
#include "oxbase/FileSystemPath.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "elemfound/GPLayer.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/ILayerKinds.h"

namespace kavo {
namespace {

// The roots' resource numbers.
constexpr UINT kDatabaseConnections = 4089;
constexpr UINT kAddressLocators = 4090;
constexpr UINT kCoordinateSystems = 4091;
constexpr UINT kGisServers = 4092;
constexpr UINT kSearchResults = 4751;
constexpr UINT kToolboxes = 4752;
constexpr UINT kSystemToolboxes = 4753;
constexpr UINT kMyToolboxes = 4754;
constexpr UINT kDatabaseServers = 4776;
constexpr UINT kInteroperabilityConnections = 4778;
constexpr UINT kDataType = 4804;

// The text after this prefix starts with the item's name, optionally followed by a backslash and a
// path inside the item.
constexpr std::wstring_view kProjectItemPrefix = L"GDB\\GDB\\";

std::wstring Appended(const std::wstring& folder, std::wstring_view part)
{
    return FileSystemPath(folder).AppendFile(part);
}

// What follows a root and the one separator after it.
std::wstring_view AfterRootAndSeparator(std::wstring_view path, std::size_t rootLength)
{
    // substr throws when its start lies past the end, so the root length is capped at the path's
    // length.
    std::wstring_view rest = path.substr(std::min(rootLength, path.size()));
    if (!rest.empty() && (rest.front() == L'\\' || rest.front() == L'/'))
        rest.remove_prefix(1);
    return rest;
}

// The connection file of a path, up to and including its extension, when
// the path names one (found after the first character).
std::wstring ConnectionFile(std::wstring_view path, std::wstring_view extension)
{
    // The position found in the folded text is used on the original, which relies on folding
    // keeping the length. For "C:\s\a.zor\fc" and ".zor" it is 6, so the first 10 characters,
    // "C:\s\a.zor", are returned.
    const std::size_t at = FoldedText(path).find(FoldedText(extension));
    if (at == std::wstring::npos || at == 0)
        return {};
    return std::wstring(path.substr(0, at + extension.size()));
}

} // namespace

// Loads a root's text on first use and answers later calls from rootTexts_. An empty text is kept
// as well, which is why the users of a root test for it.
const std::wstring& DEUtilities::RootText(UINT id)
{
    auto found = rootTexts_.find(id);
    if (found == rootTexts_.end())
        found = rootTexts_.emplace(id, std::wstring(LoadResourceString(id))).first;
    return found->second;
}

// Makes the utilities object on first use and keeps it in the member, which owns it; callers must
// not release the pointer. After a failure the member stays null, so the next call tries again.
IGPUtilitiesImpl* DEUtilities::UtilitiesLink()
{
    if (!utilitiesLink_) {
        ComPtr<IUnknown> made;
        if (SUCCEEDED(OxCreateInstance(CLSID_GPUtilities, nullptr, CLSCTX_ALL, IUnknown::iid, made.put_void())))
            made.query(utilitiesLink_);
    }
    return utilitiesLink_.get();
}

// Looks the item up by name in the open project and puts its stored path in place of prefix and
// name. Each failure gives back the path unchanged, and ResolveCatalogPath relies on that to see
// whether anything was resolved.
std::wstring DEUtilities::ProjectItemToFileSystemPath(std::wstring path)
{
    if (!StartsWithNoCase(path, kProjectItemPrefix))
        return path;
    const std::wstring_view rest = std::wstring_view(path).substr(kProjectItemPrefix.size());
    if (rest.empty())
        return path;
    const std::size_t separator = rest.find(L'\\');
    // "GDB\GDB\Roads\fc" gives the item "Roads" and the remainder "fc". Without a further
    // separator the whole rest is the item and the remainder is empty.
    const std::wstring item(rest.substr(0, separator));
    const std::wstring remainder(separator == std::wstring_view::npos ? std::wstring_view() : rest.substr(separator + 1));

    // A negative value marks that no repository was found; it stays when there is no utilities
    // object or the call does not set it.
    LONG identifier = -1;
    if (IGPUtilitiesImpl* utilities = UtilitiesLink()) {
        ComPtr<IUnknown> repository;
        utilities->GetRepository(repository.put(), &identifier);
    }
    if (identifier < 0)
        return path;
    std::wstring found;
    HRESULT hr = E_FAIL;
    try {
        // The work receives the repository's identifier, not the pointer obtained above, and
        // fetches the repository again inside. The item is captured by value, but found is written
        // through a reference, so ExecuteMain must not return before the work has ended.
        hr = RepositorySync::ExecuteMain([identifier, item, &found]() -> HRESULT {
            ComPtr<IUnknown> repository;
            RETURN_HR_IF(E_FAIL, FAILED(RepositorySync::GetRepository(identifier, repository.put())) || !repository);
            auto holder = repository.query<ICIMProjectHolder>();
            ComPtr<ICIMProject> project;
            RETURN_HR_IF(E_FAIL, !holder || FAILED(holder->get_Project(project.put())) || !project);
            ComPtr<ICIMCatalogItemList> items;
            RETURN_HR_IF(E_FAIL, FAILED(project->get_Items(items.put())) || !items);
            LONG count = 0;
            RETURN_HR_IF(E_FAIL, FAILED(items->get_Count(&count)));
            for (LONG i = 0; i < count; ++i) {
                ComPtr<ICIMCatalogItem> entry;
                // An entry that cannot be read is passed over, so that it does not hide a matching
                // one after it.
                if (FAILED(items->get_Item(i, entry.put())) || !entry)
                    continue;
                // These are declared inside the loop so that each entry starts with empty texts.
                // The getters' results are not checked; a type that could not be read stays empty
                // and cannot equal "GDB".
                BString itemPath, type, name;
                entry->get_ItemPath(itemPath.put());
                entry->get_ItemType(type.put());
                entry->get_ItemName(name.put());
                // The first geodatabase entry of that name wins.
                if (EqualsNoCase(type.view(), L"GDB") && EqualsNoCase(name.view(), item)) {
                    found.assign(itemPath.view());
                    return S_OK;
                }
            }
            return E_FAIL;
        });
    } catch (...) {
        // An exception counts as not found, so the caller gets its path back.
        hr = E_FAIL;
    }
    // Only S_OK itself names the item.
    if (hr != S_OK)
        return path;
    GPCatalogPath result(found);
    // Appending is skipped for an empty remainder, so a path naming just the item becomes exactly
    // the item's stored path.
    if (!remainder.empty())
        result.AppendFile(remainder);
    return result.str();
}

// Tries project items first, then the catalog roots in a fixed order, and last the elevation
// layers. The first root that the path begins with decides, and a path whose folder is not
// configured is returned unchanged.
std::wstring DEUtilities::ResolveCatalogPath(std::wstring path)
{
    std::wstring resolved = ProjectItemToFileSystemPath(path);
    if (resolved != path)
        return resolved;
    const Folders& folders = folders_;
    const auto begins = [&](UINT id) {
        // An unloaded root has an empty text, with which any path would begin, so it must not
        // match.
        const std::wstring& root = RootText(id);
        return !root.empty() && StartsWithNoCase(path, root);
    };
    // The rest keeps its leading separator, so a folder can be joined to it by plain
    // concatenation: root "R", path "R\a.zor" and folder "C:\s" give "C:\s\a.zor". The folders
    // must therefore not end in a separator.
    const auto rest = [&](UINT id) { return std::wstring_view(path).substr(RootText(id).size()); };

    // A connection file of the per-user folder, else of the machine-wide
    // one when only that one holds it.
    const auto connection = [&](UINT id, std::wstring_view extension) {
        if (folders.catalogSettings.empty())
            return path;
        std::wstring own = folders.catalogSettings + std::wstring(rest(id));
        const std::wstring ownFile = ConnectionFile(own, extension);
        // The per-user path is the default: it is also returned when neither file exists, or when
        // the path names no connection file at all. The machine-wide path is taken only if its
        // file exists and the per-user one does not.
        if (!folders.commonCatalog.empty() && !ownFile.empty() && !FileSystemPath(ownFile).Exists()) {
            std::wstring common = folders.commonCatalog + std::wstring(rest(id));
            const std::wstring commonFile = ConnectionFile(common, extension);
            if (!commonFile.empty() && FileSystemPath(commonFile).Exists())
                return common;
        }
        return own;
    };
    const auto below = [&](const std::wstring& folder, UINT id) {
        return folder.empty() ? path : folder + std::wstring(rest(id));
    };

    if (begins(kDatabaseConnections))
        return connection(kDatabaseConnections, L".zor");
    if (begins(kDatabaseServers))
        return connection(kDatabaseServers, L".wex");
    if (begins(kAddressLocators))
        return below(folders.locators, kAddressLocators);
    if (begins(kDataType))
        return below(folders.mestrelData, kDataType);
    if (begins(kInteroperabilityConnections))
        return below(folders.mestrelData, kInteroperabilityConnections);
    // The whole path is appended, root included, because the folder on disk carries the root's
    // text as its name. MakeCatalogRootPath builds the same folder for the way back.
    if (begins(kSearchResults))
        return folders.catalogSettings.empty() ? path : Appended(folders.catalogSettings, path);
    if (begins(kGisServers)) {
        // No former online service's host is configured, so its title is
        // never rewritten and its connection file never looked for.
        if (folders.catalogSettings.empty())
            return path;
        // The root alone stands for the settings folder itself; appending is left for paths that
        // name something below it.
        const std::wstring_view after = AfterRootAndSeparator(path, RootText(kGisServers).size());
        return after.empty() ? folders.catalogSettings : Appended(folders.catalogSettings, after);
    }
    // As with search results, the root's text is also the folder's name below the install folder,
    // so it stays in the path.
    if (begins(kCoordinateSystems))
        return folders.install.empty() ? path : Appended(folders.install, path);
    if (begins(kToolboxes)) {
        // This root has a second level: the text after it must begin with the system or the
        // personal toolbox root, and that one picks the folder. With neither, the path is returned
        // as given.
        const std::wstring_view inside = AfterRootAndSeparator(path, RootText(kToolboxes).size());
        for (const auto& [id, folder] : {std::pair{kSystemToolboxes, &folders.systemToolboxes},
                                         std::pair{kMyToolboxes, &folders.toolbox}}) {
            const std::wstring& root = RootText(id);
            if (root.empty() || !StartsWithNoCase(inside, root))
                continue;
            if (folder->empty())
                return path;
            const std::wstring_view after = AfterRootAndSeparator(inside, root.size());
            return after.empty() ? *folder : Appended(*folder, after);
        }
        return path;
    }

    // A path of no root may name an elevation source layer of a map.
    if (IGPUtilitiesImpl* utilities = UtilitiesLink()) {
        // Each step from the found layer to its element's catalog path has to succeed and give a
        // non-empty text; otherwise the path is returned unchanged.
        BString text(path);
        ComPtr<IGPElevationSurfaceLayer> found;
        if (SUCCEEDED(utilities->GetElevationSourceLayers(text.get(), found.put())) && found) {
            ComPtr<IDataElement> element;
            BString catalogPath;
            if (auto layer = found.query<IGPLayer>(); layer && SUCCEEDED(layer->get_DataElement(element.put())) &&
                                                      element &&
                                                      SUCCEEDED(element->get_CatalogPath(catalogPath.put())) &&
                                                      catalogPath.length() > 0)
                return std::wstring(catalogPath.view());
        }
    }
    return path;
}

// The way back from ResolveCatalogPath: the extension or the containing folder picks the root,
// which then replaces the folder part. The order of the tests matters, since some return early and
// others let the path go on to later ones.
std::wstring DEUtilities::MakeCatalogRootPath(std::wstring path)
{
    if (path.empty())
        return path;
    const Folders& folders = folders_;
    const std::wstring extension = GPCatalogPath(path).GetExtension(false);
    const auto is = [&](const wchar_t* wanted) { return EqualsNoCase(extension, wanted); };
    // Cuts the folder by its length, so the path must already be known to begin with it. The
    // separator stays: "C:\s\a.zor" under "C:\s" gives the root followed by "\a.zor".
    const auto under = [&](UINT id, const std::wstring& folder) {
        return RootText(id) + path.substr(folder.size());
    };

    if (is(L"zor")) {
        if (operationProperties_) {
            BString operationName(L"Operation"), versionName(L"StageVersion");
            Variant operation, version;
            // The result is not checked; the test for VT_BSTR below is what guards the reading of
            // the text.
            operationProperties_->GetProperty(operationName.get(), operation.put());
            if (operation.get().vt == VT_BSTR && EqualsNoCase(BstrView(operation.get().bstrVal), L"StageImageService") &&
                SUCCEEDED(operationProperties_->GetProperty(versionName.get(), version.put()))) {
                Variant number;
                // The version may be stored as another type, such as text, so it is converted to a
                // number first. A 7 takes this branch, while an 8 goes on to the folder tests.
                if (SUCCEEDED(VariantChangeType(number.put(), &version.get(), 0, VT_I4)) && number.get().lVal <= 7)
                    return RootText(kDatabaseConnections) + L"\\Connection to " + FileSystemPath(path).GetFile();
            }
        }
        // With a settings folder configured, a ".zor" path is settled here, even if it lies in
        // neither folder and is returned unchanged. Without one it goes on to the folder tests
        // further down.
        if (!folders.catalogSettings.empty()) {
            if (StartsWithFolder(path, folders.catalogSettings))
                return under(kDatabaseConnections, folders.catalogSettings);
            if (!folders.commonCatalog.empty() && StartsWithFolder(path, folders.commonCatalog))
                return under(kDatabaseConnections, folders.commonCatalog);
            return path;
        }
    }
    // The text is searched for in the whole path, not just its extension, so that something below
    // the file, as in "a.wex\db", is turned back too.
    if (!folders.catalogSettings.empty() && FoldedText(path).find(L".wex") != std::wstring::npos) {
        if (StartsWithFolder(path, folders.catalogSettings))
            return under(kDatabaseServers, folders.catalogSettings);
        if (!folders.commonCatalog.empty() && StartsWithFolder(path, folders.commonCatalog))
            return under(kDatabaseServers, folders.commonCatalog);
        return path;
    }
    if (!folders.catalogSettings.empty() && (is(L"yuf") || is(L"rud") || is(L"wcs") || is(L"wms")))
        return StartsWithFolder(path, folders.catalogSettings) ? under(kGisServers, folders.catalogSettings) : path;
    // Unlike the connection files above, a locator outside its folder is not settled here and can
    // still match a later folder.
    if (!folders.locators.empty() && is(L"loc") && StartsWithFolder(path, folders.locators))
        return under(kAddressLocators, folders.locators);
    // This test ignores the extension. Two roots resolve to this folder, but the way back always
    // gives the interoperability one.
    if (!folders.mestrelData.empty() && StartsWithFolder(path, folders.mestrelData))
        return under(kInteroperabilityConnections, folders.mestrelData);
    if (!folders.catalogSettings.empty() && is(L"shortcut")) {
        // The results folder ends in the root's own text, so under removes that text with the
        // folder and puts it back once as the root.
        const std::wstring results = Appended(folders.catalogSettings, RootText(kSearchResults));
        if (StartsWithFolder(path, results))
            return under(kSearchResults, results);
    }
    if (!folders.install.empty() && is(L"prj")) {
        const std::wstring systems = Appended(folders.install, RootText(kCoordinateSystems));
        if (StartsWithFolder(path, systems))
            return under(kCoordinateSystems, systems);
    }
    // Toolbox folders get both levels back, the common root and then the system or personal one,
    // as ResolveCatalogPath expects them.
    if (!folders.systemToolboxes.empty() && StartsWithFolder(path, folders.systemToolboxes))
        return RootText(kToolboxes) + L"\\" + RootText(kSystemToolboxes) + path.substr(folders.systemToolboxes.size());
    if (!folders.toolbox.empty() && StartsWithFolder(path, folders.toolbox))
        return RootText(kToolboxes) + L"\\" + RootText(kMyToolboxes) + path.substr(folders.toolbox.size());
    return path;
}

// Returns the whole file-system path for a catalog path, not just a root; a path that cannot be
// resolved comes back as given.
HRESULT DEUtilities::GetConnectionFileRoot(BSTR path, BSTR* root)
{
    CLEAR_OUT_OR_RETURN(root);
    return Boundary([&] { return CopyToBstr(ResolveCatalogPath(std::wstring(BstrView(path))), root); });
}

// The opposite direction to GetConnectionFileRoot: it returns the complete catalog form of a
// file-system path.
HRESULT DEUtilities::GetConnectionFileName(BSTR path, BSTR* name)
{
    CLEAR_OUT_OR_RETURN(name);
    return Boundary([&] { return CopyToBstr(MakeCatalogRootPath(std::wstring(BstrView(path))), name); });
}

HRESULT DEUtilities::GetFileOfPath(BSTR path, BSTR* file)
{
    CLEAR_OUT_OR_RETURN(file);
    const std::wstring_view text = BstrView(path);
    // Unlike GetParentOfPath, this turns even a local path's "/" into backslashes before
    // splitting; an empty path gives an empty text without being parsed.
    return Boundary([&] { return CopyToBstr(text.empty() ? std::wstring() : GPCatalogPath(Backslashed(text)).GetFile(), file); });
}

HRESULT DEUtilities::GetParentOfPath(BSTR path, BSTR* parent)
{
    CLEAR_OUT_OR_RETURN(parent);
    const std::wstring_view text = BstrView(path);
    return Boundary([&] { return CopyToBstr(text.empty() ? std::wstring() : NormalizeCatalogPath(text), parent); });
}

} // namespace kavo
