// The layers and definitions of the host's open project, found by name,
// path or definition.
#include "utilities/core/GPUtilities.h"
#include "utilities/core/UtilitiesHelpers.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/DataConnection.h"
#include "docmodel/LayerDocument.h"
#include "docmodel/ProjectRepository.h"
#include "docmodel/Repository.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPLayer.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "storefound/ITable.h"
#include "toolrunner/StandardizeCatalogPath.h"
#include "veltraxis/IDEUtilities.h"
#include "viewfound/MapEngine.h"
#include "viewfound/ProjectLayers.h"

#include <string>
#include <vector>

namespace kavo {
namespace {

// The open project's file; empty without one.
std::wstring HostProjectPath()
{
    ComPtr<IVirtualCIMRepository> project;
    // A failed call, a missing project, a repository without the project interface and an
    // unreadable path all end in the same empty string, so ProjectMaps needs a single test.
    if (FAILED(docmodel::GetHostProject(project.put())) || !project)
        return {};
    auto opened = QueryAs<ICIMProjectRepository>(project.get());
    BString path;
    if (!opened || FAILED(opened->get_Path(path.put())))
        return {};
    return std::wstring(path.view());
}

struct ProjectMap {
    std::wstring name;
    std::vector<ComPtr<IDataset>> layers;
};

// The maps of the open project with their top-level layers, in order.
std::vector<ProjectMap> ProjectMaps()
{
    std::vector<ProjectMap> maps;
    const std::wstring project = HostProjectPath();
    std::vector<std::wstring> names;
    // Without a project path or a list of map names the answer is an empty vector. The lookups
    // built on it then find no layer and report that in their own way.
    if (project.empty() || FAILED(viewfound::MapNamesOfProject(project, names)))
        return maps;
    for (const std::wstring& name : names) {
        ProjectMap map{name, {}};
        // A map whose layers cannot be read is left out, and positions in the result count the
        // maps that remain: if the second of three fails, the third stands at index 1.
        // GetCIMDefFromNameString compares its mapIndex with these positions.
        if (SUCCEEDED(viewfound::MapLayersOfProject(project, name, map.layers)))
            maps.push_back(std::move(map));
    }
    return maps;
}

// Every layer of the list and of the groups in it, a group before its
// children.
void Flatten(const std::vector<ComPtr<IDataset>>& layers, std::vector<ComPtr<IDataset>>& all, int depth)
{
    // Callers start at depth 0 and the test is greater-than, so layers at exactly
    // kMaxProjectLayerDepth are still listed and deeper ones are dropped without an error. The
    // bound also ends the recursion should a group come to contain itself.
    if (depth > viewfound::kMaxProjectLayerDepth)
        return;
    for (const ComPtr<IDataset>& layer : layers) {
        // The layer goes in before its children are asked for: a group G holding A and B, followed
        // by C, gives G, A, B, C. A lookup that stops at the first match therefore prefers a group
        // to a member inside it.
        all.push_back(layer);
        Flatten(viewfound::ChildLayers(layer.get()), all, depth + 1);
    }
}

// The layer that a name, a layer path or a "map\layer" path names.
ComPtr<IDataset> FindProjectLayer(std::wstring_view path)
{
    const std::vector<ProjectMap> maps = ProjectMaps();
    // The whole text is tried in each map before its first part is read as a map name, so a layer
    // path that happens to begin with a map's name is still matched as a layer path. Earlier maps
    // win.
    for (const ProjectMap& map : maps)
        if (auto found = viewfound::FindMapLayer(map.layers, path))
            return found;
    // Only the first separator splits off the map: "Map\Group\Roads" gives the map name "Map" and
    // the layer path "Group\Roads".
    const std::size_t separator = path.find_first_of(L"\\/");
    if (separator == std::wstring_view::npos)
        return nullptr;
    // A map that has the right name but not the layer does not end the search, since another map's
    // name may be equal apart from case.
    for (const ProjectMap& map : maps)
        if (EqualsNoCase(map.name, path.substr(0, separator)))
            if (auto found = viewfound::FindMapLayer(map.layers, path.substr(separator + 1)))
                return found;
    return nullptr;
}

// Two definitions describe one member: the same object, or the same name
// over equal data connections (or none on both).
bool SameDefinition(IUnknown* a, IUnknown* b)
{
    // Identity settles the question before names or connections are read, and it also works for
    // objects that have no definition interface.
    if (IsSameObject(a, b))
        return true;
    auto first = QueryAs<ICIMDefinition>(a);
    auto second = QueryAs<ICIMDefinition>(b);
    BString firstName, secondName;
    // Names are compared exactly, case included, unlike the paths elsewhere in these lookups. A
    // name that cannot be read counts as a difference.
    if (!first || !second || FAILED(first->get_Name(firstName.put())) || FAILED(second->get_Name(secondName.put())) ||
        firstName.view() != secondName.view())
        return false;
    // The results of the two reads are dropped on purpose: an object that is no layer definition,
    // or whose connection cannot be read, keeps a null pointer and is treated as having no
    // connection.
    ComPtr<ICIMDataConnection> firstConnection, secondConnection;
    if (auto layer = QueryAs<ICIMLayerDefinition>(a))
        (void)layer->get_DataConnection(firstConnection.put());
    if (auto layer = QueryAs<ICIMLayerDefinition>(b))
        (void)layer->get_DataConnection(secondConnection.put());
    // Two members without connections are equal on their names alone. One connection against none
    // is a difference.
    if (!firstConnection || !secondConnection)
        return !firstConnection && !secondConnection;
    // Connections are compared by value, because two definitions of one member can hold separate
    // connection objects. A connection without IClone, or a comparison that fails, counts as
    // different.
    auto clone = QueryAs<IClone>(firstConnection.get());
    auto other = QueryAs<IClone>(secondConnection.get());
    VARIANT_BOOL equal = VARIANT_FALSE;
    return clone && other && SUCCEEDED(clone->IsEqual(other.get(), &equal)) && equal == VARIANT_TRUE;
}

// A path in the standard form the comparisons of paths use; empty when
// it has none.
std::wstring StandardPath(BSTR path)
{
    BString standard;
    // SysStringLen gives 0 for a null BSTR, so null and empty text both stop here. Callers must
    // test for the empty result, or two paths without a standard form would compare as equal.
    if (SysStringLen(path) == 0 || FAILED(GeoprocessingUtil::StandardizeCatalogPath(path, standard.put(), true)))
        return {};
    return std::wstring(standard.view());
}

constexpr std::wstring_view kDocumentModelPathPrefix = L"CIMPATH=";

// Backslashes read as slashes.
std::wstring WithSlashes(std::wstring_view text)
{
    std::wstring slashed(text);
    for (wchar_t& c : slashed)
        if (c == L'\\')
            c = L'/';
    return slashed;
}

} // namespace

// Finds a registered record by path, with either slash and without regard to case. The pointer
// handed out still belongs to state_.records: the caller must not delete it or keep it longer than
// the list holds the record.
HRESULT GPUtilities::FindMapMemberRecord(std::wstring_view path, MapMemberRecord** record) const
{
    RETURN_IF_NULL_OUT(record);
    *record = nullptr;
    return Boundary([&] {
        const std::wstring wanted = WithSlashes(path);
        // The search runs from the highest index down, so of two records with the same path the
        // one stored later in the list answers. With no records i starts at -1 and the loop is
        // skipped.
        for (int i = state_.records.GetCount() - 1; i >= 0; --i) {
            MapMemberRecord* candidate = state_.records[i];
            if (candidate && EqualsNoCase(WithSlashes(candidate->path.view()), wanted)) {
                *record = candidate;
                return S_OK;
            }
        }
        // A miss is a success code with a null record, so callers have to compare with S_OK.
        // SUCCEEDED alone would let the null pointer through.
        return S_FALSE;
    });
}

HRESULT GPUtilities::FindMatchingCIMDefs(IUnknown* value, VARIANT_BOOL a, IArray** definitions, IStringArray** names)
{
    return FindMatchingCIMDefsEx(value, a, VARIANT_FALSE, definitions, names);
}

// Lists the project members that show the same data as the value: the value is reduced to one
// standard catalog path, and each layer's definition is reduced likewise and compared with it.
// Entry i of names belongs to entry i of definitions.
HRESULT GPUtilities::FindMatchingCIMDefsEx(IUnknown* value, VARIANT_BOOL, VARIANT_BOOL, IArray** definitions,
                                           IStringArray** names)
{
    RETURN_HR_IF(E_POINTER, !value || !definitions);
    *definitions = nullptr;
    if (names)
        *names = nullptr;
    return Boundary([&]() -> HRESULT {
        // The catalog path of the object's data.
        BString path;
        ComPtr<IGPValue> unpacked;
        ComPtr<IUnknown> source;
        // A geoprocessing value is replaced by the data source it reports, so that the path
        // describes the data and not the wrapper. If that gives nothing, the object itself is
        // examined.
        if (SUCCEEDED(UnpackGPValue(value, unpacked.put())) && unpacked)
            (void)GetReportDataSource(unpacked.get(), source.put());
        if (!source)
            source = ComPtr<IUnknown>(value);
        // The order of the tests matters: a data element is asked directly, a dataset that is no
        // map layer goes through the data element utilities, and the rest, map layers included,
        // use the display name. Failures are not reported; an empty path simply matches nothing.
        if (auto element = QueryAs<IDataElement>(source.get()))
            (void)element->get_CatalogPath(path.put());
        else if (QueryAs<IDataset>(source.get()) && !QueryAs<IMELayer>(source.get())) {
            if (auto utilities = DataElementUtilitiesImpl())
                (void)utilities->GetCatalogPathFromDataset(source.get(), path.put());
        } else
            (void)GetDatasetDisplayName(source.get(), path.put(), true);
        const std::wstring wanted = StandardPath(path.get());

        ComPtr<IArray> found;
        ComPtr<IStringArray> foundNames;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, found));
        RETURN_IF_FAILED(OxCreateInstance(CLSID_StringArrayObject, foundNames));
        // Without a standard path there is nothing to compare, so the scan is skipped and the
        // caller gets S_OK with empty arrays.
        if (!wanted.empty())
            for (const ProjectMap& map : ProjectMaps()) {
                std::vector<ComPtr<IDataset>> all;
                Flatten(map.layers, all, 0);
                for (const ComPtr<IDataset>& layer : all) {
                    ComPtr<ICIMDefinition> definition;
                    BString display;
                    // Both sides pass through StandardPath, so the comparison sees one form of
                    // path. A layer without a definition or display name is passed over and cannot
                    // fail the whole search.
                    if (FAILED(GetMapMemberDefinition(layer.get(), definition.put())) || !definition ||
                        FAILED(GetDatasetDisplayName(definition.get(), display.put(), true)) ||
                        !EqualsNoCase(StandardPath(display.get()), wanted))
                        continue;
                    BString name;
                    (void)definition->get_Name(name.put());
                    // The name is added even when it could not be read, which keeps the two arrays
                    // in step. A failed Add ends the search with its error while both outputs are
                    // still null.
                    RETURN_IF_FAILED(found->Add(definition.get()));
                    RETURN_IF_FAILED(foundNames->Add(name.get()));
                }
            }
        *definitions = found.detach();
        if (names)
            *names = foundNames.detach();
        return S_OK;
    });
}

