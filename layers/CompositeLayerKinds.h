// The composite layer kinds: layer values that hold child layers, on the
// layer kind record, the plain leaf pair and the shared child list. Each
// kind accepts its own layers, layer types and holders of none or its own
// layers (the generic composite kind: any composite layer and type); the
// fabric and voxel layers copy and compare only with their own kind, the
// others with any composite value. The mosaic and trajectory types tell
// mosaic datasets apart by their kind code. The knowledge graph, trace
// network and utility network layers look their text up as map members,
// ask a holder before anything else, copy and compare the layer part only
// and pass stream failures on (their rules below).
#pragma once

#include "framework/DataTypeClassIds.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/DatasetKindElements.h"
#include "elemfound/FabricElements.h"
#include "elemfound/RasterKinds.h"
#include "layers/GPFeatureLayers.h"
#include "layers/GPLayers.h"
#include "veltraxis/ICompositeLayerKinds.h"

namespace kavo {

// Binds the composite layer classes to constant records, so that one kind differs from the next in
// data and hardly in code. A ClassIdentity names the value class, a DataTypeKind adds its data
// type, and a LayerKind joins both with the kind's rules. The value and type aliases near the end
// then take the LayerKind record as a template argument. The knowledge graph, trace network and
// utility network kinds go through their own leaf classes, which take a CompositeRules record as
// well. Records point at one another, so each must stand after those it names.
inline constexpr CLSID CLSID_GPGroupLayer = MakeGuid("{10957268-803E-4CB4-BD9C-C2B660B98BDF}");
inline constexpr CLSID CLSID_GPBuildingLayer = MakeGuid("{34088CD4-C184-4C11-BE6B-90D0246C5740}");
inline constexpr CLSID CLSID_GPBuildingDisciplineLayer = MakeGuid("{C7487647-C173-47A5-BBED-FA6E17230889}");
inline constexpr CLSID CLSID_GPBuildingSceneLayer = MakeGuid("{8CC5F9F0-3B05-4912-B72F-F94A419C9D45}");
inline constexpr CLSID CLSID_GPBuildingSceneDisciplineLayer = MakeGuid("{582CB2C4-5C92-4974-933C-8B719A26EBE3}");
inline constexpr CLSID CLSID_GPCompositeLayer = MakeGuid("{22994B51-C6BA-41FF-ABE6-549615441E3F}");
inline constexpr CLSID CLSID_GPKMLLayer = MakeGuid("{EE72C42A-C20B-4F33-8817-510C284772E1}");
inline constexpr CLSID CLSID_GPVoxelLayer = MakeGuid("{BF96F051-68F1-4250-BD2B-433635DDB6DA}");
inline constexpr CLSID CLSID_GPCadastralFabricLayer = MakeGuid("{6F5D8DFB-A04B-4741-8823-90EF1C56FDF1}");
inline constexpr CLSID CLSID_GPParcelLayer = MakeGuid("{DEEB8EE6-AE2C-4983-A14D-6E87734ACD62}");

// The kind's own filter stands first and the general layers filter second. The parcel list below
// differs in the first entry alone.
inline constexpr CLSID kCadastralFabricFilters[] = {CLSID_GxFilterCadastralFabrics, CLSID_GxFilterLayers};
inline constexpr CLSID kParcelFabricFilters[] = {CLSID_GxFilterParcelFabrics, CLSID_GxFilterLayers};

// The inline matters throughout these records. It gives each one a single address across all
// translation units, and the templates below take records by reference. Without it every
// translation unit would have a record of its own, and GPCadastralFabricLayer would be a different
// type in each.
inline constexpr ClassIdentity kGPCadastralFabricLayerIdentity{.clsid = &CLSID_GPCadastralFabricLayer, .name = L"GPCadastralFabricLayer", .dataTypeClass = &CLSID_GPCadastralFabricLayerType};
// The inner braces describe the type class, and the rest ties it to its value class. These
// positions carry no field names, so order alone decides their meaning. The number 4805 stands
// inside the braces and again after the value identity; the two agree in every type record here,
// so change them together. The last two entries are the type's interface and then the value's.
// Both are plain interface ids, so swapping them would still compile.
inline constexpr DataTypeKind kGPCadastralFabricLayerTypeKind{{&CLSID_GPCadastralFabricLayerType, L"GPCadastralFabricLayerType", nullptr, nullptr, 4805}, &kGPCadastralFabricLayerIdentity, 4805, 4806, 4803, kLayerControlClass, IGPCadastralFabricLayerType::iid, IGPCadastralFabricLayer::iid};
// Designated initializers must follow the declaration order of LayerKind, and a field left out
// takes its default. Here ownCopy is left out, which sets the fabric, parcel and voxel records
// apart from those that write false and copy from any composite value. The threshold in
// supportedFrom concerns the value class: GPCadastralFabricLayer takes TerrainValueVersionSupport,
// while its type is given no version base.
inline constexpr LayerKind kGPCadastralFabricLayerKind{.value = kGPCadastralFabricLayerIdentity, .valueInterface = IGPCadastralFabricLayer::iid, .type = &kGPCadastralFabricLayerTypeKind, .elementType = IDECadastralFabricType::iid, .elementValue = IDECadastralFabric::iid, .supportedFrom = 4, .ownFilters = kCadastralFabricFilters};

inline constexpr ClassIdentity kGPParcelLayerIdentity{.clsid = &CLSID_GPParcelLayer, .name = L"GPParcelLayer", .dataTypeClass = &CLSID_GPParcelLayerType};
inline constexpr DataTypeKind kGPParcelLayerTypeKind{{&CLSID_GPParcelLayerType, L"GPParcelLayerType", nullptr, nullptr, 4833}, &kGPParcelLayerIdentity, 4833, 4128, 4832, kLayerControlClass, IGPParcelLayerType::iid, IGPParcelLayer::iid};
// The rules match the cadastral fabric record's, threshold 4 included. What separates the two
// kinds is their interfaces, the data elements they name and the first filter, so a parcel fabric
// is told from a cadastral fabric by the interface it answers.
inline constexpr LayerKind kGPParcelLayerKind{.value = kGPParcelLayerIdentity, .valueInterface = IGPParcelLayer::iid, .type = &kGPParcelLayerTypeKind, .elementType = IDEParcelFabricType::iid, .elementValue = IDEParcelFabric::iid, .supportedFrom = 4, .ownFilters = kParcelFabricFilters};

inline constexpr ClassIdentity kGPCompositeLayerIdentity{.clsid = &CLSID_GPCompositeLayer, .name = L"GPCompositeLayer", .dataTypeClass = &CLSID_GPCompositeLayerType};
// The third number, 4732, is also the group layer type's third number. The other two, 4733 and
// 4734, are this kind's own.
inline constexpr DataTypeKind kGPCompositeLayerTypeKind{{&CLSID_GPCompositeLayerType, L"GPCompositeLayerType", nullptr, nullptr, 4733}, &kGPCompositeLayerIdentity, 4733, 4734, 4732, kLayerControlClass, IGPCompositeLayerType::iid, IGPCompositeLayer::iid};
// IGPCompositeLayer is named here as the value interface, yet the value alias passes plain
// IGPLayer as its own interface, because the shared composite base already brings
// IGPCompositeLayer. The type alias likewise leaves out CompositeTypeFace. Threshold 2 is the
// lowest one given in these records, and it applies to the value alone.
inline constexpr LayerKind kGPCompositeLayerKind{.value = kGPCompositeLayerIdentity, .valueInterface = IGPCompositeLayer::iid, .type = &kGPCompositeLayerTypeKind, .ownCopy = false, .supportedFrom = 2, .ownFilters = kLayerFileFilters};

// The KML layer value is supported from document version 103, its type
// from 4.
inline constexpr ClassIdentity kGPKMLLayerIdentity{.clsid = &CLSID_GPKMLLayer, .name = L"GPKMLLayer", .dataTypeClass = &CLSID_GPKMLLayerType};
inline constexpr DataTypeKind kGPKMLLayerTypeKind{{&CLSID_GPKMLLayerType, L"GPKMLLayerType", nullptr, nullptr, 4824}, &kGPKMLLayerIdentity, 4824, 4825, 4826, kLayerControlClass, IGPKMLLayerType::iid, IGPKMLLayer::iid};
// This record drives both classes of the kind, but its threshold of 103 is meant for the value.
// The type must not take its version answer from here; it gets that from the record below.
inline constexpr LayerKind kGPKMLLayerKind{.value = kGPKMLLayerIdentity, .valueInterface = IGPKMLLayer::iid, .type = &kGPKMLLayerTypeKind, .elementType = IDEFileType::iid, .elementValue = IDEFileType::iid, .ownCopy = false, .supportedFrom = 103, .filters = FilterRule::kNoFilters};
// A second record for the same kind, there to carry the threshold 4 into KMLTypeVersionSupport. A
// document version of 50 therefore lies above the type's threshold and below the value's 103. It
// is left out of kCompositeLayerKinds, since a walk over that list would otherwise meet the KML
// layer twice.
inline constexpr LayerKind kGPKMLLayerTypeVersions{.value = kGPKMLLayerIdentity, .valueInterface = IGPKMLLayer::iid, .type = &kGPKMLLayerTypeKind, .supportedFrom = 4};

inline constexpr ClassIdentity kGPVoxelLayerIdentity{.clsid = &CLSID_GPVoxelLayer, .name = L"GPVoxelLayer", .dataTypeClass = &CLSID_GPVoxelLayerType};
inline constexpr DataTypeKind kGPVoxelLayerTypeKind{{&CLSID_GPVoxelLayerType, L"GPVoxelLayerType", nullptr, nullptr, 4845}, &kGPVoxelLayerIdentity, 4845, 4846, 4844, kLayerControlClass, IGPVoxelLayerType::iid, IGPVoxelLayer::iid};
// No data element interfaces are named, so this kind has no catalog element to accept beside its
// own layers and types. As with the two fabric kinds, ownCopy keeps its default, and the threshold
// reaches the value class through TerrainValueVersionSupport.
inline constexpr LayerKind kGPVoxelLayerKind{.value = kGPVoxelLayerIdentity, .valueInterface = IGPVoxelLayer::iid, .type = &kGPVoxelLayerTypeKind, .supportedFrom = 4, .ownFilters = kLayerFileFilters};

inline constexpr ClassIdentity kGPGroupLayerIdentity{.clsid = &CLSID_GPGroupLayer, .name = L"GPGroupLayer", .dataTypeClass = &CLSID_GPGroupLayerType};
inline constexpr DataTypeKind kGPGroupLayerTypeKind{{&CLSID_GPGroupLayerType, L"GPGroupLayerType", nullptr, nullptr, 4730}, &kGPGroupLayerIdentity, 4730, 4731, 4732, kLayerControlClass, IGPGroupLayerType::iid, IGPGroupLayer::iid};
// There is no supportedFrom here, and neither group class takes a version base. The filters come
// from the layer type base by rule, so no filter list is named.
inline constexpr LayerKind kGPGroupLayerKind{.value = kGPGroupLayerIdentity, .valueInterface = IGPGroupLayer::iid, .type = &kGPGroupLayerTypeKind, .ownCopy = false, .filters = FilterRule::kBaseFilters};

inline constexpr ClassIdentity kGPBuildingLayerIdentity{.clsid = &CLSID_GPBuildingLayer, .name = L"GPBuildingLayer", .dataTypeClass = &CLSID_GPBuildingLayerType};
// The three numbers follow no fixed step. They run down here, 4136, 4135, 4134, and up in the next
// type record, 4137, 4138, 4139, so none of them can be worked out from the first.
inline constexpr DataTypeKind kGPBuildingLayerTypeKind{{&CLSID_GPBuildingLayerType, L"GPBuildingLayerType", nullptr, nullptr, 4136}, &kGPBuildingLayerIdentity, 4136, 4135, 4134, kLayerControlClass, IGPBuildingLayerType::iid, IGPBuildingLayer::iid};
// The four building records share the same rules: copies from any composite value, no filters, no
// data element and no version threshold. Only ids, names, interfaces and numbers tell them apart,
// so a change of rule meant for all building layers has to be made in all four.
inline constexpr LayerKind kGPBuildingLayerKind{.value = kGPBuildingLayerIdentity, .valueInterface = IGPBuildingLayer::iid, .type = &kGPBuildingLayerTypeKind, .ownCopy = false, .filters = FilterRule::kNoFilters};

inline constexpr ClassIdentity kGPBuildingDisciplineLayerIdentity{.clsid = &CLSID_GPBuildingDisciplineLayer, .name = L"GPBuildingDisciplineLayer", .dataTypeClass = &CLSID_GPBuildingDisciplineLayerType};
inline constexpr DataTypeKind kGPBuildingDisciplineLayerTypeKind{{&CLSID_GPBuildingDisciplineLayerType, L"GPBuildingDisciplineLayerType", nullptr, nullptr, 4137}, &kGPBuildingDisciplineLayerIdentity, 4137, 4138, 4139, kLayerControlClass, IGPBuildingDisciplineLayerType::iid, IGPBuildingDisciplineLayer::iid};
inline constexpr LayerKind kGPBuildingDisciplineLayerKind{.value = kGPBuildingDisciplineLayerIdentity, .valueInterface = IGPBuildingDisciplineLayer::iid, .type = &kGPBuildingDisciplineLayerTypeKind, .ownCopy = false, .filters = FilterRule::kNoFilters};

inline constexpr ClassIdentity kGPBuildingSceneLayerIdentity{.clsid = &CLSID_GPBuildingSceneLayer, .name = L"GPBuildingSceneLayer", .dataTypeClass = &CLSID_GPBuildingSceneLayerType};
inline constexpr DataTypeKind kGPBuildingSceneLayerTypeKind{{&CLSID_GPBuildingSceneLayerType, L"GPBuildingSceneLayerType", nullptr, nullptr, 4146}, &kGPBuildingSceneLayerIdentity, 4146, 4145, 4147, kLayerControlClass, IGPBuildingSceneLayerType::iid, IGPBuildingSceneLayer::iid};
inline constexpr LayerKind kGPBuildingSceneLayerKind{.value = kGPBuildingSceneLayerIdentity, .valueInterface = IGPBuildingSceneLayer::iid, .type = &kGPBuildingSceneLayerTypeKind, .ownCopy = false, .filters = FilterRule::kNoFilters};

inline constexpr ClassIdentity kGPBuildingSceneDisciplineLayerIdentity{.clsid = &CLSID_GPBuildingSceneDisciplineLayer, .name = L"GPBuildingSceneDisciplineLayer", .dataTypeClass = &CLSID_GPBuildingSceneDisciplineLayerType};
inline constexpr DataTypeKind kGPBuildingSceneDisciplineLayerTypeKind{{&CLSID_GPBuildingSceneDisciplineLayerType, L"GPBuildingSceneDisciplineLayerType", nullptr, nullptr, 4149}, &kGPBuildingSceneDisciplineLayerIdentity, 4149, 4148, 4150, kLayerControlClass, IGPBuildingSceneDisciplineLayerType::iid, IGPBuildingSceneDisciplineLayer::iid};
// The scene and plain discipline layers have separate value interfaces, and that is what keeps one
// from passing as the other when a type asks a value for its own interface.
inline constexpr LayerKind kGPBuildingSceneDisciplineLayerKind{.value = kGPBuildingSceneDisciplineLayerIdentity, .valueInterface = IGPBuildingSceneDisciplineLayer::iid, .type = &kGPBuildingSceneDisciplineLayerTypeKind, .ownCopy = false, .filters = FilterRule::kNoFilters};

inline constexpr CLSID CLSID_GPMosaicLayer = MakeGuid("{BF2DB6EA-4517-44CB-A7C4-ADF9F63D4E35}");
inline constexpr CLSID CLSID_GPTrajectoryLayer = MakeGuid("{BD0B1481-C520-4754-AC10-07BC4402CC1D}");
inline constexpr CLSID CLSID_GPKnowledgeGraphLayer = MakeGuid("{0C02D6A9-A45E-43D5-90B4-1B7178859389}");
inline constexpr CLSID CLSID_GPTraceNetworkLayer = MakeGuid("{1DC20130-0AD6-4773-8841-778407A38BBE}");
inline constexpr CLSID CLSID_GPUtilityNetworkLayer = MakeGuid("{001F3EB3-4623-4FB6-8199-0D172FAB22B6}");

inline constexpr CLSID kMosaicDatasetFilters[] = {CLSID_GxFilterMosaicDatasets, CLSID_GxFilterLayers};

// The mosaic type takes mosaic datasets of any kind but trajectories, and
// elevation surfaces of mosaic datasets (surface type 29); value and type
// are supported from document version 4.
inline constexpr ClassIdentity kGPMosaicLayerIdentity{.clsid = &CLSID_GPMosaicLayer, .name = L"GPMosaicLayer", .dataTypeClass = &CLSID_GPMosaicLayerType};
inline constexpr DataTypeKind kGPMosaicLayerTypeKind{{&CLSID_GPMosaicLayerType, L"GPMosaicLayerType", nullptr, nullptr, 4100}, &kGPMosaicLayerIdentity, 4100, 4099, 4101, kLayerControlClass, IGPMosaicLayerType::iid, IGPMosaicLayer::iid};
// The element interfaces are the same as in the trajectory record, so they cannot separate the two
// kinds. The mosaic field does it: kNotTrajectory here and kTrajectory there are complements, so a
// given mosaic dataset suits one of the two types and never both. Changing one rule without the
// other would leave datasets that both types take or neither does. The surface type is given in
// this record alone.
inline constexpr LayerKind kGPMosaicLayerKind{.value = kGPMosaicLayerIdentity, .valueInterface = IGPMosaicLayer::iid, .type = &kGPMosaicLayerTypeKind, .elementType = IDEMosaicDatasetType::iid, .elementValue = IDEMosaicDataset::iid, .surfaceType = 29, .ownCopy = false, .supportedFrom = 4, .ownFilters = kMosaicDatasetFilters, .mosaic = MosaicRule::kNotTrajectory};

// The trajectory type takes mosaic datasets of the trajectory kind only;
// value and type are supported from document version 11.
inline constexpr ClassIdentity kGPTrajectoryLayerIdentity{.clsid = &CLSID_GPTrajectoryLayer, .name = L"GPTrajectoryLayer", .dataTypeClass = &CLSID_GPTrajectoryLayerType};
inline constexpr DataTypeKind kGPTrajectoryLayerTypeKind{{&CLSID_GPTrajectoryLayerType, L"GPTrajectoryLayerType", nullptr, nullptr, 4859}, &kGPTrajectoryLayerIdentity, 4859, 4858, 4860, kLayerControlClass, IGPTrajectoryLayerType::iid, IGPTrajectoryLayer::iid};
// Unlike the mosaic record this one names no surface type, so elevation surfaces are no part of
// its rules, and it offers no filters. The threshold 11 serves value and type alike, because both
// aliases take a version base over this same record.
inline constexpr LayerKind kGPTrajectoryLayerKind{.value = kGPTrajectoryLayerIdentity, .valueInterface = IGPTrajectoryLayer::iid, .type = &kGPTrajectoryLayerTypeKind, .elementType = IDEMosaicDatasetType::iid, .elementValue = IDEMosaicDataset::iid, .ownCopy = false, .supportedFrom = 11, .filters = FilterRule::kNoFilters, .mosaic = MosaicRule::kTrajectory};

inline constexpr ClassIdentity kGPKnowledgeGraphLayerIdentity{.clsid = &CLSID_GPKnowledgeGraphLayer, .name = L"GPKnowledgeGraphLayer", .dataTypeClass = &CLSID_GPKnowledgeGraphLayerType};
inline constexpr DataTypeKind kGPKnowledgeGraphLayerTypeKind{{&CLSID_GPKnowledgeGraphLayerType, L"GPKnowledgeGraphLayerType", nullptr, nullptr, 4877}, &kGPKnowledgeGraphLayerIdentity, 4877, 4878, 4876, kLayerControlClass, IGPKnowledgeGraphLayerType::iid, IGPKnowledgeGraphLayer::iid};
// The kind names no data element interfaces, unlike the trace and utility network records below.
// With kHolderFirst, a value or type that holds another is asked through the holder before the
// kind's other tests.
inline constexpr LayerKind kGPKnowledgeGraphLayerKind{.value = kGPKnowledgeGraphLayerIdentity, .valueInterface = IGPKnowledgeGraphLayer::iid, .type = &kGPKnowledgeGraphLayerTypeKind, .holder = HolderRule::kHolderFirst, .filters = FilterRule::kNoFilters};

inline constexpr ClassIdentity kGPTraceNetworkLayerIdentity{.clsid = &CLSID_GPTraceNetworkLayer, .name = L"GPTraceNetworkLayer", .dataTypeClass = &CLSID_GPTraceNetworkLayerType};
inline constexpr DataTypeKind kGPTraceNetworkLayerTypeKind{{&CLSID_GPTraceNetworkLayerType, L"GPTraceNetworkLayerType", nullptr, nullptr, 4839}, &kGPTraceNetworkLayerIdentity, 4839, 4840, 4838, kLayerControlClass, IGPTraceNetworkLayerType::iid, IGPTraceNetworkLayer::iid};
// The data element is named by two interfaces, one for testing a data type and one for testing a
// value. Both have to belong to the same element, or the type would accept a parameter whose
// values it then turns down.
inline constexpr LayerKind kGPTraceNetworkLayerKind{.value = kGPTraceNetworkLayerIdentity, .valueInterface = IGPTraceNetworkLayer::iid, .type = &kGPTraceNetworkLayerTypeKind, .elementType = IDETraceNetworkType::iid, .elementValue = IDETraceNetwork::iid, .holder = HolderRule::kHolderFirst, .filters = FilterRule::kNoFilters};

inline constexpr ClassIdentity kGPUtilityNetworkLayerIdentity{.clsid = &CLSID_GPUtilityNetworkLayer, .name = L"GPUtilityNetworkLayer", .dataTypeClass = &CLSID_GPUtilityNetworkLayerType};
inline constexpr DataTypeKind kGPUtilityNetworkLayerTypeKind{{&CLSID_GPUtilityNetworkLayerType, L"GPUtilityNetworkLayerType", nullptr, nullptr, 4114}, &kGPUtilityNetworkLayerIdentity, 4114, 4113, 4115, kLayerControlClass, IGPUtilityNetworkLayerType::iid, IGPUtilityNetworkLayer::iid};
// The same rules as the trace network record, with the utility network's interfaces. Both kinds
// also share kNetworkLayerRules, so a change to that record alters the two together.
inline constexpr LayerKind kGPUtilityNetworkLayerKind{.value = kGPUtilityNetworkLayerIdentity, .valueInterface = IGPUtilityNetworkLayer::iid, .type = &kGPUtilityNetworkLayerTypeKind, .elementType = IDEUtilityNetworkType::iid, .elementValue = IDEUtilityNetwork::iid, .holder = HolderRule::kHolderFirst, .filters = FilterRule::kNoFilters};

// Where the knowledge graph, trace network and utility network layers
// depart from the other composite kinds: stream failures are passed on,
// copies and comparisons leave the children out, and the knowledge graph
// layer and its type answer a null argument with E_INVALIDARG.
inline constexpr CompositeRules kNetworkLayerRules{.passStreamCodes = true, .layerBaseCopy = true};
// Differs from kNetworkLayerRules in nullArgument alone, which that record leaves at its default.
// The value class and the type class each take a rules record as a template argument, and the
// aliases below give both classes of a kind the same one. If they differed, a layer and its type
// would answer null arguments in different ways.
inline constexpr CompositeRules kKnowledgeGraphLayerRules{.nullArgument = E_INVALIDARG, .passStreamCodes = true, .layerBaseCopy = true};

// Every composite layer kind, in the order of their class names.
inline constexpr const LayerKind* kCompositeLayerKinds[] = {
    &kGPBuildingDisciplineLayerKind, &kGPBuildingLayerKind, &kGPBuildingSceneDisciplineLayerKind,
    &kGPBuildingSceneLayerKind,      &kGPCadastralFabricLayerKind,    &kGPCompositeLayerKind,
    &kGPGroupLayerKind,              &kGPKMLLayerKind,                &kGPKnowledgeGraphLayerKind,
    &kGPMosaicLayerKind,             &kGPParcelLayerKind,             &kGPTraceNetworkLayerKind,
    &kGPTrajectoryLayerKind,         &kGPUtilityNetworkLayerKind,     &kGPVoxelLayerKind,
};

// The composite types' face: the composite layer type base's
// IGPCompositeLayerType.
template <const LayerKind&>
class CompositeTypeFace : public GPCompositeLayerTypeBase {
protected:
    // Protected, so the face can serve only as a base and is not deleted from outside through a
    // pointer to it. The kind parameter is unnamed because nothing here reads it; it is there
    // because LayerType takes its faces as templates over a kind.
    ~CompositeTypeFace() = default;
};

// The KML type's document-version answers, at the type's own threshold.
template <const LayerKind&>
class KMLTypeVersionSupport : public TerrainTypeVersionSupport<kGPKMLLayerTypeVersions> {
protected:
    // The kind handed in is ignored, and the base is fixed to kGPKMLLayerTypeVersions. Had
    // GPKMLLayerType taken TerrainTypeVersionSupport directly, as the mosaic type does, it would
    // have been given kGPKMLLayerKind and with it the value's threshold of 103 instead of 4.
    ~KMLTypeVersionSupport() = default;
};

// The value of a composite kind: its leaf, over the shared child list,
// with the layer base's part before the children.
template <const LayerKind& K, class Own, template <const LayerKind&> class... Version>
using CompositeLayerValue = CompositeLayer<LayerValue<K, Own, Version...>, true, false>;

using GPGroupLayer = CompositeLayerValue<kGPGroupLayerKind, IGPGroupLayer>;
using GPGroupLayerType = LayerType<kGPGroupLayerKind, IGPGroupLayerType, CompositeTypeFace>;
using GPBuildingLayer = CompositeLayerValue<kGPBuildingLayerKind, IGPBuildingLayer>;
using GPBuildingLayerType = LayerType<kGPBuildingLayerKind, IGPBuildingLayerType, CompositeTypeFace>;
using GPBuildingDisciplineLayer = CompositeLayerValue<kGPBuildingDisciplineLayerKind, IGPBuildingDisciplineLayer>;
using GPBuildingDisciplineLayerType = LayerType<kGPBuildingDisciplineLayerKind, IGPBuildingDisciplineLayerType, CompositeTypeFace>;
using GPBuildingSceneLayer = CompositeLayerValue<kGPBuildingSceneLayerKind, IGPBuildingSceneLayer>;
using GPBuildingSceneLayerType = LayerType<kGPBuildingSceneLayerKind, IGPBuildingSceneLayerType, CompositeTypeFace>;
using GPBuildingSceneDisciplineLayer = CompositeLayerValue<kGPBuildingSceneDisciplineLayerKind, IGPBuildingSceneDisciplineLayer>;
using GPBuildingSceneDisciplineLayerType = LayerType<kGPBuildingSceneDisciplineLayerKind, IGPBuildingSceneDisciplineLayerType, CompositeTypeFace>;
// The generic composite kind names no own interface: IGPCompositeLayer
// and IGPCompositeLayerType identify it.
using GPCompositeLayer = CompositeLayerValue<kGPCompositeLayerKind, IGPLayer, TerrainValueVersionSupport>;
using GPCompositeLayerType = LayerType<kGPCompositeLayerKind, IGPCompositeLayerType>;
using GPKMLLayer = CompositeLayerValue<kGPKMLLayerKind, IGPKMLLayer, TerrainValueVersionSupport>;
using GPKMLLayerType = LayerType<kGPKMLLayerKind, IGPKMLLayerType, CompositeTypeFace, KMLTypeVersionSupport>;
using GPCadastralFabricLayer = CompositeLayerValue<kGPCadastralFabricLayerKind, IGPCadastralFabricLayer, TerrainValueVersionSupport>;
using GPCadastralFabricLayerType = LayerType<kGPCadastralFabricLayerKind, IGPCadastralFabricLayerType, CompositeTypeFace>;
using GPParcelLayer = CompositeLayerValue<kGPParcelLayerKind, IGPParcelLayer, TerrainValueVersionSupport>;
using GPParcelLayerType = LayerType<kGPParcelLayerKind, IGPParcelLayerType, CompositeTypeFace>;
using GPVoxelLayer = CompositeLayerValue<kGPVoxelLayerKind, IGPVoxelLayer, TerrainValueVersionSupport>;
using GPVoxelLayerType = LayerType<kGPVoxelLayerKind, IGPVoxelLayerType, CompositeTypeFace>;
using GPMosaicLayer = CompositeLayerValue<kGPMosaicLayerKind, IGPMosaicLayer, TerrainValueVersionSupport>;
using GPMosaicLayerType = LayerType<kGPMosaicLayerKind, IGPMosaicLayerType, CompositeTypeFace, TerrainTypeVersionSupport>;
using GPTrajectoryLayer = CompositeLayerValue<kGPTrajectoryLayerKind, IGPTrajectoryLayer, TerrainValueVersionSupport>;
using GPTrajectoryLayerType = LayerType<kGPTrajectoryLayerKind, IGPTrajectoryLayerType, CompositeTypeFace, TerrainTypeVersionSupport>;

// A composite value whose text names a map member of its kind, looked up
// through the utilities object it holds from construction.
template <const LayerKind& K, class Own>
class MapMemberLayerValue : public LayerValue<K, Own> {
public:
    using LayerValue<K, Own>::LayerValue;
    // Replaces the leaf's own text handling, so the text is resolved against the map. The kind's
    // value interface goes along to say which sort of member is wanted, which lets one body serve
    // all three network kinds. The lookup's result is returned unchanged.
    HRESULT SetAsText(BSTR text, IGPMessage** message) override
    {
        return SetLayerTextFromMapMember(*this, *this, K.valueInterface, utilities_, text, message);
    }

protected:
    // Protected and not private, because CompositeLayer is built on top of this leaf and its
    // destructor has to reach this one.
    ~MapMemberLayerValue() override = default;

private:
    // The inherited constructors pass nothing for this member, so its own default constructor sets
    // it up, after the LayerValue base. Each layer value has one, and it goes before the base
    // does.
    HeldUtilities utilities_;
};

// Its type: the message is set to none before anything else; a null type
// or value gets the rules' answer.
template <const LayerKind& K, class Own, const CompositeRules& R>
class MapMemberLayerType final : public LayerType<K, Own, CompositeTypeFace> {
    using Base = LayerType<K, Own, CompositeTypeFace>;

public:
    using Base::Base;
    // Settles the null cases and leaves every real decision to the shared layer type. For the
    // knowledge graph type, a null other with a valid message pointer gives E_INVALIDARG and a
    // null message.
    HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) override
    {
        // The out pointer is tested first because the next line writes through it. When both
        // arguments are null, the answer is therefore the one for the out pointer and not the
        // rules' code.
        RETURN_IF_NULL_OUT(message);
        *message = nullptr;
        // This has to come before the base call, where the kind's holder-first rule would put the
        // question to other straight away.
        RETURN_HR_IF_NULL(R.nullArgument, other);
        return Base::ValidateDataType(other, message);
    }
    // Takes the same steps as ValidateDataType. The domain is neither tested nor used here, and a
    // null one is handed to the base as it is.
    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override
    {
        RETURN_IF_NULL_OUT(message);
        *message = nullptr;
        // The message is already cleared at this point, so a caller that gets the early failure
        // does not find an old pointer in it.
        RETURN_HR_IF_NULL(R.nullArgument, value);
        return Base::ValidateValue(value, domain, message);
    }
    // Preset to VARIANT_FALSE, the result already reads as not identical on every failure past the
    // first test.
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        RETURN_IF_NULL_OUT(identical);
        *identical = VARIANT_FALSE;
        // Answers a null other here only when the rules ask for something other than E_POINTER.
        // The knowledge graph type returns E_INVALIDARG at this line. With a rule of E_POINTER the
        // condition is false, and the null goes on to the base, whose own answer then stands.
        RETURN_HR_IF(R.nullArgument, !other && R.nullArgument != E_POINTER);
        return Base::IsIdentical(other, identical);
    }

