// The names search through opened workspaces and the workspace factories,
// and the workspaces it opens: reused from the workspace cache where the
// factory's workspaces are costly to open, and the dataset name each
// factory looks up.
#include "dataelements/DEUtilities.h"
#include "dataelements/PathExtensions.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "elemfound/GPCatalogPath.h"
#include "gridfound/RasterPaths.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/FileSystemPath.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/String.h"
#include "storefound/FileDescription.h"
#include "storefound/IDatasetLookup.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "toolrunner/ParseCatalogPath.h"
#include "toolrunner/StandardizeCatalogPath.h"

#include <algorithm>

namespace kavo {
namespace {

constexpr GUID kShapefileFactory = MakeGuid("{A06ADB96-D95C-11D1-AA81-00C04FA33A15}");
// The factories whose workspaces always go through the workspace cache.
constexpr GUID kCachedFactories[] = {
    MakeGuid("{5297187B-FD2B-4A5F-8991-EB3F6F1CA502}"),
    MakeGuid("{DEB394DD-6F72-4C2C-AB4D-4C4E04CBBF9F}"),
};
// Compared with the type a factory reports. Factories of this type use the workspace cache
// whatever their class, in addition to the two listed in kCachedFactories.
constexpr LONG kRemoteDatabaseType = 2;

// The path lower-cased, then in its standard form.
std::wstring CacheKey(std::wstring_view path)
{
    // Folding comes first, so paths that differ only in letter case, such as C:\Data\A.gdb and
    // c:\data\a.GDB, share one key. If the standard form cannot be made, the folded path itself is
    // the key.
    BString in(FoldedText(path)), out;
    if (FAILED(GeoprocessingUtil::StandardizeCatalogPath(in.get(), out.put(), true)))
        return std::wstring(in.view());
    return std::wstring(out.view());
}

} // namespace

// Opens a workspace in one of two ways. Most factories open the path afresh and leave the cache
// alone; those of the remote database type or of a class in kCachedFactories first look for a
// workspace already opened under the same key. The caller receives a reference in either case, and
// the out pointer is null when nothing was opened.
HRESULT DEUtilities::OpenWorkspaceThroughFactory(IWorkspaceFactory* factory, std::wstring_view path,
                                                 IWorkspace** workspace)
{
    RETURN_HR_IF(E_POINTER, !factory || !workspace);
    *workspace = nullptr;
    return Boundary([&]() -> HRESULT {
        BString text(path);
        LONG type = -1;
        factory->get_WorkspaceType(&type);
        bool cached = type == kRemoteDatabaseType;
        for (const GUID& clsid : kCachedFactories)
            cached = cached || FactoryHasClass(factory, clsid);
        if (!cached)
            return factory->OpenFromFile(text.get(), 0, workspace);

        const std::wstring key = CacheKey(path);
        // An entry that is null or no longer answers IWorkspace is passed over, and the path is
        // opened again below.
        if (const ComPtr<IUnknown>* found = openWorkspaceCache_.Find(key); found && *found)
            if (auto opened = found->query<IWorkspace>())
                return opened.copy_to(workspace);
        // The factory gets the path as the caller wrote it; the folded, standardized form serves
        // as the key alone.
        const HRESULT hr = factory->OpenFromFile(text.get(), 0, workspace);
        // The workspace goes to the caller whether or not it is stored. It is kept out of the
        // cache when it answers IID_UncachedWorkspace or when runningInVyn_ is set, so the next
        // call for the path opens it again.
        if (SUCCEEDED(hr) && *workspace && !Answers(*workspace, IID_UncachedWorkspace) && !runningInVyn_)
            openWorkspaceCache_.Set(key, ComPtr<IUnknown>(*workspace));
        return hr;
    });
}

// Drops the extension for the shapefile factory when it is one of three, in any letter case:
// roads.shp and roads.DBF both become roads, while roads.csv stays whole. For another factory, or
// for null, the name comes back unchanged.
std::wstring DEUtilities::GetDatasetNameForFactory(IWorkspaceFactory* factory, std::wstring_view name)
{
    if (!factory || !FactoryHasClass(factory, kShapefileFactory))
        return std::wstring(name);
    const std::wstring extension = GPCatalogPath(name).GetExtension(false);
    for (const wchar_t* dropped : {L"shp", L"dbf", L"nd"})
        if (EqualsNoCase(extension, dropped))
            return FileSystemPath(name).GetBaseName();
    return std::wstring(name);
}

} // namespace kavo

