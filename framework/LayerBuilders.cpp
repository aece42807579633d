// The shared steps of the layer builders, the naming of child layers, and
// the builders of the dataset layers that the classification holds itself:
// TIN, terrain, LAS dataset, topology, knowledge graph and catalog dynamic
// group layers.
#include "framework/LayerSupport.h"

#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "geometry/Geometry.h"
#include "geometry/IGeoDataset.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/ITable.h"
#include "toolrunner/GPFeatureLayerBase.h"
#include "viewfound/DatasetOpeners.h"
#include "viewfound/LayerKindFaces.h"
#include "viewfound/MapEngine.h"

#include <string_view>
#include <utility>

namespace kavo {
namespace layersupport {

BString NameOfDataset(IDataset* dataset)
{
    BString name;
    if (dataset && FAILED(dataset->get_Name(name.put())))
        name.reset();
    return name;
}

BString NameOf(IUnknown* layer) { return NameOfDataset(QueryAs<IDataset>(layer).get()); }

const LayerFaces& FacesOf(const LayerBuild& build, IUnknown* layer, LayerFaces& asked)
{
    if (build.faces && layer && static_cast<IUnknown*>(build.faces->dataset) == layer)
        return *build.faces;
    asked.dataset = nullptr;
    asked.mapLayer = QueryAs<IMELayer>(layer);
    if (asked.mapLayer && FAILED(asked.mapLayer->get_Definition(asked.definition.put())))
        asked.definition.reset();
    asked.featureLayer = QueryAs<ICIMFeatureLayer>(layer);
    if (asked.featureLayer && FAILED(asked.featureLayer->get_FeatureClass(asked.featureClass.put())))
        asked.featureClass.reset();
    return asked;
}

// Missing utilities or a failed query count as full mode, so light mode applies only when the
// option was really read as set.
bool LightMode(const LayerBuild& build)
{
    VARIANT_BOOL light = VARIANT_FALSE;
    return build.utilitiesImpl && SUCCEEDED(build.utilitiesImpl->get_OptionFlag4(&light)) && light;
}

// Every creation failure becomes E_FAIL, whatever the original code, and the old value is dropped
// before the attempt.
HRESULT NewValue(const CLSID& valueClass, ComPtr<IGPLayer>& value)
{
    value.reset();
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(valueClass, value)) || !value);
    return S_OK;
}

HRESULT HandOver(IGPLayer* made, ComPtr<IGPLayer>& value)
{
    RETURN_HR_IF_NULL(E_POINTER, made);
    value = ComPtr<IGPLayer>(made);
    return S_OK;
}

ComPtr<IDEBrowseOptions> NewOptions()
{
    ComPtr<IDEBrowseOptions> options;
    if (FAILED(OxCreateInstance(CLSID_DERetrievalOptions, options)))
        options.reset();
    return options;
}

// Light mode switches three kinds of retrieval off; full mode sets only the full properties and
// leaves metadata and extended properties at the object's defaults. The result may be null, and
// the builders pass it on as it is.
ComPtr<IDEBrowseOptions> StandardOptions(bool light)
{
    ComPtr<IDEBrowseOptions> options = NewOptions();
    if (!options)
        return options;
    options->put_ExpandLevel(0);
    if (!light) {
        options->put_RetrieveFullProperties(VARIANT_TRUE);
    } else {
        options->put_RetrieveFullProperties(VARIANT_FALSE);
        options->put_RetrieveMetadata(VARIANT_FALSE);
        options->put_RetrieveExtendedProperties(VARIANT_FALSE);
    }
    return options;
}

ComPtr<IDataElementBuilder> ElementBuilderOf(const LayerBuild& build)
{
    if (build.elementBuilder)
        return ComPtr<IDataElementBuilder>(build.elementBuilder);
    ComPtr<IDataElementBuilder> builder;
    if (FAILED(OxCreateInstance(CLSID_DataElementBuilder, builder)))
        builder.reset();
    return builder;
}

