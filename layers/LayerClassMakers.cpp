/*
 * Ties each layer class to a function that returns its ClassMaker, and gathers the results of all
 * those functions in one table. A caller can ask for a single class by its function or take the
 * whole set from LayerClassMakers. The functions hold no state; the table is the only shared data,
 * built once and then only read. A new class needs a declaration in LayerClasses.h, a function
 * here and an entry in the table.
 */
#include "layers/LayerClasses.h"

#include "layers/CompositeLayerKinds.h"
#include "layers/GPFeatureLayers.h"
#include "layers/GPCreateTiles.h"
#include "layers/GPLayers.h"
#include "layers/GPMap.h"
#include "layers/GPRasterBuilder.h"
#include "layers/GPRasterData.h"
#include "layers/GPRasterDataLayer.h"
#include "layers/GPRasterLayer.h"
#include "layers/GPRasterSchema.h"
#include "layers/GPNetworkDatasetLayer.h"
#include "layers/GPSceneServiceLayer.h"

namespace kavo {

// The template argument is the only thing that differs between these functions, and all return the
// same type. A function that names the wrong class therefore still compiles, so name and argument
// have to be checked by eye.
ClassMaker GPLayoutTypeClass() noexcept { return PlainClass<GPLayoutType>(); }
ClassMaker GPLayoutClass() noexcept { return PlainClass<GPLayout>(); }
ClassMaker GPMapTypeClass() noexcept { return PlainClass<GPMapType>(); }
ClassMaker GPMapClass() noexcept { return PlainClass<GPMap>(); }
ClassMaker GPLayerTypeClass() noexcept { return PlainClass<GPLayerType>(); }
ClassMaker GPLayerClass() noexcept { return PlainClass<GPLayer>(); }
// This class has no type class beside it, so the functions cannot be read strictly two by two.
ClassMaker GPCatalogDynamicGroupLayerClass() noexcept { return PlainClass<GPCatalogDynamicGroupLayer>(); }
// From here on a value class comes before its type class, the reverse of the layout, map and layer
// pairs above.
ClassMaker GPGraphicsLayerClass() noexcept { return PlainClass<GPGraphicsLayer>(); }
ClassMaker GPGraphicsLayerTypeClass() noexcept { return PlainClass<GPGraphicsLayerType>(); }
ClassMaker GPTopologyLayerClass() noexcept { return PlainClass<GPTopologyLayer>(); }
ClassMaker GPTopologyLayerTypeClass() noexcept { return PlainClass<GPTopologyLayerType>(); }
ClassMaker GPTinLayerClass() noexcept { return PlainClass<GPTinLayer>(); }
ClassMaker GPTinLayerTypeClass() noexcept { return PlainClass<GPTinLayerType>(); }
ClassMaker GPTerrainLayerClass() noexcept { return PlainClass<GPTerrainLayer>(); }
ClassMaker GPTerrainLayerTypeClass() noexcept { return PlainClass<GPTerrainLayerType>(); }
ClassMaker GPLasDatasetLayerClass() noexcept { return PlainClass<GPLasDatasetLayer>(); }
ClassMaker GPLasDatasetLayerTypeClass() noexcept { return PlainClass<GPLasDatasetLayerType>(); }
ClassMaker GPNetworkDatasetLayerClass() noexcept { return PlainClass<GPNetworkDatasetLayer>(); }
ClassMaker GPNetworkDatasetLayerTypeClass() noexcept { return PlainClass<GPNetworkDatasetLayerType>(); }
// A type class with no value class of its own here; it is not the partner of the network dataset
// layer, whose type is on the line before.
ClassMaker GPNetworkDataSourceTypeClass() noexcept { return PlainClass<GPNetworkDataSourceType>(); }
ClassMaker GPInternetTiledLayerClass() noexcept { return PlainClass<GPInternetTiledLayer>(); }
ClassMaker GPInternetTiledLayerTypeClass() noexcept { return PlainClass<GPInternetTiledLayerType>(); }
ClassMaker GPMapServerLayerClass() noexcept { return PlainClass<GPMapServerLayer>(); }
ClassMaker GPMapServerLayerTypeClass() noexcept { return PlainClass<GPMapServerLayerType>(); }
ClassMaker GP3DTilesLayerClass() noexcept { return PlainClass<GP3DTilesLayer>(); }
ClassMaker GP3DTilesLayerTypeClass() noexcept { return PlainClass<GP3DTilesLayerType>(); }
ClassMaker GPVectorLayerClass() noexcept { return PlainClass<GPVectorLayer>(); }
ClassMaker GPVectorLayerTypeClass() noexcept { return PlainClass<GPVectorLayerType>(); }
ClassMaker GPDiagramLayerClass() noexcept { return PlainClass<GPDiagramLayer>(); }
ClassMaker GPDiagramLayerTypeClass() noexcept { return PlainClass<GPDiagramLayerType>(); }
ClassMaker GPElevationSurfaceLayerClass() noexcept { return PlainClass<GPElevationSurfaceLayer>(); }
ClassMaker GPElevationSurfaceLayerTypeClass() noexcept { return PlainClass<GPElevationSurfaceLayerType>(); }
// This function and the raster ones after it stand before the feature layer kinds here but after
// them in the table. The two orders are independent, so neither can be used to find a position in
// the other.
ClassMaker GPCreateTilesClass() noexcept { return PlainClass<GPCreateTiles>(); }
ClassMaker GPRasterLayerClass() noexcept { return PlainClass<GPRasterLayer>(); }
ClassMaker GPRasterLayerTypeClass() noexcept { return PlainClass<GPRasterLayerType>(); }
// GPRasterSchema has a private destructor, so code outside the class cannot hold one as a local
// variable or delete it. Objects have to be made on the heap and given up through their reference
// count.
ClassMaker GPRasterSchemaClass() noexcept { return PlainClass<GPRasterSchema>(); }
ClassMaker GPRasterDataClass() noexcept { return PlainClass<GPRasterData>(); }
// GPRasterDataType goes with GPRasterData, and GPRasterDataLayerType with GPRasterDataLayer. The
// four names are easily swapped, and a swap would not be caught when compiling.
ClassMaker GPRasterDataTypeClass() noexcept { return PlainClass<GPRasterDataType>(); }
ClassMaker GPRasterDataLayerClass() noexcept { return PlainClass<GPRasterDataLayer>(); }
ClassMaker GPRasterDataLayerTypeClass() noexcept { return PlainClass<GPRasterDataLayerType>(); }
ClassMaker GPRasterBuilderClass() noexcept { return PlainClass<GPRasterBuilder>(); }
ClassMaker GPRasterBuilderTypeClass() noexcept { return PlainClass<GPRasterBuilderType>(); }

ClassMaker GPSceneServiceLayerClass() noexcept { return PlainClass<GPSceneServiceLayer>(); }
// GPSceneServiceLayerType is an alias of the FeatureLayerType template, told apart by its kind
// constant and interface. An alias works as a template argument just as a class does, so it needs
// no special handling.
ClassMaker GPSceneServiceLayerTypeClass() noexcept { return PlainClass<GPSceneServiceLayerType>(); }
ClassMaker GPFeatureLayerClass() noexcept { return PlainClass<GPFeatureLayer>(); }
ClassMaker GPFeatureLayerTypeClass() noexcept { return PlainClass<GPFeatureLayerType>(); }
ClassMaker GPRasterCatalogLayerClass() noexcept { return PlainClass<GPRasterCatalogLayer>(); }
ClassMaker GPRasterCatalogLayerTypeClass() noexcept { return PlainClass<GPRasterCatalogLayerType>(); }
ClassMaker GPAnnotationLayerClass() noexcept { return PlainClass<GPAnnotationLayer>(); }
ClassMaker GPAnnotationLayerTypeClass() noexcept { return PlainClass<GPAnnotationLayerType>(); }
ClassMaker GP3DObjectFeatureLayerClass() noexcept { return PlainClass<GP3DObjectFeatureLayer>(); }
ClassMaker GP3DObjectFeatureLayerTypeClass() noexcept { return PlainClass<GP3DObjectFeatureLayerType>(); }
ClassMaker GPCatalogLayerClass() noexcept { return PlainClass<GPCatalogLayer>(); }
ClassMaker GPCatalogLayerTypeClass() noexcept { return PlainClass<GPCatalogLayerType>(); }
ClassMaker GPDimensionLayerClass() noexcept { return PlainClass<GPDimensionLayer>(); }
ClassMaker GPDimensionLayerTypeClass() noexcept { return PlainClass<GPDimensionLayerType>(); }
ClassMaker GPSubtypeLayerClass() noexcept { return PlainClass<GPSubtypeLayer>(); }
ClassMaker GPSubtypeLayerTypeClass() noexcept { return PlainClass<GPSubtypeLayerType>(); }
ClassMaker GPOrientedImageryLayerClass() noexcept { return PlainClass<GPOrientedImageryLayer>(); }
ClassMaker GPOrientedImageryLayerTypeClass() noexcept { return PlainClass<GPOrientedImageryLayerType>(); }

// Group and building layers come as five pairs, each value class directly followed by its type
// class.
ClassMaker GPGroupLayerClass() noexcept { return PlainClass<GPGroupLayer>(); }
ClassMaker GPGroupLayerTypeClass() noexcept { return PlainClass<GPGroupLayerType>(); }
ClassMaker GPBuildingLayerClass() noexcept { return PlainClass<GPBuildingLayer>(); }
ClassMaker GPBuildingLayerTypeClass() noexcept { return PlainClass<GPBuildingLayerType>(); }
ClassMaker GPBuildingDisciplineLayerClass() noexcept { return PlainClass<GPBuildingDisciplineLayer>(); }
ClassMaker GPBuildingDisciplineLayerTypeClass() noexcept { return PlainClass<GPBuildingDisciplineLayerType>(); }
ClassMaker GPBuildingSceneLayerClass() noexcept { return PlainClass<GPBuildingSceneLayer>(); }
ClassMaker GPBuildingSceneLayerTypeClass() noexcept { return PlainClass<GPBuildingSceneLayerType>(); }
// These two names differ from the building discipline pair above only by the word "Scene". They
// are separate classes with separate entries in the table.
ClassMaker GPBuildingSceneDisciplineLayerClass() noexcept { return PlainClass<GPBuildingSceneDisciplineLayer>(); }
ClassMaker GPBuildingSceneDisciplineLayerTypeClass() noexcept { return PlainClass<GPBuildingSceneDisciplineLayerType>(); }

// The headers for these classes have to be included above, since the template needs the class
// names. Callers of the functions do not need them.
ClassMaker GPCompositeLayerClass() noexcept { return PlainClass<GPCompositeLayer>(); }
ClassMaker GPCompositeLayerTypeClass() noexcept { return PlainClass<GPCompositeLayerType>(); }
ClassMaker GPKMLLayerClass() noexcept { return PlainClass<GPKMLLayer>(); }
ClassMaker GPKMLLayerTypeClass() noexcept { return PlainClass<GPKMLLayerType>(); }
ClassMaker GPVoxelLayerClass() noexcept { return PlainClass<GPVoxelLayer>(); }
ClassMaker GPVoxelLayerTypeClass() noexcept { return PlainClass<GPVoxelLayerType>(); }

// The last two pairs, which also close the table.
ClassMaker GPCadastralFabricLayerClass() noexcept { return PlainClass<GPCadastralFabricLayer>(); }
ClassMaker GPCadastralFabricLayerTypeClass() noexcept { return PlainClass<GPCadastralFabricLayerType>(); }
ClassMaker GPParcelLayerClass() noexcept { return PlainClass<GPParcelLayer>(); }
ClassMaker GPParcelLayerTypeClass() noexcept { return PlainClass<GPParcelLayerType>(); }

// Returns all 80 makers defined above, each listed once. The list is kept by hand: a function left
// out of it still works when called by name, but its class is absent from the set, and nothing
// reports that when compiling.
std::span<const ClassMaker> LayerClassMakers() noexcept
{
    // Being a local static, the array is filled on the first call, which runs each maker function
    // once; later calls reuse it. The language makes that first fill happen once even when several
    // threads arrive together. The array has no written size, so adding an entry needs no count to
    // be changed.
    static const ClassMaker makers[] = {
        GPLayoutTypeClass(),
        GPLayoutClass(),
        GPMapTypeClass(),
        GPMapClass(),
        GPLayerTypeClass(),
        GPLayerClass(),
        GPCatalogDynamicGroupLayerClass(),
        GPGraphicsLayerClass(),
        GPGraphicsLayerTypeClass(),
        GPTopologyLayerClass(),
        GPTopologyLayerTypeClass(),
        GPTinLayerClass(),
        GPTinLayerTypeClass(),
        GPTerrainLayerClass(),
        GPTerrainLayerTypeClass(),
        GPLasDatasetLayerClass(),
        GPLasDatasetLayerTypeClass(),
        GPNetworkDatasetLayerClass(),
        GPNetworkDatasetLayerTypeClass(),
        GPNetworkDataSourceTypeClass(),
        GPInternetTiledLayerClass(),
        GPInternetTiledLayerTypeClass(),
        GPMapServerLayerClass(),
        GPMapServerLayerTypeClass(),
        GP3DTilesLayerClass(),
        GP3DTilesLayerTypeClass(),
        GPVectorLayerClass(),
        GPVectorLayerTypeClass(),
        GPDiagramLayerClass(),
        GPDiagramLayerTypeClass(),
        GPElevationSurfaceLayerClass(),
        GPElevationSurfaceLayerTypeClass(),
        GPFeatureLayerClass(),
        GPFeatureLayerTypeClass(),
        GPRasterCatalogLayerClass(),
        GPRasterCatalogLayerTypeClass(),
        GPAnnotationLayerClass(),
        GPAnnotationLayerTypeClass(),
        GP3DObjectFeatureLayerClass(),
        GP3DObjectFeatureLayerTypeClass(),
        GPCatalogLayerClass(),
        GPCatalogLayerTypeClass(),
        GPDimensionLayerClass(),
        GPDimensionLayerTypeClass(),
        GPSubtypeLayerClass(),
        GPSubtypeLayerTypeClass(),
        GPOrientedImageryLayerClass(),
        GPOrientedImageryLayerTypeClass(),
        GPSceneServiceLayerClass(),
        GPSceneServiceLayerTypeClass(),
        GPCreateTilesClass(),
        GPRasterLayerClass(),
        GPRasterLayerTypeClass(),
        GPRasterSchemaClass(),
        GPRasterDataClass(),
        GPRasterDataTypeClass(),
        GPRasterDataLayerClass(),
        GPRasterDataLayerTypeClass(),
        GPRasterBuilderClass(),
        GPRasterBuilderTypeClass(),
        GPGroupLayerClass(),
        GPGroupLayerTypeClass(),
        GPBuildingLayerClass(),
        GPBuildingLayerTypeClass(),
        GPBuildingDisciplineLayerClass(),
        GPBuildingDisciplineLayerTypeClass(),
        GPBuildingSceneLayerClass(),
        GPBuildingSceneLayerTypeClass(),
        GPBuildingSceneDisciplineLayerClass(),
        GPBuildingSceneDisciplineLayerTypeClass(),
        GPCompositeLayerClass(),
        GPCompositeLayerTypeClass(),
        GPKMLLayerClass(),
        GPKMLLayerTypeClass(),
        GPVoxelLayerClass(),
        GPVoxelLayerTypeClass(),
        GPCadastralFabricLayerClass(),
        GPCadastralFabricLayerTypeClass(),
        GPParcelLayerClass(),
        GPParcelLayerTypeClass(),
    };
    // The span is only a view of the static array, taking its length from the array type. It stays
    // valid after the return because the array lives until the program ends; a plain local array
    // would leave it dangling.
    return makers;
}

} // namespace kavo
