// Display paths of the data behind map members and data layers.
#include "utilities/core/GPUtilities.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/DataConnection.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/GPLayer.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/IName.h"
#include "storefound/ITable.h"
#include "storefound/TableKinds.h"
#include "storefound/WorkspaceVersioning.h"
#include "toolrunner/LayerConnections.h"
#include "toolrunner/LayerMapHelper.h"
#include "toolrunner/StandardizeCatalogPath.h"
#include "veltraxis/IDEUtilities.h"
#include "viewfound/LayerKindFaces.h"
#include "viewfound/MapEngine.h"
#include "viewfound/Tavrin.h"

#include <string_view>

namespace kavo {
namespace {

// The workspace kinds whose display path is put together from the
// connection's parts, compared without regard to case.
constexpr std::wstring_view kPathBuiltKinds[] = {
    L"NetCDF",
    L"Access",
    L"De-limited Text File",
    L"Raster",
    L"File Geodatabase",
    L"Shape File",
    L"Tin",
    L"LASDataset",
    L"SDC",
    L"CAD",
    L"BIMFile",
    L"FeatureService",
    L"KnowledgeGraph",
    L"Excel",
};
constexpr std::wstring_view kShapeFileKind = L"Shape File";
constexpr std::wstring_view kDatabasePrefix = L"DATABASE=";
constexpr std::wstring_view kUrlPrefix = L"URL=";
constexpr LONG kTableDatasetType = 10;

// Names only asked for: a name whose dataset may be a join of others, and
// two kinds of names that have no display path.
constexpr IID kJoinableName = MakeGuid("{64485E14-DCCA-4747-8046-EE7D82A01928}");
constexpr IID kPathlessNameA = MakeGuid("{C833C1F6-90B8-11D3-9F7B-00C04F6BC886}");
constexpr IID kPathlessNameB = MakeGuid("{4656178F-0EDA-4446-9D51-900E96EFD27C}");

bool AnswersFace(IUnknown* object, REFIID iid)
{
    ComPtr<IUnknown> face;
    return object && SUCCEEDED(object->QueryInterface(iid, face.put_void())) && face;
}

bool IsPathBuiltKind(std::wstring_view type)
{
    if (type.empty())
        return true;
    for (std::wstring_view kind : kPathBuiltKinds)
        if (EqualsNoCase(kind, type))
            return true;
    return false;
}

void DropPrefix(std::wstring_view& text, std::wstring_view prefix)
{
    if (text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix))
        text.remove_prefix(prefix.size());
}

// The dataset type a connection's standard view tells, through the base
// table connection's view when it has one; -1 for none.
LONG DatasetTypeOf(ICIMDataConnection* connection)
{
    ComPtr<ICIMDataConnection> base;
    ComPtr<ICIMStandardConnectionSource> source;
    if (SUCCEEDED(Tavrin::GetBaseTableDataConnection(connection, base.put())) && base)
        source = QueryAs<ICIMStandardConnectionSource>(base.get());
    if (!source)
        source = QueryAs<ICIMStandardConnectionSource>(connection);
    ComPtr<IUnknown> held;
    if (!source || FAILED(source->get_StandardConnection(held.put())))
        return -1;
    auto standard = QueryAs<IStandardDataConnection>(held.get());
    LONG type = -1;
    if (!standard || FAILED(standard->get_DatasetType(&type)))
        return -1;
    return type;
}

// The name of the feature dataset that holds a terrain layer's terrain;
// empty for any other object.
std::wstring TerrainParentName(IUnknown* object)
{
    auto layer = QueryAs<ICIMTerrainLayer>(object);
    ComPtr<ITerrainSource> terrain;
    ComPtr<ITerrainParent> parent;
    BString name;
    if (!layer || FAILED(layer->get_Terrain(terrain.put())) || !terrain ||
        FAILED(terrain->get_FeatureDataset(parent.put())) || !parent || FAILED(parent->get_Name(name.put())))
        return {};
    return std::wstring(name.view());
}

// The display path of a definition's connection, or the name object its
// parts describe when its kind is not put together from them. A terrain's
// feature dataset stands in for the connection's parent.
HRESULT DefinitionDisplayPath(IUnknown* object, BSTR* out, ComPtr<IName>& name)
{
    const std::wstring terrainParent = TerrainParentName(object);
    const bool rasterSource = static_cast<bool>(QueryAs<IRasterAttributeSource>(object));
    ComPtr<IUnknown> held;
    (void)GeoprocessingUtil::GetDataConnectionFromDataElement(object, held.put());
    auto connection = QueryAs<ICIMDataConnection>(held.get());
    RETURN_HR_IF_NULL(E_FAIL, connection);

    BString dataset;
    BString parent;
    if (QueryAs<ICIMNetworkDiagramDataConnection>(connection.get())) {
        RETURN_IF_FAILED(Tavrin::GetTableNameFromNetworkDiagramConnection(connection.get(), dataset.put()));
        parent = BString(L"");
    } else {
        RETURN_IF_FAILED(Tavrin::GetDatasetNameFromDataConnection(connection.get(), dataset.put()));
        RETURN_IF_FAILED(Tavrin::GetParentDatasetNameFromDataConnection(connection.get(), parent.put()));
    }
    BString workspace;
    BString type;
    BString companion;
    (void)Tavrin::GetWorkspaceConnectionFromDataConnection(connection.get(), workspace.put());
    (void)Tavrin::GetWorkspaceFactoryTypeFromDataConnection(connection.get(), type.put(), companion.put());

    if (dataset.empty()) {
        if (auto service = QueryAs<ICIMRudServiceConnection>(connection.get()))
            return service->get_URL(out);
        if (auto service = QueryAs<ICIMServiceLayerDataConnection>(connection.get()))
            return service->get_DisplayPath(out);
        return BString(L"").copy_to(out);
    }

    if (IsPathBuiltKind(type.view())) {
        std::wstring_view connectionText = workspace.view();
        DropPrefix(connectionText, kDatabasePrefix);
        DropPrefix(connectionText, kUrlPrefix);
        GPCatalogPath path(connectionText);
        const std::wstring_view parentName = terrainParent.empty() ? parent.view() : std::wstring_view(terrainParent);
        if (!parentName.empty())
            path.AppendFile(parentName);
        path.AppendFile(dataset.view());
        if (EqualsNoCase(type.view(), kShapeFileKind)) {
            const bool table = !QueryAs<ICIMObject>(object) || DatasetTypeOf(connection.get()) == kTableDatasetType;
            path.SetExtension(table ? L".dbf" : L".shp");
        }
        return BString(path.str()).copy_to(out);
    }
    return LayerMapHelperClass::GetNameObjectFromWorkspaceAndDataset(
        type.get(), workspace.get(), dataset.get(), companion.get(), parent.get(), name.put(), true, rasterSource);
}

// The name of the table at the top of a chain of joins, when the name's
// dataset is one.
void TopLevelName(ComPtr<IName>& name)
{
    if (!AnswersFace(name.get(), kJoinableName))
        return;
    ComPtr<IUnknown> opened;
    if (FAILED(name->Open(opened.put())) || !opened)
        return;
    ComPtr<IUnknown> top = opened;
    if (!QueryAs<IJoinedTable>(top.get()))
        top = QueryAs<IUnknown>(QueryAs<ITable>(opened.get()).get());
    // A join of joins is walked down to the table its rows come from; a
    // hostile chain stops where a real one never would.
    for (int step = 0; step < 256; ++step) {
        auto joined = QueryAs<IJoinedTable>(top.get());
        if (!joined)
            break;
        ComPtr<IUnknown> source;
        if (FAILED(joined->get_SourceTable(source.put())) || !source)
            break;
        top = source;
    }
    ComPtr<IName> fullName;
    if (auto dataset = QueryAs<IDataset>(top.get());
        dataset && SUCCEEDED(dataset->get_FullName(fullName.put())) && fullName)
        name = fullName;
}

// Walks the layer containers below object, building each one's path from
// the prefix. Nothing along the walk selects a result, so every container
// answers S_FALSE and the walk ends having written nothing.
HRESULT WalkDisplayContainers(BSTR text, const std::wstring& prefix, IUnknown* object, int depth)
{
    auto container = QueryAs<IMELayerContainer>(object);
    // Containers nest as deep as the project that holds them; the walk
    // stops where a hostile one would recurse without end.
    if (!container || depth > 64)
        return S_FALSE;
    std::wstring path = prefix;
    if (!prefix.empty()) {
        BString name;
        if (auto dataset = QueryAs<IDataset>(object))
            (void)dataset->get_Name(name.put());
        path.append(L"\\").append(name.view());
    }
    LONG count = 0;
    if (FAILED(container->get_LayerCount(&count)))
        return S_FALSE;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> child;
        if (FAILED(container->get_Layer(i, child.put())) || !QueryAs<IMELayerContainer>(child.get()) ||
            !QueryAs<IDataset>(child.get()))
            continue;
        if (WalkDisplayContainers(text, path, child.get(), depth + 1) == S_OK)
            return S_OK;
    }
    return S_FALSE;
}

} // namespace

