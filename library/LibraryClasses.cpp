/*
 * Gathers the class rows of the subsystems into one ordered table and returns a view of it. Each
 * row is made by calling a subsystem's maker function and wrapping the result with ClassRow, which
 * also takes a component category for the classes that are listed under one: the data type factory
 * and the catalog path parsers. The work is done once, on the first call, and later calls return
 * the same rows. The start-up object in the module makes its CoclassTable from this view, so the
 * order written here is the order in which that table receives the classes.
 */
#include "library/LibraryClasses.h"

#include "dataelements/DataElementClasses.h"
#include "dataelements/parsers/ParserClasses.h"
#include "domains/DomainClasses.h"
#include "fields/FieldClasses.h"
#include "framework/FrameworkClasses.h"
#include "server/ServerClasses.h"
#include "layers/LayerClasses.h"
#include "tables/TableClasses.h"
#include "utilities/core/UtilitiesClasses.h"
#include "values/ValueClasses.h"

namespace kavo {

// The library's creatable classes, in their fixed order: the order in which
// the class-object index is built, singletons are visited and classes are
// registered. A class's row goes at its place once the class exists:
//   1 GPDataTypeFactory (singleton)  2-11 name objects and graph types
//   12-67 scalar values and types, XY/Z/M domains, multi-value
//   68-170 tables, layers, maps, rasters, key-value lists
//   171-203 domains and choice lists   204-212 parameter, schemas, variable,
//   environment, background object, tokenizer   213 GPUtilities (singleton)
//   214-216 enumerators   217-233 extent, rasters, record sets, data file, test
//   234 TaskAnalyzer   235-236 toolbox analyzers   237-266 tool analyzers
//   (252-257 also client tool analyzers)   267-269 tiles, feature solutions
//   270 DEUtilities (singleton)   271-277 catalog path parsers
//   278 GPCIMRepository   279 GPStaticLibsWrapper (singleton)
//   280-283 distributed worker objects
//   284 GPKnowledgeGraphUtilities (singleton)   285-286 knowledge graph layer
std::span<const CoclassDescription> LibraryClassDescriptions() noexcept
{
    // A function-local static is built on the first call, and the language makes other threads
    // wait until it is complete. The function is noexcept, so a maker called here must not throw:
    // an exception would end the process and not reach the start-up's catch. The trailing numbers
    // are places in the fixed order, not array positions. The row marked 267 directly follows the
    // one marked 233 and so has index 233, and the table holds 253 rows although its last place is
    // 286. Put a new row at its numbered place, not at the end.
    static const CoclassDescription rows[] = {
        ClassRow(GPDataTypeFactoryClass(), CATID_GPDataTypeFactories), // 1
        ClassRow(GPFunctionNameClass()), // 2
        ClassRow(GPMultiValueTypeNameClass()), // 3
        ClassRow(GPValueTableTypeNameClass()), // 4
        ClassRow(GPValueTableTypeNamePropertyClass()), // 5
        ClassRow(GPCompositeDataTypeNameClass()), // 6
        ClassRow(GPGraphDataTableTypeNameClass()), // 7
        ClassRow(GPGraphDataTableTypeClass()),
        ClassRow(GPGraphDataTableClass()),
        ClassRow(GPGraphTypeClass()),
        ClassRow(GPGraphClass()), // 11
        ClassRow(GPBooleanClass()), // 12
        ClassRow(GPBooleanTypeClass()),
        ClassRow(GPLongClass()),
        ClassRow(GPLongTypeClass()),
        ClassRow(GPDoubleClass()),
        ClassRow(GPDoubleTypeClass()),
        ClassRow(GPStringClass()),
        ClassRow(GPStringTypeClass()),
        ClassRow(GPStringHiddenClass()), // 20
        ClassRow(GPStringHiddenTypeClass()),
        ClassRow(GPEncryptedStringClass()),
        ClassRow(GPEncryptedStringTypeClass()),
        ClassRow(GPDateClass()),
        ClassRow(GPDateTypeClass()),
        ClassRow(GPVariantClass()),
        ClassRow(GPVariantTypeClass()),
        ClassRow(GPEnvelopeClass()), // 28
        ClassRow(GPEnvelopeTypeClass()),
        ClassRow(GPSpatialReferenceClass()), // 30
        ClassRow(GPSpatialReferenceTypeClass()),
        ClassRow(GPCoordinateSystemClass()),
        ClassRow(GPCoordinateSystemTypeClass()),
        ClassRow(GPXYDomainClass()), // 34
        ClassRow(GPXYDomainTypeClass()),
        ClassRow(GPZDomainClass()),
        ClassRow(GPZDomainTypeClass()),
        ClassRow(GPMDomainClass()),
        ClassRow(GPMDomainTypeClass()),
        ClassRow(GPPointClass()), // 40
        ClassRow(GPPointTypeClass()),
        ClassRow(GPPolygonClass()),
        ClassRow(GPPolygonTypeClass()),
        ClassRow(GPLineClass()),
        ClassRow(GPLineTypeClass()),
        ClassRow(GPTimeUnitClass()), // 46
        ClassRow(GPTimeUnitTypeClass()),
        ClassRow(GPLinearUnitClass()),
        ClassRow(GPLinearUnitTypeClass()),
        ClassRow(GPArealUnitClass()), // 50
        ClassRow(GPArealUnitTypeClass()),
        ClassRow(GPTypeClass()), // 52
        ClassRow(DETypeClass()),
        ClassRow(COMDEDatasetTypeClass()),
        ClassRow(COMDEGeoDatasetTypeClass()),
        ClassRow(GPSQLExpressionClass()), // 56
        ClassRow(GPSQLExpressionTypeClass()),
        ClassRow(GPINFOExpressionClass()),
        ClassRow(GPINFOExpressionTypeClass()),
        ClassRow(GPRandomNumberGeneratorClass()), // 60
        ClassRow(GPRandomNumberGeneratorTypeClass()),
        ClassRow(GPCellSizeXYTypeClass()), // 62
        ClassRow(GPCellSizeXYClass()),
        ClassRow(GPCalculatorExpressionTypeClass()), // 64
        ClassRow(GPCalculatorExpressionClass()),
        ClassRow(GPMultiValueClass()), // 66
        ClassRow(GPMultiValueTypeClass()),
        ClassRow(GPValueTableClass()), // 68
        ClassRow(GPValueTableTypeClass()),
        ClassRow(GPPairwiseWeightsTableClass()), // 70
        ClassRow(GPPairwiseWeightsTableTypeClass()),
        ClassRow(GPFieldInfoClass()), // 72
        ClassRow(GPFieldInfoTypeClass()),
        ClassRow(GPFieldInfoPropertyClass()),
        ClassRow(GPFieldMappingClass()),
        ClassRow(GPFieldMappingTypeClass()),
        ClassRow(GPFieldMapClass()),
        ClassRow(GPCompositeDataTypeClass()), // 78
        ClassRow(GPLayoutTypeClass()), // 79
        ClassRow(GPLayoutClass()), // 80
        ClassRow(GPReportTypeClass()), // 81
        ClassRow(GPReportClass()),
        ClassRow(GPMapTypeClass()), // 83
        ClassRow(GPMapClass()), // 84
        ClassRow(GPLayerTypeClass()), // 85
        ClassRow(GPLayerClass()), // 86
        ClassRow(GPFeatureLayerClass()), // 87
        ClassRow(GPFeatureLayerTypeClass()), // 88
        ClassRow(GPRasterCatalogLayerClass()), // 89
        ClassRow(GPRasterCatalogLayerTypeClass()), // 90
        ClassRow(GPAnnotationLayerClass()), // 91
        ClassRow(GPAnnotationLayerTypeClass()), // 92
        ClassRow(GP3DObjectFeatureLayerClass()), // 93
        ClassRow(GP3DObjectFeatureLayerTypeClass()), // 94
        ClassRow(GPCatalogLayerClass()), // 95
        ClassRow(GPCatalogLayerTypeClass()), // 96
        ClassRow(GPCatalogDynamicGroupLayerClass()), // 97
        ClassRow(GPGraphicsLayerClass()), // 98
        ClassRow(GPGraphicsLayerTypeClass()), // 99
        ClassRow(GPDimensionLayerClass()), // 100
        ClassRow(GPDimensionLayerTypeClass()), // 101
        ClassRow(GPSubtypeLayerClass()), // 102
        ClassRow(GPSubtypeLayerTypeClass()), // 103
        ClassRow(GPSubtypeTableClass()), // 104
        ClassRow(GPSubtypeTableTypeClass()),
        ClassRow(GPMosaicLayerClass()), // 106
        ClassRow(GPMosaicLayerTypeClass()),
        ClassRow(GPTrajectoryLayerClass()), // 108
        ClassRow(GPTrajectoryLayerTypeClass()),
        ClassRow(GPTopologyLayerClass()), // 110
        ClassRow(GPTopologyLayerTypeClass()), // 111
        ClassRow(GPGroupLayerClass()), // 112
        ClassRow(GPGroupLayerTypeClass()), // 113
        ClassRow(GPCompositeLayerClass()), // 114
        ClassRow(GPCompositeLayerTypeClass()), // 115
        ClassRow(GPRouteMeasureEventPropertiesClass()), // 116
        ClassRow(GPRouteMeasureEventPropertiesTypeClass()),
        ClassRow(GPTinLayerClass()), // 118
        ClassRow(GPTinLayerTypeClass()), // 119
        ClassRow(GPTerrainLayerClass()), // 120
        ClassRow(GPTerrainLayerTypeClass()), // 121
        ClassRow(GPLasDatasetLayerClass()), // 122
        ClassRow(GPLasDatasetLayerTypeClass()), // 123
        ClassRow(GPNetworkDatasetLayerClass()), // 124
        ClassRow(GPNetworkDatasetLayerTypeClass()), // 125
        ClassRow(GPNetworkDataSourceTypeClass()), // 126
        ClassRow(GPNetworkTravelModeDomainClass()), // 127
        ClassRow(GPUtilityNetworkLayerClass()), // 128
        ClassRow(GPUtilityNetworkLayerTypeClass()),
        ClassRow(GPTraceNetworkLayerClass()), // 130
        ClassRow(GPTraceNetworkLayerTypeClass()),
        ClassRow(GPCadastralFabricLayerClass()), // 132
        ClassRow(GPCadastralFabricLayerTypeClass()), // 133
        ClassRow(GPParcelLayerClass()), // 134
        ClassRow(GPParcelLayerTypeClass()), // 135
        ClassRow(GPVoxelLayerClass()), // 136
        ClassRow(GPVoxelLayerTypeClass()), // 137
        ClassRow(GPInternetTiledLayerClass()), // 138
        ClassRow(GPInternetTiledLayerTypeClass()), // 139
        ClassRow(GPMapServerLayerClass()), // 140
        ClassRow(GPMapServerLayerTypeClass()), // 141
        ClassRow(GPSceneServiceLayerClass()), // 142
        ClassRow(GPSceneServiceLayerTypeClass()), // 143
        ClassRow(GP3DTilesLayerClass()), // 144
        ClassRow(GP3DTilesLayerTypeClass()), // 145
        ClassRow(GPVectorLayerClass()), // 146
        ClassRow(GPVectorLayerTypeClass()), // 147
        ClassRow(GPDiagramLayerClass()), // 148
        ClassRow(GPDiagramLayerTypeClass()), // 149
        ClassRow(GPKMLLayerClass()), // 150
        ClassRow(GPKMLLayerTypeClass()), // 151
        ClassRow(GPBuildingLayerClass()), // 152
        ClassRow(GPBuildingLayerTypeClass()), // 153
        ClassRow(GPBuildingDisciplineLayerClass()), // 154
        ClassRow(GPBuildingDisciplineLayerTypeClass()), // 155
        ClassRow(GPBuildingSceneLayerClass()), // 156
        ClassRow(GPBuildingSceneLayerTypeClass()), // 157
        ClassRow(GPBuildingSceneDisciplineLayerClass()), // 158
        ClassRow(GPBuildingSceneDisciplineLayerTypeClass()), // 159
        ClassRow(GPElevationSurfaceLayerClass()), // 160
        ClassRow(GPElevationSurfaceLayerTypeClass()), // 161
        ClassRow(GPTableViewClass()), // 162
        ClassRow(GPTableViewTypeClass()),
        ClassRow(GPOrientedImageryLayerClass()), // 164
        ClassRow(GPOrientedImageryLayerTypeClass()), // 165
        ClassRow(GPKeyValueClass()), // 166
        ClassRow(GPKeyValueTypeClass()),
        ClassRow(GPKeyValuePairClass()),
        ClassRow(GPKeyValueTypeNameClass()),
        ClassRow(GPKeyValueTypeNamePairClass()),
        ClassRow(GPCodedValueDomainClass()), // 171
        ClassRow(GPCodedValueDomainPropertyClass()),
        ClassRow(GPRangeDomainClass()), // 173
        ClassRow(GPCoverageDomainClass()), // 174
        ClassRow(GPCoverageFeatureClassDomainClass()),
        ClassRow(GPDatasetDomainClass()), // 176
        ClassRow(GPFeatureClassDomainClass()),
        ClassRow(GPUnitDomainClass()), // 178
        ClassRow(GPMapDomainClass()), // 179
        ClassRow(GPLayoutDomainClass()), // 180
        ClassRow(GPWorkspaceDomainClass()), // 181
        ClassRow(GPDramiqItemDomainClass()), // 182
        ClassRow(GPFieldDomainClass()), // 183
        ClassRow(DataElementDomainClass()), // 184
        ClassRow(GPCompositeDomainClass()), // 185
        ClassRow(GPFileDomainClass()), // 186
        ClassRow(GPRouteDomainClass()), // 187
        ClassRow(GPRouteMeasureEventDomainClass()),
        ClassRow(GPQueryTableFieldsDomainClass()),
        ClassRow(GPQueryTableIDsDomainClass()),
        ClassRow(GPVirtualTableDomainClass()), // 191
        ClassRow(GPRouteIDFieldsDomainClass()),
        ClassRow(GPMeasureFieldsDomainClass()), // 193
        ClassRow(GPFieldInfoDomainClass()), // 194
        ClassRow(GPSceneServiceLayerDomainClass()), // 195
        ClassRow(GPSceneServiceSubLayerDomainClass()), // 196
        ClassRow(GPGdbAnnoDomainClass()), // 197
        ClassRow(GPCovAnnoDomainClass()),
        ClassRow(GPCadAnnoDomainClass()),
        ClassRow(GPNumericDomainClass()), // 200
        ClassRow(GPFieldChoiceListClass()), // 201
        ClassRow(GPNetworkTravelModeChoiceListClass()), // 202
        ClassRow(GPDramiqItemChoiceListClass()), // 203
        ClassRow(GPParameterClass()), // 204
        ClassRow(GPFeatureSchemaClass()), // 205
        ClassRow(GPTableSchemaClass()),
        ClassRow(GPRasterSchemaClass()), // 207
        ClassRow(GPContainerSchemaClass()), // 208
        ClassRow(GPVariableClass()), // 209
        ClassRow(GPEnvironmentClass()), // 210
        ClassRow(GPBackgroundObjectClass()), // 211
        ClassRow(GPParseStringClass()),
        ClassRow(GPUtilitiesClass()), // 213
        ClassRow(ComEnumBSTRClass()), // 214
        ClassRow(EnumGPNameClass()),
        ClassRow(EnumGPEnvironmentClass()),
        ClassRow(GPExtentClass()), // 217
        ClassRow(GPExtentTypeClass()),
        ClassRow(GPRasterLayerClass()), // 219
        ClassRow(GPRasterLayerTypeClass()),
        ClassRow(GPRecordSetClass()), // 221
        ClassRow(GPRecordSetTypeClass()),
        ClassRow(GPRasterDataClass()), // 223
        ClassRow(GPRasterDataTypeClass()),
        ClassRow(GPFeatureRecordSetLayerClass()), // 225
        ClassRow(GPFeatureRecordSetLayerTypeClass()),
        ClassRow(GPRasterDataLayerClass()), // 227
        ClassRow(GPRasterDataLayerTypeClass()),
        ClassRow(GPDataFileClass()), // 229
        ClassRow(GPDataFileTypeClass()),
        ClassRow(GPRasterBuilderClass()), // 231
        ClassRow(GPRasterBuilderTypeClass()),
        ClassRow(GPTestClass()), // 233
        ClassRow(GPCreateTilesClass()), // 267
        ClassRow(GPFeatureSolutionsClass()), // 268
        ClassRow(GPFeatureSolutionsResultClass()), // 269
        ClassRow(DEUtilitiesClass()), // 270
        ClassRow(GpVirtualPathParserClass(), CATID_CatalogPathParsers), // 271
        ClassRow(StandaloneCatalogPathParserClass(), CATID_CatalogPathParsers), // 272
        ClassRow(RudCatalogPathParserClass(), CATID_CatalogPathParsers), // 273
        ClassRow(YatCatalogPathParserClass(), CATID_CatalogPathParsers), // 274
        ClassRow(TaskServicesCatalogPathParserClass(), CATID_CatalogPathParsers), // 275
        ClassRow(WexCatalogPathParserClass(), CATID_CatalogPathParsers), // 276
        ClassRow(WCSCatalogPathParserClass(), CATID_CatalogPathParsers), // 277
        ClassRow(GPCIMRepositoryClass()), // 278
        ClassRow(GPStaticLibsWrapperClass()), // 279
        ClassRow(GPDistributedWorkerArgumentsClass()), // 280
        ClassRow(GPDistributedWorkerArgumentsTypeClass()),
        ClassRow(GPDistributedWorkerResultClass()),
        ClassRow(GPDistributedWorkerResultTypeClass()),
        ClassRow(GPKnowledgeGraphUtilitiesClass()), // 284
        ClassRow(GPKnowledgeGraphLayerClass()), // 285
        ClassRow(GPKnowledgeGraphLayerTypeClass()),
    };
    // The span takes its length from the array, so adding a row needs no count to be updated. It
    // points into static storage and stays valid after the return. When the module's start-up
    // object makes the first call, this array is complete before that object is, so at unload it
    // is destroyed after it, and the class table never outlives the rows it was made from.
    return rows;
}

} // namespace kavo
