// The mapping core library's faces of map layers and their document-model
// definitions that tell a layer's kind, and the few operations the layer
// support reads of them: data connections, datasets, feature classes,
// sublayer paths, rasters and their bands. Faces that only
// tell a kind are markers. Operations stand from slot 3 in the order
// declared.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"
#include "docmodel/RasterLayerConnection.h"
#include "docmodel/SceneLayers.h"
#include "storefound/ClassExtensions.h"
#include "storefound/DatasetComponent.h"
#include "storefound/RasterBandCollection.h"
#include "viewfound/MapEngine.h"
#include "viewfound/MapMemberFaces.h"

struct IDataElement;
struct IDataset;
struct IEnvelope;
struct IFields;
struct IStringArray;

// A face whose first operation hands out the data connection of the layer
// or definition (null when it has none).
#define VELTRAXIS_CONNECTION_FACE(Name, text)                                                      \
    struct Name : IUnknown {                                                                       \
        static constexpr IID iid = MakeGuid(text);                                                 \
        virtual HRESULT get_DataConnection(IUnknown** connection) = 0;                             \
                                                                                                   \
    protected:                                                                                     \
        ~Name() = default;                                                                         \
    };

// A face whose first operation names the layer.
#define VELTRAXIS_NAMED_FACE(Name, text)                                                           \
    struct Name : IUnknown {                                                                       \
        static constexpr IID iid = MakeGuid(text);                                                 \
        virtual HRESULT get_Name(BSTR* name) = 0;                                                  \
                                                                                                   \
    protected:                                                                                     \
        ~Name() = default;                                                                         \
    };

