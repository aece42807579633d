// The builders of layers that hold child layers, of layers whose data
// element is their dataset's own, of layers that carry little more than a
// name, and of the KML, voxel, diagram and raster layers.
#include "framework/LayerSupport.h"

#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/DataConnection.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/IDETable.h"
#include "geometry/Geometry.h"
#include "geometry/IGeoDataset.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/Clone.h"
#include "storefound/IField.h"
#include "storefound/ITable.h"
#include "toolrunner/LayerConnections.h"
#include "veltraxis/RasterLayerInterfaces.h"
#include "viewfound/DatasetOpeners.h"
#include "viewfound/LayerKindFaces.h"
#include "viewfound/MapEngine.h"
#include "viewfound/Tavrin.h"

#include <array>
#include <string>

namespace kavo {
namespace {

using namespace layersupport;

// A value class and the face (or either of two) that its builder accepts.
struct AcceptedFace {
    CLSID valueClass;
    const IID* face;
    const IID* alternative;
};

// Probes the layer for the row's interfaces and keeps neither: the pointer lives just long enough
// to prove the answer. A null layer answers false, so callers that rely on this check need no null
// test of their own.
bool AnswersAny(IUnknown* layer, const AcceptedFace& row)
{
    ComPtr<IUnknown> face;
    if (layer && SUCCEEDED(layer->QueryInterface(*row.face, face.put_void())) && face)
        return true;
    // Tried when the main face is not answered. The alternative is tested for null before it is
    // dereferenced, since a null one marks a row with a single accepted face.
    return row.alternative && layer && SUCCEEDED(layer->QueryInterface(*row.alternative, face.put_void())) && face;
}

// Linear search by value class, with the size deduced so that both tables below can use it. The
// result points into a table that lives as long as the program, so callers may keep it; a class
// without a row gives nullptr, which they must test.
template <std::size_t N>
const AcceptedFace* RowOf(const std::array<AcceptedFace, N>& rows, const CLSID& valueClass)
{
    for (const AcceptedFace& row : rows)
        if (row.valueClass == valueClass)
            return &row;
    return nullptr;
}

// Each row ties a value class to the layer face it may be built from, and the same class is then
// used to create the value. Adding a row means raising the array size too. A size larger than the
// number of rows would leave rows with a null face, which AnswersAny dereferences.
constexpr std::array<AcceptedFace, 5> kNameOnly{{
    {MakeGuid("{60C614B0-B350-4E9E-8C84-6C2BDF0774FA}"), &ICIMMapServerLayer::iid, nullptr},
    {MakeGuid("{E5110091-587D-4000-806F-39722E3C092A}"), &ICIMTiledServiceLayer::iid, &ICIMInternetTiledLayer::iid},
    {MakeGuid("{85ACC058-CD6F-41F3-ABF0-74ED321F603C}"), &ICIM3DTilesLayer::iid, nullptr},
    {MakeGuid("{297D18CE-F4FF-4533-9A4E-E1DFA95BF1B4}"), &ICIMGraphicsLayer::iid, nullptr},
    {MakeGuid("{CAE706A6-1A7A-4BD6-8762-E4CAB053E662}"), &ICIMVectorTileLayer::iid, nullptr},
}};

// No row here has an alternative face, and the builder depends on that: it reads the name through
// the main face alone. A layer accepted by an alternative would pass the check and end up with an
// empty name.
constexpr std::array<AcceptedFace, 4> kBuildingFamily{{
    {MakeGuid("{34088CD4-C184-4C11-BE6B-90D0246C5740}"), &ICIMBuildingLayer::iid, nullptr},
    {MakeGuid("{C7487647-C173-47A5-BBED-FA6E17230889}"), &ICIMBuildingDisciplineLayer::iid, nullptr},
    {MakeGuid("{8CC5F9F0-3B05-4912-B72F-F94A419C9D45}"), &ICIMBuildingSceneLayer::iid, nullptr},
    {MakeGuid("{582CB2C4-5C92-4974-933C-8B719A26EBE3}"), &ICIMBuildingSceneDisciplineLayer::iid, nullptr},
}};

// Selects the utility network face in MakeNetworkComponentLayerValue; any other class passed there
// is treated as a trace network.
constexpr CLSID kUtilityNetworkLayer = MakeGuid("{001F3EB3-4623-4FB6-8199-0D172FAB22B6}");
// Selects the cadastral branch in MakeFabricLayerValue; any other class passed there is treated as
// a parcel layer.
constexpr CLSID kCadastralFabricLayer = MakeGuid("{6F5D8DFB-A04B-4741-8823-90EF1C56FDF1}");

// The name a building family face gives; every face of the family names
// itself through its first operation.
BString BuildingNameOf(IUnknown* layer, REFIID face)
{
    BString name;
    // Declared as one face of the family but may hold another, whichever was asked for. Through
    // this pointer call nothing but get_Name, the one operation they are known to share at the
    // same place.
    ComPtr<ICIMBuildingLayer> named;
    if (SUCCEEDED(layer->QueryInterface(face, named.put_void())) && named)
        if (FAILED(named->get_Name(name.put())))
            name.reset();
    return name;
}

// The dataset component recipe: the dataset's own data element, with the
// dataset's catalog path.
HRESULT AttachComponentElement(const LayerBuild& build, IUnknown* dataset, IGPLayer* value)
{
    // Two refusals can be told apart: E_FAIL when the dataset is no component, E_UNEXPECTED when
    // it is one but what it hands out is no data element.
    auto component = QueryAs<IDatasetComponent>(dataset);
    RETURN_HR_IF_NULL(E_FAIL, component);
    ComPtr<IUnknown> held;
    RETURN_IF_FAILED(component->get_DataElement(held.put()));
    auto element = QueryAs<IDataElement>(held.get());
    RETURN_HR_IF_NULL(E_UNEXPECTED, element);
    // The path is written to the very object the dataset gave, as no copy is made here, and before
    // the value receives that element.
    BString path = CatalogPathOfDataset(build, dataset);
    element->put_CatalogPath(path.get());
    value->putref_DataElement(element.get());
    return S_OK;
}

// Status of the mosaic and trajectory builders: S_OK without children,
// else that of handing the value over.
HRESULT HandOverWithChildren(const LayerBuild& build, IUnknown* layer, BSTR name, IGPLayer* made,
                             ComPtr<IGPLayer>& value)
{
    // The mosaic and trajectory builders have each handed the value over once already and pass
    // over that status; the one taken here is what they return when the layer has children.
    const HRESULT handed = HandOver(made, value);
    const bool children = AddChildren(build, layer, name, made, ChildWay::Own);
    return children ? handed : S_OK;
}

} // namespace

// The class picks the row and the layer is checked against it before anything is created, so an
// unknown class, a null layer or a layer of another kind gives E_FAIL and leaves the caller's
// value untouched.
HRESULT MakeNameOnlyLayerValue(const LayerBuild&, IUnknown* layer, const CLSID& valueClass, ComPtr<IGPLayer>& value)
{
    const AcceptedFace* row = RowOf(kNameOnly, valueClass);
    RETURN_HR_IF(E_FAIL, !row || !AnswersAny(layer, *row));
    BString name = NameOf(layer);
    ComPtr<IGPLayer> made;
    RETURN_IF_FAILED(NewValue(valueClass, made));
    made->put_NameString(name.get());
    return HandOver(made.get(), value);
}

HRESULT MakeKMLLayerValue(const LayerBuild&, IUnknown* layer, const CLSID& valueClass, ComPtr<IGPLayer>& value)
{
    RETURN_HR_IF_NULL(E_POINTER, layer);
    auto kml = QueryAs<ICIMKMLLayer>(layer);
    RETURN_HR_IF_NULL(E_FAIL, kml);
    ComPtr<IUnknown> connection;
    // A KML layer that cannot give its connection is still described; its value then gets a null
    // connection.
    if (FAILED(kml->get_DataConnection(connection.put())))
        connection.reset();
    ComPtr<IGPLayer> made;
    RETURN_IF_FAILED(NewValue(valueClass, made));
    // This status is returned at the end, so nothing that fails while the name, id, connection and
    // definition are set changes the result.
    const HRESULT status = HandOver(made.get(), value);
    BString name = NameOf(layer);
    made->put_NameString(name.get());
    // The id is set when the layer is a map layer and can tell it. Otherwise put_LayerID is not
    // called, so that a made-up 0 does not pass for a real id.
    if (auto mapLayer = QueryAs<IMELayer>(layer)) {
        LONG id = 0;
        if (SUCCEEDED(mapLayer->get_LayerID(&id)))
            made->put_LayerID(id);
    }
    made->putref_LayerDataConnection(connection.get());
    // The layer object itself is asked for its definition. The temporary pointer holds its
    // reference until the end of the statement, which covers the call.
    made->putref_LayerDefinition(QueryAs<ICIMDefinition>(kml.get()).get());
    return status;
}

HRESULT MakeBuildingFamilyLayerValue(const LayerBuild& build, IUnknown* layer, const CLSID& valueClass,
                                     ComPtr<IGPLayer>& value)
{
    const AcceptedFace* row = RowOf(kBuildingFamily, valueClass);
    RETURN_HR_IF(E_FAIL, !row || !AnswersAny(layer, *row));
    ComPtr<IGPLayer> made;
    // A value that cannot be created is reported as E_FAIL here, whereas the other builders pass
    // on the status of NewValue.
    RETURN_HR_IF(E_FAIL, FAILED(NewValue(valueClass, made)));
    BString name = BuildingNameOf(layer, *row->face);
    made->put_NameString(name.get());
    // Light mode leaves the children out. What AddChildren answers is not looked at, so a building
    // layer without children still yields a value.
    if (!LightMode(build))
        AddChildren(build, layer, name.get(), made.get(), ChildWay::Utilities);
    return HandOver(made.get(), value);
}

HRESULT MakeGroupLayerValue(const LayerBuild& build, IUnknown* layer, const CLSID& valueClass, ComPtr<IGPLayer>& value)
{
    RETURN_HR_IF_NULL(E_POINTER, layer);
    RETURN_HR_IF_NULL(E_FAIL, QueryAs<ICIMGroupLayer>(layer));
    ComPtr<IGPLayer> made;
    RETURN_IF_FAILED(NewValue(valueClass, made));
    const HRESULT status = HandOver(made.get(), value);
    BString name = NameOf(layer);
    made->put_NameString(name.get());
    // In light mode, or for an empty group, the value keeps its name and gets neither children nor
    // an area of interest. The cheap mode test comes first, so light mode does not count children.
    if (!LightMode(build) && ChildCount(layer) > 0) {
        AddChildren(build, layer, name.get(), made.get(), ChildWay::Utilities);
        made->putref_AreaOfInterest(MapExtentOf(layer).get());
    }
    return status;
}

HRESULT MakeMosaicLayerValue(const LayerBuild& build, IUnknown* layer, const CLSID& valueClass,
                             ComPtr<IGPLayer>& value)
{
    RETURN_HR_IF_NULL(E_POINTER, layer);
    ComPtr<ICIMDefinition> definition = DefinitionOf(layer);
    ComPtr<IUnknown> connection;
    // The connection comes from the definition, not from the layer. A definition of another kind
    // or a failed read leaves it null and is not reported here.
    if (auto mosaicLayer = QueryAs<ICIMMosaicLayer>(definition.get()))
        if (FAILED(mosaicLayer->get_DataConnection(connection.put())))
            connection.reset();
    ComPtr<IUnknown> mosaic;
    if (connection)
        RETURN_IF_FAILED(Tavrin::GetMosaicFromDataConnection(connection.get(), mosaic.put()));
    // Missing connections end up here as E_FAIL, because a mosaic value needs its dataset; a
    // connection that is present but cannot be opened has already returned its own status above.
    RETURN_HR_IF_NULL(E_FAIL, mosaic);
    ComPtr<IGPLayer> made;
    RETURN_IF_FAILED(NewValue(valueClass, made));
    HandOver(made.get(), value);
    BString name = NameOf(layer);
    made->put_NameString(name.get());
    made->putref_LayerDataConnection(connection.get());
    ComPtr<IDataElement> element = NewElement(CLSID_DEMosaicDataset);
    ComPtr<IDEBrowseOptions> options = NewOptions();
    if (options) {
        options->put_ExpandLevel(0);
        options->put_RetrieveMetadata(VARIANT_FALSE);
        // Full mode sets full properties and leaves the extended ones as the new options have
        // them; light mode turns both off.
        if (!LightMode(build)) {
            options->put_RetrieveFullProperties(VARIANT_TRUE);
        } else {
            options->put_RetrieveFullProperties(VARIANT_FALSE);
            options->put_RetrieveExtendedProperties(VARIANT_FALSE);
        }
    }
    ComPtr<IDataElementBuilder> builder = ElementBuilderOf(build);
    if (builder && element) {
        if (auto mosaicDataset = QueryAs<IDataset>(mosaic.get()))
            builder->FillDataElement(mosaicDataset.get(), options.get(), element.get());
        CopyGeoProperties(builder.get(), layer, element.get());
    }
    // Done after the fill, so the dataset's path replaces whatever path the fill wrote. It is set
    // even when there was no builder to fill the element.
    if (element) {
        BString path = CatalogPathOfDataset(build, mosaic.get());
        element->put_CatalogPath(path.get());
    }
    made->putref_DataElement(element.get());
    return HandOverWithChildren(build, layer, name.get(), made.get(), value);
}

HRESULT MakeTrajectoryLayerValue(const LayerBuild& build, IUnknown* layer, const CLSID& valueClass,
                                 ComPtr<IGPLayer>& value)
{
    RETURN_HR_IF_NULL(E_POINTER, layer);
    ComPtr<IUnknown> connection;
    // Unlike a mosaic, a trajectory layer without a connection is not refused: the value is made
    // with its name and a null connection, and no data element is built for it.
    if (auto trajectory = QueryAs<ICIMTrajectoryLayer>(DefinitionOf(layer).get()))
        if (FAILED(trajectory->get_DataConnection(connection.put())))
            connection.reset();
    ComPtr<IGPLayer> made;
    RETURN_IF_FAILED(NewValue(valueClass, made));
    HandOver(made.get(), value);
    BString name = NameOf(layer);
    made->put_NameString(name.get());
    made->putref_LayerDataConnection(connection.get());
    return HandOverWithChildren(build, layer, name.get(), made.get(), value);
}

HRESULT MakeNetworkDatasetLayerValue(const LayerBuild& build, IUnknown* layer, const CLSID& valueClass,
                                     ComPtr<IGPLayer>& value)
{
    RETURN_HR_IF_NULL(E_POINTER, layer);
    auto network = QueryAs<ICIMNetworkDatasetLayer>(layer);
    RETURN_HR_IF_NULL(E_FAIL, network);
    ComPtr<IGPLayer> made;
    RETURN_IF_FAILED(NewValue(valueClass, made));
    BString name = NameOf(layer);
    made->put_NameString(name.get());
    ComPtr<IUnknown> dataset;
    if (FAILED(network->get_NetworkDataset(dataset.put())))
        dataset.reset();
    // A failed read and an empty answer both come out as E_FAIL. The value is handed over last, so
    // on this and the other failures here the caller's value stays as it was.
    RETURN_HR_IF_NULL(E_FAIL, dataset);
    RETURN_IF_FAILED(AttachComponentElement(build, dataset.get(), made.get()));
    return HandOver(made.get(), value);
}

HRESULT MakeNetworkComponentLayerValue(const LayerBuild& build, IUnknown* layer, const CLSID& valueClass,
                                       ComPtr<IGPLayer>& value)
{
    RETURN_HR_IF_NULL(E_POINTER, layer);
    ComPtr<IGPLayer> made;
    RETURN_IF_FAILED(NewValue(valueClass, made));
    BString name = NameOf(layer);
    made->put_NameString(name.get());
    ComPtr<IUnknown> dataset;
    // The value class, not the layer, decides which face is asked. A layer that lacks that face
    // leaves the dataset null and is refused below, while a face that fails to give its network
    // returns its own status.
    if (valueClass == kUtilityNetworkLayer) {
        if (auto utility = QueryAs<ICIMUtilityNetworkLayer>(layer))
            RETURN_IF_FAILED(utility->get_UtilityNetwork(dataset.put()));
    } else if (auto trace = QueryAs<ICIMTraceNetworkLayer>(layer)) {
        RETURN_IF_FAILED(trace->get_TraceNetwork(dataset.put()));
    }
    RETURN_HR_IF(E_FAIL, !dataset || !QueryAs<IDatasetComponent>(dataset.get()));
    RETURN_IF_FAILED(AttachComponentElement(build, dataset.get(), made.get()));
    // Children are added once the element is attached, so a refused dataset costs no work on them.
    // This builder does not test for light mode, as the building and group builders do.
    AddChildren(build, layer, name.get(), made.get(), ChildWay::Own);
    return HandOver(made.get(), value);
}

HRESULT MakeFabricLayerValue(const LayerBuild& build, IUnknown* layer, const CLSID& valueClass, ComPtr<IGPLayer>& value)
{
    const bool cadastral = valueClass == kCadastralFabricLayer;
    ComPtr<IUnknown> connection;
    ComPtr<IUnknown> dataset;
    if (cadastral) {
        auto fabric = QueryAs<ICIMCadastralFabricLayer>(layer);
        RETURN_HR_IF_NULL(E_FAIL, fabric);
        RETURN_IF_FAILED(fabric->get_DataConnection(connection.put()));
        RETURN_IF_FAILED(Tavrin::GetCadastralDatasetFromDataConnection(connection.get(), dataset.put()));
        // Narrows the dataset to its cadastral fabric face; a dataset of another kind leaves the
        // pointer null.
        dataset = ComPtr<IUnknown>(QueryAs<ICadastralFabric>(dataset.get()).get());
    } else {
        auto parcel = QueryAs<ICIMParcelLayer>(layer);
        RETURN_HR_IF_NULL(E_FAIL, parcel);
        RETURN_IF_FAILED(parcel->get_DataConnection(connection.put()));
        RETURN_IF_FAILED(Tavrin::GetParcelDatasetFromDataConnection(connection.get(), dataset.put()));
    }
    ComPtr<IGPLayer> made;
    RETURN_IF_FAILED(NewValue(valueClass, made));
    BString name = NameOf(layer);
    made->put_NameString(name.get());
    made->putref_LayerDataConnection(connection.get());
    // Children only in light mode, unlike the other composite kinds.
    if (LightMode(build)) {
        AddChildren(build, layer, name.get(), made.get(), ChildWay::Utilities);
        made->putref_AreaOfInterest(GeoExtentOf(layer).get());
    }
    // Comes after the children, but a failure still returns before the hand-over, so the caller
    // does not receive a half-described value.
    RETURN_IF_FAILED(AttachComponentElement(build, dataset.get(), made.get()));
    return HandOver(made.get(), value);
}

HRESULT MakeDiagramLayerValue(const LayerBuild&, IUnknown* layer, const CLSID& valueClass, ComPtr<IGPLayer>& value)
{
    // Cleared before the first check, so a refused layer leaves the caller with no value instead
    // of an earlier one.
    value.reset();
    RETURN_HR_IF_NULL(E_POINTER, layer);
    auto diagram = QueryAs<ICIMDiagramLayer>(layer);
    auto definition = QueryAs<ICIMDiagramLayerDefinition>(diagram.get());
    RETURN_HR_IF_NULL(E_FAIL, definition);
    ComPtr<IUnknown> connection;
    if (FAILED(definition->get_DataConnection(connection.put())))
        connection.reset();
    ComPtr<IGPLayer> made;
    RETURN_IF_FAILED(NewValue(valueClass, made));
    BString name = NameOf(layer);
    made->put_NameString(name.get());
    made->putref_LayerDataConnection(connection.get());
    auto geoValue = QueryAs<IDEGeoDataset>(made.get());
    auto geo = QueryAs<IGeoDataset>(diagram.get());
    // Both sides must take part: the value to receive and the layer to give. Spatial reference and
    // extent are then copied independently, so failing to read one does not lose the other.
    if (geoValue && geo) {
        ComPtr<ISpatialReference> spatialReference;
        ComPtr<IEnvelope> extent;
        if (SUCCEEDED(geo->get_SpatialReference(spatialReference.put())))
            geoValue->putref_SpatialReference(spatialReference.get());
        if (SUCCEEDED(geo->get_Extent(extent.put())))
            geoValue->putref_Extent(extent.get());
    }
    const HRESULT status = HandOver(made.get(), value);
    // A diagram's children give it an area of interest, not child values.
    if (ChildCount(layer) <= 0)
        return S_OK;
    made->putref_AreaOfInterest(MapExtentOf(layer).get());
    return status;
}

HRESULT MakeVoxelLayerValue(const LayerBuild&, IUnknown* layer, const CLSID& valueClass, ComPtr<IGPLayer>& value)
{
    // Both faces are required, although neither is used afterwards: the rest works from the
    // definition and the layer pointer.
    RETURN_HR_IF(E_FAIL, !QueryAs<ICIMVoxelLayer>(layer) || !QueryAs<IMELayer>(layer));
    ComPtr<ICIMDefinition> definition = DefinitionOf(layer);
    ComPtr<IUnknown> found;
    RETURN_IF_FAILED(GeoprocessingUtil::GetDataConnectionFromDataElement(definition.get(), found.put()));
    // The lookup must succeed, but an object that is no data connection is tolerated: the value is
    // then made with a null connection.
    auto connection = QueryAs<ICIMDataConnection>(found.get());
    ComPtr<IGPLayer> made;
    RETURN_IF_FAILED(NewValue(valueClass, made));
    BString name = NameOf(layer);
    made->put_NameString(name.get());
    made->putref_LayerDataConnection(static_cast<IUnknown*>(connection.get()));
    made->putref_LayerDefinition(definition.get());
    made->putref_AreaOfInterest(GeoExtentOf(layer).get());
    return HandOver(made.get(), value);
}

HRESULT MakeRasterLayerValue(const LayerBuild& build, IUnknown* layer, const CLSID& valueClass,
                             ComPtr<IGPLayer>& value)
{
    RETURN_HR_IF_NULL(E_POINTER, layer);
    auto rasterLayer = QueryAs<ICIMRasterLayer>(layer);
    RETURN_HR_IF_NULL(E_FAIL, rasterLayer);
    auto connection = QueryAs<IRasterLayerConnection>(layer);
    // Must run before the raster is read. State 2 forces a reset and a new connect without asking
    // whether the layer is connected; in another state, or when the state cannot be read, Connect
    // is called if the layer says it is not connected or cannot say. The outcome is not checked
    // here: a raster that is still missing is refused below.
    if (connection && QueryAs<IRasterLayerSource>(layer)) {
        LONG state = 0;
        VARIANT_BOOL connected = VARIANT_FALSE;
        if (SUCCEEDED(connection->get_ConnectionState(&state)) && state == 2) {
            connection->ResetConnection();
            connection->Connect();
        } else if (FAILED(connection->get_IsConnected(&connected)) || !connected) {
            connection->Connect();
        }
    }
    ComPtr<IUnknown> raster;
    // The extended face is preferred when the layer has it, with no second try through the plain
    // one if it gives nothing.
    if (auto ex = QueryAs<IRasterLayerEx>(layer))
        ex->get_Raster(raster.put());
    else
        rasterLayer->get_Raster(raster.put());
    RETURN_HR_IF_NULL(E_FAIL, raster);
    auto bands = QueryAs<IRasterBandCollection>(raster.get());
    ComPtr<IUnknown> bandDataset;
    if (bands)
        bands->Item(0, bandDataset.put());
    // The first band's dataset is required even when a function raster ends up as the source, so a
    // raster without bands to ask is refused before a value is created.
    RETURN_HR_IF_NULL(E_FAIL, bandDataset);

    ComPtr<IGPLayer> made;
    RETURN_IF_FAILED(NewValue(valueClass, made));
    BString name = NameOf(layer);
    made->put_NameString(name.get());

    ComPtr<IUnknown> functionRaster;
    if (auto function = QueryAs<IFunctionRasterSource>(raster.get()))
        if (FAILED(function->get_FunctionRaster(functionRaster.put())))
            functionRaster.reset();
    if (functionRaster) {
        // A one-band raster is described by its band, not by a function
        // raster of several bands.
        LONG rasterBands = 0;
        LONG functionBands = 0;
        auto functionProperties = QueryAs<IRasterBandCollection>(functionRaster.get());
        // With 1 raster band and 3 function bands the function raster is dropped and the band
        // describes the layer; with 1 and 1, or 3 and 3, it stays. It also stays when either count
        // cannot be read.
        if (bands && functionProperties && SUCCEEDED(bands->get_Count(&rasterBands)) &&
            SUCCEEDED(functionProperties->get_Count(&functionBands)) && rasterBands == 1 && functionBands > 1)
            functionRaster.reset();
    }
    // Fixed after the band comparison, because it settles together the source dataset, the element
    // class, the expand level and where the attribute table is looked for. These four must agree.
    const bool useFunction = static_cast<bool>(functionRaster);
    ComPtr<IUnknown> source = useFunction ? ComPtr<IUnknown>(QueryAs<IDataset>(functionRaster.get()).get()) : bandDataset;
    ComPtr<IDataElement> element = NewElement(useFunction ? CLSID_DERasterFunctionDataset : CLSID_DERasterDataset);

    ComPtr<IDEBrowseOptions> options = NewOptions();
    const bool light = LightMode(build);
    if (options) {
        options->put_RetrieveFullProperties(VARIANT_TRUE);
        options->put_RetrieveMetadata(VARIANT_FALSE);
        // A function raster's attribute table is searched for among its element's children below,
        // hence the level of 1; a plain raster's element is its own table and needs none.
        options->put_ExpandLevel(useFunction ? 1 : 0);
        options->put_RetrieveFullProperties(light ? VARIANT_FALSE : VARIANT_TRUE);
        if (light)
            options->put_RetrieveExtendedProperties(VARIANT_FALSE);
    }
    ComPtr<IDataElementBuilder> builder = ElementBuilderOf(build);
    if (builder && element) {
        if (auto sourceDataset = QueryAs<IDataset>(source.get()))
            builder->FillDataElement(sourceDataset.get(), options.get(), element.get());
        CopyGeoProperties(builder.get(), layer, element.get());
    }

    // The attribute table: the element itself, or a function raster's
    // first child.
    ComPtr<IDEGdbTable7> attributeTable;
    if (!useFunction) {
        attributeTable = QueryAs<IDEGdbTable7>(element.get());
    } else if (element) {
        ComPtr<IArray> children;
        LONG count = 0;
        BString parentPath;
        // Read before the element's own path is replaced further down, so the children are placed
        // under the path the fill left.
        element->get_CatalogPath(parentPath.put());
        if (SUCCEEDED(element->get_Children(children.put())) && children && SUCCEEDED(children->get_Count(&count))) {
            for (LONG index = 0; index < count; ++index) {
                ComPtr<IUnknown> item;
                auto child = SUCCEEDED(children->get_Element(index, item.put())) ? QueryAs<IDataElement>(item.get())
                                                                                 : ComPtr<IDataElement>();
                if (!child)
                    continue;
                child->put_ChildrenExpanded(VARIANT_TRUE);
                BString childName;
                child->get_Name(childName.put());
                // The child's path is the parent's, a backslash and the child's name:
                // "D:\data\hill" and "Band_1" give "D:\data\hill\Band_1".
                std::wstring childPath(parentPath.view());
                childPath += L'\\';
                childPath += childName.view();
                BString text(childPath);
                child->put_CatalogPath(text.get());
                // Keeps the first child that is a table, which need not be child 0. The loop goes
                // on after the find because the later children still need their paths and expanded
                // flag.
                if (!attributeTable)
                    attributeTable = QueryAs<IDEGdbTable7>(child.get());
            }
        }
    }
    // The display table's settings go onto the attribute table just for layers that offer a raster
    // attribute source and are not of the source-kind face; for others the table stays as the fill
    // left it.
    if (attributeTable && QueryAs<IRasterAttributeSource>(layer) && !QueryAs<ICIMSourceKindLayer>(layer)) {
        ComPtr<ICIMDisplayTableDefinition> displayTable;
        Tavrin::GetDisplayTableFromLayer(DefinitionOf(layer).get(), displayTable.put());
        if (displayTable)
            CopyKindProperties(builder.get(), 10, displayTable.get(),
                               QueryAs<IDataElement>(attributeTable.get()).get());
    }
    if (element) {
        BString path = CatalogPathOfDataset(build, source.get());
        element->put_CatalogPath(path.get());
    }
    made->putref_DataElement(element.get());

    // The value field, unless it is the table's first field.
    ComPtr<IFields> fields;
    BString fieldName;
    // Stays -1 until FindField sets it, so the single test for an index above 0 shuts out both a
    // field that is not found and the first field at 0. A field at position 2 passes and is
    // copied.
    LONG index = -1;
    if (attributeTable && SUCCEEDED(attributeTable->get_Fields(fields.put())) && fields &&
        SUCCEEDED(rasterLayer->get_FieldName(fieldName.put())) && SUCCEEDED(fields->FindField(fieldName.get(), &index)) &&
        index > 0) {
        ComPtr<IField> field;
        ComPtr<IClone> copy;
        // The value gets a clone, so later changes to it do not reach the table's own field. A
        // field that cannot be read or cloned is left out, and the layer value is still handed
        // over.
        auto original = SUCCEEDED(fields->get_Field(index, field.put())) ? QueryAs<IClone>(field.get()) : ComPtr<IClone>();
        if (original && SUCCEEDED(original->Clone(copy.put())))
            if (auto rasterValue = QueryAs<IGPRasterLayer2>(made.get()))
                rasterValue->putref_Field(QueryAs<IField>(copy.get()).get());
    }
    return HandOver(made.get(), value);
}

} // namespace kavo
