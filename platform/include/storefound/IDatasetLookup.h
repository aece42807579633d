// The dataset look-up faces of a workspace: its datasets found by name,
// inside a container or in the whole workspace, and the qualified form of a
// table name.
//
// Slots (0-2 are IUnknown's):
//
// | interface             | slot | operation                                       |
// |-----------------------|------|-------------------------------------------------|
// | IDatasetLookup        | 3    | FindDatasetName (container, name, type, out)    |
// |                       | 4    | FindTableNames (container, name, out names)     |
// |                       | 5    | OpenDatasetOfType (container, name, type, out)  |
// | IDatasetExistence     | 3    | DatasetExists (type, name, out flag)            |
// | ITableNameQualifier   | 3    | reserved                                        |
// |                       | 4    | QualifyTableName (name, out qualified)          |
// | IFeatureDatasetNames  | 3-6  | reserved                                        |
// |                       | 7    | get_ClassNames (out names)                      |
//
// A container is a feature dataset's name (a file geodatabase's feature
// datasets are those GDAL wrote with its FEATURE_DATASET option); null or
// empty for the workspace itself. Dataset type 1 stands for every type. Names compare
// without regard to case; in a folder a name without extension also finds
// the file of that base name.
#pragma once

#include "com/unknown.h"
#include "com/InterfaceMacros.h"

struct IEnumDatasetName;

struct IDatasetLookup : IUnknown {
    static constexpr IID iid = MakeGuid("{09906A56-70E4-41F1-BE4A-589172770CBF}");
    // The dataset name of that name and type (a feature dataset's own name
    // for type 4); E_FAIL when there is none.
    virtual HRESULT FindDatasetName(BSTR container, BSTR name, LONG type, IUnknown** found) = 0;
    // Every dataset name of that name, in the workspace's order (none is
    // an empty list).
    virtual HRESULT FindTableNames(BSTR container, BSTR name, IEnumDatasetName** names) = 0;
    // The dataset of that name and type, opened; E_FAIL when there is none.
    virtual HRESULT OpenDatasetOfType(BSTR container, BSTR name, LONG type, IUnknown** dataset) = 0;

protected:
    ~IDatasetLookup() = default;
};

struct IDatasetExistence : IUnknown {
    static constexpr IID iid = MakeGuid("{4B21005E-01DF-4945-9038-ADCBD17A0F2E}");
    // Whether the workspace holds a dataset of that type (1: any) and name,
    // as FindDatasetName finds one in the workspace itself.
    virtual HRESULT DatasetExists(LONG type, BSTR name, VARIANT_BOOL* exists) = 0;

protected:
    ~IDatasetExistence() = default;
};

struct ITableNameQualifier : IUnknown {
    static constexpr IID iid = MakeGuid("{5AEE067F-FFD2-11D1-AA8A-00C04FA37585}");
    VELTRAXIS_RESERVED_SLOT(TableNameQualifier3)
    // The name as the workspace's tables are named ("main.<name>" in a
    // SQLite geodatabase).
    virtual HRESULT QualifyTableName(BSTR name, BSTR* qualified) = 0;

protected:
    ~ITableNameQualifier() = default;
};

struct IFeatureDatasetNames : IUnknown {
    static constexpr IID iid = MakeGuid("{3C5BBE8C-C9C3-11D1-AA7C-00C04FA33A15}");
    VELTRAXIS_RESERVED_SLOT(FeatureDatasetNames3)
    VELTRAXIS_RESERVED_SLOT(FeatureDatasetNames4)
    VELTRAXIS_RESERVED_SLOT(FeatureDatasetNames5)
    VELTRAXIS_RESERVED_SLOT(FeatureDatasetNames6)
    // The names of the datasets the feature dataset holds.
    virtual HRESULT get_ClassNames(IEnumDatasetName** names) = 0;

protected:
    ~IFeatureDatasetNames() = default;
};