// Faces of the layer object.
VELTRAXIS_MARKER_INTERFACE(ICIMTinLayer, "{B2BBCA26-0B8A-49BB-8D29-BC81026170CD}")
// A terrain layer: the terrain it draws (null when it has none); the
// terrain's eighth operation gives the feature dataset that holds it, whose
// first names it.
struct ITerrainParent : IUnknown {
    static constexpr IID iid = MakeGuid("{13537F51-223A-4686-9880-64EDE75A8462}");
    virtual HRESULT get_Name(BSTR* name) = 0;

protected:
    ~ITerrainParent() = default;
};
struct ITerrainSource : IUnknown {
    static constexpr IID iid = MakeGuid("{D9ADA0A0-5C51-473C-B1D6-3DAE1A0CD086}");
    VELTRAXIS_RESERVED_SLOT(TerrainSource3)
    VELTRAXIS_RESERVED_SLOT(TerrainSource4)
    VELTRAXIS_RESERVED_SLOT(TerrainSource5)
    VELTRAXIS_RESERVED_SLOT(TerrainSource6)
    VELTRAXIS_RESERVED_SLOT(TerrainSource7)
    VELTRAXIS_RESERVED_SLOT(TerrainSource8)
    VELTRAXIS_RESERVED_SLOT(TerrainSource9)
    virtual HRESULT get_FeatureDataset(ITerrainParent** parent) = 0;

protected:
    ~ITerrainSource() = default;
};
struct ICIMTerrainLayer : IUnknown {
    static constexpr IID iid = MakeGuid("{39018F98-F947-4683-8892-CE2118EECC4A}");
    virtual HRESULT get_Terrain(ITerrainSource** terrain) = 0;

protected:
    ~ICIMTerrainLayer() = default;
};
VELTRAXIS_MARKER_INTERFACE(ICIMTopologyLayer, "{FFEBC1E5-AE7B-482E-87EB-736F640C6A62}")
VELTRAXIS_MARKER_INTERFACE(ICIMRasterCatalogLayer, "{AE23CD3A-0FAB-4F12-A71D-66198863F744}")
VELTRAXIS_MARKER_INTERFACE(ICIM3DTilesLayer, "{E6AACF00-A002-4DBB-9040-826E8284074D}")
VELTRAXIS_MARKER_INTERFACE(IMEUnsupportedLayer, "{981EF40E-754D-44FC-B7FB-952A8801FA6B}")
// A standalone table that holds tables of its own as a whole.
VELTRAXIS_MARKER_INTERFACE(IMECompositeTable, "{48AAD3D9-D457-418A-A891-BAF93DD5F843}")
VELTRAXIS_MARKER_INTERFACE(ICIMDiagramLayer, "{DAEE3DED-0C79-49F4-81B5-0891993008E9}")
VELTRAXIS_MARKER_INTERFACE(ICIMGroupLayer, "{3948215D-70AC-4725-AF8A-52861C585CF8}")
VELTRAXIS_MARKER_INTERFACE(IMEMapServerLayer, "{086DE767-1216-4EF6-813F-2D01AE4D9360}")
VELTRAXIS_MARKER_INTERFACE(ICIMMapServerLayer, "{C1B917E7-0E6B-483C-8555-BD42C2A8B437}")
// Tiled layers: the raster their tiles come from (none by default).
struct ICIMInternetTiledLayer : IUnknown {
    static constexpr IID iid = MakeGuid("{A618BE5D-38AA-46ED-B45A-579A28C50CBB}");
    virtual HRESULT get_TiledRaster(IUnknown** raster)
    {
        if (raster)
            *raster = nullptr;
        return E_NOTIMPL;
    }

protected:
    ~ICIMInternetTiledLayer() = default;
};
struct ICIMTiledServiceLayer : IUnknown {
    static constexpr IID iid = MakeGuid("{8491A461-A6F6-4DEC-9167-019B5A3D9218}");
    virtual HRESULT get_ServiceRaster(IUnknown** raster)
    {
        if (raster)
            *raster = nullptr;
        return E_NOTIMPL;
    }

protected:
    ~ICIMTiledServiceLayer() = default;
};
VELTRAXIS_MARKER_INTERFACE(IMEKMLLayer, "{BE084314-CA45-404A-AC1C-22FF9DB379FC}")
VELTRAXIS_MARKER_INTERFACE(ICIMGraphicsLayer, "{7ED0EE1E-4509-4817-99DC-6BB123F7DFB0}")
VELTRAXIS_MARKER_INTERFACE(ICIMVectorTileLayer, "{62BC0AF7-CBA7-4F54-98AD-89F4215B8CC2}")
VELTRAXIS_MARKER_INTERFACE(IMEBuildingSceneLayer, "{C898552E-7E07-49CA-92B7-903513069795}")
VELTRAXIS_MARKER_INTERFACE(IMEBuildingSceneDisciplineLayer, "{278B9D2A-68A7-4CB8-9830-EA0C84E2743B}")
VELTRAXIS_MARKER_INTERFACE(IRasterLayerSource, "{E06D5555-C89A-442A-800E-800E9AD1901B}")
// A raster layer's attribute table source: the object that holds the table
// (none by default); its 85th operation gives the layer's data source
// (a table holder, none by default).
struct IRasterAttributeSource : IUnknown {
    static constexpr IID iid = MakeGuid("{F5D9FCE5-AFAD-4A2A-A268-914213B4DC22}");
    virtual HRESULT get_AttributeSource(IUnknown** source)
    {
        if (source)
            *source = nullptr;
        return E_NOTIMPL;
    }
    VELTRAXIS_RESERVED_SLOTS(RasterAttributeSource, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                             20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39,
                             40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59,
                             60, 61, 62, 63, 64, 65, 66)
    VELTRAXIS_RESERVED_SLOTS(RasterAttributeSource, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80,
                             81, 82, 83, 84, 85, 86)
    virtual HRESULT get_RasterLayerSource(IUnknown** source)
    {
        if (source)
            *source = nullptr;
        return E_NOTIMPL;
    }

protected:
    ~IRasterAttributeSource() = default;
};