namespace kavo {
namespace {

constexpr GUID kNitfFactory = MakeGuid("{AE8E160A-E739-4999-8275-93532DEBAA50}");
// The dataset types a service workspace is asked for a named dataset, in
// order.
constexpr LONG kServiceDatasetTypes[] = {33, 43, 38, 19};

bool StartsWithAddress(std::wstring_view text)
{
    return StartsWithNoCase(text, L"http:") || StartsWithNoCase(text, L"https:");
}

// Whether text holds part at a position after its first character.
bool HoldsAfterStart(std::wstring_view text, std::wstring_view part)
{
    // Looks at the first occurrence alone, with case folded on both sides. In c:\a.xlsx the part
    // .xls is found at position 4, so the longer extension counts too; a text that begins with
    // .xls has it at 0 and does not count. The part may also lie in the middle of a path.
    const std::size_t at = FoldedText(text).find(FoldedText(part));
    return at != std::wstring::npos && at >= 1;
}

ComPtr<IArray> NewList()
{
    ComPtr<IUnknown> made;
    if (FAILED(OxCreateInstance(CLSID_ArrayObject, nullptr, CLSCTX_ALL, IUnknown::iid, made.put_void())) || !made)
        return {};
    return made.query<IArray>();
}

// A new list with the full name of a workspace or dataset as its only
// member: E_FAIL when the object is no dataset, S_FALSE when it gives no
// name.
HRESULT FullNameList(IUnknown* object, IArray** names)
{
    const auto dataset = QueryAs<IDataset>(object);
    RETURN_HR_IF(E_FAIL, !dataset);
    ComPtr<IName> full;
    // S_FALSE is a success code, so a caller that needs a list has to compare with it rather than
    // test for failure. Several callers take it as the sign to go on to their next step.
    if (FAILED(dataset->get_FullName(full.put())) || !full)
        return S_FALSE;
    ComPtr<IArray> list = NewList();
    RETURN_HR_IF(E_FAIL, !list);
    RETURN_IF_FAILED(list->Add(full.get()));
    return list.copy_to(names);
}

// The class of a workspace's factory is clsid.
bool WorkspaceOfFactory(IWorkspace* workspace, const GUID& clsid)
{
    // Asks the workspace for its own factory, so the answer does not depend on which factory the
    // caller used to open it. A workspace that names no factory gives false.
    ComPtr<IUnknown> factory;
    if (!workspace || FAILED(workspace->get_WorkspaceFactory(factory.put())))
        return false;
    const auto face = factory.query<IWorkspaceFactory>();
    return face && FactoryHasClass(face.get(), clsid);
}

} // namespace

// Searches in three steps: a workspace already open for the path, then the factory chosen by
// extension or service, then each factory asked in turn. On return, handled set to true means that
// the answer is final even though no names were found; with false, a caller may go on to other
// ways of finding them.
HRESULT DEUtilities::GetNamesThroughFactories(std::wstring_view path, bool& handled, IArray** names)
{
    handled = false;
    CLEAR_OUT_OR_RETURN(names);
    return Boundary([&]() -> HRESULT {
        GeoprocessingUtil::CatalogPathParts parts;
        // Any nonzero parse result is returned as it stands, with handled still false and no
        // factory loaded.
        if (const LONG parsed = GeoprocessingUtil::ParseCatalogPath(path, parts); parsed != 0)
            return parsed;

        // A workspace opened for this path before.
        ComPtr<IWorkspace> opened;
        if (cachingEnabled_) {
            BString key(parts.workspacePath);
            if (const ComPtr<IUnknown>* found = openWorkspaceCache_.Find(WorkspaceCacheKey(key.get())); found && *found)
                opened = found->query<IWorkspace>();
        }
        if (opened) {
            BString fourth(parts.fourth), third(parts.third), dataset(parts.datasetName);
            LONG type = -1;
            opened->get_Type(&type);
            // An open workspace of type 0 is used just for the extensions tested below; for other
            // paths the search goes on to the factories, as if nothing had been open. Raster
            // sub-datasets and raster service addresses are sent on as well, since
            // GetNamesFromFactory has its own steps for them.
            if (type == 0) {
                if (!gridfound::IsSubDataset(path) && !gridfound::IsDatasetURL(parts.workspaceText)) {
                    const std::wstring_view where = parts.workspacePath;
                    if (HoldsAfterStart(where, L".rvt") || HoldsAfterStart(where, L".bdc") ||
                        HoldsAfterStart(where, L".mfc")) {
                        // A table missing from these workspaces gives S_FALSE with handled still
                        // false, so the factories are not asked but the caller may look elsewhere.
                        if (!parts.workspaceItself)
                            return ResolveTablePath(opened.get(), 1, fourth.get(), dataset.get(), names) == S_OK
                                       ? S_OK
                                       : S_FALSE;
                        // S_FALSE means the workspace gave no name. The search then goes on to the
                        // factories instead of ending here.
                        const HRESULT listed = FullNameList(opened.get(), names);
                        if (listed != S_FALSE)
                            return listed;
                    } else if (HoldsAfterStart(where, L".xls")) {
                        const HRESULT resolved = ResolveTablePath(opened.get(), 1, third.get(), dataset.get(), names);
                        return resolved == S_OK ? S_FALSE : resolved;
                    }
                }
            } else if (!StartsWithAddress(parts.workspaceText)) {
                // Service addresses are left to GetNamesByExtensionOrService, even when a
                // workspace is already open for them.
                if (!parts.workspaceItself) {
                    if (ResolveTablePath(opened.get(), 1, fourth.get(), dataset.get(), names) == S_OK)
                        return S_OK;
                    // An opened database workspace settles the names of its
                    // own datasets, as its factory does when it opens it: a
                    // table it lacks is missing, and keeping it opened never
                    // widens the search to the parsers, the disk and a
                    // shapefile listing of the workspace's own folder.
                    handled = true;
                    return S_FALSE;
                }
                return FullNameList(opened.get(), names);
            }
        }

        LoadFactoryCatalogue();
        RETURN_HR_IF(S_FALSE, !factoryList_);

        bool marked = false;
        ComPtr<IArray> list;
        HRESULT status = GetNamesByExtensionOrService(path, parts, &marked, list.put());
        bool dropped = false;
        // A path that is itself a workspace gets a second chance. If its extension marked it, as
        // .gdb does, but its factory failed, the mark is taken back and the factories are asked
        // one by one below. For a dataset inside such a workspace the mark stays, and the failure
        // is returned as the final answer.
        if (FAILED(status) && marked && parts.workspaceItself) {
            marked = false;
            dropped = true;
            status = S_FALSE;
        }
        handled = marked;
        if (list && (SUCCEEDED(status) || dropped)) {
            *names = list.detach();
            return status;
        }
        if (handled)
            return status;

        // No factory by extension or service: each factory is asked whether
        // the workspace text is one of its workspaces; without factories
        // there is nothing to describe the workspace path to.
        LONG count = 0;
        factoryList_->get_Count(&count);
        if (count <= 0)
            return S_FALSE;
        ComPtr<IUnknown> description;
        OxCreateInstance(CLSID_FileDescription, nullptr, CLSCTX_ALL, IUnknown::iid, description.put_void());
        if (description && !parts.workspacePath.empty()) {
            BString where(parts.workspacePath);
            const auto withAttributes = description.query<IFileDescription2>();
            // The directory attribute goes along with the path when the path is a directory,
            // revert parsing is off and the description answers IFileDescription2. If one of these
            // does not hold, the path is set alone.
            if (!revertParsing_ && FileSystemPath(parts.workspacePath).IsDirectory() && withAttributes)
                withAttributes->SetPathWithAttributes(where.get(), kFileAttributeDirectory);
            else if (const auto plain = description.query<IFileDescription>())
                plain->put_Path(where.get());
        }
        BString text(parts.workspaceText);
        // The factories are asked in the order of the category, not by rank, because this walks
        // factoryList_. The first one that accepts the workspace text settles the search: its
        // result is returned even when it is a failure, and the later factories are not asked.
        for (LONG index = 0; index < count; ++index) {
            ComPtr<IUnknown> element;
            factoryList_->get_Element(index, element.put());
            const auto factory = element.query<IWorkspaceFactory>();
            VARIANT_BOOL takes = VARIANT_FALSE;
            if (factory && SUCCEEDED(factory->IsWorkspace(text.get(), description.get(), &takes)) && takes)
                return GetNamesFromFactory(factory.get(), path, parts, names);
        }
        return S_FALSE;
    });
}

// Picks a single factory, by extension or by service address, and passes the path to
// GetNamesFromFactory. A failure can mean that no factory was found or that the one found gave no
// names. The handled flag tells the caller that the extension belongs to a workspace kind, so
// other factories need not be asked.
HRESULT DEUtilities::GetNamesByExtensionOrService(std::wstring_view path,
                                                  const GeoprocessingUtil::CatalogPathParts& parts, bool* handled,
                                                  IArray** names)
{
    RETURN_HR_IF(E_INVALIDARG, !handled);
    *handled = false;
    CLEAR_OUT_OR_RETURN(names);
    // BuildExtensionMaps adds nothing under revert parsing, so there would be no extension to
    // match.
    RETURN_HR_IF(E_FAIL, revertParsing_);
    return Boundary([&]() -> HRESULT {
        IWorkspaceFactory* factory = nullptr;
        // The extension of the workspace path decides. The workspace text is consulted when the
        // path has none, and then just against the member extensions, such as .txt.
        std::wstring extension = FoldedText(ExtensionOfPath(parts.workspacePath));
        if (extension.empty()) {
            extension = FoldedText(ExtensionOfPath(parts.workspaceText));
            if (!extension.empty())
                factory = FactoryForExtension(kMemberExtensions, extension);
        } else if (!(factory = FactoryForExtension(kDatasetExtensions, extension))) {
            // The maps are tried in the order dataset, workspace, alternate, and the workspace map
            // is the one that sets the flag. So .gdb sets it, while .lasd, which is in both of the
            // first two maps, is found in the dataset map and leaves it clear. The alternate map
            // is a fallback: .dwg reaches BIM when CAD has no factory in the catalogue.
            if (extensionMaps_[kWorkspaceExtensions].count(extension)) {
                *handled = true;
                factory = FactoryForExtension(kWorkspaceExtensions, extension);
            } else {
                factory = FactoryForExtension(kAlternateExtensions, extension);
            }
        }
        // The factory's result is returned whatever it is. A failure here does not lead on to the
        // service test below.
        if (factory)
            return GetNamesFromFactory(factory, path, parts, names);

        if (StartsWithAddress(parts.workspaceText)) {
            // The ending is tested with both slashes because the workspace text may carry either;
            // GetNamesFromFactory turns backslashes round for the same reason. All other addresses
            // go to the FeatureService factory.
            const bool graph = EndsWithNoCase(parts.workspaceText, L"/KnowledgeGraphServer") ||
                               EndsWithNoCase(parts.workspaceText, L"\\KnowledgeGraphServer");
            if (const LONG* index = factoryKinds_.Find(graph ? L"KnowledgeGraph" : L"FeatureService")) {
                ComPtr<IUnknown> element;
                if (SUCCEEDED(factoryList_->get_Element(*index, element.put())))
                    if (const auto service = element.query<IWorkspaceFactory>())
                        return GetNamesFromFactory(service.get(), path, parts, names);
            }
            return E_FAIL;
        }
        // A dataset name that carries a workspace extension, such as old.mdb, sets the flag along
        // with the failure, so the caller ends its search instead of asking each factory.
        if (const std::wstring own = FoldedText(ExtensionOfPath(parts.datasetName));
            !own.empty() && FactoryForExtension(kWorkspaceExtensions, own)) {
            *handled = true;
            return E_FAIL;
        }
        return E_FAIL;
    });
}

// Opens the workspace through one factory and lists the name of the workspace or of the dataset
// inside it. Factories of a type other than 0 are finished within the first block. For type 0 the
// steps a to e follow in order, and a step that finds nothing mostly lets the next one try; E_FAIL
// at the end means none of them gave a name.
HRESULT DEUtilities::GetNamesFromFactory(IWorkspaceFactory* factory, std::wstring_view path,
                                         const GeoprocessingUtil::CatalogPathParts& parts, IArray** names)
{
    RETURN_HR_IF(E_POINTER, !factory);
    CLEAR_OUT_OR_RETURN(names);
    return Boundary([&]() -> HRESULT {
        LONG type = -1;
        factory->get_WorkspaceType(&type);
        BString dataset(parts.datasetName), third(parts.third), fourth(parts.fourth);
        const std::wstring_view where = parts.workspacePath;
        ComPtr<IWorkspace> workspace;

        if (type != 0) {
            if (StartsWithAddress(parts.workspaceText)) {
                std::wstring address = parts.workspaceText;
                // The slashes are changed in a copy. The second attempt further down uses the full
                // path as it was given.
                std::replace(address.begin(), address.end(), L'\\', L'/');
                OpenWorkspaceThroughFactory(factory, address, workspace.put());
                HoldWorkspace(workspace.get());
                // An address without a dataset name stands for the service itself, so the
                // workspace's own name is the answer.
                if (parts.datasetName.empty() && workspace)
                    return FullNameList(workspace.get(), names);
                const auto services = workspace.query<IFeatureWorkspace>();
                if (!services) {
                    // The query gives nothing both when no workspace was opened and when the
                    // workspace lacks IFeatureWorkspace. In the first case the full path is opened
                    // as a workspace of its own and its name listed; in the second the dataset is
                    // looked up inside the workspace.
                    if (!workspace) {
                        OpenWorkspaceThroughFactory(factory, path, workspace.put());
                        HoldWorkspace(workspace.get());
                        return workspace ? FullNameList(workspace.get(), names) : E_FAIL;
                    }
                    return ResolveTablePath(workspace.get(), 1, fourth.get(), dataset.get(), names) == S_OK ? S_OK
                                                                                                          : E_FAIL;
                }
                ComPtr<ITable> table;
                if (SUCCEEDED(services->OpenTable(dataset.get(), table.put())) && table)
                    return FullNameList(table.get(), names);
                const auto lookup = workspace.query<IDatasetLookup>();
                RETURN_HR_IF(E_FAIL, !lookup);
                ComPtr<IUnknown> found;
                HRESULT status = E_FAIL;
                // The types are tried until one answers exactly S_OK, and the found object is
                // cleared before each attempt so nothing is left over from the last one. If none
                // does, the status checked after the loop is that of the final type, 19.
                for (LONG code : kServiceDatasetTypes) {
                    found.reset();
                    status = lookup->OpenDatasetOfType(nullptr, dataset.get(), code, found.put());
                    if (status == S_OK)
                        break;
                }
                RETURN_IF_FAILED(status);
                return found ? FullNameList(found.get(), names) : E_FAIL;
            }
            RETURN_HR_IF(E_FAIL, FAILED(OpenWorkspaceThroughFactory(factory, where, workspace.put())) || !workspace);
            HoldWorkspace(workspace.get());
            // Any result but S_OK becomes E_FAIL. Otherwise a lookup that answered S_FALSE would
            // pass a SUCCEEDED test in the caller.
            if (!parts.workspaceItself)
                return ResolveTablePath(workspace.get(), 1, fourth.get(), dataset.get(), names) == S_OK ? S_OK
                                                                                                      : E_FAIL;
            return FullNameList(workspace.get(), names);
        }

        // a. A raster sub-dataset names its own raster.
        if (gridfound::IsSubDataset(path)) {
            OpenWorkspaceThroughFactory(factory, parts.workspaceText, workspace.put());
            if (workspace && parts.workspaceItself) {
                HoldWorkspace(workspace.get());
                ComPtr<IName> raster;
                ComPtr<IName> full;
                const auto opened = workspace.query<IDataset>();
                // The name object is put together by hand, because the full name of the opened
                // workspace describes the workspace and not the raster. That full name is still
                // needed, as the workspace part of the new one.
                if (SUCCEEDED(OxCreateInstance(CLSID_RasterDatasetName, raster)) && raster && opened &&
                    SUCCEEDED(opened->get_FullName(full.put())) && full) {
                    const auto named = raster.query<IDatasetName>();
                    const auto workspaceName = full.query<IWorkspaceName>();
                    if (named && workspaceName) {
                        named->put_Category(BString(L"Raster Dataset").get());
                        named->put_Name(BString(path).get());
                        named->putref_WorkspaceName(workspaceName.get());
                        String text;
                        // For workspace text W and path P the string reads RASTER: Workspace = W;
                        // RasterDataset = P; with the whole path as the dataset.
                        text.Format(L"RASTER: Workspace = %ls; RasterDataset = %ls;", parts.workspaceText.c_str(),
                                    std::wstring(path).c_str());
                        raster->put_NameString(BString(text.str()).get());
                        ComPtr<IArray> list = NewList();
                        RETURN_HR_IF(E_FAIL, !list);
                        RETURN_IF_FAILED(list->Add(raster.get()));
                        return list.copy_to(names);
                    }
                }
            }
            // The workspace opened for the sub-dataset is let go here, since step e works on
            // whatever this pointer holds and would otherwise depend on a step that failed.
            workspace.reset();
        }

        // b. A raster service address.
        if (gridfound::IsDatasetURL(parts.workspaceText)) {
            const GPCatalogPath catalog(path);
            const GPCatalogPath address(parts.workspaceText);
            // True when the last part of the path has no extension but the part before it has one,
            // so the path names something inside a raster dataset. The parent of the workspace
            // text is then opened and its last part passed to the lookup. This open calls the
            // factory directly and so bypasses the workspace cache; the other branch opens the
            // whole address through it.
            if (catalog.GetExtension(true).empty() && !GPCatalogPath(catalog.GetPath(false)).GetExtension(true).empty()) {
                if (SUCCEEDED(factory->OpenFromFile(BString(address.GetPath(false)).get(), 0, workspace.put())) &&
                    workspace) {
                    HoldWorkspace(workspace.get());
                    if (ResolveTablePath(workspace.get(), 1, BString(address.GetFile()).get(), dataset.get(), names) ==
                        S_OK)
                        return S_OK;
                }
            } else if (SUCCEEDED(OpenWorkspaceThroughFactory(factory, parts.workspaceText, workspace.put())) &&
                       workspace) {
                HoldWorkspace(workspace.get());
                if (ResolveTablePath(workspace.get(), 1, nullptr, dataset.get(), names) == S_OK)
                    return S_OK;
            }
            workspace.reset();
        }

        // c. Building models and spreadsheets open at their own path.
        if (HoldsAfterStart(where, L".rvt") || HoldsAfterStart(where, L".ifc") || HoldsAfterStart(where, L".bdc") ||
            HoldsAfterStart(where, L".mfc") || (HoldsAfterStart(where, L".xls") && !revertParsing_)) {
            // Failing to open ends the search here, unlike in step d, where the result of the open
            // is not checked and step e is merely skipped.
            RETURN_HR_IF(E_FAIL, FAILED(OpenWorkspaceThroughFactory(factory, where, workspace.put())) || !workspace);
            HoldWorkspace(workspace.get());
            if (!parts.workspaceItself) {
                // If the lookup with the fourth part fails, control falls to step e, which tries
                // the same workspace again with the third part.
                if (ResolveTablePath(workspace.get(), 1, fourth.get(), dataset.get(), names) == S_OK)
                    return S_OK;
            } else {
                const HRESULT listed = FullNameList(workspace.get(), names);
                if (listed != S_FALSE)
                    return listed;
            }
        } else {
            // d. Parquet files, and spreadsheets under revert parsing, open
            // at their own path; everything else at the workspace text.
            const bool own = HoldsAfterStart(where, L".parquet") || (HoldsAfterStart(where, L".xls") && revertParsing_);
            OpenWorkspaceThroughFactory(factory, own ? where : std::wstring_view(parts.workspaceText), workspace.put());
        }

        // e. The table inside the workspace.
        if (workspace) {
            HoldWorkspace(workspace.get());
            // Tries the fourth part and the dataset name joined by a backslash, so a fourth part a
            // and a dataset b are looked up as a\b. This needs all three parts to be present; if
            // nothing is found, the plain lookup below still runs.
            if (WorkspaceOfFactory(workspace.get(), kNitfFactory) && !parts.datasetName.empty() &&
                !parts.third.empty() && !parts.fourth.empty()) {
                BString qualified(parts.fourth + L"\\" + parts.datasetName);
                if (ResolveTablePath(workspace.get(), 1, third.get(), qualified.get(), names) == S_OK)
                    return S_OK;
            }
            // For the shapefile factory this turns roads.shp into roads before the lookup; other
            // factories get the dataset name as parsed.
            BString looked(GetDatasetNameForFactory(factory, parts.datasetName));
            if (ResolveTablePath(workspace.get(), 1, third.get(), looked.get(), names) == S_OK)
                return S_OK;
        }
        return E_FAIL;
    });
}

} // namespace kavo
