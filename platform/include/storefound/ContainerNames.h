// The names of datasets that can lie in a feature dataset, each giving the
// name of its container at its own slot, by the dataset type code that the
// dataset name reports. Only asked for: this platform's names of those
// kinds are made by other libraries, or by tests.
//
// | code | interface                | slot | container                      |
// |------|--------------------------|------|--------------------------------|
// | 5    | IFeatureClassName        | 3    | (storefound/INames.h)          |
// | 7    | IGeometricNetworkName    | 3    | get_FeatureDatasetName         |
// | 8    | ITopologyName            | 5    | get_FeatureDatasetName         |
// | 11   | IRelationshipClassName   | 3    | get_FeatureDatasetName         |
// | 18   | IContainedDatasetName    | 11   | get_Container (a dataset name) |
// | 19   | INetworkDatasetName      | 3    | get_FeatureDatasetName         |
// | 20   | ITerrainName             | 4    | get_FeatureDatasetName         |
// | 22   | ICadastralFabricName     | 4    | get_FeatureDatasetName         |
// | 33   | IUtilityNetworkName      | 3    | get_FeatureDatasetName         |
// | 38   | IParcelFabricName        | 4    | get_FeatureDatasetName         |
// | 43   | ITraceNetworkName        | 3    | get_FeatureDatasetName         |
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"

struct IDatasetName;

#define VELTRAXIS_CONTAINED_NAME_AT_3(Name, text)                                                  \
    struct Name : IUnknown {                                                                       \
        static constexpr IID iid = MakeGuid(text);                                                 \
        virtual HRESULT get_FeatureDatasetName(IDatasetName** name) = 0;                           \
                                                                                                   \
    protected:                                                                                     \
        ~Name() = default;                                                                         \
    };
#define VELTRAXIS_CONTAINED_NAME_AT_4(Name, text)                                                  \
    struct Name : IUnknown {                                                                       \
        static constexpr IID iid = MakeGuid(text);                                                 \
        VELTRAXIS_RESERVED_SLOT(Name##3)                                                           \
        virtual HRESULT get_FeatureDatasetName(IDatasetName** name) = 0;                           \
                                                                                                   \
    protected:                                                                                     \
        ~Name() = default;                                                                         \
    };

VELTRAXIS_CONTAINED_NAME_AT_3(IGeometricNetworkName, "{CEB75D36-9A95-11D2-AACF-00C04FA37B82}")
VELTRAXIS_CONTAINED_NAME_AT_3(IRelationshipClassName, "{311C2EE2-DA65-11D2-8A54-000000000000}")
VELTRAXIS_CONTAINED_NAME_AT_3(INetworkDatasetName, "{F0294B3E-F11D-4857-A932-B468F5ABC02B}")
VELTRAXIS_CONTAINED_NAME_AT_3(IUtilityNetworkName, "{C2B01ACF-DF6D-4F61-8437-5FB07A0A02A9}")
VELTRAXIS_CONTAINED_NAME_AT_3(ITraceNetworkName, "{316B7047-DFA5-4770-876C-FA92E1347201}")
VELTRAXIS_CONTAINED_NAME_AT_4(ITerrainName, "{FA7B8F6E-C012-4E16-AFB9-62B8CE0F9011}")
VELTRAXIS_CONTAINED_NAME_AT_4(ICadastralFabricName, "{F7914F56-F87A-4E96-87F8-CBE368DA3C61}")
VELTRAXIS_CONTAINED_NAME_AT_4(IParcelFabricName, "{AFC3A67D-B039-476E-9C71-B44C15E40A3A}")

#undef VELTRAXIS_CONTAINED_NAME_AT_3
#undef VELTRAXIS_CONTAINED_NAME_AT_4

struct ITopologyName : IUnknown {
    static constexpr IID iid = MakeGuid("{505B6FDD-9E6E-42F9-B705-53355B2F1DEF}");
    VELTRAXIS_RESERVED_SLOT(TopologyName3)
    VELTRAXIS_RESERVED_SLOT(TopologyName4)
    virtual HRESULT get_FeatureDatasetName(IDatasetName** name) = 0; // 5

protected:
    ~ITopologyName() = default;
};

// Names of dataset type 18, whose container comes as an object that is a
// dataset name.
struct IContainedDatasetName : IUnknown {
    static constexpr IID iid = MakeGuid("{3CABEAAF-91A8-4C02-AA2F-95C9E01D1682}");
    VELTRAXIS_RESERVED_SLOT(ContainedDatasetName3)
    VELTRAXIS_RESERVED_SLOT(ContainedDatasetName4)
    VELTRAXIS_RESERVED_SLOT(ContainedDatasetName5)
    VELTRAXIS_RESERVED_SLOT(ContainedDatasetName6)
    VELTRAXIS_RESERVED_SLOT(ContainedDatasetName7)
    VELTRAXIS_RESERVED_SLOT(ContainedDatasetName8)
    VELTRAXIS_RESERVED_SLOT(ContainedDatasetName9)
    VELTRAXIS_RESERVED_SLOT(ContainedDatasetName10)
    virtual HRESULT get_Container(IUnknown** container) = 0; // 11

protected:
    ~IContainedDatasetName() = default;
};

// The property set of a raster dataset's name: "CatalogPath", when it is a
// text that is not empty, is the raster's catalog path. A function's raster
// name (gridfound/RasterNames.h) also holds its function and arguments
// here; other names answer those slots E_NOTIMPL.
struct IRasterDatasetNameProperties : IUnknown {
    static constexpr IID iid = MakeGuid("{5769D656-8973-4D0C-81CB-ACF0AC035AC2}");
    VELTRAXIS_RESERVED_SLOT(RasterDatasetNameProperties3)
    VELTRAXIS_RESERVED_SLOT(RasterDatasetNameProperties4)
    VELTRAXIS_RESERVED_SLOT(RasterDatasetNameProperties5)
    virtual HRESULT putref_RasterFunction(IUnknown*) { return E_NOTIMPL; } // 6
    virtual HRESULT get_RasterFunction(IUnknown** function)                // 7
    {
        if (function)
            *function = nullptr;
        return E_NOTIMPL;
    }
    virtual HRESULT putref_Arguments(IUnknown*) { return E_NOTIMPL; } // 8
    virtual HRESULT get_Arguments(IUnknown** arguments)               // 9
    {
        if (arguments)
            *arguments = nullptr;
        return E_NOTIMPL;
    }
    virtual HRESULT get_Properties(struct IPropertySet** properties) = 0; // 10

protected:
    ~IRasterDatasetNameProperties() = default;
};
