// A standalone table of a project's map, named by its location: cloned into
// the utilities object's application repository, with the selection the
// project holds for it read on the main document-model thread.
#include "dataelements/CatalogPaths.h"
#include "dataelements/DEUtilities.h"
#include "dataelements/RepositorySync.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMRepository.h"
#include "docmodel/ProjectRepository.h"
#include "oxbase/BString.h"
#include "oxbase/FileSystemPath.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "storefound/IFIDSet.h"
#include "storefound/ITable.h"
#include "viewfound/LayerUtil.h"
#include "viewfound/MapEngine.h"
#include "viewfound/Tavrin.h"

namespace kavo {

namespace {

// Opens a standalone table from a location made of a project file path and a member path inside
// that project. OpenStandaloneTableFromLocation first tries the cached members, then splits the
// location, opens the project and clones the first matching standalone table into the application
// repository. When that table refers to a stored selection, ReadSelection runs through
// RepositorySync::ExecuteMain and fills a set that the caller has made. Table and selection are
// then registered with the utilities object and remembered under the key that the cache look-up
// uses.
template <class Face>
ComPtr<Face> Create(REFCLSID clsid)
{
    ComPtr<IUnknown> made;
    if (FAILED(OxCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid, made.put_void())))
        return {};
    return QueryAs<Face>(made.get());
}

// The reference of the table's stored selection; empty when it has none.
std::wstring SelectionReferenceOf(IUnknown* table)
{
    // The object may be a display table definition itself; otherwise its definition is fetched and
    // the display table is taken from that.
    ComPtr<ICIMDisplayTableDefinition> display = QueryAs<ICIMDisplayTableDefinition>(table);
    if (!display) {
        ComPtr<IUnknown> held;
        auto member = QueryAs<IMEStandaloneTable>(table);
        if (member && SUCCEEDED(member->get_Definition(held.put())))
            (void)Tavrin::GetDisplayTableFromLayer(QueryAs<ICIMDefinition>(held.get()).get(), display.put());
    }
    BString reference;
    if (display)
        (void)display->get_SelectionSetURI(reference.put());
    return std::wstring(reference.view());
}

// Runs on the main thread: the project opened once more under an
// identifier of its own, the table's selection copied into selection, and
// count the number copied (-1 while none could be read).
HRESULT ReadSelection(const std::wstring& project, const std::wstring& mapPath, const std::wstring& tablePath,
                      IFIDSet* selection, LONG& count)
{
    // Set before any exit, so that -1 means nothing was read, while 0 means a stored selection
    // that was found and is empty.
    count = -1;
    auto opener = Create<IProjectOpener>(CLSID_ProjectOpener);
    RETURN_HR_IF(E_FAIL, !opener);
    BString projectText(project);
    LONG identifier = -1;
    (void)opener->OpenProject(projectText.get(), -1, &identifier);
    // The result of the open call is dropped; an identifier still at -1 is what shows that the
    // project did not open.
    RETURN_HR_IF(E_FAIL, identifier < 0);
    ComPtr<IUnknown> opened;
    (void)RepositorySync::GetRepository(identifier, opened.put());
    auto repository = QueryAs<ICIMRepository>(opened.get());
    // From here on the project is open, so each way out has to close it under this identifier.
    if (!repository) {
        (void)opener->CloseProject(identifier);
        return E_FAIL;
    }
    BString tableText(tablePath);
    BString mapText(mapPath);
    ComPtr<IUnknown> table;
    ComPtr<IFIDSet> stored;
    (void)repository->GetDefinition(tableText.get(), table.put());
    (void)GetFIDSetFromDataset(repository.get(), mapText.get(), QueryAs<IDataset>(table.get()).get(), stored.put());
    // A table or selection that cannot be found ends up here as a null set: count stays -1 and the
    // method still returns S_OK.
    if (stored) {
        count = 0;
        (void)stored->Reset();
        LONG id = -1;
        // With ids 4 and 9 stored, two rounds leave count at 2, and the third Next ends the loop
        // by returning something other than S_OK.
        while (stored->Next(&id) == S_OK) {
            ++count;
            (void)selection->Add(id);
        }
    }
    (void)opener->CloseProject(identifier);
    return S_OK;
}

} // namespace

