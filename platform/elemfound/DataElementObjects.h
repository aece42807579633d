// Inside the data element stand-in: the element classes' shared object and
// the fields the filler writes into it. Callers outside the platform reach
// the elements through their interfaces only.
#pragma once

#include "ElementGeo.h"

#include "com/com_ptr.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/GPLayer.h"
#include "elemfound/GPValue.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/SharedPart.h"

#include <memory>
#include <string>
#include <string_view>

struct IFields;
struct IPropertySet;

namespace platform::elemfound {

// A text that copies of an element share until one of them is given
// another: copying an element copies no text, and giving a holder the text
// it holds already changes nothing.
class SharedText {
public:
    SharedText() = default;
    SharedText(std::wstring_view text) { *this = text; }

    SharedText& operator=(std::wstring_view text)
    {
        if (text != get())
            text_ = text.empty() ? nullptr : std::make_shared<const std::wstring>(text);
        return *this;
    }
    const std::wstring& get() const noexcept { return text_ ? *text_ : Empty(); }
    operator const std::wstring&() const noexcept { return get(); }
    bool empty() const noexcept { return get().empty(); }
    friend bool operator==(const SharedText& a, const SharedText& b) noexcept { return a.get() == b.get(); }

private:
    static const std::wstring& Empty() noexcept
    {
        static const std::wstring empty;
        return empty;
    }
    std::shared_ptr<const std::wstring> text_;
};

// The bulky part of an element: its type and its table's field names and
// fields, the same in every copy of an element of one dataset.
struct ElementSchema {
    std::wstring type;
    // IDEFeatureClass
    std::wstring shapeFieldName;
    // IDEGdbFeatureClass
    std::wstring areaFieldName;
    std::wstring lengthFieldName;
    // IDETable (tables and feature classes)
    std::wstring oidFieldName;
    ComPtr<IFields> tableFields;
};

// What an element knows. Which of it an element hands out depends on its
// class: only the feature class element answers the feature class and
// geographic dataset faces, only the workspace element the workspace face.
struct ElementFields {
    SharedPart<ElementSchema> schema;
    SharedText name;
    SharedText catalogPath;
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
    // IDEDataset4
    LONG datasetType = 0;
    bool versioned = false;
    bool canVersion = false;
    // IDEGeoDataset
    ElementGeo geo;
    // IDEWorkspace
    LONG workspaceType = 0;
    // IDETable (tables and feature classes)
    bool hasOID = false;
    // IDELayer: the layer value, or a layer file's table view (an interface
    // of the tool library, held by its IUnknown slots, which begin it)
    ComPtr<IGPLayer> layer;
    ComPtr<IUnknown> tableView;
};

// The fields of an element of this platform; null for any other object.
ElementFields* FieldsOfElement(IUnknown* element) noexcept;
// The extent and spatial reference of an element of this platform handed
// as itself, of a class that answers the geographic dataset face; null for
// any other object.
ElementGeo* GeoOfElement(IUnknown* element) noexcept;

// A new element of one of the platform's element classes.
HRESULT NewElement(REFCLSID elementClass, ComPtr<IDataElement>& element) noexcept;

} // namespace platform::elemfound
