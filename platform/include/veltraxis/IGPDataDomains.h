// The domains over data elements by their kind: feature classes by
// geometry and feature type, spatial index, Z and M; datasets by type and
// versioning; workspaces by type. Each keeps its types as a list without
// repeats (add appends a type not yet held, remove takes the first
// occurrence out); an empty list allows every type. Getters give E_POINTER
// for a null out, item readers E_INVALIDARG for an index outside the list.
#pragma once

#include "com/unknown.h"

struct IArray;
struct IGPValue;

inline constexpr CLSID CLSID_GPFeatureClassDomain = MakeGuid("{652EC5FF-1772-49AB-B7C7-439143D44D56}");
inline constexpr CLSID CLSID_GPDatasetDomain = MakeGuid("{507CDA98-CEFD-4BFC-BF14-21A41B773E2D}");
inline constexpr CLSID CLSID_GPWorkspaceDomain = MakeGuid("{0238381E-083F-4D29-933D-09B46ECCCF73}");

struct IGPFeatureClassDomain : IUnknown {
    static constexpr IID iid = MakeGuid("{ABA2A43C-AEA0-4C46-AF5D-CD47BEA03277}");
    // kavoGeometryType values.
    virtual HRESULT get_GeometryTypeCount(LONG* count) = 0;
    virtual HRESULT get_GeometryType(LONG index, LONG* type) = 0;
    virtual HRESULT AddGeometryType(LONG type) = 0;
    virtual HRESULT RemoveGeometryType(LONG type) = 0;
    // The feature classes among the children of a data element value that
    // the domain accepts; none when none does. E_INVALIDARG for a value that
    // is no data element.
    virtual HRESULT GetValidFeatureClasses(IGPValue* value, IArray** featureClasses) = 0;
    // With filterIndex true, a feature class's spatial index flag must
    // equal indexType; the same for M and Z values.
    virtual HRESULT SetFilterIndex(VARIANT_BOOL filterIndex, VARIANT_BOOL indexType) = 0;
    virtual HRESULT get_FilterIndex(VARIANT_BOOL* filterIndex) = 0;
    virtual HRESULT get_FilterIndexType(VARIANT_BOOL* indexType) = 0;
    virtual HRESULT SetFilterHasMs(VARIANT_BOOL filterHasMs, VARIANT_BOOL includeHasMs) = 0;
    virtual HRESULT get_FilterHasMs(VARIANT_BOOL* filterHasMs) = 0;
    virtual HRESULT get_IncludeHasMs(VARIANT_BOOL* includeHasMs) = 0;
    virtual HRESULT SetFilterHasZs(VARIANT_BOOL filterHasZs, VARIANT_BOOL includeHasZs) = 0;
    virtual HRESULT get_FilterHasZs(VARIANT_BOOL* filterHasZs) = 0;
    virtual HRESULT get_IncludeHasZs(VARIANT_BOOL* includeHasZs) = 0;
    // kavoFeatureType values.
    virtual HRESULT get_FeatureTypeCount(LONG* count) = 0;
    virtual HRESULT get_FeatureType(LONG index, LONG* type) = 0;
    virtual HRESULT AddFeatureType(LONG type) = 0;
    virtual HRESULT RemoveFeatureType(LONG type) = 0;

protected:
    ~IGPFeatureClassDomain() = default;
};

struct IGPFeatureClassDomain2 : IGPFeatureClassDomain {
    static constexpr IID iid = MakeGuid("{2C003652-7D78-4FF4-A216-014E94F940AA}");
    // Data store types: when there is any, the browse filters are those of
    // data store catalogs.
    virtual HRESULT get_DataStoreTypeCount(LONG* count) = 0;
    virtual HRESULT get_DataStoreType(LONG index, LONG* type) = 0;
    virtual HRESULT AddDataStoreType(LONG type) = 0;
    virtual HRESULT RemoveDataStoreType(LONG type) = 0;

protected:
    ~IGPFeatureClassDomain2() = default;
};

struct IGPDatasetDomain : IUnknown {
    static constexpr IID iid = MakeGuid("{98FD17FD-0943-4513-B097-5AF3D06B6B39}");
    // kavoDatasetType values.
    virtual HRESULT get_DatasetTypeCount(LONG* count) = 0;
    virtual HRESULT get_DatasetType(LONG index, LONG* type) = 0;
    virtual HRESULT AddType(LONG type) = 0;
    virtual HRESULT RemoveType(LONG type) = 0;
    // As GetValidFeatureClasses, with datasets.
    virtual HRESULT GetValidDatasets(IGPValue* value, IArray** datasets) = 0;
    // With filterVersioned true, a dataset's versioned flag must equal
    // versionedType; the same for the can-version flag.
    virtual HRESULT SetFilterVersioned(VARIANT_BOOL filterVersioned, VARIANT_BOOL versionedType) = 0;
    virtual HRESULT get_FilterVersioned(VARIANT_BOOL* filterVersioned) = 0;
    virtual HRESULT get_FilterVersionedType(VARIANT_BOOL* versionedType) = 0;
    virtual HRESULT SetFilterCanVersion(VARIANT_BOOL filterCanVersion, VARIANT_BOOL canVersionType) = 0;
    virtual HRESULT get_FilterCanVersion(VARIANT_BOOL* filterCanVersion) = 0;
    virtual HRESULT get_FilterCanVersionType(VARIANT_BOOL* canVersionType) = 0;

protected:
    ~IGPDatasetDomain() = default;
};

struct IGPWorkspaceDomain : IUnknown {
    static constexpr IID iid = MakeGuid("{7FEEBBDF-AF2E-4FE1-B28A-DB6BF5B9C869}");
    // kavoWorkspaceType values.
    virtual HRESULT get_WorkspaceTypeCount(LONG* count) = 0;
    virtual HRESULT get_WorkspaceType(LONG index, LONG* type) = 0;
    virtual HRESULT AddType(LONG type) = 0;
    virtual HRESULT RemoveType(LONG type) = 0;
    // As GetValidFeatureClasses, with workspaces.
    virtual HRESULT GetValidWorkspaces(IGPValue* value, IArray** workspaces) = 0;

protected:
    ~IGPWorkspaceDomain() = default;
};