HRESULT GPUtilities::GetDatasetDisplayName(IUnknown* object, BSTR* name)
{
    return GetDatasetDisplayName(object, name, false);
}

HRESULT GPUtilities::GetDatasetDisplayName(IUnknown* object, BSTR* out, bool topLevel)
{
    RETURN_IF_NULL_OUT(out);
    if (!object)
        return BString(L"").copy_to(out);
    return Boundary([&]() -> HRESULT {
        (void)DataElementUtilitiesImpl();
        ComPtr<IName> name;
        HRESULT result = S_OK;
        if (QueryAs<ICIMDefinition>(object)) {
            BString built;
            result = DefinitionDisplayPath(object, built.put(), name);
            if (!name) {
                // Put together from the parts, or refused: nothing left to name.
                if (SUCCEEDED(result) && built.get())
                    *out = built.detach();
                return result;
            }
        } else {
            result = GeoprocessingUtil::GetDataLayerDatasetName(object, name.put());
        }
        if (!name)
            return result;
        if (topLevel)
            TopLevelName(name);
        if (AnswersFace(name.get(), kPathlessNameA) || AnswersFace(name.get(), kPathlessNameB))
            return BString(L"").copy_to(out);
        BString text;
        if (auto utilities = DataElementUtilitiesImpl())
            (void)utilities->GetCatalogPathFromName(name.get(), text.put());
        *out = text.get() ? text.detach() : BString(L"").detach();
        return result;
    });
}