// Resolves a path in one of three ways chosen by its text: document-model path, layer file, or
// name in the project's maps. An object that is not found, or lacks the interface iid, still gives
// S_OK with member null, so callers must test the pointer; S_FALSE means an empty path.
HRESULT GPUtilities::GetMapMemberFromPathEx(BSTR path, REFIID iid, IDataset** member, IGPValue** layerValue)
{
    CLEAR_OUT_OR_RETURN(member);
    if (layerValue)
        *layerValue = nullptr;
    RETURN_HR_IF(S_FALSE, SysStringLen(path) == 0);
    return Boundary([&]() -> HRESULT {
        const std::wstring_view text(path, SysStringLen(path));
        ComPtr<IDataset> found;
        // The prefix is tested first, so a document-model path that contains ".lyr" is not taken
        // for a layer file. The layer-file test accepts ".lyr" anywhere in the text, which also
        // admits ".lyrx" and a member's name after the extension.
        if (StartsWithNoCase(text, kDocumentModelPathPrefix)) {
            // The live member at a document-model path of the open project,
            // else of the object's own repository.
            ComPtr<IVirtualCIMRepository> project;
            (void)docmodel::GetHostProject(project.put());
            for (ICIMRepository* repository :
                 {static_cast<ICIMRepository*>(project.get()),
                  QueryAs<ICIMRepository>(state_.virtualRepository.get()).get()}) {
                ComPtr<IUnknown> held;
                // Only a live layer or standalone table ends the loop. Another kind of object at
                // the path lets the next repository be asked.
                if (repository && SUCCEEDED(repository->GetDefinition(path, held.put())) &&
                    (QueryAs<IMELayer>(held.get()) || QueryAs<IMEStandaloneTable>(held.get()))) {
                    found = QueryAs<IDataset>(held.get());
                    break;
                }
            }
        } else if (FoldedText(text).find(L".lyr") != std::wstring::npos) {
            // A member inside a layer file.
            RETURN_IF_FAILED(OpenDatasetFromPath(path, found.put()));
        } else {
            found = FindProjectLayer(text);
        }
        // The interface iid serves as a filter only: the object must answer to it, but what the
        // caller receives is the IDataset pointer.
        ComPtr<IUnknown> face;
        if (!found || FAILED(found->QueryInterface(iid, face.put_void())) || !face)
            return S_OK;
        if (layerValue) {
            // The layer value is an extra. If it cannot be made, layerValue stays null and the
            // member is still returned.
            ComPtr<IGPLayer> value;
            if (SUCCEEDED(GetLayerValues(found.get(), value.put())) && value)
                (void)QueryTo<IGPValue>(value, layerValue);
        }
        *member = found.detach();
        return S_OK;
    });
}

