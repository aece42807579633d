// The feature set value's own faces and its data type's markers; the
// record-set faces it shares with the record set are in IGPRecordSet.h.
//
// Slots (0-2 are IUnknown's):
//
// | interface                       | slot | operation                         |
// |---------------------------------|------|-----------------------------------|
// (IGPLayerDescription, shared with the raster data layer, is in
// IGPRasterDataLayer.h.)
// | IGPFeatureRecordSet             | 3-4  | get_ShapeFieldName, put_...       |
// | IGPLayerEditTemplateManagerImpl | 3    | putref_EditTemplates              |
// |                                 | 4    | get_EditTemplates                 |
#pragma once

#include "com/unknown.h"
#include "veltraxis/IGPRasterDataLayer.h"
#include "veltraxis/ValueInterfaces.h"

VELTRAXIS_MARKER_INTERFACE(IGPFeatureRecordSetLayer, "{B164C639-9EDB-4E18-8BE3-AF375772E652}")
VELTRAXIS_MARKER_INTERFACE(IGPFeatureRecordSetLayerType, "{D13BBAB1-9601-46D1-9316-861711301E61}")
VELTRAXIS_MARKER_INTERFACE(IGPFeatureRecordSetType, "{3573641E-ECF7-4F61-96F4-D795F97728CD}")

struct IGPFeatureRecordSet : IUnknown {
    static constexpr IID iid = MakeGuid("{FF17EC66-8C89-4FBB-882D-483F4DD37065}");
    virtual HRESULT get_ShapeFieldName(BSTR* name) = 0;
    virtual HRESULT put_ShapeFieldName(BSTR name) = 0;

protected:
    ~IGPFeatureRecordSet() = default;
};

struct IGPLayerEditTemplateManagerImpl : IUnknown {
    static constexpr IID iid = MakeGuid("{BE0AB78C-5F19-4DDF-A8B1-210773AD2B69}");
    virtual HRESULT putref_EditTemplates(IUnknown* templates) = 0;
    virtual HRESULT get_EditTemplates(IUnknown** templates) = 0;

protected:
    ~IGPLayerEditTemplateManagerImpl() = default;
};