// Faces of the definition.
VELTRAXIS_MARKER_INTERFACE(ICIMAnnotationLayer, "{58A73214-DA85-4F30-A6B9-C40BCF004F17}")
VELTRAXIS_MARKER_INTERFACE(ICIMKnowledgeGraphLayer, "{39504364-9901-438C-A6BD-8E628657645B}")
VELTRAXIS_MARKER_INTERFACE(ICIMDimensionLayer, "{C377384F-D2DD-4CFB-8E68-F7F98B203984}")
VELTRAXIS_MARKER_INTERFACE(ICIMCatalogDynamicGroupLayer, "{60700F06-766C-4EBB-9EDA-1239955CD65D}")
VELTRAXIS_MARKER_INTERFACE(ICIMOrientedImageryLayer, "{E3F5E608-D2FA-428C-BC5A-2B6D379430FB}")
// A definition whose data source (a table holder, none by default) its
// 119th operation gives.
struct ICIMSourceKindLayer : IUnknown {
    static constexpr IID iid = MakeGuid("{53147136-1A38-4EED-AE79-F3CD4683778E}");
    VELTRAXIS_RESERVED_SLOTS(SourceKindLayer, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                             21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40,
                             41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60,
                             61, 62, 63, 64, 65, 66)
    VELTRAXIS_RESERVED_SLOTS(SourceKindLayer, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82,
                             83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101,
                             102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117,
                             118, 119, 120)
    virtual HRESULT get_LayerSource(IUnknown** source)
    {
        if (source)
            *source = nullptr;
        return E_NOTIMPL;
    }

protected:
    ~ICIMSourceKindLayer() = default;
};
// A feature layer's definition: its 87th operation gives its data source
// (a table holder).
struct ICIMFeatureLayerDefinition : IUnknown {
    static constexpr IID iid = MakeGuid("{60400C88-D539-492B-8421-C87929911BA9}");
    VELTRAXIS_RESERVED_SLOTS(FeatureLayerDefinition, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                             19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38,
                             39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58,
                             59, 60, 61, 62, 63, 64, 65, 66)
    VELTRAXIS_RESERVED_SLOTS(FeatureLayerDefinition, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80,
                             81, 82, 83, 84, 85, 86, 87, 88)
    virtual HRESULT get_FeatureLayerSource(IUnknown** source) = 0;

protected:
    ~ICIMFeatureLayerDefinition() = default;
};
VELTRAXIS_MARKER_INTERFACE(ICIMVoxelLayer, "{E9E3DCE6-5A24-4D87-824E-043A602EFE78}")

// Faces that hand out a data connection.
VELTRAXIS_CONNECTION_FACE(ICIMTinLayerDefinition, "{8DAAB520-8A4D-4419-B714-07C2904AC944}")
VELTRAXIS_CONNECTION_FACE(ICIMTerrainLayerDefinition, "{85EF9F8D-DB36-4EA2-A230-AB8ACF9B6269}")
VELTRAXIS_CONNECTION_FACE(ICIMTopologyLayerDefinition, "{622ADBAC-AA88-499E-AC91-DF3944BD8FFE}")
VELTRAXIS_CONNECTION_FACE(ICIMLasDatasetLayer, "{57149CE7-3A21-41CF-94D5-4E2699FB143C}")
VELTRAXIS_CONNECTION_FACE(ICIMKMLLayer, "{AEA6C63D-3199-48A6-A41B-3BAA1D649DBE}")
VELTRAXIS_CONNECTION_FACE(ICIMMosaicLayer, "{878B8E95-138D-4B14-A5F4-85C1AF90EF4D}")
VELTRAXIS_CONNECTION_FACE(ICIMTrajectoryLayer, "{E646613F-23A8-4B56-996D-597A716E38B7}")
VELTRAXIS_CONNECTION_FACE(ICIMDiagramLayerDefinition, "{06745C5F-F629-43F8-988A-E3D3759D7803}")
VELTRAXIS_CONNECTION_FACE(ICIMCadastralFabricLayer, "{C7BD4E05-FD45-4A3E-90ED-DE4F2B00BE4F}")
VELTRAXIS_CONNECTION_FACE(ICIMParcelLayer, "{647CFBC4-11D6-44BD-B807-BA2CF5F6BF48}")

