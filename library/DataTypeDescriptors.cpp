/*
 * Holds the constant table of 85 data type descriptors and lends it out as a writable span. Two
 * Row overloads make the entries, one from literal ids and one from a kind's record, and both are
 * evaluated at compile time, so the rows are in place before start-up code runs. The namespace
 * field is the exception: it stays null until FillDataTypeDescriptorNamespaces has run, which the
 * library's start-up object does as its first step. Row order is the factory's order, so a row
 * must not be moved.
 */
#include "framework/DataTypeDescriptors.h"

#include "dataelements/types/DataElementTypeKinds.h"
#include "domains/DomainKinds.h"
#include "elemfound/Constants.h"
#include "elemfound/GPName.h"
#include "fields/FieldKinds.h"
#include "framework/DataTypeClassIds.h"
#include "layers/FeatureLayerKinds.h"
#include "layers/LayerKinds.h"
#include "layers/MapKinds.h"
#include "tables/TableKinds.h"
#include "values/ValueKinds.h"

#include <array>

namespace kavo {
namespace {

// A row: every data type's name object is the platform's data type name.
constexpr DataTypeDescriptor Row(const wchar_t* name, const CLSID& typeClass, LONG displayNameId,
                                 LONG descriptionId, LONG categoryId)
{
    // The descriptor keeps the addresses of the name and the class id, not copies, so both need
    // static storage; the table is constinit, and the address of a shorter-lived object would not
    // compile there. The leading null is the namespace field, to be filled later.
    return {nullptr, name, &typeClass, &CLSID_GPDataTypeName, displayNameId, descriptionId, categoryId};
}

// The row of a type that is built, from its kind's record.
constexpr DataTypeDescriptor Row(const DataTypeKind& kind)
{
    // A kind without a class id cannot get into the table: dereferencing a null pointer is not a
    // constant expression, so the constinit table would stop compiling. The name and the three
    // resource ids also come from the record and are changed there, not here.
    return Row(kind.Name(), *kind.identity.clsid, kind.displayNameId, kind.descriptionId, kind.categoryId);
}

// The rows in the factory's order (name, type class, display name,
// description and category ids; a built type's row from its kind's record);
// each row's namespace starts null and is filled at start-up.
constinit std::array<DataTypeDescriptor, 85> g_descriptors{{
    Row(kGPBooleanTypeKind), // 1
    Row(kGPDateTypeKind), // 2
    Row(kGPLongTypeKind), // 3
    Row(kGPDoubleTypeKind), // 4
    Row(kGPStringTypeKind), // 5
    Row(kGPStringHiddenTypeKind), // 6
    Row(kGPEncryptedStringTypeKind), // 7
    Row(kGPEnvelopeTypeKind), // 8
    Row(kGPSpatialReferenceTypeKind), // 9
    Row(kGPPointTypeKind), // 10
    Row(kGPPolygonTypeKind), // 11
    Row(kGPLineTypeKind), // 12
    Row(kGPLayoutTypeKind), // 13
    Row(kGPReportTypeKind), // 14
    Row(kGPMapTypeKind), // 15
    Row(kGPLayerTypeKind), // 16
    Row(kGPFeatureLayerTypeKind), // 17
    Row(kGPTopologyLayerTypeKind), // 18
    Row(kGPRasterLayerTypeKind), // 19
    Row(kGPRasterCatalogLayerTypeKind), // 20
    Row(L"GPMosaicLayer", CLSID_GPMosaicLayerType, 4100, 4099, 4101), // 21
    Row(kGPRasterBuilderTypeKind), // 22
    Row(kGPRouteMeasureEventPropertiesTypeKind), // 23
    Row(kGPTinLayerTypeKind), // 24
    Row(kGPTableViewTypeKind), // 25
    Row(kGPFieldInfoTypeKind), // 26
    Row(kGPFieldMappingTypeKind), // 27
    Row(kGPTimeUnitTypeKind), // 28
    Row(kGPLinearUnitTypeKind), // 29
    Row(kGPArealUnitTypeKind), // 30
    Row(kGPRandomNumberGeneratorTypeKind), // 31
    Row(kGPTypeKind), // 32
    Row(kDETypeKind), // 33
    Row(kDEDatasetTypeKind), // 34
    Row(kDEGeoDatasetTypeKind), // 35
    Row(kGPSQLExpressionTypeKind), // 36
    Row(kGPINFOExpressionTypeKind), // 37
    Row(kGPExtentTypeKind), // 38
    Row(kGPCoordinateSystemTypeKind), // 39
    Row(kGPXYDomainTypeKind), // 40
    Row(kGPZDomainTypeKind), // 41
    Row(kGPMDomainTypeKind), // 42
    Row(L"GPGroupLayer", CLSID_GPGroupLayerType, 4730, 4731, 4732), // 43
    Row(L"GPCompositeLayer", CLSID_GPCompositeLayerType, 4733, 4734, 4732), // 44
    Row(L"GPNetworkDatasetLayer", CLSID_GPNetworkDatasetLayerType, 4736, 4737, 4738), // 45
    Row(L"GPNetworkDataSource", CLSID_GPNetworkDataSourceType, 4842, 4843, 4844), // 46
    Row(L"GPUtilityNetworkLayer", CLSID_GPUtilityNetworkLayerType, 4114, 4113, 4115), // 47
    Row(L"GPTraceNetworkLayer", CLSID_GPTraceNetworkLayerType, 4839, 4840, 4838), // 48
    Row(kGPDiagramLayerTypeKind), // 49
    Row(kGPVariantTypeKind), // 50
    Row(kGPTerrainLayerTypeKind), // 51
    Row(kGPLasDatasetLayerTypeKind), // 52
    Row(kGPRecordSetTypeKind), // 53
    Row(kGPFeatureRecordSetLayerTypeKind), // 54
    Row(L"DEToolbox", CLSID_DEToolboxType, 4760, 4759, 4761), // 55
    Row(L"DETool", CLSID_DEToolType, 4764, 4763, 4762), // 56
    Row(kGPGraphDataTableTypeKind), // 57
    Row(kGPGraphTypeKind), // 58
    Row(L"GPCadastralFabricLayer", CLSID_GPCadastralFabricLayerType, 4805, 4806, 4803), // 59
    Row(L"GPParcelLayer", CLSID_GPParcelLayerType, 4833, 4128, 4832), // 60
    Row(L"GPVoxelLayer", CLSID_GPVoxelLayerType, 4845, 4846, 4844), // 61
    Row(kGPCellSizeXYTypeKind), // 62
    Row(kGPCalculatorExpressionTypeKind), // 63
    Row(kGPRasterDataLayerTypeKind), // 64
    Row(kGPDataFileTypeKind), // 65
    Row(kGPInternetTiledLayerTypeKind), // 66
    Row(kGPMapServerLayerTypeKind), // 67
    Row(L"GPSceneServiceLayer", CLSID_GPSceneServiceLayerType, 4130, 4129, 4131), // 68
    Row(kGP3DTilesLayerTypeKind), // 69
    Row(kGPVectorLayerTypeKind), // 70
    Row(L"GPKMLLayer", CLSID_GPKMLLayerType, 4824, 4825, 4826), // 71
    Row(L"GPBuildingLayer", CLSID_GPBuildingLayerType, 4136, 4135, 4134), // 72
    Row(L"GPBuildingDisciplineLayer", CLSID_GPBuildingDisciplineLayerType, 4137, 4138, 4139), // 73
    Row(L"GPBuildingSceneLayer", CLSID_GPBuildingSceneLayerType, 4146, 4145, 4147), // 74
    Row(L"GPBuildingSceneDisciplineLayer", CLSID_GPBuildingSceneDisciplineLayerType, 4149, 4148, 4150), // 75
    Row(kGPElevationSurfaceLayerTypeKind), // 76
    Row(kGPAnnotationLayerTypeKind), // 77
    Row(kGP3DObjectFeatureLayerTypeKind), // 78
    Row(kGPGraphicsLayerTypeKind), // 79
    Row(kGPDimensionLayerTypeKind), // 80
    Row(kGPCatalogLayerTypeKind), // 81
    Row(L"GPTrajectoryLayer", CLSID_GPTrajectoryLayerType, 4859, 4858, 4860), // 82
    Row(kGPOrientedImageryLayerTypeKind), // 83
    Row(kGPPairwiseWeightsTableTypeKind), // 84
    Row(L"GPKnowledgeGraphLayer", CLSID_GPKnowledgeGraphLayerType, 4877, 4878, 4876), // 85
}};

} // namespace

// The span's length is the declared 85, whatever the number of Row lines. One line too few would
// leave a last entry without name or class id, and one too many does not compile. The trailing
// numbers count from one, so GPMosaicLayer, marked 21, sits at index 20.
std::span<DataTypeDescriptor> DataTypeDescriptors() noexcept { return g_descriptors; }

// Has to finish before a reader relies on xmlNamespace. It takes no lock, so its place is in
// start-up, ahead of the class table that is built after it.
void FillDataTypeDescriptorNamespaces() noexcept
{
    // The loop variable is a reference because the rows themselves are to change; a copy would
    // leave the table's fields null.
    for (DataTypeDescriptor& row : g_descriptors)
        row.xmlNamespace = DEConstants::c_kavoDataTypeNamespace;
}

} // namespace kavo