// Gives the definition of the first layer or group with this name, in map order and then in the
// order of Flatten. A match whose definition is missing or lacks the interface iid does not end
// the search.
HRESULT GPUtilities::GetCIMDefFromNameString(BSTR name, LONG mapIndex, LONG, SHORT, SHORT, REFIID iid,
                                             IUnknown** definition)
{
    CLEAR_OUT_OR_RETURN(definition);
    RETURN_HR_IF(S_FALSE, SysStringLen(name) == 0);
    return Boundary([&]() -> HRESULT {
        const std::vector<ProjectMap> maps = ProjectMaps();
        const std::wstring_view wanted(name, SysStringLen(name));
        for (std::size_t i = 0; i < maps.size(); ++i) {
            // An index of -1 searches every map. The cast turns other negative values into huge
            // numbers that i never reaches, so -2, like an index past the last map, finds nothing
            // and ends in S_FALSE.
            if (mapIndex != -1 && static_cast<std::size_t>(mapIndex) != i)
                continue;
            std::vector<ComPtr<IDataset>> all;
            Flatten(maps[i].layers, all, 0);
            for (const ComPtr<IDataset>& layer : all) {
                BString layerName;
                if (FAILED(layer->get_Name(layerName.put())) || !EqualsNoCase(layerName.view(), wanted))
                    continue;
                ComPtr<ICIMDefinition> held;
                if (FAILED(GetMapMemberDefinition(layer.get(), held.put())) || !held)
                    continue;
                ComPtr<IUnknown> face;
                if (SUCCEEDED(held->QueryInterface(iid, face.put_void())) && face) {
                    *definition = face.detach();
                    return S_OK;
                }
            }
        }
        return S_FALSE;
    });
}