// Faces that name the layer.
VELTRAXIS_NAMED_FACE(ICIMBuildingLayer, "{DB20EC41-BD37-4C11-871B-E60E3F151496}")
VELTRAXIS_NAMED_FACE(ICIMBuildingDisciplineLayer, "{B5B0E29B-CFA9-45DF-AA2D-26A9D5A1C05A}")
VELTRAXIS_NAMED_FACE(ICIMBuildingSceneLayer, "{083F08D0-EAD0-44F8-9C05-ED33B39F7219}")
VELTRAXIS_NAMED_FACE(ICIMBuildingSceneDisciplineLayer, "{6509629E-7D82-45E9-9644-B0355A5A586E}")

// A catalog layer's definition: its two sublayer paths (empty when unset).
struct ICIMCatalogLayer : IUnknown {
    static constexpr IID iid = MakeGuid("{C6582265-D413-4814-9C22-23061733325C}");
    virtual HRESULT get_FirstSublayerPath(BSTR* path) = 0;
    virtual HRESULT get_SecondSublayerPath(BSTR* path) = 0;

protected:
    ~ICIMCatalogLayer() = default;
};

// A subtype group layer: the paths of its sublayers (null when none).
struct ICIMSubtypeGroupLayer : IUnknown {
    static constexpr IID iid = MakeGuid("{E89262E5-BAAF-4CEB-8009-6F01B7CE8BC0}");
    virtual HRESULT get_SublayerPaths(IStringArray** paths) = 0;
    // Sets the member texts of its sublayers; a layer that keeps none
    // answers E_NOTIMPL.
    virtual HRESULT put_SublayerPaths(IStringArray*) { return E_NOTIMPL; }

protected:
    ~ICIMSubtypeGroupLayer() = default;
};

// The network layers: their network dataset (null when none).
struct ICIMNetworkDatasetLayer : IUnknown {
    static constexpr IID iid = MakeGuid("{F88A6CDF-9A12-469C-91F4-39A89F9785E6}");
    virtual HRESULT get_NetworkDataset(IUnknown** dataset) = 0;

protected:
    ~ICIMNetworkDatasetLayer() = default;
};

struct ICIMUtilityNetworkLayer : IUnknown {
    static constexpr IID iid = MakeGuid("{7265F033-6CD0-46D1-B80E-C1ECD4D75D36}");
    virtual HRESULT get_UtilityNetwork(IUnknown** dataset) = 0;

protected:
    ~ICIMUtilityNetworkLayer() = default;
};

struct ICIMTraceNetworkLayer : IUnknown {
    static constexpr IID iid = MakeGuid("{EBF26D2C-E3CA-409B-912D-3FAB13D4377C}");
    virtual HRESULT get_TraceNetwork(IUnknown** dataset) = 0;

protected:
    ~ICIMTraceNetworkLayer() = default;
};

// A raster layer of the document model: its raster, and the name of its
// value field.
struct ICIMRasterLayer : IUnknown {
    static constexpr IID iid = MakeGuid("{9B9EA925-1E3F-4369-9295-144061065230}");
    virtual HRESULT get_Raster(IUnknown** raster) = 0;
    virtual HRESULT get_FieldName(BSTR* name) = 0;

protected:
    ~ICIMRasterLayer() = default;
};

// The map engine's raster layer: its raster.
struct IRasterLayerEx : IUnknown {
    static constexpr IID iid = MakeGuid("{D1DE35D4-7C31-4791-8A22-AEE128D5EAE7}");
    virtual HRESULT get_Raster(IUnknown** raster) = 0;

protected:
    ~IRasterLayerEx() = default;
};

