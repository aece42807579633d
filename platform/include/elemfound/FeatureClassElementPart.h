// The feature class side of a data element: shape type, Z and M, shape
// field, spatial reference and extent (IDEFeatureClass and IDEGeoDataset).
// A value that is a table element (DETableBase) takes it beside that base
// to be a feature class element; IUnknown's methods come from the class
// that derives from it.
#pragma once

#include "com/com_ptr.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "oxbase/String.h"

struct IEnvelope;
struct ISpatialReference;

// The feature class data type's face; the plain feature class type answers
// it, the raster catalog type too.
struct IDEFeatureClassType : IUnknown {
    static constexpr IID iid = MakeGuid("{47A096BB-F338-428A-A403-FF6E8DE9EF94}");

protected:
    ~IDEFeatureClassType() = default;
};

class FeatureClassElementPart : public IDEFeatureClass, public IDEGeoDataset {
public:
    // IDEFeatureClass: a simple feature class without a spatial index.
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

protected:
    FeatureClassElementPart() noexcept = default;
    ~FeatureClassElementPart() = default;

    void EmptyFeatureClassPart() noexcept;
    // The other element's feature class description, what of it it gives.
    HRESULT AssignFeatureClassPart(IUnknown* other);
    const String& ShapeField() const noexcept { return shapeFieldName_; }
    bool HasExtent() const noexcept { return static_cast<bool>(extent_); }

private:
    LONG shapeType_ = 0;
    VARIANT_BOOL hasZ_ = VARIANT_FALSE;
    VARIANT_BOOL hasM_ = VARIANT_FALSE;
    String shapeFieldName_;
    ComPtr<ISpatialReference> spatialReference_;
    ComPtr<IEnvelope> extent_;
};