// Null instead of an error, which lets the surface and LAS builders finish a value whose data
// element could not be created.
ComPtr<IDataElement> NewElement(const CLSID& elementClass)
{
    ComPtr<IDataElement> element;
    if (FAILED(OxCreateInstance(elementClass, element)))
        element.reset();
    return element;
}

BString CatalogPathOfDataset(const LayerBuild& build, IUnknown* dataset)
{
    BString path;
    if (dataset && build.dataElementUtilitiesImpl &&
        FAILED(build.dataElementUtilitiesImpl->GetCatalogPathFromDataset(dataset, path.put())))
        path.reset();
    return path;
}

// The catalog path is put twice, with the layer's name before the flag and with the dataset's path
// after it. The dataset's path is therefore the last one given, even when it is empty, so the
// order of the three calls matters.
void PutCatalogPaths(IDataElement* element, BSTR layerName, BSTR datasetPath)
{
    if (!element)
        return;
    element->put_CatalogPath(layerName);
    element->put_FullPropsRetrieved(VARIANT_TRUE);
    element->put_CatalogPath(datasetPath);
}

// Does nothing when the builder lacks its second interface or the layer is no geo dataset; the
// outcome of the copy is not reported.
void CopyGeoProperties(IDataElementBuilder* builder, IUnknown* layer, IDataElement* element)
{
    auto second = QueryAs<IDataElementBuilder2>(builder);
    auto geo = QueryAs<IGeoDataset>(layer);
    if (second && geo && element)
        second->CopyGeoProperties(geo.get(), element);
}

// The dataset may be null, as for a LAS layer whose data did not open; nothing is copied then.
void CopyKindProperties(IDataElementBuilder* builder, LONG kind, IUnknown* dataset, IDataElement* element)
{
    auto second = QueryAs<IDataElementBuilder2>(builder);
    if (second && dataset && element)
        second->CopyKindProperties(kind, dataset, element);
}

ComPtr<ICIMDefinition> DefinitionOf(IUnknown* layer)
{
    ComPtr<ICIMDefinition> definition;
    if (auto mapLayer = QueryAs<IMELayer>(layer))
        if (FAILED(mapLayer->get_Definition(definition.put())))
            definition.reset();
    return definition;
}

ComPtr<IEnvelope> MapExtentOf(IUnknown* layer)
{
    ComPtr<IEnvelope> extent;
    if (auto mapLayer = QueryAs<IMELayer>(layer))
        if (FAILED(mapLayer->get_Extent(extent.put())))
            extent.reset();
    return extent;
}

// Asks the layer through IGeoDataset, where MapExtentOf asks through IMELayer; a layer may answer
// one and not the other.
ComPtr<IEnvelope> GeoExtentOf(IUnknown* layer)
{
    ComPtr<IEnvelope> extent;
    if (auto geo = QueryAs<IGeoDataset>(layer))
        if (FAILED(geo->get_Extent(extent.put())))
            extent.reset();
    return extent;
}

LONG ChildCount(IUnknown* layer)
{
    LONG count = 0;
    auto container = QueryAs<IMELayerContainer>(layer);
    if (!container || FAILED(container->get_LayerCount(&count)))
        return 0;
    return count;
}

// The result tells whether the container reports children, not whether one was added: with three
// children of which none yields a value it is still true.
bool AddChildren(const LayerBuild& build, IUnknown* container, BSTR parentName, IGPLayer* parent, ChildWay way)
{
    auto children = QueryAs<IMELayerContainer>(container);
    auto composite = QueryAs<IGPCompositeLayer>(parent);
    LONG count = 0;
    if (!children || FAILED(children->get_LayerCount(&count)) || count <= 0)
        return false;
    for (LONG index = 0; index < count; ++index) {
        ComPtr<IUnknown> child;
        // One unreadable child is skipped and the rest are still added.
        if (FAILED(children->get_Layer(index, child.put())) || !child)
            continue;
        auto childDataset = QueryAs<IDataset>(child.get());
        ComPtr<IGPLayer> childValue;
        if (way == ChildWay::Own) {
            if (build.support)
                build.support->CreateLayerValue(childDataset.get(), childValue.put());
        } else if (build.utilities) {
            build.utilities->GetLayerValues(childDataset.get(), childValue.put());
        }
        // Also covers a build without the helper for the chosen way, since the child value then
        // stays null.
        if (!childValue)
            continue;
        // The prefix is put on before the child joins the parent, so the composite receives it
        // already named. The call also reaches the values below the child.
        PrefixChildLayerNames(childValue.get(), parentName);
        if (composite)
            composite->Add(childValue.get());
    }
    return true;
}

} // namespace layersupport

