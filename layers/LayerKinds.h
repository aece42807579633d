// The layer kinds that sit directly on the layer bases: their class
// identifiers and their records, in one table of constants.
#pragma once

#include "framework/DataTypeClassIds.h"
#include "host/GxFilters.h"
#include "layers/LayerKind.h"
#include "veltraxis/RasterLayerInterfaces.h"
#include "netanalysis/NetworkDataset.h"

namespace kavo {

// Each data type record in this file names this control class, so a change here reaches all of
// those types at once. The map and layout type records in layers/MapKinds.h spell out the same
// identifier themselves and would not follow.
inline constexpr CLSID kLayerControlClass = MakeGuid("{330553E6-A5FD-11D5-A682-0008C711C8C1}");
// The feature layer's value class, which the generic layer type names.
inline constexpr CLSID CLSID_GPFeatureLayer = MakeGuid("{0E3D6DF3-8D43-4A0E-8290-8AB86297AB17}");
// Only the class and its name are given. That serves the type record that points here, but a
// LayerValue needs more: its constructor dereferences the identity's dataTypeClass.
inline constexpr ClassIdentity kGPFeatureLayerIdentity{.clsid = &CLSID_GPFeatureLayer, .name = L"GPFeatureLayer"};

// The records refer to these arrays through a span, which does not copy the elements, so the
// arrays must have static storage and outlive every use of the records. This one-entry list is
// shared by the kinds that accept no data element of their own but still have a browse list.
inline constexpr CLSID kLayerFileFilters[] = {CLSID_GxFilterLayers};
// FilterList keeps the array order, so here and in the arrays below the dataset filter comes out
// first and the layer filter second.
inline constexpr CLSID kLasDatasetFilters[] = {CLSID_GxFilterLasDatasets, CLSID_GxFilterLayers};
inline constexpr CLSID kNetworkDatasetFilters[] = {CLSID_GxFilterNetworkDatasets, CLSID_GxFilterLayers};
inline constexpr CLSID kTerrainFilters[] = {CLSID_GxFilterTerrains, CLSID_GxFilterLayers};
inline constexpr CLSID kTinFilters[] = {CLSID_GxFilterTins, CLSID_GxFilterLayers};
inline constexpr CLSID kTopologyFilters[] = {CLSID_GxFilterTopologies, CLSID_GxFilterLayers};
inline constexpr CLSID kRasterLayerFilters[] = {CLSID_GxFilterRasterDatasets, CLSID_GxFilterLayers};

// COM creates a class by its identifier, so a value in use must stay as it is and no two classes
// may share one. The identities hold the addresses of these constants; being inline, each constant
// is one object with one address in the whole program.
inline constexpr CLSID CLSID_GPLayer = MakeGuid("{6A47591E-AA16-443E-B50D-D8926659A4E1}");
inline constexpr CLSID CLSID_GPLayerType = MakeGuid("{2340AF90-C51E-48B3-87A5-9D55A60FC30F}");
inline constexpr CLSID CLSID_GP3DTilesLayer = MakeGuid("{85ACC058-CD6F-41F3-ABF0-74ED321F603C}");
inline constexpr CLSID CLSID_GP3DTilesLayerType = MakeGuid("{0A19C633-F321-4449-ABE4-C130B1274AFD}");
// No type identifier goes with this class, because its identity names CLSID_GPLayerType as its
// data type.
inline constexpr CLSID CLSID_GPCatalogDynamicGroupLayer = MakeGuid("{10907EC7-825D-4689-99B8-B7546992BF41}");
inline constexpr CLSID CLSID_GPDiagramLayer = MakeGuid("{1DF54358-2DD8-410C-8B4B-11CED83A3262}");
inline constexpr CLSID CLSID_GPDiagramLayerType = MakeGuid("{F5CF3DCB-3514-4400-845E-A6AAA69EC406}");
inline constexpr CLSID CLSID_GPElevationSurfaceLayer = MakeGuid("{0CCCBEDD-7F0D-46CF-8178-1A309D6791C9}");
inline constexpr CLSID CLSID_GPElevationSurfaceLayerType = MakeGuid("{6FED45FA-8F3D-4CB6-ACF6-A146936161F1}");
inline constexpr CLSID CLSID_GPGraphicsLayer = MakeGuid("{297D18CE-F4FF-4533-9A4E-E1DFA95BF1B4}");
inline constexpr CLSID CLSID_GPGraphicsLayerType = MakeGuid("{EDE85395-2737-4FFB-AC64-21F962BD2036}");
inline constexpr CLSID CLSID_GPInternetTiledLayer = MakeGuid("{E5110091-587D-4000-806F-39722E3C092A}");
inline constexpr CLSID CLSID_GPInternetTiledLayerType = MakeGuid("{823ADE1B-D4B2-4402-8D28-A6F194916AAF}");
inline constexpr CLSID CLSID_GPLasDatasetLayer = MakeGuid("{F83945EE-CB37-4AC7-98EC-F25446A90A5D}");
inline constexpr CLSID CLSID_GPLasDatasetLayerType = MakeGuid("{3049BD39-6BC1-41FD-BEF4-55015DF0E402}");
inline constexpr CLSID CLSID_GPMapServerLayer = MakeGuid("{60C614B0-B350-4E9E-8C84-6C2BDF0774FA}");
inline constexpr CLSID CLSID_GPMapServerLayerType = MakeGuid("{053D9C46-499B-4F4F-8A10-AD8992A9262C}");
// The type identifiers that go with this class and with the network dataset layer come in through
// the includes.
inline constexpr CLSID CLSID_GPRasterLayer = MakeGuid("{89312279-B7E6-4787-BE93-9B25CD94D768}");
inline constexpr CLSID CLSID_GPNetworkDatasetLayer = MakeGuid("{C9C873DC-BA4E-47DB-AE78-75ADB28FA99E}");
inline constexpr CLSID CLSID_GPTerrainLayer = MakeGuid("{ADEFCF2A-9695-4422-82FC-906F44FC49F6}");
inline constexpr CLSID CLSID_GPTerrainLayerType = MakeGuid("{CBD7604F-3625-4511-ACB0-6912690DFEE1}");
inline constexpr CLSID CLSID_GPTinLayer = MakeGuid("{1FF73FB6-1D74-4722-A785-DFA1F8327AB5}");
inline constexpr CLSID CLSID_GPTinLayerType = MakeGuid("{90EFF706-1A9D-448A-80A5-BAFA22319101}");
inline constexpr CLSID CLSID_GPTopologyLayer = MakeGuid("{C17D7148-66E8-498D-855B-6C5D352EF69A}");
inline constexpr CLSID CLSID_GPTopologyLayerType = MakeGuid("{327A7B2F-2F90-443D-98BD-56670F3F6492}");
inline constexpr CLSID CLSID_GPVectorLayer = MakeGuid("{CAE706A6-1A7A-4BD6-8762-E4CAB053E662}");
inline constexpr CLSID CLSID_GPVectorLayerType = MakeGuid("{2D5488F2-B8A4-4DAA-ACC1-DF770A1FA663}");

// Each kind is built in steps that must stay in this order: the identity takes the addresses of
// the class identifiers, the type record points back to the identity, and the layer record copies
// the identity and points to the type record. LayerValue reads the identity, and LayerType fills
// its descriptor from the type record.
inline constexpr ClassIdentity kGPLayerIdentity{.clsid = &CLSID_GPLayer, .name = L"GPLayer", .dataTypeClass = &CLSID_GPLayerType};
// The value identity is the feature layer's while the value interface is IGPLayer, so the two do
// not describe the same class. Putting kGPLayerIdentity here would change the value class that the
// type names.
inline constexpr DataTypeKind kGPLayerTypeKind{{&CLSID_GPLayerType, L"GPLayerType", nullptr, nullptr, 4653}, &kGPFeatureLayerIdentity, 4653, 4652, 4654, kLayerControlClass, IGPLayerType::iid, IGPLayer::iid, L"GPLayer"};
// LayerValue and LayerType take the record by reference as a template argument. Because the record
// is inline, each source file names the same object and so gets the same class. Every LayerValue
// answers IGPLayer, so asking for it cannot tell this kind from another; the base's Assign and
// IsEqual are used, and a holder is accepted without asking what it holds.
inline constexpr LayerKind kGPLayerKind{.value = kGPLayerIdentity, .valueInterface = IGPLayer::iid, .type = &kGPLayerTypeKind, .holder = HolderRule::kAcceptAny, .stream = StreamRule::kBaseForm, .ownCopy = false, .supportedFrom = 5, .filters = FilterRule::kBaseFilters};

inline constexpr ClassIdentity kGP3DTilesLayerIdentity{.clsid = &CLSID_GP3DTilesLayer, .name = L"GP3DTilesLayer", .dataTypeClass = &CLSID_GP3DTilesLayerType};
// The initializers are positional, and the three numbers after the value identity would still
// compile if swapped. The first of them repeats the number inside the type's own identity, here
// 4152, and the two are equal in every type record of this file.
inline constexpr DataTypeKind kGP3DTilesLayerTypeKind{{&CLSID_GP3DTilesLayerType, L"GP3DTilesLayerType", nullptr, nullptr, 4152}, &kGP3DTilesLayerIdentity, 4152, 4151, 4153, kLayerControlClass, IGP3DTilesLayerType::iid, IGP3DTilesLayer::iid};
// Designated initializers must follow the order in which LayerKind declares its fields, or the
// record does not compile. With supportedFrom at 5, a version mixin answers false for document
// version 4 and true for 5. The stream rule writes nothing at table positions 0 to 4, writes
// version 1 at position 5, and loads version 1 only.
inline constexpr LayerKind kGP3DTilesLayerKind{.value = kGP3DTilesLayerIdentity, .valueInterface = IGP3DTilesLayer::iid, .type = &kGP3DTilesLayerTypeKind, .stream = StreamRule::kSavedFromSixth, .supportedFrom = 5, .ownFilters = kLayerFileFilters};

inline constexpr ClassIdentity kGPCatalogDynamicGroupLayerIdentity{.clsid = &CLSID_GPCatalogDynamicGroupLayer, .name = L"GPCatalogDynamicGroupLayer", .dataTypeClass = &CLSID_GPLayerType};
// With a null type, this record can serve a LayerValue but not a LayerType, whose constructor
// dereferences the pointer. Code that walks kLayerKinds must therefore check type before using it.
// The stream rule is the default one, version 1 followed by the base part.
inline constexpr LayerKind kGPCatalogDynamicGroupLayerKind{.value = kGPCatalogDynamicGroupLayerIdentity, .valueInterface = IGPCatalogDynamicGroupLayer::iid, .type = nullptr};

inline constexpr ClassIdentity kGPDiagramLayerIdentity{.clsid = &CLSID_GPDiagramLayer, .name = L"GPDiagramLayer", .dataTypeClass = &CLSID_GPDiagramLayerType};
inline constexpr DataTypeKind kGPDiagramLayerTypeKind{{&CLSID_GPDiagramLayerType, L"GPDiagramLayerType", nullptr, nullptr, 4819}, &kGPDiagramLayerIdentity, 4819, 4818, 4820, kLayerControlClass, IGPDiagramLayerType::iid, IGPDiagramLayer::iid};
// A failure while asking for the held layer is returned to the caller here, where the default rule
// does not pass it on. kNoFilters has to be stated, since the default is the record's own list.
inline constexpr LayerKind kGPDiagramLayerKind{.value = kGPDiagramLayerIdentity, .valueInterface = IGPDiagramLayer::iid, .type = &kGPDiagramLayerTypeKind, .holder = HolderRule::kAskHeldPassFailure, .filters = FilterRule::kNoFilters};

inline constexpr ClassIdentity kGPElevationSurfaceLayerIdentity{.clsid = &CLSID_GPElevationSurfaceLayer, .name = L"GPElevationSurfaceLayer", .dataTypeClass = &CLSID_GPElevationSurfaceLayerType};
inline constexpr DataTypeKind kGPElevationSurfaceLayerTypeKind{{&CLSID_GPElevationSurfaceLayerType, L"GPElevationSurfaceLayerType", nullptr, nullptr, 4142}, &kGPElevationSurfaceLayerIdentity, 4142, 4141, 4143, kLayerControlClass, IGPElevationSurfaceLayerType::iid, IGPElevationSurfaceLayer::iid};
// The surface type is stored ahead of the base part, so reading must take it first or the base
// part would start at the wrong place. The raster, terrain and TIN records each accept one surface
// type of this kind of layer.
inline constexpr LayerKind kGPElevationSurfaceLayerKind{.value = kGPElevationSurfaceLayerIdentity, .valueInterface = IGPElevationSurfaceLayer::iid, .type = &kGPElevationSurfaceLayerTypeKind, .stream = StreamRule::kSurfaceTypeFirst, .filters = FilterRule::kNoFilters};

inline constexpr ClassIdentity kGPGraphicsLayerIdentity{.clsid = &CLSID_GPGraphicsLayer, .name = L"GPGraphicsLayer", .dataTypeClass = &CLSID_GPGraphicsLayerType};
inline constexpr DataTypeKind kGPGraphicsLayerTypeKind{{&CLSID_GPGraphicsLayerType, L"GPGraphicsLayerType", nullptr, nullptr, 4848}, &kGPGraphicsLayerIdentity, 4848, 4847, 4849, kLayerControlClass, IGPGraphicsLayerType::iid, IGPGraphicsLayer::iid};
// A value counts only if its dataset is a graphics layer of a map, and holders are refused
// outright. Stream form, copying, comparison and filter lists are left to the base, so the version
// rules of the other kinds do not apply.
inline constexpr LayerKind kGPGraphicsLayerKind{.value = kGPGraphicsLayerIdentity, .valueInterface = IGPGraphicsLayer::iid, .type = &kGPGraphicsLayerTypeKind, .holder = HolderRule::kNone, .graphicsDataset = true, .stream = StreamRule::kBaseForm, .ownCopy = false, .filters = FilterRule::kBaseFilters};

inline constexpr ClassIdentity kGPInternetTiledLayerIdentity{.clsid = &CLSID_GPInternetTiledLayer, .name = L"GPInternetTiledLayer", .dataTypeClass = &CLSID_GPInternetTiledLayerType};
// The second and third numbers cannot be worked out from the first: 4817 goes with 4816 and 4814
// here, 4152 with 4151 and 4153 for 3D tiles, and 4736 with 4737 and 4738 for network datasets.
inline constexpr DataTypeKind kGPInternetTiledLayerTypeKind{{&CLSID_GPInternetTiledLayerType, L"GPInternetTiledLayerType", nullptr, nullptr, 4817}, &kGPInternetTiledLayerIdentity, 4817, 4816, 4814, kLayerControlClass, IGPInternetTiledLayerType::iid, IGPInternetTiledLayer::iid};
inline constexpr LayerKind kGPInternetTiledLayerKind{.value = kGPInternetTiledLayerIdentity, .valueInterface = IGPInternetTiledLayer::iid, .type = &kGPInternetTiledLayerTypeKind, .stream = StreamRule::kSavedFromSixth, .supportedFrom = 5, .ownFilters = kLayerFileFilters};

inline constexpr ClassIdentity kGPLasDatasetLayerIdentity{.clsid = &CLSID_GPLasDatasetLayer, .name = L"GPLasDatasetLayer", .dataTypeClass = &CLSID_GPLasDatasetLayerType};
inline constexpr DataTypeKind kGPLasDatasetLayerTypeKind{{&CLSID_GPLasDatasetLayerType, L"GPLasDatasetLayerType", nullptr, nullptr, 4812}, &kGPLasDatasetLayerIdentity, 4812, 4811, 4813, kLayerControlClass, IGPLasDatasetLayerType::iid, IGPLasDatasetLayer::iid};
// The save table gives -1, meaning nothing is written, at positions 0 to 4 and version 1 at
// positions 5 to 8. It holds no 2, yet loading must also take version 2, which carries the kept
// element.
inline constexpr LayerKind kGPLasDatasetLayerKind{.value = kGPLasDatasetLayerIdentity, .valueInterface = IGPLasDatasetLayer::iid, .type = &kGPLasDatasetLayerTypeKind, .elementType = IDELasDatasetType::iid, .elementValue = IDELasDataset::iid, .stream = StreamRule::kLasDataset, .supportedFrom = 5, .ownFilters = kLasDatasetFilters};

inline constexpr ClassIdentity kGPMapServerLayerIdentity{.clsid = &CLSID_GPMapServerLayer, .name = L"GPMapServerLayer", .dataTypeClass = &CLSID_GPMapServerLayerType};
inline constexpr DataTypeKind kGPMapServerLayerTypeKind{{&CLSID_GPMapServerLayerType, L"GPMapServerLayerType", nullptr, nullptr, 4111}, &kGPMapServerLayerIdentity, 4111, 4110, 4112, kLayerControlClass, IGPMapServerLayerType::iid, IGPMapServerLayer::iid};
// The settings match those of the 3D tiles, internet tiled and vector layers; only the identities
// and interfaces differ.
inline constexpr LayerKind kGPMapServerLayerKind{.value = kGPMapServerLayerIdentity, .valueInterface = IGPMapServerLayer::iid, .type = &kGPMapServerLayerTypeKind, .stream = StreamRule::kSavedFromSixth, .supportedFrom = 5, .ownFilters = kLayerFileFilters};

inline constexpr ClassIdentity kGPRasterLayerIdentity{.clsid = &CLSID_GPRasterLayer, .name = L"GPRasterLayer", .dataTypeClass = &CLSID_GPRasterLayerType};
inline constexpr DataTypeKind kGPRasterLayerTypeKind{{&CLSID_GPRasterLayerType, L"GPRasterLayerType", nullptr, nullptr, 4711}, &kGPRasterLayerIdentity, 4711, 4710, 4709, kLayerControlClass, IGPRasterLayerType::iid, IGPRasterLayer2::iid};
// The type check takes any elevation surface layer type, while the value check is narrower and
// takes only surface type 12. OfKind asks for the interface given to the template, so a leaf over
// this record needs IGPRasterLayer2 there to agree with valueInterface.
inline constexpr LayerKind kGPRasterLayerKind{.value = kGPRasterLayerIdentity, .valueInterface = IGPRasterLayer2::iid, .type = &kGPRasterLayerTypeKind, .elementType = IDERasterDatasetType::iid, .acceptsSurfaceTypes = true, .elementValue = IDERasterDataset::iid, .surfaceType = 12, .ownFilters = kRasterLayerFilters};
inline constexpr ClassIdentity kGPNetworkDatasetLayerIdentity{.clsid = &CLSID_GPNetworkDatasetLayer, .name = L"GPNetworkDatasetLayer", .dataTypeClass = &CLSID_GPNetworkDatasetLayerType};
inline constexpr DataTypeKind kGPNetworkDatasetLayerTypeKind{{&CLSID_GPNetworkDatasetLayerType, L"GPNetworkDatasetLayerType", nullptr, nullptr, 4736}, &kGPNetworkDatasetLayerIdentity, 4736, 4737, 4738, kLayerControlClass, IGPNetworkDatasetLayerType::iid, IGPNetworkDatasetLayer::iid};
// Both the dataset's type and its data element are accepted beside the layer, but no elevation
// surface layer. A failing ask of the holder is passed on, as for the diagram layer.
inline constexpr LayerKind kGPNetworkDatasetLayerKind{.value = kGPNetworkDatasetLayerIdentity, .valueInterface = IGPNetworkDatasetLayer::iid, .type = &kGPNetworkDatasetLayerTypeKind, .elementType = IDENetworkDatasetType::iid, .elementValue = IDENetworkDataset::iid, .holder = HolderRule::kAskHeldPassFailure, .ownFilters = kNetworkDatasetFilters};

inline constexpr ClassIdentity kGPTerrainLayerIdentity{.clsid = &CLSID_GPTerrainLayer, .name = L"GPTerrainLayer", .dataTypeClass = &CLSID_GPTerrainLayerType};
inline constexpr DataTypeKind kGPTerrainLayerTypeKind{{&CLSID_GPTerrainLayerType, L"GPTerrainLayerType", nullptr, nullptr, 4775}, &kGPTerrainLayerIdentity, 4775, 4774, 4773, kLayerControlClass, IGPTerrainLayerType::iid, IGPTerrainLayer::iid};
// Surface type 20 is the one accepted. Support starts at document version 2, so a version mixin
// answers false for 1 and true for 2, but the stream rule is the default and writes version 1
// without a save table.
inline constexpr LayerKind kGPTerrainLayerKind{.value = kGPTerrainLayerIdentity, .valueInterface = IGPTerrainLayer::iid, .type = &kGPTerrainLayerTypeKind, .elementType = IDETerrainType::iid, .acceptsSurfaceTypes = true, .elementValue = IDETerrain::iid, .surfaceType = 20, .supportedFrom = 2, .ownFilters = kTerrainFilters};

inline constexpr ClassIdentity kGPTinLayerIdentity{.clsid = &CLSID_GPTinLayer, .name = L"GPTinLayer", .dataTypeClass = &CLSID_GPTinLayerType};
inline constexpr DataTypeKind kGPTinLayerTypeKind{{&CLSID_GPTinLayerType, L"GPTinLayerType", nullptr, nullptr, 4696}, &kGPTinLayerIdentity, 4696, 4695, 4694, kLayerControlClass, IGPTinLayerType::iid, IGPTinLayer::iid};
// An elevation surface layer of surface type 14 fits here, but not the raster kind with 12 or the
// terrain kind with 20. With supportedFrom left at 0, document version 0 is already supported.
inline constexpr LayerKind kGPTinLayerKind{.value = kGPTinLayerIdentity, .valueInterface = IGPTinLayer::iid, .type = &kGPTinLayerTypeKind, .elementType = IDETinType::iid, .acceptsSurfaceTypes = true, .elementValue = IDETin::iid, .surfaceType = 14, .ownFilters = kTinFilters};

inline constexpr ClassIdentity kGPTopologyLayerIdentity{.clsid = &CLSID_GPTopologyLayer, .name = L"GPTopologyLayer", .dataTypeClass = &CLSID_GPTopologyLayerType};
inline constexpr DataTypeKind kGPTopologyLayerTypeKind{{&CLSID_GPTopologyLayerType, L"GPTopologyLayerType", nullptr, nullptr, 4703}, &kGPTopologyLayerIdentity, 4703, 4702, 4704, kLayerControlClass, IGPTopologyLayerType::iid, IGPTopologyLayer::iid};
// The defaults decide the rest: a holder must hold a topology layer or nothing, no surface layer
// is accepted, and streams of version 0 or 1 load.
inline constexpr LayerKind kGPTopologyLayerKind{.value = kGPTopologyLayerIdentity, .valueInterface = IGPTopologyLayer::iid, .type = &kGPTopologyLayerTypeKind, .elementType = IDETopologyType::iid, .elementValue = IDETopology::iid, .ownFilters = kTopologyFilters};

inline constexpr ClassIdentity kGPVectorLayerIdentity{.clsid = &CLSID_GPVectorLayer, .name = L"GPVectorLayer", .dataTypeClass = &CLSID_GPVectorLayerType};
inline constexpr DataTypeKind kGPVectorLayerTypeKind{{&CLSID_GPVectorLayerType, L"GPVectorLayerType", nullptr, nullptr, 4133}, &kGPVectorLayerIdentity, 4133, 4132, 4134, kLayerControlClass, IGPVectorLayerType::iid, IGPVectorLayer::iid};
// elementType and elementValue stay GUID_NULL, so the record lets in no data element beside the
// layer itself.
inline constexpr LayerKind kGPVectorLayerKind{.value = kGPVectorLayerIdentity, .valueInterface = IGPVectorLayer::iid, .type = &kGPVectorLayerTypeKind, .stream = StreamRule::kSavedFromSixth, .supportedFrom = 5, .ownFilters = kLayerFileFilters};

// Every layer kind on the layer bases, in the order of their class names.
inline constexpr const LayerKind* kLayerKinds[] = {
    &kGPLayerKind,          &kGP3DTilesLayerKind,     &kGPCatalogDynamicGroupLayerKind, &kGPDiagramLayerKind,
    &kGPElevationSurfaceLayerKind, &kGPGraphicsLayerKind, &kGPInternetTiledLayerKind, &kGPLasDatasetLayerKind,
    &kGPMapServerLayerKind, &kGPNetworkDatasetLayerKind, &kGPRasterLayerKind, &kGPTerrainLayerKind,     &kGPTinLayerKind,         &kGPTopologyLayerKind,
    &kGPVectorLayerKind,
};

} // namespace kavo
