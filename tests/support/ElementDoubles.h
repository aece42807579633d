// Doubles of the data elements and layers that domains read: one object
// that answers the interfaces its kind says and carries what those
// interfaces hand out. Coverages, their feature classes, INFO tables and
// items, feature class elements, layer-holding elements and layers are
// all made from it; each also answers IGPValue and IClone.
#pragma once

#include "com/com_ptr.h"
#include "elemfound/GPValue.h"

#include <initializer_list>
#include <string>
#include <vector>

struct IDataElement;

namespace kavo::testing {

// The interfaces an element answers, besides IGPValue and IClone.
enum ElementFace : unsigned {
    kDataElementFace = 1u << 0,
    kCoverageFace = 1u << 1,
    kCoverageFeatureClassFace = 1u << 2,
    kInfoTableFace = 1u << 3,
    kInfoItemFace = 1u << 4,
    kFeatureClassFace = 1u << 5,
    kRasterCatalogFace = 1u << 6,
    kLayerHolderFace = 1u << 7,
    kLayerFace = 1u << 8,
    kFeatureLayerFace = 1u << 9,
    kTableFace = 1u << 10,
    kWorkspaceFace = 1u << 11,
    kNamedChildFace = 1u << 12,
    kDatasetFace = 1u << 13,
};

struct ElementSpec {
    unsigned faces = 0;
    // IDataElement: the type text, the catalog path and the children (none:
    // no array).
    std::wstring type;
    std::wstring catalogPath;
    bool hasChildren = false;
    std::vector<ComPtr<IUnknown>> children;
    // IDECoverageFeatureClass
    LONG featureClassType = 0;
    LONG topology = 0;
    // IDEInfoTable (none: no array)
    bool hasItems = false;
    std::vector<ComPtr<IUnknown>> items;
    // IDEInfoItem and IDENamedChild (with the alias name)
    std::wstring name;
    std::wstring aliasName;
    LONG itemType = 0;
    bool indexed = false;
    bool redefined = false;
    bool pseudo = false;
    // IDEFeatureClass
    LONG featureType = 0;
    LONG shapeType = 0;
    bool spatialIndex = false;
    bool hasZ = false;
    bool hasM = false;
    // IDEDataset4
    LONG datasetType = 0;
    bool versioned = false;
    bool canVersion = false;
    // IDETable: its fields (an IFields, or none); IDEWorkspace: its kind.
    ComPtr<IUnknown> fields;
    LONG workspaceType = 0;
    // IDELayer: the layer it holds, and get_Layer's answer (a failure hands
    // out none); IGPLayer: its data element.
    ComPtr<IUnknown> layer;
    HRESULT layerStatus = S_OK;
    ComPtr<IUnknown> dataElement;
    // Marker interfaces (no methods of their own) the element also answers.
    std::vector<IID> markers;
};

ComPtr<IGPValue> MakeElement(ElementSpec spec);
// Sets the layer a layer-holding element hands out from now on (an element
// brought up to date).
void SetHeldLayer(IUnknown* holder, IUnknown* layer);

// The common kinds.
ComPtr<IGPValue> InfoItem(std::wstring name, LONG type, bool indexed = false, bool redefined = false,
                          bool pseudo = false);
ComPtr<IGPValue> InfoTable(std::initializer_list<ComPtr<IGPValue>> items);
// A coverage feature class, also the INFO table of its items.
ComPtr<IGPValue> CoverageFeatureClass(LONG type, LONG topology, std::initializer_list<ComPtr<IGPValue>> items = {});
ComPtr<IGPValue> Coverage(std::initializer_list<ComPtr<IGPValue>> children);
// A feature class element (IDataElement, IDEFeatureClass) of a feature type.
ComPtr<IGPValue> FeatureClassElement(LONG featureType, unsigned moreFaces = 0);
// A plain value that is no element at all.
ComPtr<IGPValue> PlainValue();

// A data type that answers the marker interfaces besides IGPDataType, and
// whose operations answer E_NOTIMPL.
ComPtr<IGPDataType> TypeAnswering(std::vector<IID> markers);

// A class object that makes data types whose display name is the text (for
// a ScopedClass).
IClassFactory* DataTypeNamed(const wchar_t* displayName);

// A data type whose name is the text, with nothing else.
ComPtr<IGPDataType> TypeNamed(const std::wstring& name);

} // namespace kavo::testing