namespace {

using namespace layersupport;

// Names the value and, when it holds children, every value below it, with
// the top-level parent's name; depth bounds the walk like the build.
void PrefixNames(IGPLayer* value, std::wstring_view parentName, int depth)
{
    // The first child has depth 0. A value at exactly kMaxLayerDepth is still named; the next
    // level down is not.
    if (!value || depth > kMaxLayerDepth)
        return;
    BString name;
    if (FAILED(value->get_NameString(name.put())))
        name.reset();
    // A backslash marks a name as already prefixed. With the parent "Group", "Roads" becomes
    // "Group\Roads" while "Sub\Roads" stays, so a second pass adds nothing. A name that could not
    // be read counts as empty and becomes "Group\".
    if (name.view().find(L'\\') == std::wstring_view::npos) {
        std::wstring prefixed(parentName);
        prefixed += L'\\';
        prefixed += name.view();
        BString text(prefixed);
        value->put_NameString(text.get());
    }
    // The walk goes on even when this value kept its name. For Roads inside Sub inside Group the
    // names become "Group\Sub" and "Group\Roads", not "Group\Sub\Roads".
    auto composite = QueryAs<IGPCompositeLayer>(value);
    LONG count = 0;
    if (!composite || FAILED(composite->get_Count(&count)))
        return;
    for (LONG index = 0; index < count; ++index) {
        ComPtr<IGPLayer> child;
        if (SUCCEEDED(composite->get_Layer(index, child.put())))
            PrefixNames(child.get(), parentName, depth + 1);
    }
}

// The data connection a face of the layer hands out; null when none.
template <class Face>
ComPtr<IUnknown> ConnectionOf(IUnknown* object)
{
    ComPtr<IUnknown> connection;
    if (auto face = QueryAs<Face>(object))
        if (FAILED(face->get_DataConnection(connection.put())))
            connection.reset();
    return connection;
}

// The TIN and terrain layers share one recipe, told apart by these.
struct SurfaceKind {
    // The interface the layer's dataset face must answer for the layer to count as this kind.
    const IID* layerFace;
    ComPtr<IUnknown> (*connectionOf)(IUnknown*);
    DatasetOpener open;
    const CLSID* elementClass;
    bool copyTinProperties;
    LONG kindCode; // 0: no kind properties
};

// The entries are filled by position, so they must follow the field order of SurfaceKind. A TIN
// copies its properties through the utilities and has no kind code; a terrain does the reverse,
// with code 20.
constexpr SurfaceKind kTin{&ICIMTinLayer::iid, ConnectionOf<ICIMTinLayerDefinition>, Tavrin::GetTinFromDataConnection,
                           &CLSID_DETin, true, 0};
constexpr SurfaceKind kTerrain{&ICIMTerrainLayer::iid, ConnectionOf<ICIMTerrainLayerDefinition>,
                               Tavrin::GetTerrainFromDataConnection, &CLSID_DETerrain, false, 20};

// Steps 1 and 2 of the TIN recipe: the layer's dataset face, which must
// answer the kind's face again.
HRESULT DatasetFaceOf(IUnknown* layer, REFIID kindFace, ComPtr<IDataset>& dataset)
{
    // A layer without a dataset face gives E_POINTER, one of another kind E_FAIL.
    dataset = QueryAs<IDataset>(layer);
    RETURN_HR_IF_NULL(E_POINTER, dataset);
    ComPtr<IUnknown> again;
    RETURN_HR_IF(E_FAIL, FAILED(dataset->QueryInterface(kindFace, again.put_void())) || !again);
    return S_OK;
}

HRESULT MakeSurfaceLayerValue(const LayerBuild& build, IUnknown* layer, const CLSID& valueClass,
                              ComPtr<IGPLayer>& value, const SurfaceKind& kind)
{
    ComPtr<IDataset> dataset;
    RETURN_IF_FAILED(DatasetFaceOf(layer, *kind.layerFace, dataset));
    ComPtr<IUnknown> connection = kind.connectionOf(dataset.get());
    ComPtr<IUnknown> surface;
    if (connection)
        kind.open(connection.get(), surface.put());
    RETURN_HR_IF_NULL(E_FAIL, surface);
    ComPtr<IGPLayer> made;
    RETURN_IF_FAILED(NewValue(valueClass, made));
    const HRESULT status = HandOver(made.get(), value);
    RETURN_IF_FAILED(status);
    BString name = NameOf(dataset.get());
    made->put_NameString(name.get());
    made->putref_LayerDataConnection(connection.get());
    ComPtr<IDataElement> element = NewElement(*kind.elementClass);
    if (kind.copyTinProperties && element && build.dataElementUtilities)
        build.dataElementUtilities->CopyDataElementProperties(surface.get(), element.get());
    ComPtr<IDEBrowseOptions> options = StandardOptions(LightMode(build));
    ComPtr<IDataElementBuilder> builder = ElementBuilderOf(build);
    if (builder && element) {
        if (auto surfaceDataset = QueryAs<IDataset>(surface.get()))
            builder->FillDataElement(surfaceDataset.get(), options.get(), element.get());
        CopyGeoProperties(builder.get(), dataset.get(), element.get());
        if (kind.kindCode != 0)
            CopyKindProperties(builder.get(), kind.kindCode, surface.get(), element.get());
    }
    BString path = CatalogPathOfDataset(build, surface.get());
    PutCatalogPaths(element.get(), name.get(), path.get());
    made->putref_DataElement(element.get());
    return status;
}

} // namespace