HRESULT GPUtilities::GetCIMDefFromCIMPathNoUpdate(BSTR path, IUnknown** definition)
{
    CLEAR_OUT_OR_RETURN(definition);
    // A null path becomes an empty view over a literal, which then fails the prefix test and gives
    // E_FAIL.
    const std::wstring_view text(path ? path : L"", SysStringLen(path));
    // Only the two spellings of the prefix are document-model paths.
    if (!text.starts_with(L"CIMPATH=") && !text.starts_with(L"cimpath="))
        return E_FAIL;
    return Boundary([&]() -> HRESULT {
        // The repositories are asked with slashes only: "CIMPATH=Map\Roads" is looked up as
        // "CIMPATH=Map/Roads".
        const BString slashed(WithSlashes(text));
        ComPtr<IVirtualCIMRepository> project;
        (void)docmodel::GetHostProject(project.put());
        // The object's own repository first, then the open project; a
        // repository counts only when it answers S_OK with a definition.
        for (ICIMRepository* repository : {QueryAs<ICIMRepository>(state_.virtualRepository.get()).get(),
                                           static_cast<ICIMRepository*>(project.get())}) {
            ComPtr<IUnknown> held;
            if (repository && repository->GetDefinition(slashed.get(), held.put()) == S_OK && held &&
                QueryAs<ICIMDefinition>(held.get())) {
                *definition = held.detach();
                return S_OK;
            }
        }
        return E_FAIL;
    });
}

