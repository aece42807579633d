// The standalone tables of the open project and their table view values,
// definitions registered as map-member records and let go again, and the
// map, member id and full path of a definition.
#include "utilities/core/GPUtilities.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMRepository.h"
#include "docmodel/ProjectRepository.h"
#include "elemfound/DataElement.h"
#include "elemfound/IDETable.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/ITable.h"
#include "tables/TableClasses.h"
#include "toolrunner/IGPTableView.h"
#include "veltraxis/IDEUtilities.h"
#include "viewfound/MapEngine.h"

#include <memory>
#include <string>
#include <vector>

namespace kavo {
namespace {

// A standalone table of the open project and the path of its map.
struct ProjectTable {
    ComPtr<IUnknown> table;
    // Empty when the map gives no name. The path below is the URI of the map's definition, and is
    // empty when the map has none.
    std::wstring mapName;
    std::wstring mapPath;
};

// Answers an empty string when the object is null, is no dataset or fails to give its name, so
// callers need no error path.
std::wstring NameOf(IUnknown* object)
{
    BString name;
    if (auto dataset = QueryAs<IDataset>(object); !dataset || FAILED(dataset->get_Name(name.put())))
        name.reset();
    return std::wstring(name.view());
}

// Reads the URI through ICIMDefinition. Anything without that face gives an empty path, which
// callers must not treat as a match.
std::wstring PathOf(IUnknown* object)
{
    BString path;
    if (auto named = QueryAs<ICIMDefinition>(object); !named || FAILED(named->get_URI(path.put())))
        path.reset();
    return std::wstring(path.view());
}

// The standalone tables of the host project's maps, in their order.
std::vector<ProjectTable> ProjectTables()
{
    std::vector<ProjectTable> tables;
    ComPtr<IVirtualCIMRepository> project;
    ComPtr<IEnumCIMObject> maps;
    if (FAILED(docmodel::GetHostProject(project.put())) || !project ||
        FAILED(project->GetObjectsOfKind(kCIMItemKindMap, maps.put())) || !maps)
        return tables;
    (void)maps->Reset();
    ComPtr<IUnknown> map;
    while (maps->Next(map.put()) == S_OK && map) {
        auto held = QueryAs<IMEStandaloneTableContainer>(map.get());
        ComPtr<ICIMDefinition> definition;
        // Without a definition the map's tables are still listed, only with an empty mapPath.
        if (auto live = QueryAs<IMEMap>(map.get()); !live || FAILED(live->get_Definition(definition.put())))
            definition.reset();
        LONG count = 0;
        // A map that holds no standalone tables, or cannot count them, is skipped without ending
        // the walk.
        if (!held || FAILED(held->get_StandaloneTableCount(&count)))
            continue;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> table;
            if (SUCCEEDED(held->get_StandaloneTable(i, table.put())) && QueryAs<IMEStandaloneTable>(table.get()))
                tables.push_back({table, NameOf(map.get()), PathOf(definition.get())});
        }
    }
    return tables;
}

// A path as the table lookups compare it: blanks trimmed, "/" read as "\".
std::wstring TableText(BSTR path)
{
    std::wstring text(BstrView(path));
    const std::size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos)
        return {};
    // The length runs from the first to the last non-blank unit, both included: in "  a/b " they
    // are at 2 and 4, so 3 units stay, and the loop below makes them "a\b".
    text = text.substr(first, text.find_last_not_of(L" \t") - first + 1);
    for (wchar_t& c : text)
        if (c == L'/')
            c = L'\\';
    return text;
}

} // namespace

HRESULT GPUtilities::AddStandaloneTable(BSTR path, IDataset** member)
{
    return AddStandaloneTableEx(path, member, nullptr);
}

