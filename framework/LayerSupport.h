// The layer support of the data type factory: a map layer classified into
// its kind by a fixed series of interface tests (LayerClassification.cpp)
// and the layer value of that kind made by the kind's builder
// (LayerBuilders.cpp, CompositeLayerBuilders.cpp, FeatureLayerBuilders.cpp).
#pragma once

#include "com/com_ptr.h"
#include "docmodel/CIMDefinitions.h"
#include "elemfound/GPLayer.h"
#include "oxbase/BString.h"
#include "veltraxis/IDEUtilities.h"
#include "veltraxis/IGPLayerSupport.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/IGPUtilitiesImpl.h"
#include "viewfound/MapEngine.h"
#include "viewfound/MapMemberFaces.h"

struct IDataElement;
struct IDataElementBuilder;
struct IDataElementBuilder2;
struct IDEBrowseOptions;

namespace kavo {

class FeatureClassPartsCache;

// The faces the classification asked of the layer it is building, so that
// a builder given that layer need not ask them again.
struct LayerFaces {
    // The layer as its caller holds it.
    IDataset* dataset = nullptr;
    ComPtr<IMELayer> mapLayer;
    ComPtr<ICIMDefinition> definition;
    ComPtr<ICIMFeatureLayer> featureLayer;
    // The feature layer's feature class; null without one.
    ComPtr<IUnknown> featureClass;
    // Set by a builder whose value took the layer's own name as its name
    // string through the fill face, so that a display name of the same
    // text needs no copy; cleared before each builder runs.
    mutable bool valueNamedAfterLayer = false;
};

// What one build reaches: the factory's utilities objects and its own
// layer support, through which composite builders make their children.
struct LayerBuild {
    IGPUtilities4* utilities = nullptr;
    IGPUtilitiesImpl* utilitiesImpl = nullptr;
    IDEUtilities* dataElementUtilities = nullptr;
    IDEUtilitiesImpl* dataElementUtilitiesImpl = nullptr;
    IGPLayerSupport* support = nullptr;
    // The parts of feature classes the factory keeps; null keeps none.
    FeatureClassPartsCache* parts = nullptr;
    // The element builder every step of the build uses; null makes one
    // per use.
    IDataElementBuilder* elementBuilder = nullptr;
    // The faces of the layer being classified; null outside a
    // classification.
    const LayerFaces* faces = nullptr;
};

// A builder: the layer object it is given (null where the classification
// has none), the class of the value it makes, and the running value, which
// it replaces when it hands a value over. Its status becomes the running
// status.
using LayerBuilder = HRESULT (*)(const LayerBuild& build, IUnknown* layer, const CLSID& valueClass,
                                 ComPtr<IGPLayer>& value);

// Classifies the layer and builds its value; the status of the last builder
// that ran, E_FAIL when none did. A negative status hands out no value.
HRESULT CreateLayerValue(const LayerBuild& build, IDataset* layer, IGPLayer** value);

// Children deeper than this are skipped, so that nesting cannot exhaust the
// stack.
inline constexpr int kMaxLayerDepth = 64;

// The shared steps of the builders.
namespace layersupport {

// The layer's name (IDataset::get_Name); empty when it has none.
BString NameOf(IUnknown* layer);
// The same of a layer already asked for its dataset face.
BString NameOfDataset(IDataset* dataset);
// The faces of the layer: the classification's when it is the layer being
// classified, else asked of it into asked.
const LayerFaces& FacesOf(const LayerBuild& build, IUnknown* layer, LayerFaces& asked);
// Whether the thread's utilities object is in light mode.
bool LightMode(const LayerBuild& build);
// A new value of the class as IGPLayer.
HRESULT NewValue(const CLSID& valueClass, ComPtr<IGPLayer>& value);
// Hands the value over: the running value holds it; E_POINTER for none.
HRESULT HandOver(IGPLayer* made, ComPtr<IGPLayer>& value);
// New retrieval options: level 0, and full properties outside light mode;
// in light mode no full, metadata or extended properties.
ComPtr<IDEBrowseOptions> StandardOptions(bool light);
ComPtr<IDEBrowseOptions> NewOptions();
// The build's element builder, else a new one; null when none can be had.
ComPtr<IDataElementBuilder> ElementBuilderOf(const LayerBuild& build);
// A new data element of the class, as IDataElement.
ComPtr<IDataElement> NewElement(const CLSID& elementClass);
// The catalog path of an opened dataset; empty when it has none.
BString CatalogPathOfDataset(const LayerBuild& build, IUnknown* dataset);
// The catalog path recipe: the layer's name, full properties marked, then
// the dataset's path in its place.
void PutCatalogPaths(IDataElement* element, BSTR layerName, BSTR datasetPath);
// The geographic properties of the layer copied into the element.
void CopyGeoProperties(IDataElementBuilder* builder, IUnknown* layer, IDataElement* element);
void CopyKindProperties(IDataElementBuilder* builder, LONG kind, IUnknown* dataset, IDataElement* element);
// The layer's definition (IMELayer::get_Definition), null when none.
ComPtr<ICIMDefinition> DefinitionOf(IUnknown* layer);
// The layer's extent (IMELayer::get_Extent), null when none.
ComPtr<IEnvelope> MapExtentOf(IUnknown* layer);
// The layer's extent as a geographic dataset, null when none.
ComPtr<IEnvelope> GeoExtentOf(IUnknown* layer);
// The dataset a data connection opens to through an opener that gives none
// for kinds no driver reads: the dataset the connection carries.
using DatasetOpener = HRESULT (*)(IUnknown* connection, IUnknown** dataset);

enum class ChildWay { Own, Utilities };
// The child layers of the container's IMELayerContainer, each made into a
// value in the given way, prefixed with the parent's name and added to the
// parent value; children that give no value are skipped. Whether the
// container reports a child at all.
bool AddChildren(const LayerBuild& build, IUnknown* container, BSTR parentName, IGPLayer* parent, ChildWay way);
// The number of children the layer reports; 0 without IMELayerContainer.
LONG ChildCount(IUnknown* layer);

} // namespace layersupport

// Gives the child value, and every value below it, the name
// "parent\child" unless its name holds a "\" already. S_FALSE for no
// child or a parent name under two characters.
HRESULT PrefixChildLayerNames(IGPLayer* child, BSTR parentName);

// The builders of the classification's steps.
HRESULT MakeTinLayerValue(const LayerBuild&, IUnknown*, const CLSID&, ComPtr<IGPLayer>&);
HRESULT MakeTerrainLayerValue(const LayerBuild&, IUnknown*, const CLSID&, ComPtr<IGPLayer>&);
HRESULT MakeLasDatasetLayerValue(const LayerBuild&, IUnknown*, const CLSID&, ComPtr<IGPLayer>&);
HRESULT MakeTopologyLayerValue(const LayerBuild&, IUnknown*, const CLSID&, ComPtr<IGPLayer>&);
HRESULT MakeKnowledgeGraphLayerValue(const LayerBuild&, IUnknown*, const CLSID&, ComPtr<IGPLayer>&);
HRESULT MakeCatalogDynamicGroupLayerValue(const LayerBuild&, IUnknown*, const CLSID&, ComPtr<IGPLayer>&);
HRESULT MakeRasterLayerValue(const LayerBuild&, IUnknown*, const CLSID&, ComPtr<IGPLayer>&);
HRESULT MakeNameOnlyLayerValue(const LayerBuild&, IUnknown*, const CLSID&, ComPtr<IGPLayer>&);
HRESULT MakeKMLLayerValue(const LayerBuild&, IUnknown*, const CLSID&, ComPtr<IGPLayer>&);
HRESULT MakeBuildingFamilyLayerValue(const LayerBuild&, IUnknown*, const CLSID&, ComPtr<IGPLayer>&);
HRESULT MakeGroupLayerValue(const LayerBuild&, IUnknown*, const CLSID&, ComPtr<IGPLayer>&);
HRESULT MakeMosaicLayerValue(const LayerBuild&, IUnknown*, const CLSID&, ComPtr<IGPLayer>&);
HRESULT MakeTrajectoryLayerValue(const LayerBuild&, IUnknown*, const CLSID&, ComPtr<IGPLayer>&);
HRESULT MakeNetworkDatasetLayerValue(const LayerBuild&, IUnknown*, const CLSID&, ComPtr<IGPLayer>&);
HRESULT MakeNetworkComponentLayerValue(const LayerBuild&, IUnknown*, const CLSID&, ComPtr<IGPLayer>&);
HRESULT MakeFabricLayerValue(const LayerBuild&, IUnknown*, const CLSID&, ComPtr<IGPLayer>&);
HRESULT MakeDiagramLayerValue(const LayerBuild&, IUnknown*, const CLSID&, ComPtr<IGPLayer>&);
HRESULT MakeVoxelLayerValue(const LayerBuild&, IUnknown*, const CLSID&, ComPtr<IGPLayer>&);
HRESULT MakeFeatureLayerValue(const LayerBuild&, IUnknown*, const CLSID&, ComPtr<IGPLayer>&);
HRESULT MakeCatalogLayerValue(const LayerBuild&, IUnknown*, const CLSID&, ComPtr<IGPLayer>&);
HRESULT MakeSubtypeGroupLayerValue(const LayerBuild&, IUnknown*, const CLSID&, ComPtr<IGPLayer>&);
HRESULT MakeRasterCatalogLayerValue(const LayerBuild&, IUnknown*, const CLSID&, ComPtr<IGPLayer>&);
HRESULT MakeSceneServiceLayerValue(const LayerBuild&, IUnknown*, const CLSID&, ComPtr<IGPLayer>&);

} // namespace kavo
