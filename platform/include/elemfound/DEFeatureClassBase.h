// The feature class element bases: DEFeatureClassBase, the table element
// (DETableBase) with the feature class side of a data element (shape type,
// Z and M, shape field, spatial reference and extent: IDEGdbFeatureClass3
// and IDEGeoDataset), the description taken from another element, its own
// Describe names and a JSON form that carries the description; and
// DEFeatureClassTypeBase, the faces of a feature class data type. As with
// the table element bases, IUnknown's methods come from the class that
// derives from them.
#pragma once

#include "com/com_ptr.h"
#include "elemfound/DETableBase.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/GPDataType.h"
#include "elemfound/RasterKinds.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/String.h"

// The feature class data type's face; the plain feature class type answers
// it, the raster catalog type too.
struct IDEFeatureClassType : IUnknown {
    static constexpr IID iid = MakeGuid("{47A096BB-F338-428A-A403-FF6E8DE9EF94}");

protected:
    ~IDEFeatureClassType() = default;
};

class DEFeatureClassBase : public DETableBase, public IDEGdbFeatureClass3, public IDEGeoDataset {
public:
    // IGPValue: Empty clears the description too. The JSON form is the
    // value base's with the description after it: "shapeType",
    // "shapeFieldName", "hasZ", "hasM" and the spatial reference's WKT as
    // "spatialReference" (when it has one); the reader applies the value's
    // text first, then the description it finds.
    HRESULT Empty() override;
    HRESULT SerializeJSONObject(BSTR* json) override;
    HRESULT DeserializeJSONObject(BSTR json) override;

    // IDEGdbFeatureClass3: a simple feature class without a spatial index.
    HRESULT get_ShapeType(LONG* type) override;
    HRESULT get_FeatureType(LONG* type) override;
    HRESULT get_HasSpatialIndex(VARIANT_BOOL* indexed) override;
    HRESULT get_HasZ(VARIANT_BOOL* hasZ) override;
    HRESULT get_HasM(VARIANT_BOOL* hasM) override;
    HRESULT put_ShapeType(LONG type) override;
    HRESULT put_FeatureType(LONG type) override;
    HRESULT put_HasZ(VARIANT_BOOL hasZ) override;
    HRESULT put_HasM(VARIANT_BOOL hasM) override;
    HRESULT get_ShapeFieldName(BSTR* name) override;
    HRESULT put_ShapeFieldName(BSTR name) override;

    // IDEGeoDataset
    HRESULT get_Extent(IEnvelope** extent) override;
    HRESULT putref_Extent(IEnvelope* extent) override;
    HRESULT get_SpatialReference(ISpatialReference** spatialReference) override;
    HRESULT putref_SpatialReference(ISpatialReference* spatialReference) override;

    // IGPDescribe: "ShapeFieldName", "HasZ", "HasM", "HasSpatialIndex",
    // "Extent" and "SpatialReference" besides the table element's names.
    HRESULT Describe(BSTR name, VARIANT* value) override;

    // IClone's Assign, beside the element's below.
    using DETableBase::Assign;
    // Takes another element's description: its table part (catalog path,
    // name, fields, object-id field), and what it gives of a feature class
    // (shape type, Z, M, a shape field name that is not empty) and of a
    // geographic dataset (extent, a spatial reference it has).
    HRESULT Assign(IDataElement* element);

protected:
    DEFeatureClassBase(REFCLSID valueClass, REFCLSID dataTypeClass) noexcept
        : DETableBase(valueClass, dataTypeClass, L"DEFeatureClass", 5)
    {
    }
    ~DEFeatureClassBase() override = default;

    const String& ShapeField() const noexcept { return shapeFieldName_; }
    bool HasExtent() const noexcept { return static_cast<bool>(extent_); }

private:
    HRESULT AssignFeatureClassPart(IUnknown* other);
    HRESULT ApplyJSONDescription(const JSONMembers& members);

    LONG shapeType_ = 0;
    VARIANT_BOOL hasZ_ = VARIANT_FALSE;
    VARIANT_BOOL hasM_ = VARIANT_FALSE;
    String shapeFieldName_;
    ComPtr<ISpatialReference> spatialReference_;
    ComPtr<IEnvelope> extent_;
};

// The data type base of feature class elements: the data type with the
// element type faces of a feature class (the dataset's, the table's, the
// feature class's and the geographic dataset's), which it answers as
// marks only.
class DEFeatureClassTypeBase : public GPDataType,
                               public IDataElementType,
                               public IDEDatasetType,
                               public IDETableType,
                               public IDEFeatureClassType,
                               public IDEGeoDatasetType {
protected:
    DEFeatureClassTypeBase() noexcept = default;
    ~DEFeatureClassTypeBase() override = default;
};