// Finds a table rather than making one, trying the registered records, then the project, then a
// layer file. An empty or blank path is S_FALSE, while a path that matches nothing is S_OK with
// *member null. The tableView argument may be null.
HRESULT GPUtilities::AddStandaloneTableEx(BSTR path, IDataset** member, IGPTableView** tableView)
{
    CLEAR_OUT_OR_RETURN(member);
    if (tableView)
        *tableView = nullptr;
    const std::wstring text = TableText(path);
    RETURN_HR_IF(S_FALSE, text.empty());
    return Boundary([&]() -> HRESULT {
        // A table a tool registered, by its name or path; then a table of
        // the open project, by its name or "map\table".
        ComPtr<IUnknown> found;
        // Walks from the end, so among records with the same name or path the one with the highest
        // index wins.
        for (int i = state_.records.GetCount() - 1; i >= 0 && !found; --i) {
            const MapMemberRecord* record = state_.records[i];
            if (record && QueryAs<IMEStandaloneTable>(record->member.get()) &&
                (EqualsNoCase(record->name.view(), text) || EqualsNoCase(record->path.view(), text)))
                found = record->member;
        }
        for (const ProjectTable& table : ProjectTables()) {
            // Keeps a registered record ahead of the project's tables, and the first matching
            // table ahead of later ones.
            if (found)
                break;
            const std::wstring name = NameOf(table.table.get());
            // A table "Parcels" in the map "City" is found as "parcels" and as "city/parcels",
            // since TableText has already turned the slash.
            if (EqualsNoCase(name, text) || EqualsNoCase(table.mapName + L"\\" + name, text))
                found = table.table;
        }
        // A table inside a layer file.
        if (!found && FoldedText(text).find(L".lyrx\\") != std::wstring::npos) {
            // The backslash after the extension means the path goes on inside the file:
            // "C:/Data/Roads.LYRX/Parcels" gets here, but a path that ends at the file itself does
            // not.
            ComPtr<IDataset> opened;
            if (SUCCEEDED(OpenDatasetFromPath(BString(text).get(), opened.put())) &&
                QueryAs<IMEStandaloneTable>(opened.get()))
                found = QueryAs<IUnknown>(opened.get());
        }
        if (!found)
            return S_OK;
        RETURN_IF_FAILED(QueryTo<IDataset>(found, member));
        // The view is an extra: if it cannot be made, the call still succeeds with the member and
        // leaves *tableView null.
        if (tableView) {
            ComPtr<IUnknown> view;
            if (SUCCEEDED(GetTableViewOfStandaloneTable(found.get(), view.put())) && view)
                (void)QueryTo<IGPTableView>(view, tableView);
        }
        return S_OK;
    });
}

HRESULT GPUtilities::GetTableViewOfStandaloneTable(IUnknown* member, IUnknown** tableView)
{
    return GetTableViewOfStandaloneTableEx(member, -1, tableView);
}

// Builds a new view object on each call and fills in what it can find. Past the argument checks,
// the steps whose failure reaches the caller are making the view and the final query; the others
// leave their part of the view unset or at its default.
HRESULT GPUtilities::GetTableViewOfStandaloneTableEx(IUnknown* member, LONG threadIndex, IUnknown** tableView)
{
    CLEAR_OUT_OR_RETURN(tableView);
    RETURN_HR_IF_NULL(E_POINTER, member);
    return Boundary([&]() -> HRESULT {
        ComPtr<ICIMDefinition> definition;
        (void)GetMapMemberDefinition(member, definition.put());
        ComPtr<IGPTableView> view;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPTableView, view));

        // The ids and names of the member's place in its map.
        LONG repository = -1;
        LONG memberId = -1;
        BString mapPath;
        BString fullPath;
        if (definition)
            (void)GetMapAndIDFromCIMPathEx(definition.get(), threadIndex, &repository, mapPath.put(), &memberId,
                                           fullPath.put());
        // No registered record gave an id, so the live table is asked for its own. If that fails
        // too, the view may get -1.
        if (memberId == -1)
            if (auto table = QueryAs<IMEStandaloneTable>(member))
                (void)table->get_MemberID(&memberId);

        // The table element of the data the member reads.
        auto dataset = QueryAs<IDataset>(member);
        // The chain runs from dataset to name to catalog path to data element; a gap anywhere
        // leaves the view without its DETable.
        ComPtr<IName> name;
        BString catalogPath;
        if (dataset && SUCCEEDED(dataset->get_FullName(name.put())) && name)
            if (auto utilities = DataElementUtilitiesImpl())
                (void)utilities->GetCatalogPathFromName(name.get(), catalogPath.put());
        ComPtr<IDataElement> element;
        if (!catalogPath.empty() && SUCCEEDED(MakeDataElement(catalogPath.get(), nullptr, nullptr, element.put())))
            if (auto table = QueryAs<IDETable>(element.get()))
                (void)view->putref_DETable(table.get());

        BString displayName(NameOf(member));
        (void)view->putref_TableDefinition(definition.get());
        (void)view->put_MapName(mapPath.get());
        (void)view->put_DisplayName(displayName.get());
        (void)view->put_NameString(fullPath.empty() ? displayName.get() : fullPath.get());
        (void)view->put_LayerID(memberId);
        // The repository index is settable only through the second interface. It stays -1 when the
        // definition was not matched to a table of the project.
        if (auto second = QueryAs<IGPTableView2>(view.get()))
            (void)second->put_RepID(repository);
        return QueryTo<IUnknown>(view, tableView);
    });
}

HRESULT GPUtilities::GetMapAndIDFromCIMPath(IUnknown* definition, LONG* repositoryIndex, BSTR* mapPath,
                                            LONG* memberId, BSTR* fullPath)
{
    return GetMapAndIDFromCIMPathEx(definition, -1, repositoryIndex, mapPath, memberId, fullPath);
}

