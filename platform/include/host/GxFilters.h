// The host's browse filter objects that data types hand its browse dialog:
// plain objects created by class identifier, each naming what it shows.
#pragma once

#include "com/unknown.h"

// Shows feature classes.
inline constexpr CLSID CLSID_GxFilterFeatureClasses = MakeGuid("{9E14BC34-19F4-11D3-9F55-00C04F6BC69E}");
// Shows tables.
inline constexpr CLSID CLSID_GxFilterTables = MakeGuid("{9E14BC35-19F4-11D3-9F55-00C04F6BC69E}");
// Shows route feature classes (line feature classes with measures).
inline constexpr CLSID CLSID_GxFilterRouteFeatureClasses = MakeGuid("{ABD56605-A1E3-4784-99B9-FA8B442A6991}");
// Show layer files, LAS datasets, terrains, TIN datasets and topologies.
inline constexpr CLSID CLSID_GxFilterLayers = MakeGuid("{9E14BC38-19F4-11D3-9F55-00C04F6BC69E}");
inline constexpr CLSID CLSID_GxFilterLasDatasets = MakeGuid("{083BEBBA-49A6-4AC8-BC60-2DCD9C75B5A3}");
inline constexpr CLSID CLSID_GxFilterTerrains = MakeGuid("{6E51AF1C-C8AD-4A63-A24F-0E3480AFDED5}");
inline constexpr CLSID CLSID_GxFilterTins = MakeGuid("{B9EA9FDC-1AB7-11D3-9F55-00C04F6BC69E}");
inline constexpr CLSID CLSID_GxFilterTopologies = MakeGuid("{E9F5D571-12DC-47AE-9048-6666D8C95014}");
// Shows raster catalogs.
inline constexpr CLSID CLSID_GxFilterRasterCatalogs = MakeGuid("{5517B69B-6714-4DF3-AA43-4283382DA5C3}");
// Shows raster datasets.
inline constexpr CLSID CLSID_GxFilterRasterDatasets = MakeGuid("{B9EA9FDB-1AB7-11D3-9F55-00C04F6BC69E}");
// Shows network datasets.
inline constexpr CLSID CLSID_GxFilterNetworkDatasets = MakeGuid("{2A663A7F-A5D5-4FBF-9D0F-A7494793EDFC}");
// Show cadastral fabrics, parcel fabrics and mosaic datasets.
inline constexpr CLSID CLSID_GxFilterCadastralFabrics = MakeGuid("{D028106A-20F4-4776-9644-BC5BA1E716D8}");
inline constexpr CLSID CLSID_GxFilterParcelFabrics = MakeGuid("{76613B02-F335-4561-9FE9-CDCD9719F798}");
inline constexpr CLSID CLSID_GxFilterMosaicDatasets = MakeGuid("{55FE6609-1C3E-4837-B1DE-7871E3A9D2B1}");

// What a filter shows, as the dialog lists it. Its identifier is the
// project's name-based one.
struct IGxObjectFilter : IUnknown {
    static constexpr IID iid = MakeGuid("{7F43F81A-1A3F-5298-8F5A-0D22BD512B72}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_Description(BSTR* description) = 0;

protected:
    ~IGxObjectFilter() = default;
};
