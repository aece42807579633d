// The class identifiers of the data type classes that the data type
// descriptor table names and that are not built yet. A type class that is
// built takes its identifier from here (and its line moves to its own
// header), so that each identifier is written once.
#pragma once

#include "com/guid.h"

namespace kavo {

// Being inline, each constant is one object with one address across the program, which suits the
// descriptor rows: they hold a type class by pointer, not by value. Being constexpr, it is ready
// before any start-up code runs.
inline constexpr CLSID CLSID_GPLayoutType = MakeGuid("{AC9CE6FF-1628-47BA-90B2-D585360AEEA3}");
inline constexpr CLSID CLSID_GPMapType = MakeGuid("{EDBE6525-4170-4A88-863A-918428D8886B}");
inline constexpr CLSID CLSID_GPFeatureLayerType = MakeGuid("{955A71B9-BF2B-47E0-A815-3B6AEE75CD31}");
inline constexpr CLSID CLSID_GPRasterLayerType = MakeGuid("{31C46933-B2CF-4226-A708-B798DA44EA51}");
inline constexpr CLSID CLSID_GPRasterCatalogLayerType = MakeGuid("{30A6D32F-F02E-4107-896C-BDA10F67BA35}");
inline constexpr CLSID CLSID_GPMosaicLayerType = MakeGuid("{EC9EE977-81D4-4BBF-B6FF-42445FFB6A37}");
inline constexpr CLSID CLSID_GPRasterBuilderType = MakeGuid("{7D879108-039C-4F3A-8457-495AACB0AC63}");
// A mistyped hexadecimal digit still compiles and shows up only when the class is asked for, so
// these values should be copied, not retyped.
inline constexpr CLSID CLSID_DEType = MakeGuid("{7949875A-9A3F-4FB5-B4F3-388739153422}");
inline constexpr CLSID CLSID_DEDatasetType = MakeGuid("{F01AFA4E-875B-4E31-AEBF-184F924724BF}");
inline constexpr CLSID CLSID_DEGeoDatasetType = MakeGuid("{7F964ACD-0FEE-4A5C-882D-3591FE2AD780}");
inline constexpr CLSID CLSID_GPGroupLayerType = MakeGuid("{74E68823-FE6C-4234-9E31-8C51BB144078}");
inline constexpr CLSID CLSID_GPCompositeLayerType = MakeGuid("{F2670EEF-BA0C-45E1-8EC1-402686C2F6C4}");
inline constexpr CLSID CLSID_GPNetworkDatasetLayerType = MakeGuid("{92694B15-FE2B-4437-9F14-AAB8E3D746BC}");
inline constexpr CLSID CLSID_GPNetworkDataSourceType = MakeGuid("{808C45F8-F692-4B35-AD70-FD55435D55F5}");
// Names the type class, not the layer value class. MakeNetworkComponentLayerValue compares with
// kUtilityNetworkLayer, which has another value, so passing this one there would take the trace
// network branch.
inline constexpr CLSID CLSID_GPUtilityNetworkLayerType = MakeGuid("{EBC1CE6D-C215-4FC7-8180-03F765D4A0EF}");
inline constexpr CLSID CLSID_GPTraceNetworkLayerType = MakeGuid("{F1CB8F56-764D-4E4D-A451-1F1DDF6A8AE5}");
inline constexpr CLSID CLSID_GPFeatureRecordSetLayerType = MakeGuid("{066DB363-BC31-468B-BDD1-D5E68E255041}");
// Differs in the same way from kCadastralFabricLayer; in MakeFabricLayerValue it would take the
// parcel branch.
inline constexpr CLSID CLSID_GPCadastralFabricLayerType = MakeGuid("{CF42933A-35FA-4C4C-92C4-F6699B95D281}");
inline constexpr CLSID CLSID_GPParcelLayerType = MakeGuid("{DC53BF7D-9AEC-4DB0-9355-ADB6B00DF03D}");
inline constexpr CLSID CLSID_GPVoxelLayerType = MakeGuid("{CE984511-5AB8-4EB8-8A1B-605706BDA3DB}");
inline constexpr CLSID CLSID_GPRasterDataLayerType = MakeGuid("{7C798B94-A88D-4EEB-84DA-76E83C75A6F8}");
inline constexpr CLSID CLSID_GPSceneServiceLayerType = MakeGuid("{65D65CEE-6655-4DB8-951F-0B40FA207D01}");
inline constexpr CLSID CLSID_GPKMLLayerType = MakeGuid("{DE940D35-830C-42CB-ACA3-02533CDF90C0}");
// The value classes of the building family are in kBuildingFamily under other identifiers. RowOf
// finds no row for this one or the three after it.
inline constexpr CLSID CLSID_GPBuildingLayerType = MakeGuid("{265EE3F7-1FDB-4C16-9F0E-665DEAED5082}");
inline constexpr CLSID CLSID_GPBuildingDisciplineLayerType = MakeGuid("{57FC92FA-2EEE-4709-9E32-34DA2B99963D}");
inline constexpr CLSID CLSID_GPBuildingSceneLayerType = MakeGuid("{E085717E-0A2E-455F-9986-973F6DBFA419}");
inline constexpr CLSID CLSID_GPBuildingSceneDisciplineLayerType = MakeGuid("{47706877-2896-428A-9677-07326B9C2FAB}");
inline constexpr CLSID CLSID_GPAnnotationLayerType = MakeGuid("{D20F4EDE-BF63-4E2A-957D-B3EF11FE1A46}");
inline constexpr CLSID CLSID_GP3DObjectFeatureLayerType = MakeGuid("{E6E1800C-5942-4836-8367-EBE5A7472609}");
inline constexpr CLSID CLSID_GPDimensionLayerType = MakeGuid("{8EAC61B1-837C-4C9A-BD2B-474DC57E3243}");
inline constexpr CLSID CLSID_GPCatalogLayerType = MakeGuid("{3FCF76EF-A07B-4D64-A345-FDA7AE57C5B5}");
inline constexpr CLSID CLSID_GPTrajectoryLayerType = MakeGuid("{49272B74-536D-43EC-A92A-05449CC1882E}");
inline constexpr CLSID CLSID_GPOrientedImageryLayerType = MakeGuid("{4B755B75-0574-43F1-B32A-F5CFC49B16C7}");
// When a line moves to its class's own header it has to leave this one in the same change. A file
// that includes both would otherwise define the name twice, which does not compile even for inline
// constants.
inline constexpr CLSID CLSID_GPKnowledgeGraphLayerType = MakeGuid("{3D367DB8-9A67-4CE6-ABD8-5FED0A4E0739}");

// The type classes of the toolbox and tool rows live in a sibling library.
inline constexpr CLSID CLSID_DEToolboxType = MakeGuid("{1096C79A-C554-4E3A-9898-CC9BDC20FE24}");
// A pointer to this constant can be stored without the sibling library's headers, since only the
// identifier is needed.
inline constexpr CLSID CLSID_DEToolType = MakeGuid("{34663EB0-0796-47BB-8845-B56523385A7B}");

} // namespace kavo