HRESULT PrefixChildLayerNames(IGPLayer* child, BSTR parentName)
{
    // SysStringLen gives 0 for a null BSTR, so a missing parent name becomes an empty view.
    const std::wstring_view parent(parentName ? parentName : L"", SysStringLen(parentName));
    // A parent name needs at least two characters: "A" leaves the child as it is, "AB" is used as
    // a prefix. S_FALSE still passes as success.
    if (!child || parent.size() < 2)
        return S_FALSE;
    return Boundary([&]() -> HRESULT {
        PrefixNames(child, parent, 0);
        return S_OK;
    });
}

HRESULT MakeTinLayerValue(const LayerBuild& build, IUnknown* layer, const CLSID& valueClass, ComPtr<IGPLayer>& value)
{
    return MakeSurfaceLayerValue(build, layer, valueClass, value, kTin);
}

HRESULT MakeTerrainLayerValue(const LayerBuild& build, IUnknown* layer, const CLSID& valueClass,
                              ComPtr<IGPLayer>& value)
{
    return MakeSurfaceLayerValue(build, layer, valueClass, value, kTerrain);
}

HRESULT MakeLasDatasetLayerValue(const LayerBuild& build, IUnknown* layer, const CLSID& valueClass,
                                 ComPtr<IGPLayer>& value)
{
    value.reset();
    auto las = QueryAs<ICIMLasDatasetLayer>(layer);
    RETURN_HR_IF_NULL(E_FAIL, las);
    ComPtr<IUnknown> connection;
    if (FAILED(las->get_DataConnection(connection.put())))
        connection.reset();
    // The value is made whether or not the dataset opens.
    ComPtr<IUnknown> dataset;
    if (connection)
        Tavrin::GetLasDatasetFromDataConnection(connection.get(), dataset.put());
    ComPtr<IGPLayer> made;
    RETURN_IF_FAILED(NewValue(valueClass, made));
    BString name = NameOf(layer);
    made->put_NameString(name.get());
    made->putref_LayerDataConnection(connection.get());
    ComPtr<IDataElement> element = NewElement(CLSID_DELasDataset);
    ComPtr<IDEBrowseOptions> options = StandardOptions(LightMode(build));
    ComPtr<IDataElementBuilder> builder = ElementBuilderOf(build);
    if (builder && element) {
        if (auto lasDataset = QueryAs<IDataset>(dataset.get()))
            builder->FillDataElement(lasDataset.get(), options.get(), element.get());
        CopyGeoProperties(builder.get(), layer, element.get());
        CopyKindProperties(builder.get(), 30, dataset.get(), element.get());
    }
    BString path = CatalogPathOfDataset(build, dataset.get());
    PutCatalogPaths(element.get(), name.get(), path.get());
    made->putref_DataElement(element.get());
    return HandOver(made.get(), value);
}

