// The creatable classes of the layer values, as the class table reads
// them: one maker per class, defined in LayerClassMakers.cpp.
#pragma once

#include "server/ClassMaker.h"

#include <span>

namespace kavo {

// Only ClassMaker has to be known here, so code that uses these functions need not include the
// headers of the layer classes. Each declaration must keep the noexcept of its definition, or the
// two no longer match.
ClassMaker GPLayoutTypeClass() noexcept;
ClassMaker GPLayoutClass() noexcept;
ClassMaker GPMapTypeClass() noexcept;
ClassMaker GPMapClass() noexcept;
ClassMaker GPLayerTypeClass() noexcept;
ClassMaker GPLayerClass() noexcept;
// Has no matching type class function, unlike the layer pairs around it.
ClassMaker GPCatalogDynamicGroupLayerClass() noexcept;
ClassMaker GPGraphicsLayerClass() noexcept;
ClassMaker GPGraphicsLayerTypeClass() noexcept;
ClassMaker GPTopologyLayerClass() noexcept;
ClassMaker GPTopologyLayerTypeClass() noexcept;
ClassMaker GPTinLayerClass() noexcept;
ClassMaker GPTinLayerTypeClass() noexcept;
ClassMaker GPTerrainLayerClass() noexcept;
ClassMaker GPTerrainLayerTypeClass() noexcept;
ClassMaker GPLasDatasetLayerClass() noexcept;
ClassMaker GPLasDatasetLayerTypeClass() noexcept;
ClassMaker GPNetworkDatasetLayerClass() noexcept;
ClassMaker GPNetworkDatasetLayerTypeClass() noexcept;
// A type class on its own, with no value class function to go with it.
ClassMaker GPNetworkDataSourceTypeClass() noexcept;
ClassMaker GPInternetTiledLayerClass() noexcept;
ClassMaker GPInternetTiledLayerTypeClass() noexcept;
ClassMaker GPMapServerLayerClass() noexcept;
ClassMaker GPMapServerLayerTypeClass() noexcept;
ClassMaker GP3DTilesLayerClass() noexcept;
ClassMaker GP3DTilesLayerTypeClass() noexcept;
ClassMaker GPVectorLayerClass() noexcept;
ClassMaker GPVectorLayerTypeClass() noexcept;
ClassMaker GPDiagramLayerClass() noexcept;
ClassMaker GPDiagramLayerTypeClass() noexcept;
ClassMaker GPElevationSurfaceLayerClass() noexcept;
ClassMaker GPElevationSurfaceLayerTypeClass() noexcept;
// Stands alone too, as does the raster schema below; the raster layer, data, data layer and
// builder functions come in pairs.
ClassMaker GPCreateTilesClass() noexcept;
ClassMaker GPRasterLayerClass() noexcept;
ClassMaker GPRasterLayerTypeClass() noexcept;
ClassMaker GPRasterSchemaClass() noexcept;
ClassMaker GPRasterDataClass() noexcept;
ClassMaker GPRasterDataTypeClass() noexcept;
ClassMaker GPRasterDataLayerClass() noexcept;
ClassMaker GPRasterDataLayerTypeClass() noexcept;
ClassMaker GPRasterBuilderClass() noexcept;
ClassMaker GPRasterBuilderTypeClass() noexcept;

// All of the above, for a program that makes the layer classes its own.
ClassMaker GPSceneServiceLayerClass() noexcept;
ClassMaker GPSceneServiceLayerTypeClass() noexcept;
// Each function returns its maker by value, so a caller may keep the result without regard to the
// table that LayerClassMakers holds.
ClassMaker GPFeatureLayerClass() noexcept;
ClassMaker GPFeatureLayerTypeClass() noexcept;
ClassMaker GPRasterCatalogLayerClass() noexcept;
ClassMaker GPRasterCatalogLayerTypeClass() noexcept;
ClassMaker GPAnnotationLayerClass() noexcept;
ClassMaker GPAnnotationLayerTypeClass() noexcept;
ClassMaker GP3DObjectFeatureLayerClass() noexcept;
ClassMaker GP3DObjectFeatureLayerTypeClass() noexcept;
ClassMaker GPCatalogLayerClass() noexcept;
ClassMaker GPCatalogLayerTypeClass() noexcept;
ClassMaker GPDimensionLayerClass() noexcept;
ClassMaker GPDimensionLayerTypeClass() noexcept;
ClassMaker GPSubtypeLayerClass() noexcept;
ClassMaker GPSubtypeLayerTypeClass() noexcept;
ClassMaker GPOrientedImageryLayerClass() noexcept;
ClassMaker GPOrientedImageryLayerTypeClass() noexcept;
// Group and building kinds, each value class followed by its type class; the "Scene" variants are
// classes of their own.
ClassMaker GPGroupLayerClass() noexcept;
ClassMaker GPGroupLayerTypeClass() noexcept;
ClassMaker GPBuildingLayerClass() noexcept;
ClassMaker GPBuildingLayerTypeClass() noexcept;
ClassMaker GPBuildingDisciplineLayerClass() noexcept;
ClassMaker GPBuildingDisciplineLayerTypeClass() noexcept;
ClassMaker GPBuildingSceneLayerClass() noexcept;
ClassMaker GPBuildingSceneLayerTypeClass() noexcept;
ClassMaker GPBuildingSceneDisciplineLayerClass() noexcept;
ClassMaker GPBuildingSceneDisciplineLayerTypeClass() noexcept;
ClassMaker GPCompositeLayerClass() noexcept;
ClassMaker GPCompositeLayerTypeClass() noexcept;
ClassMaker GPKMLLayerClass() noexcept;
ClassMaker GPKMLLayerTypeClass() noexcept;
ClassMaker GPVoxelLayerClass() noexcept;
ClassMaker GPVoxelLayerTypeClass() noexcept;
ClassMaker GPCadastralFabricLayerClass() noexcept;
ClassMaker GPCadastralFabricLayerTypeClass() noexcept;
ClassMaker GPParcelLayerClass() noexcept;
ClassMaker GPParcelLayerTypeClass() noexcept;
// Covers every single-class function declared in this header, both before and after the scene
// service layer. The view refers to storage that lasts as long as the program, so callers may keep
// it but must not try to free it. The order of the entries differs from the order of the
// declarations, so look a class up by its maker and not by its position.
std::span<const ClassMaker> LayerClassMakers() noexcept;

} // namespace kavo
