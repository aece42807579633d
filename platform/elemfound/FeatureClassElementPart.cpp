/*
 * Keeps the feature class properties of an element: shape type, Z and M flags, shape field name,
 * extent and spatial reference. The getters and setters work directly on these fields,
 * EmptyFeatureClassPart resets them, and AssignFeatureClassPart takes them over from another
 * object through its interfaces. Assigning does not empty first, so whatever the other object
 * cannot supply keeps its earlier value.
 */
#include "elemfound/FeatureClassElementPart.h"

#include "com/errors.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/BString.h"

HRESULT FeatureClassElementPart::get_ShapeType(LONG* type)
{
    RETURN_IF_NULL_OUT(type);
    *type = shapeType_;
    return S_OK;
}

// The answer is fixed at 1, whatever put_FeatureType was given.
HRESULT FeatureClassElementPart::get_FeatureType(LONG* type)
{
    RETURN_IF_NULL_OUT(type);
    *type = 1;
    return S_OK;
}

HRESULT FeatureClassElementPart::get_HasSpatialIndex(VARIANT_BOOL* indexed)
{
    RETURN_IF_NULL_OUT(indexed);
    *indexed = VARIANT_FALSE;
    return S_OK;
}

HRESULT FeatureClassElementPart::get_HasZ(VARIANT_BOOL* hasZ)
{
    RETURN_IF_NULL_OUT(hasZ);
    *hasZ = hasZ_;
    return S_OK;
}

HRESULT FeatureClassElementPart::get_HasM(VARIANT_BOOL* hasM)
{
    RETURN_IF_NULL_OUT(hasM);
    *hasM = hasM_;
    return S_OK;
}

HRESULT FeatureClassElementPart::put_ShapeType(LONG type)
{
    shapeType_ = type;
    return S_OK;
}

// Reports success but stores nothing.
HRESULT FeatureClassElementPart::put_FeatureType(LONG) { return S_OK; }

HRESULT FeatureClassElementPart::put_HasZ(VARIANT_BOOL hasZ)
{
    // Any nonzero input is stored as VARIANT_TRUE, which is -1, so a caller passing 1 reads back
    // -1.
    hasZ_ = hasZ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT FeatureClassElementPart::put_HasM(VARIANT_BOOL hasM)
{
    hasM_ = hasM ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT FeatureClassElementPart::get_ShapeFieldName(BSTR* name) { return shapeFieldName_.CopyTo(name); }

HRESULT FeatureClassElementPart::put_ShapeFieldName(BSTR name)
{
    return kavo::Boundary([&] {
        shapeFieldName_ = String::FromBSTR(name);
        return S_OK;
    });
}

HRESULT FeatureClassElementPart::get_Extent(IEnvelope** extent) { return extent_.copy_to(extent); }

HRESULT FeatureClassElementPart::putref_Extent(IEnvelope* extent)
{
    // Keeps the caller's own envelope, not a clone, so later changes to that object show here too.
    // Null drops the one held.
    extent_ = ComPtr<IEnvelope>(extent);
    return S_OK;
}

HRESULT FeatureClassElementPart::get_SpatialReference(ISpatialReference** spatialReference)
{
    return spatialReference_.copy_to(spatialReference);
}

HRESULT FeatureClassElementPart::putref_SpatialReference(ISpatialReference* spatialReference)
{
    spatialReference_ = ComPtr<ISpatialReference>(spatialReference);
    return S_OK;
}

void FeatureClassElementPart::EmptyFeatureClassPart() noexcept
{
    shapeType_ = 0;
    hasZ_ = VARIANT_FALSE;
    hasM_ = VARIANT_FALSE;
    shapeFieldName_ = L"";
    spatialReference_.reset();
    extent_.reset();
}

// The two interfaces are asked for separately: an object with only IDEGeoDataset supplies just
// extent and reference, and one with neither changes nothing and still gives S_OK.
HRESULT FeatureClassElementPart::AssignFeatureClassPart(IUnknown* other)
{
    if (auto features = QueryAs<IDEFeatureClass>(other)) {
        LONG type = 0;
        VARIANT_BOOL hasZ = VARIANT_FALSE, hasM = VARIANT_FALSE;
        BString shapeField;
        if (SUCCEEDED(features->get_ShapeType(&type)))
            shapeType_ = type;
        if (SUCCEEDED(features->get_HasZ(&hasZ)))
            hasZ_ = hasZ ? VARIANT_TRUE : VARIANT_FALSE;
        if (SUCCEEDED(features->get_HasM(&hasM)))
            hasM_ = hasM ? VARIANT_TRUE : VARIANT_FALSE;
        // An empty name does not overwrite the current one. A failure here returns after shape
        // type and flags may already have changed.
        if (SUCCEEDED(features->get_ShapeFieldName(shapeField.put())) && !shapeField.view().empty())
            RETURN_IF_FAILED(put_ShapeFieldName(shapeField.get()));
    }
    if (auto geo = QueryAs<IDEGeoDataset>(other)) {
        ComPtr<IEnvelope> extent;
        ComPtr<ISpatialReference> reference;
        // A successful read replaces the extent even with null, whereas the spatial reference
        // below is replaced only by a non-null one.
        if (SUCCEEDED(geo->get_Extent(extent.put())))
            extent_ = std::move(extent);
        if (SUCCEEDED(geo->get_SpatialReference(reference.put())) && reference)
            spatialReference_ = std::move(reference);
    }
    return S_OK;
}