private:
    // The class is final, so no derived class needs this destructor, and private keeps instances
    // off the stack. It overrides a virtual one, so deleting the object through a base still
    // reaches it.
    ~MapMemberLayerType() override = default;
};

// Puts the map-member leaf under the same shared child list as CompositeLayerValue, with the same
// two flags, and adds the rules record as the fourth argument. No version base can be passed,
// which fits the three network records: none of them gives a supportedFrom.
template <const LayerKind& K, class Own, const CompositeRules& R>
using MapMemberCompositeLayer = CompositeLayer<MapMemberLayerValue<K, Own>, true, false, R>;

using GPKnowledgeGraphLayer = MapMemberCompositeLayer<kGPKnowledgeGraphLayerKind, IGPKnowledgeGraphLayer, kKnowledgeGraphLayerRules>;
using GPKnowledgeGraphLayerType = MapMemberLayerType<kGPKnowledgeGraphLayerKind, IGPKnowledgeGraphLayerType, kKnowledgeGraphLayerRules>;
using GPTraceNetworkLayer = MapMemberCompositeLayer<kGPTraceNetworkLayerKind, IGPTraceNetworkLayer, kNetworkLayerRules>;
using GPTraceNetworkLayerType = MapMemberLayerType<kGPTraceNetworkLayerKind, IGPTraceNetworkLayerType, kNetworkLayerRules>;
using GPUtilityNetworkLayer = MapMemberCompositeLayer<kGPUtilityNetworkLayerKind, IGPUtilityNetworkLayer, kNetworkLayerRules>;
using GPUtilityNetworkLayerType = MapMemberLayerType<kGPUtilityNetworkLayerKind, IGPUtilityNetworkLayerType, kNetworkLayerRules>;

} // namespace kavo