HRESULT MakeTopologyLayerValue(const LayerBuild& build, IUnknown* layer, const CLSID& valueClass,
                               ComPtr<IGPLayer>& value)
{
    ComPtr<IDataset> dataset;
    RETURN_IF_FAILED(DatasetFaceOf(layer, ICIMTopologyLayer::iid, dataset));
    ComPtr<IUnknown> connection = ConnectionOf<ICIMTopologyLayerDefinition>(dataset.get());
    RETURN_HR_IF_NULL(E_FAIL, connection);
    ComPtr<IUnknown> topology;
    RETURN_FAIL_IF_FAILED(Tavrin::GetTopologyDatasetFromDataConnection(connection.get(), topology.put()));
    RETURN_HR_IF(E_FAIL, !topology || !QueryAs<ITopology>(topology.get()));
    ComPtr<IGPLayer> made;
    RETURN_IF_FAILED(NewValue(valueClass, made));
    HandOver(made.get(), value);
    BString name = NameOf(dataset.get());
    made->put_NameString(name.get());
    // In light mode the element is made of the topology's name object.
    ComPtr<IUnknown> source = topology;
    if (LightMode(build)) {
        ComPtr<IName> fullName;
        if (auto topologyDataset = QueryAs<IDataset>(topology.get()))
            if (FAILED(topologyDataset->get_FullName(fullName.put())))
                fullName.reset();
        source = ComPtr<IUnknown>(static_cast<IUnknown*>(fullName.get()));
    }
    ComPtr<IDEBrowseOptions> options = StandardOptions(LightMode(build));
    ComPtr<IDataElementBuilder> builder = ElementBuilderOf(build);
    ComPtr<IDataElement> element;
    if (builder && source)
        builder->CreateDataElement(source.get(), options.get(), element.put());
    RETURN_HR_IF_NULL(E_FAIL, element);
    CopyGeoProperties(builder.get(), dataset.get(), element.get());
    BString path = CatalogPathOfDataset(build, topology.get());
    PutCatalogPaths(element.get(), name.get(), path.get());
    return made->putref_DataElement(element.get());
}

// The value carries nothing but the layer's name: no connection, definition or data element is
// set, and the layer's kind is not checked.
HRESULT MakeKnowledgeGraphLayerValue(const LayerBuild&, IUnknown* layer, const CLSID& valueClass,
                                     ComPtr<IGPLayer>& value)
{
    ComPtr<IGPLayer> made;
    RETURN_IF_FAILED(NewValue(valueClass, made));
    BString name = NameOf(layer);
    made->put_NameString(name.get());
    value = std::move(made);
    return S_OK;
}

HRESULT MakeCatalogDynamicGroupLayerValue(const LayerBuild&, IUnknown* layer, const CLSID& valueClass,
                                          ComPtr<IGPLayer>& value)
{
    // The kind is checked before a value is made, so a layer of another kind gives E_FAIL and
    // leaves value alone.
    auto group = QueryAs<ICIMCatalogDynamicGroupLayer>(layer);
    RETURN_HR_IF_NULL(E_FAIL, group);
    ComPtr<IGPLayer> made;
    RETURN_IF_FAILED(NewValue(valueClass, made));
    BString name = NameOf(layer);
    made->put_NameString(name.get());
    // The value keeps the layer's kind face as its definition (where it is
    // one); the finishing step puts the layer's own definition in place.
    made->putref_LayerDefinition(QueryAs<ICIMDefinition>(group.get()).get());
    value = std::move(made);
    return S_OK;
}

} // namespace kavo
