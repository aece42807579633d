// The composite layer kinds: layer values that hold child layers, on the
// layer kind record, the plain leaf pair and the shared child list. Each
// kind accepts its own layers, layer types and holders of none or its own
// layers (the generic composite kind: any composite layer and type); the
// fabric and voxel layers copy and compare only with their own kind, the others with
// any composite value.
#pragma once

#include "framework/DataTypeClassIds.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/FabricElements.h"
#include "layers/GPFeatureLayers.h"
#include "layers/GPLayers.h"
#include "veltraxis/ICompositeLayerKinds.h"

namespace kavo {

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

inline constexpr CLSID kCadastralFabricFilters[] = {CLSID_GxFilterCadastralFabrics, CLSID_GxFilterLayers};
inline constexpr CLSID kParcelFabricFilters[] = {CLSID_GxFilterParcelFabrics, CLSID_GxFilterLayers};

inline constexpr ClassIdentity kGPCadastralFabricLayerIdentity{.clsid = &CLSID_GPCadastralFabricLayer, .name = L"GPCadastralFabricLayer", .dataTypeClass = &CLSID_GPCadastralFabricLayerType};
inline constexpr DataTypeKind kGPCadastralFabricLayerTypeKind{{&CLSID_GPCadastralFabricLayerType, L"GPCadastralFabricLayerType", nullptr, nullptr, 4805}, &kGPCadastralFabricLayerIdentity, 4805, 4806, 4803, kLayerControlClass, IGPCadastralFabricLayerType::iid, IGPCadastralFabricLayer::iid};
inline constexpr LayerKind kGPCadastralFabricLayerKind{.value = kGPCadastralFabricLayerIdentity, .valueInterface = IGPCadastralFabricLayer::iid, .type = &kGPCadastralFabricLayerTypeKind, .elementType = IDECadastralFabricType::iid, .elementValue = IDECadastralFabric::iid, .supportedFrom = 4, .ownFilters = kCadastralFabricFilters};

inline constexpr ClassIdentity kGPParcelLayerIdentity{.clsid = &CLSID_GPParcelLayer, .name = L"GPParcelLayer", .dataTypeClass = &CLSID_GPParcelLayerType};
inline constexpr DataTypeKind kGPParcelLayerTypeKind{{&CLSID_GPParcelLayerType, L"GPParcelLayerType", nullptr, nullptr, 4833}, &kGPParcelLayerIdentity, 4833, 4128, 4832, kLayerControlClass, IGPParcelLayerType::iid, IGPParcelLayer::iid};
inline constexpr LayerKind kGPParcelLayerKind{.value = kGPParcelLayerIdentity, .valueInterface = IGPParcelLayer::iid, .type = &kGPParcelLayerTypeKind, .elementType = IDEParcelFabricType::iid, .elementValue = IDEParcelFabric::iid, .supportedFrom = 4, .ownFilters = kParcelFabricFilters};

inline constexpr ClassIdentity kGPCompositeLayerIdentity{.clsid = &CLSID_GPCompositeLayer, .name = L"GPCompositeLayer", .dataTypeClass = &CLSID_GPCompositeLayerType};
inline constexpr DataTypeKind kGPCompositeLayerTypeKind{{&CLSID_GPCompositeLayerType, L"GPCompositeLayerType", nullptr, nullptr, 4733}, &kGPCompositeLayerIdentity, 4733, 4734, 4732, kLayerControlClass, IGPCompositeLayerType::iid, IGPCompositeLayer::iid};
inline constexpr LayerKind kGPCompositeLayerKind{.value = kGPCompositeLayerIdentity, .valueInterface = IGPCompositeLayer::iid, .type = &kGPCompositeLayerTypeKind, .ownCopy = false, .supportedFrom = 2, .ownFilters = kLayerFileFilters};

// The KML layer value is supported from document version 103, its type
// from 4.
inline constexpr ClassIdentity kGPKMLLayerIdentity{.clsid = &CLSID_GPKMLLayer, .name = L"GPKMLLayer", .dataTypeClass = &CLSID_GPKMLLayerType};
inline constexpr DataTypeKind kGPKMLLayerTypeKind{{&CLSID_GPKMLLayerType, L"GPKMLLayerType", nullptr, nullptr, 4824}, &kGPKMLLayerIdentity, 4824, 4825, 4826, kLayerControlClass, IGPKMLLayerType::iid, IGPKMLLayer::iid};
inline constexpr LayerKind kGPKMLLayerKind{.value = kGPKMLLayerIdentity, .valueInterface = IGPKMLLayer::iid, .type = &kGPKMLLayerTypeKind, .elementType = IDEFileType::iid, .elementValue = IDEFileType::iid, .ownCopy = false, .supportedFrom = 103, .filters = FilterRule::kNoFilters};
inline constexpr LayerKind kGPKMLLayerTypeVersions{.value = kGPKMLLayerIdentity, .valueInterface = IGPKMLLayer::iid, .type = &kGPKMLLayerTypeKind, .supportedFrom = 4};

inline constexpr ClassIdentity kGPVoxelLayerIdentity{.clsid = &CLSID_GPVoxelLayer, .name = L"GPVoxelLayer", .dataTypeClass = &CLSID_GPVoxelLayerType};
inline constexpr DataTypeKind kGPVoxelLayerTypeKind{{&CLSID_GPVoxelLayerType, L"GPVoxelLayerType", nullptr, nullptr, 4845}, &kGPVoxelLayerIdentity, 4845, 4846, 4844, kLayerControlClass, IGPVoxelLayerType::iid, IGPVoxelLayer::iid};
inline constexpr LayerKind kGPVoxelLayerKind{.value = kGPVoxelLayerIdentity, .valueInterface = IGPVoxelLayer::iid, .type = &kGPVoxelLayerTypeKind, .supportedFrom = 4, .ownFilters = kLayerFileFilters};

inline constexpr ClassIdentity kGPGroupLayerIdentity{.clsid = &CLSID_GPGroupLayer, .name = L"GPGroupLayer", .dataTypeClass = &CLSID_GPGroupLayerType};
inline constexpr DataTypeKind kGPGroupLayerTypeKind{{&CLSID_GPGroupLayerType, L"GPGroupLayerType", nullptr, nullptr, 4730}, &kGPGroupLayerIdentity, 4730, 4731, 4732, kLayerControlClass, IGPGroupLayerType::iid, IGPGroupLayer::iid};
inline constexpr LayerKind kGPGroupLayerKind{.value = kGPGroupLayerIdentity, .valueInterface = IGPGroupLayer::iid, .type = &kGPGroupLayerTypeKind, .ownCopy = false, .filters = FilterRule::kBaseFilters};

inline constexpr ClassIdentity kGPBuildingLayerIdentity{.clsid = &CLSID_GPBuildingLayer, .name = L"GPBuildingLayer", .dataTypeClass = &CLSID_GPBuildingLayerType};
inline constexpr DataTypeKind kGPBuildingLayerTypeKind{{&CLSID_GPBuildingLayerType, L"GPBuildingLayerType", nullptr, nullptr, 4136}, &kGPBuildingLayerIdentity, 4136, 4135, 4134, kLayerControlClass, IGPBuildingLayerType::iid, IGPBuildingLayer::iid};
inline constexpr LayerKind kGPBuildingLayerKind{.value = kGPBuildingLayerIdentity, .valueInterface = IGPBuildingLayer::iid, .type = &kGPBuildingLayerTypeKind, .ownCopy = false, .filters = FilterRule::kNoFilters};

inline constexpr ClassIdentity kGPBuildingDisciplineLayerIdentity{.clsid = &CLSID_GPBuildingDisciplineLayer, .name = L"GPBuildingDisciplineLayer", .dataTypeClass = &CLSID_GPBuildingDisciplineLayerType};
inline constexpr DataTypeKind kGPBuildingDisciplineLayerTypeKind{{&CLSID_GPBuildingDisciplineLayerType, L"GPBuildingDisciplineLayerType", nullptr, nullptr, 4137}, &kGPBuildingDisciplineLayerIdentity, 4137, 4138, 4139, kLayerControlClass, IGPBuildingDisciplineLayerType::iid, IGPBuildingDisciplineLayer::iid};
inline constexpr LayerKind kGPBuildingDisciplineLayerKind{.value = kGPBuildingDisciplineLayerIdentity, .valueInterface = IGPBuildingDisciplineLayer::iid, .type = &kGPBuildingDisciplineLayerTypeKind, .ownCopy = false, .filters = FilterRule::kNoFilters};

inline constexpr ClassIdentity kGPBuildingSceneLayerIdentity{.clsid = &CLSID_GPBuildingSceneLayer, .name = L"GPBuildingSceneLayer", .dataTypeClass = &CLSID_GPBuildingSceneLayerType};
inline constexpr DataTypeKind kGPBuildingSceneLayerTypeKind{{&CLSID_GPBuildingSceneLayerType, L"GPBuildingSceneLayerType", nullptr, nullptr, 4146}, &kGPBuildingSceneLayerIdentity, 4146, 4145, 4147, kLayerControlClass, IGPBuildingSceneLayerType::iid, IGPBuildingSceneLayer::iid};
inline constexpr LayerKind kGPBuildingSceneLayerKind{.value = kGPBuildingSceneLayerIdentity, .valueInterface = IGPBuildingSceneLayer::iid, .type = &kGPBuildingSceneLayerTypeKind, .ownCopy = false, .filters = FilterRule::kNoFilters};

inline constexpr ClassIdentity kGPBuildingSceneDisciplineLayerIdentity{.clsid = &CLSID_GPBuildingSceneDisciplineLayer, .name = L"GPBuildingSceneDisciplineLayer", .dataTypeClass = &CLSID_GPBuildingSceneDisciplineLayerType};
inline constexpr DataTypeKind kGPBuildingSceneDisciplineLayerTypeKind{{&CLSID_GPBuildingSceneDisciplineLayerType, L"GPBuildingSceneDisciplineLayerType", nullptr, nullptr, 4149}, &kGPBuildingSceneDisciplineLayerIdentity, 4149, 4148, 4150, kLayerControlClass, IGPBuildingSceneDisciplineLayerType::iid, IGPBuildingSceneDisciplineLayer::iid};
inline constexpr LayerKind kGPBuildingSceneDisciplineLayerKind{.value = kGPBuildingSceneDisciplineLayerIdentity, .valueInterface = IGPBuildingSceneDisciplineLayer::iid, .type = &kGPBuildingSceneDisciplineLayerTypeKind, .ownCopy = false, .filters = FilterRule::kNoFilters};

// Every composite layer kind built, in the order of their class names.
inline constexpr const LayerKind* kCompositeLayerKinds[] = {
    &kGPBuildingDisciplineLayerKind, &kGPBuildingLayerKind, &kGPBuildingSceneDisciplineLayerKind,
    &kGPBuildingSceneLayerKind,      &kGPCadastralFabricLayerKind,    &kGPCompositeLayerKind,
    &kGPGroupLayerKind,              &kGPKMLLayerKind,                &kGPParcelLayerKind,
    &kGPVoxelLayerKind,
};

// The composite types' face: answers IGPCompositeLayerType.
template <const LayerKind&>
class CompositeTypeFace : public IGPCompositeLayerType {
protected:
    ~CompositeTypeFace() = default;
};

// The KML type's document-version answers, at the type's own threshold.
template <const LayerKind&>
class KMLTypeVersionSupport : public TerrainTypeVersionSupport<kGPKMLLayerTypeVersions> {
protected:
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

} // namespace kavo