// A raster's bands (IRasterBandCollection) are in storefound/RasterBandCollection.h.

// A raster built by a function: the function raster (null for none).
struct IFunctionRasterSource : IUnknown {
    static constexpr IID iid = MakeGuid("{31E5FF30-2DAD-11D3-A3F6-0004AC1B1D86}");
    virtual HRESULT get_FunctionRaster(IUnknown** raster) = 0;

protected:
    ~IFunctionRasterSource() = default;
};

// A feature class's refusal flag: true when layers may not be made of it.
struct IFeatureClassStatus : IUnknown {
    static constexpr IID iid = MakeGuid("{0001DDE7-2E47-11D2-AA95-00C04FA37585}");
    virtual HRESULT get_Refused(VARIANT_BOOL* refused) = 0;
    // Reads the dataset's definition again; nothing of GDAL keeps one.
    virtual HRESULT RefreshDataset() { return E_NOTIMPL; }

protected:
    ~IFeatureClassStatus() = default;
};

// A feature class whose catalog path escapes its extension's point with "%".
VELTRAXIS_MARKER_INTERFACE(IFeatureClassPathEscape, "{720A857D-45A9-4DBF-AA06-73715C654B01}")

// A scene layer's associated feature source.
struct IMESceneFeatureSource : IUnknown {
    static constexpr IID iid = MakeGuid("{B4B769DF-095B-4018-B55A-F1F0CB35BE60}");
    virtual HRESULT get_FeatureSource(IUnknown** source) = 0;

protected:
    ~IMESceneFeatureSource() = default;
};

// A feature source: its feature table, opened on demand.
struct ICIMFeatureSource : IUnknown {
    static constexpr IID iid = MakeGuid("{5B88C5FF-2BCD-54F2-90C3-42C9F9754281}");
    virtual HRESULT get_FeatureTable(IUnknown** table) = 0;
    virtual HRESULT Open() = 0;
    virtual HRESULT Refresh() = 0;

protected:
    ~ICIMFeatureSource() = default;
};

// The datasets the layer kinds open.
VELTRAXIS_MARKER_INTERFACE(ITin, "{2F9BBD91-70D5-5D17-9444-792B5F8C2F98}")
VELTRAXIS_MARKER_INTERFACE(ITerrain, "{DBC51008-CAB7-5F2A-87B4-E0E674383B1E}")
VELTRAXIS_MARKER_INTERFACE(ILasDataset, "{C8B09FFE-31F0-5F59-9BDF-21AFF67766F4}")
VELTRAXIS_MARKER_INTERFACE(ITopology, "{C08348E2-5AC1-4D88-A2D0-B675317BB6CD}")
VELTRAXIS_MARKER_INTERFACE(ICadastralFabric, "{F9E240B1-D806-4388-AFDE-B1A5D354171F}")

// A data connection that carries its dataset already opened: the openers
// of dataset kinds GDAL has no driver for answer it.
struct IConnectionDataset : IUnknown {
    static constexpr IID iid = MakeGuid("{2EC995FF-E8E4-55F3-BE34-52EAA035B54B}");
    virtual HRESULT get_OpenedDataset(IUnknown** dataset) = 0;

protected:
    ~IConnectionDataset() = default;
};

// A field description's ratio split flag, beside its document-model face.
struct ICIMFieldDescriptionRatio : IUnknown {
    static constexpr IID iid = MakeGuid("{29DCEC09-D58D-5D5F-9993-A0150C2C0DF3}");
    virtual HRESULT get_IsRatio(VARIANT_BOOL* ratio) = 0;

protected:
    ~ICIMFieldDescriptionRatio() = default;
};

#undef VELTRAXIS_CONNECTION_FACE
#undef VELTRAXIS_NAMED_FACE