HRESULT GPUtilities::GetLayerDisplayInfo(BSTR name, IUnknown** object, IGPLayer** layer)
{
    CLEAR_OUT_OR_RETURN(object);
    if (layer)
        *layer = nullptr;
    RETURN_HR_IF(S_FALSE, SysStringLen(name) == 0);
    return Boundary([&]() -> HRESULT {
        ComPtr<IDataset> member;
        ComPtr<IGPValue> value;
        const HRESULT byPath = GetMapMemberFromPathEx(name, IMELayer::iid, member.put(), layer ? value.put() : nullptr);
        if (SUCCEEDED(byPath) && member) {
            *object = QueryAs<IUnknown>(member.get()).detach();
            if (layer && value)
                (void)QueryTo<IGPLayer>(value.get(), layer);
            return byPath;
        }
        member.reset();
        value.reset();

        BString standard;
        RETURN_IF_FAILED(GeoprocessingUtil::StandardizeCatalogPath(name, standard.put(), true));
        RETURN_HR_IF(S_FALSE, standard.empty());

        // A map member a tool registered, by the display path of its data.
        for (int i = 0; i < state_.records.GetCount(); ++i) {
            const MapMemberRecord* record = state_.records[i];
            if (!record || !record->member)
                continue;
            BString display;
            if (FAILED(GetDatasetDisplayName(record->member.get(), display.put(), true)) || !display.get())
                continue;
            BString displayStandard;
            if (FAILED(GeoprocessingUtil::StandardizeCatalogPath(display.get(), displayStandard.put(), true)) ||
                !EqualsNoCase(displayStandard.view(), standard.view()))
                continue;
            if (layer)
                (void)GetLayerValuesEx(record->member.get(), record->number, layer);
            ComPtr<IDataset> dataset;
            const HRESULT query = record->member->QueryInterface(IDataset::iid, dataset.put_void());
            *object = static_cast<IUnknown*>(dataset.detach());
            return query;
        }

        // A layer of that name in the open project.
        ComPtr<IUnknown> definition;
        const HRESULT byName = GetCIMDefFromNameString(name, -1, 0, -1, -1, IMELayer::iid, definition.put());
        ComPtr<IUnknown> mapMember;
        if (definition)
            (void)GetCIMDefsOfMaps(definition.get(), mapMember.put());
        auto mapLayer = QueryAs<IMELayer>(mapMember.get());
        RETURN_HR_IF(E_FAIL, !mapLayer);
        if (layer)
            (void)GetLayerValues(mapMember.get(), layer);
        auto dataset = QueryAs<IDataset>(mapMember.get());
        RETURN_HR_IF(E_FAIL, !dataset);
        *object = QueryAs<IUnknown>(dataset.get()).detach();
        return byName;
    });
}

HRESULT GPUtilities::GetDisplayInfoForPaths(BSTR text, BSTR prefix, IUnknown* object, IUnknown** result,
                                            IUnknown** second)
{
    CLEAR_OUT_OR_RETURN(result);
    if (second)
        *second = nullptr;
    RETURN_HR_IF(S_FALSE, !object);
    return Boundary([&] {
        return WalkDisplayContainers(text, std::wstring(BString(prefix, SysStringLen(prefix)).view()), object, 0);
    });
}

} // namespace kavo