// Combines two sources: a registered record gives the member id and the name, and the project's
// tables give the map path and the repository index. S_OK means at least one of them matched. On
// S_FALSE *fullPath may still hold the definition's name.
HRESULT GPUtilities::GetMapAndIDFromCIMPathEx(IUnknown* definition, LONG threadIndex, LONG* repositoryIndex,
                                              BSTR* mapPath, LONG* memberId, BSTR* fullPath)
{
    auto named = QueryAs<ICIMDefinition>(definition);
    // A definition without ICIMDefinition is refused in the same way as a null output, and before
    // any output is written.
    RETURN_HR_IF(E_POINTER, !named || !repositoryIndex || !mapPath || !memberId || !fullPath);
    *repositoryIndex = -1;
    *memberId = -1;
    *mapPath = nullptr;
    *fullPath = nullptr;
    return Boundary([&]() -> HRESULT {
        const std::wstring path = PathOf(named.get());
        std::wstring map;
        std::wstring full;
        HRESULT status = S_FALSE;
        MapMemberRecord* record = nullptr;
        if (!path.empty() && FindMapMemberRecord(path, &record) == S_OK && record) {
            *memberId = record->number;
            full = record->name.view();
            status = S_OK;
        }
        // The project's map whose member paths begin with the map's path.
        if (!path.empty())
            for (const ProjectTable& table : ProjectTables())
                if (EqualsNoCase(PathOf(table.table.get()), path)) {
                    // Only a project table sets the map path and index. A threadIndex of -1
                    // becomes kMainCIMThreadID; other values are handed back as given.
                    map = table.mapPath;
                    *repositoryIndex = threadIndex == -1 ? kMainCIMThreadID : threadIndex;
                    // The name from a registered record is kept; "map\table" only fills the gap.
                    if (full.empty())
                        full = table.mapName + L"\\" + NameOf(table.table.get());
                    status = S_OK;
                    break;
                }
        // A lone "\" is what the join above gives when both names are empty, so texts under two
        // units are replaced by the definition's own name.
        if (full.size() < 2) {
            BString name;
            if (SUCCEEDED(named->get_Name(name.put())))
                full = name.view();
        }
        *mapPath = BString(map).detach();
        *fullPath = BString(full).detach();
        return status;
    });
}

// The definition goes into the virtual repository first, which then supplies the live map member
// for what it stored. That live object, not the definition passed in, is what gets registered and
// handed out.
HRESULT GPUtilities::RegisterCIMDefinition(IUnknown* definition, IFIDSet* fidSet, IDataset** member)
{
    if (member)
        *member = nullptr;
    auto named = QueryAs<ICIMDefinition>(definition);
    RETURN_HR_IF(E_POINTER, !named);
    auto repository = QueryAs<ICIMRepository>(state_.virtualRepository.get());
    RETURN_HR_IF(E_FAIL, !repository);
    BString path;
    (void)named->get_URI(path.put());
    ComPtr<IUnknown> stored;
    if (FAILED(repository->AddDefinition(definition, path.get(), stored.put())) || !stored)
        return E_FAIL;
    ComPtr<IUnknown> live;
    if (FAILED(repository->GetMapMember(stored.get(), live.put())) || !live)
        return E_FAIL;
    // Done before registering, so a live object without IDataset ends the call with no record
    // added when the caller asked for the member.
    if (member)
        RETURN_IF_FAILED(QueryTo<IDataset>(live, member));
    return RegisterMapMember(live.get(), fidSet);
}

HRESULT GPUtilities::UnregisterMapMember(IUnknown* member)
{
    RETURN_HR_IF_NULL(E_POINTER, member);
    // Every record of the member, or of its definition's path.
    ComPtr<ICIMDefinition> definition;
    (void)GetMapMemberDefinition(member, definition.put());
    const std::wstring path = PathOf(definition.get());
    bool removed = false;
    // Runs downward because RemoveAt moves later records down by one; the indexes still to be
    // visited stay right.
    for (int i = state_.records.GetCount() - 1; i >= 0; --i) {
        MapMemberRecord* record = state_.records[i];
        // The empty-path test matters: without it, a member with no definition would also match
        // records whose path is empty.
        if (!record || !(IsSameObject(record->member.get(), member) ||
                         (!path.empty() && EqualsNoCase(record->path.view(), path))))
            continue;
        state_.records.RemoveAt(i);
        // keepCount covers the records at the front of the list, so it shrinks only when one of
        // those goes: with 3 kept, removing index 1 makes it 2, and removing index 5 leaves it at
        // 3.
        if (static_cast<ULONG>(i) < state_.keepCount)
            --state_.keepCount;
        // The list holds plain pointers, so the record is deleted here once it has been taken out.
        delete record;
        removed = true;
    }
    return removed ? S_OK : S_FALSE;
}

} // namespace kavo
