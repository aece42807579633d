// The feature data converter: copies the features of one feature class into
// a new feature class, listing the records it could not copy.
//
// Slots (0-2 are IUnknown's):
//
// | interface             | slot | operation                             |
// |-----------------------|------|---------------------------------------|
// | IFeatureDataConverter | 3    | ConvertFeatureClass                   |
// | IEnumInvalidObject    | 3-4  | Next, Reset                           |
// | IInvalidObjectInfo    | 3-4  | get_InvalidObjectID, get_ErrorDescription |
#pragma once

#include "com/unknown.h"

struct IDatasetName;
struct IFeatureClassName;
struct IFields;
struct IGeometryDef;
struct IQueryFilter;
struct ISelectionSet;

inline constexpr CLSID CLSID_FeatureDataConverter = MakeGuid("{78B08005-7054-11D2-AAFE-00C04FA33C20}");

// A record that was not copied: its object id in the input and why.
struct IInvalidObjectInfo : IUnknown {
    static constexpr IID iid = MakeGuid("{A9074CA8-EED7-5634-804E-7F142DDCB11B}");
    virtual HRESULT get_InvalidObjectID(LONG* id) = 0;
    virtual HRESULT get_ErrorDescription(BSTR* description) = 0;

protected:
    ~IInvalidObjectInfo() = default;
};

struct IEnumInvalidObject : IUnknown {
    static constexpr IID iid = MakeGuid("{E5FAE0BC-5CA3-5B40-9D55-355604D8CC7E}");
    // S_FALSE and null after the last.
    virtual HRESULT Next(IInvalidObjectInfo** info) = 0;
    virtual HRESULT Reset() = 0;

protected:
    ~IEnumInvalidObject() = default;
};

struct IFeatureDataConverter : IUnknown {
    static constexpr IID iid = MakeGuid("{5C37086D-EE25-11D3-A0A1-00C04F6BC626}");
    // Opens the input name, creates the output feature class of the output
    // name in the workspace that name carries (inside the feature dataset
    // of the dataset name, when one is given) with the output fields, the
    // shape field's geometry taken from the definition when one is given,
    // and copies the features the filter selects (a selection set, when
    // given, limits them to its ids). Attribute values go by position: the
    // output fields are the input's, renamed. An existing dataset of the
    // output name is never replaced (STOREFOUND_E_ALREADY_EXISTS). The
    // keyword, the flush interval and the window are not used. S_OK when
    // every record was copied; otherwise E_FAIL with the records that
    // failed in the enumeration.
    virtual HRESULT ConvertFeatureClass(IDatasetName* input, IQueryFilter* filter, ISelectionSet* selection,
                                        IDatasetName* outputFeatureDataset, IFeatureClassName* output,
                                        IGeometryDef* geometryDefinition, IFields* outputFields, BSTR keyword,
                                        LONG flushInterval, LONG window, IEnumInvalidObject** invalid) = 0;

protected:
    ~IFeatureDataConverter() = default;
};
