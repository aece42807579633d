// Inside the data element stand-in: the element classes' shared object and
// the fields the filler writes into it. Callers outside the platform reach
// the elements through their interfaces only.
#pragma once

#include "com/com_ptr.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/GPLayer.h"
#include "elemfound/GPValue.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"

#include <string>

struct IFields;
struct IPropertySet;

namespace platform::elemfound {

// What an element knows. Which of it an element hands out depends on its
// class: only the feature class element answers the feature class and
// geographic dataset faces, only the workspace element the workspace face.
struct ElementFields {
    std::wstring type;
    std::wstring name;
    std::wstring catalogPath;
    ComPtr<IArray> children;
    bool childrenExpanded = false;
    bool fullProperties = false;
    bool metadataRetrieved = false;
    // IMetadata: held as given, in memory only.
    ComPtr<IPropertySet> metadata;
    // IDEFeatureClass
    LONG shapeType = 0;
    LONG featureType = 0;
    bool spatialIndex = false;
    bool hasZ = false;
    bool hasM = false;
    std::wstring shapeFieldName;
    // IDEGdbFeatureClass
    std::wstring areaFieldName;
    std::wstring lengthFieldName;
    // IDEDataset4
    LONG datasetType = 0;
    bool versioned = false;
    bool canVersion = false;
    // IDEGeoDataset
    ComPtr<ISpatialReference> spatialReference;
    ComPtr<IEnvelope> extent;
    // IDEWorkspace
    LONG workspaceType = 0;
    // IDETable (tables and feature classes)
    bool hasOID = false;
    std::wstring oidFieldName;
    ComPtr<IFields> tableFields;
    // IDELayer: the layer value, or a layer file's table view (an interface
    // of the tool library, held by its IUnknown slots, which begin it)
    ComPtr<IGPLayer> layer;
    ComPtr<IUnknown> tableView;
};

// The fields of an element of this platform; null for any other object.
ElementFields* FieldsOfElement(IUnknown* element) noexcept;

// A new element of one of the platform's element classes.
HRESULT NewElement(REFCLSID elementClass, ComPtr<IDataElement>& element) noexcept;

} // namespace platform::elemfound