HRESULT DEUtilities::OpenStandaloneTableFromLocation(BSTR location, IDataset** table)
{
    CLEAR_OUT_OR_RETURN(table);
    return Boundary([&]() -> HRESULT {
        const std::wstring key = Backslashed(BstrView(location));
        if (FindCachedLayerFileMember(key, table))
            return S_OK;
        ComPtr<ICIMRepository> application = AppRepository(nullptr);
        RETURN_HR_IF(E_FAIL, !application);
        // The project part is found by its extension as written.
        const std::size_t at = key.find(kProjectFileExtension);
        RETURN_HR_IF(E_FAIL, at == std::wstring::npos);
        // The character after the extension is skipped as the separator. If the extension ends at
        // index 15 of a 20-character key, memberPath is the 4 characters from index 16; a key of
        // 15 or 16 characters gives an empty memberPath.
        const std::size_t end = at + kProjectFileExtension.size();
        const std::wstring project = key.substr(0, end);
        const std::wstring memberPath = end + 1 < key.size() ? key.substr(end + 1) : std::wstring();
        const std::wstring extension = FileSystemPath(project).GetExtension();
        RETURN_HR_IF(E_FAIL, extension.empty() || !EqualsNoCase(extension, kProjectFileExtension) ||
                                 !FileSystemPath(project).Exists());

        auto loader = Create<ICIMProjectRepository>(CLSID_CIMRepository);
        RETURN_HR_IF(E_FAIL, !loader);
        BString projectText(project);
        RETURN_IF_FAILED(loader->OpenProject(projectText.get(), 0));
        auto opened = QueryAs<ICIMRepository>(loader.get());
        RETURN_HR_IF(E_FAIL, !opened);
        std::wstring mapPath;
        ComPtr<IStringArray> paths;
        RETURN_IF_FAILED(FindProjectMemberPaths(opened.get(), memberPath, mapPath, paths.put()));
        LONG count = 0;
        if (paths)
            (void)paths->get_Count(&count);
        IGPUtilitiesImpl* link = UtilitiesLink();
        RETURN_HR_IF(E_FAIL, !link);
        // Paths that cannot be read or are not standalone tables are passed over. The first
        // standalone table settles the result, even when cloning it fails.
        for (LONG i = 0; i < count; ++i) {
            BString path;
            ComPtr<IUnknown> found;
            if (FAILED(paths->get_Element(i, path.put())) || FAILED(opened->GetDefinition(path.get(), found.put())) ||
                !found)
                continue;
            auto source = QueryAs<IMEStandaloneTable>(found.get());
            if (!source)
                continue;
            BString noMap(L"");
            const HRESULT cloned =
                link->CloneStandaloneTablesToRepository(found.get(), application.get(), noMap.get(), table);
            RETURN_IF_FAILED(cloned);
            // ReadSelection opens the project again and looks the table up there, so it is given
            // this path and not the object found here.
            BString tablePath;
            (void)source->get_URI(tablePath.put());
            ComPtr<IFIDSet> selection;
            if (!SelectionReferenceOf(found.get()).empty()) {
                selection = Create<IFIDSet>(CLSID_FIDSet);
                LONG copied = -1;
                if (selection) {
                    const std::wstring tableText(tablePath.view());
                    // The lambda holds a bare pointer to the set and a reference to copied, so
                    // both must outlive its run.
                    IFIDSet* into = selection.get();
                    (void)RepositorySync::ExecuteMain([project, mapPath, tableText, into, &copied]() -> HRESULT {
                        return ReadSelection(project, mapPath, tableText, into, copied);
                    });
                }
                // Still -1 when the set could not be made, the call did not run or nothing was
                // read; the table then goes on without a selection. A count of 0 keeps the empty
                // set.
                if (copied == -1)
                    selection = nullptr;
            }
            if (*table) {
                (void)link->RegisterMapMember(*table, selection.get());
                RememberLayerFileMember(key, *table, selection.get());
            }
            return cloned;
        }
        // Reached when no path gave a standalone table, which includes an empty or absent path
        // list.
        return E_FAIL;
    });
}

} // namespace kavo