// Leads from a definition back to the live object it describes. Because SameDefinition also
// compares by name and connection, a copy of a definition finds its layer too; among equal layers
// the first one wins. A miss is E_FAIL here, not S_FALSE.
HRESULT GPUtilities::GetCIMDefsOfMaps(IUnknown* definition, IUnknown** member)
{
    RETURN_HR_IF(E_POINTER, !definition || !member);
    *member = nullptr;
    return Boundary([&]() -> HRESULT {
        for (const ProjectMap& map : ProjectMaps()) {
            std::vector<ComPtr<IDataset>> all;
            Flatten(map.layers, all, 0);
            for (const ComPtr<IDataset>& layer : all) {
                ComPtr<ICIMDefinition> held;
                if (SUCCEEDED(GetMapMemberDefinition(layer.get(), held.put())) && held &&
                    SameDefinition(held.get(), definition)) {
                    *member = QueryAs<IUnknown>(layer.get()).detach();
                    return S_OK;
                }
            }
        }
        // A map's definition describes the project's live map.
        ComPtr<IVirtualCIMRepository> project;
        ComPtr<IUnknown> map;
        // The interface test stands first, so the host is asked for its project only when the
        // definition is that of a map.
        if (QueryAs<ICIMMapDefinition>(definition) && docmodel::GetHostProject(project.put()) == S_OK && project &&
            project->GetMapMember(definition, map.put()) == S_OK && map) {
            *member = map.detach();
            return S_OK;
        }
        return E_FAIL;
    });
}

// Hands out the member paths a definition lists, asking for a member list first and for a group
// layer's list otherwise. An object of neither kind, a failed read and an empty list all give S_OK
// with paths null, so callers test the pointer and need not expect an empty array.
HRESULT DataSourcesMatch(IGPUtilities4*, IUnknown* definition, IStringArray** paths)
{
    CLEAR_OUT_OR_RETURN(paths);
    return Boundary([&]() -> HRESULT {
        ComPtr<IStringArray> listed;
        if (auto members = QueryAs<ICIMMemberList>(definition))
            (void)members->get_MemberURIs(listed.put());
        else if (auto group = QueryAs<ICIMGroupLayerDefinition>(definition))
            (void)group->get_Layers(listed.put());
        LONG count = 0;
        if (listed && SUCCEEDED(listed->get_Count(&count)) && count > 0)
            *paths = listed.detach();
        return S_OK;
    });
}

} // namespace kavo
