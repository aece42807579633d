// The data type descriptor table held against its published rows: every
// row's name, labels and type class, in order; and each built type's row
// and class fed by the same record.
#include "framework/DataTypeDescriptors.h"

#include "com/guid.h"
#include "elemfound/GPName.h"
#include "layers/FeatureLayerKinds.h"
#include "layers/LayerClasses.h"
#include "layers/LayerKinds.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "server/StringTable.h"
#include "support/ScopedClassList.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "values/GPBoolean.h"
#include "values/GPDataFile.h"
#include "values/GPDate.h"
#include "values/GPDouble.h"
#include "values/GPEncryptedString.h"
#include "values/GPLong.h"
#include "values/GPString.h"
#include "values/GPStringHidden.h"
#include "values/GPVariant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavo {
namespace {

// The descriptor table is checked from two directions. The first test walks it by position, turns
// string ids into text and compares that with the literals below, so a moved, added or reworded
// row fails. The other two start from a kind record, find its row by name, create the class the
// row points to and ask that object for its name and label. Creation goes by class id, so those
// two first install the classes for their own scope, while the first reads data alone and needs
// none.
struct PublishedRow {
    // The key by which the other tests find a row in the real table, compared there as exact text.
    const wchar_t* name;
    // The label as loaded text. The real row holds a string id instead, so a change to either the
    // id or the string resource shows up as a mismatch.
    const wchar_t* displayName;
    // Often the same text as the display name, but kept apart because some rows differ: GPLong is
    // shown as "Long" and described as "Long Integer".
    const wchar_t* description;
    // The text is "Data Type" in all rows but DEGeoDatasetType, which has "Geodataset".
    const wchar_t* category;
    // The class id in the form StringFromGUID2 writes, with braces and upper-case hexadecimal
    // digits. It is compared as text, so a lower-case digit here would fail even for the same id.
    const wchar_t* typeClass;
};

// The 85 rows in their published order.
constexpr PublishedRow kPublished[] = {
    {L"GPBoolean", L"Boolean", L"Boolean data type", L"Data Type", L"{2C90766B-5023-4672-853C-54D4A658AFFE}"},
    {L"GPDate", L"Date", L"Date", L"Data Type", L"{753BD649-CAEC-4594-A2A0-3D11070AB800}"},
    {L"GPLong", L"Long", L"Long Integer", L"Data Type", L"{B680A910-7C41-4F40-A6E7-14B921265D86}"},
    {L"GPDouble", L"Double", L"Double", L"Data Type", L"{2F418EF4-0FB4-40DB-9780-B5EE3926143E}"},
    {L"GPString", L"String", L"String", L"Data Type", L"{33292DAC-A6C4-40E3-89FA-F20FC4EC6EB9}"},
    {L"GPStringHidden", L"String Hidden", L"Hidden String", L"Data Type", L"{714A5D46-D45A-4745-B9AF-C9112D3C68A3}"},
    {L"GPEncryptedString", L"Encrypted String", L"Encrypted String", L"Data Type", L"{73C211E5-05CE-4FE9-9E97-E3BE55EEC797}"},
    {L"GPEnvelope", L"Envelope", L"Envelope", L"Data Type", L"{537CE430-2F16-4E6B-862E-72304F451499}"},
    {L"GPSpatialReference", L"Spatial Reference", L"Spatial Reference", L"Data Type", L"{B58872AC-834D-443C-B05A-E4CBDEA4E3A1}"},
    {L"GPPoint", L"Point", L"Point", L"Data Type", L"{43CF63E5-CED0-4921-90C4-64283BA1E87C}"},
    {L"GPPolygon", L"Polygon", L"Polygon", L"Data Type", L"{213E3C7F-1CC9-4988-8F3F-A28740D1C6FB}"},
    {L"GPLine", L"Line", L"Line", L"Data Type", L"{A34980AC-1341-497D-81A7-D2595A342F28}"},
    {L"GPLayout", L"Layout", L"Layout", L"Data Type", L"{AC9CE6FF-1628-47BA-90B2-D585360AEEA3}"},
    {L"GPReport", L"Report", L"Report", L"Data Type", L"{6FA1B206-53DC-41D7-8343-710FC877E1B7}"},
    {L"GPMap", L"Map", L"Map", L"Data Type", L"{EDBE6525-4170-4A88-863A-918428D8886B}"},
    {L"GPLayer", L"Layer", L"Layer", L"Data Type", L"{2340AF90-C51E-48B3-87A5-9D55A60FC30F}"},
    {L"GPFeatureLayer", L"Feature Layer", L"Feature Layer", L"Data Type", L"{955A71B9-BF2B-47E0-A815-3B6AEE75CD31}"},
    {L"GPTopologyLayer", L"Topology Layer", L"Topology Layer", L"Data Type", L"{327A7B2F-2F90-443D-98BD-56670F3F6492}"},
    {L"GPRasterLayer", L"Raster Layer", L"Raster Layer", L"Data Type", L"{31C46933-B2CF-4226-A708-B798DA44EA51}"},
    {L"GPRasterCatalogLayer", L"Raster Catalog Layer", L"Raster Catalog Layer", L"Data Type", L"{30A6D32F-F02E-4107-896C-BDA10F67BA35}"},
    {L"GPMosaicLayer", L"Mosaic Layer", L"Mosaic Layer", L"Data Type", L"{EC9EE977-81D4-4BBF-B6FF-42445FFB6A37}"},
    {L"GPRasterBuilder", L"Raster Type", L"Raster Type", L"Data Type", L"{7D879108-039C-4F3A-8457-495AACB0AC63}"},
    {L"GPRouteMeasureEventProperties", L"Route Measure Event Properties", L"Route Measure Event Properties", L"Data Type", L"{5714BB1D-9C50-4EBE-8885-B7E3DBD301FC}"},
    {L"GPTinLayer", L"TIN Layer", L"TIN Layer", L"Data Type", L"{90EFF706-1A9D-448A-80A5-BAFA22319101}"},
    {L"GPTableView", L"Table View", L"Table View", L"Data Type", L"{BEB0C568-681A-49B7-A104-99CF284501F4}"},
    {L"GPFieldInfo", L"Field Info", L"Field Info", L"Data Type", L"{0602F3B9-E9F6-49D8-9C54-6E13E47F06C3}"},
    {L"GPFieldMapping", L"Field Mappings", L"Field Mappings", L"Data Type", L"{92AD7ED4-25DE-45BC-B460-BEE20AFF7769}"},
    {L"GPTimeUnit", L"Time Unit", L"Time Unit", L"Data Type", L"{133C7DB7-D7BE-4ECB-94B1-E152DF7235CF}"},
    {L"GPLinearUnit", L"Linear Unit", L"Linear Unit", L"Data Type", L"{6FCFE362-9E99-487E-867D-BBE96365AF8F}"},
    {L"GPArealUnit", L"Areal Unit", L"Areal Unit", L"Data Type", L"{9D28E204-B2AE-4576-B06B-91938B49732E}"},
    {L"GPRandomNumberGenerator", L"Random Number Generator", L"Random Number Generator", L"Data Type", L"{9639CDBB-49CE-45F7-BFC4-62103D450810}"},
    {L"GPType", L"Any value", L"Any value", L"Data Type", L"{69AED191-0644-4985-AF1E-F4C4374C4C70}"},
    {L"DEType", L"Data Element", L"Data Element", L"Data Type", L"{7949875A-9A3F-4FB5-B4F3-388739153422}"},
    {L"DEDatasetType", L"Dataset", L"Dataset", L"Data Type", L"{F01AFA4E-875B-4E31-AEBF-184F924724BF}"},
    {L"DEGeoDatasetType", L"Geodataset", L"Geodataset", L"Geodataset", L"{7F964ACD-0FEE-4A5C-882D-3591FE2AD780}"},
    {L"GPSQLExpression", L"SQL Expression", L"SQL Expression", L"Data Type", L"{BA73590F-5F77-47AF-AA9D-69A1489F5020}"},
    {L"GPINFOExpression", L"INFO Expression", L"INFO Expression", L"Data Type", L"{B5F37D3B-59A9-45DD-8F9C-C3D8BD226D79}"},
    {L"GPExtent", L"Extent", L"Extent data type", L"Data Type", L"{A523C978-BE34-4E9E-9439-71F483F4538F}"},
    {L"GPCoordinateSystem", L"Coordinate System", L"Coordinate System", L"Data Type", L"{7C9BDD1E-EAEB-4468-BC61-5572F460DCBC}"},
    {L"GPXYDomain", L"XY Domain", L"XY Domain", L"Data Type", L"{2CE48D8A-83E0-47B4-A979-636C46DB9C4B}"},
    {L"GPZDomain", L"Z Domain", L"Z Domain", L"Data Type", L"{24B10698-DFC8-491D-BE10-ABE71C05EE71}"},
    {L"GPMDomain", L"M Domain", L"M Domain", L"Data Type", L"{F8319703-04D0-4FA7-809D-62367E7AA8DE}"},
    {L"GPGroupLayer", L"Group Layer", L"Group Layer", L"Data Type", L"{74E68823-FE6C-4234-9E31-8C51BB144078}"},
    {L"GPCompositeLayer", L"Composite Layer", L"Composite Layer", L"Data Type", L"{F2670EEF-BA0C-45E1-8EC1-402686C2F6C4}"},
    {L"GPNetworkDatasetLayer", L"Network Dataset Layer", L"Network Dataset Layer", L"Data Type", L"{92694B15-FE2B-4437-9F14-AAB8E3D746BC}"},
    {L"GPNetworkDataSource", L"Network Data Source", L"Network Data Source", L"Data Type", L"{808C45F8-F692-4B35-AD70-FD55435D55F5}"},
    {L"GPUtilityNetworkLayer", L"Utility Network Layer", L"Utility Network Layer", L"Data Type", L"{EBC1CE6D-C215-4FC7-8180-03F765D4A0EF}"},
    {L"GPTraceNetworkLayer", L"Trace Network Layer", L"Trace Network Layer", L"Data Type", L"{F1CB8F56-764D-4E4D-A451-1F1DDF6A8AE5}"},
    {L"GPDiagramLayer", L"Diagram Layer", L"Diagram Layer", L"Data Type", L"{F5CF3DCB-3514-4400-845E-A6AAA69EC406}"},
    {L"GPVariant", L"Variant", L"Variant", L"Data Type", L"{099DDB6D-34D8-476A-B97F-8D41EA6D8602}"},
    {L"GPTerrainLayer", L"Terrain Layer", L"Terrain Layer", L"Data Type", L"{CBD7604F-3625-4511-ACB0-6912690DFEE1}"},
    {L"GPLasDatasetLayer", L"LAS Dataset Layer", L"LAS Dataset Layer", L"Data Type", L"{3049BD39-6BC1-41FD-BEF4-55015DF0E402}"},
    {L"GPRecordSet", L"Record Set", L"Record Set", L"Data Type", L"{8E899C4E-B519-4ADD-AE4F-A16DF1E16075}"},
    {L"GPFeatureRecordSetLayer", L"Feature Set", L"Feature Set", L"Data Type", L"{066DB363-BC31-468B-BDD1-D5E68E255041}"},
    {L"DEToolbox", L"Toolbox", L"Toolbox", L"Data Type", L"{1096C79A-C554-4E3A-9898-CC9BDC20FE24}"},
    {L"DETool", L"Tool", L"Tool", L"Data Type", L"{34663EB0-0796-47BB-8845-B56523385A7B}"},
    {L"GPGraphDataTable", L"Graph Data Table", L"Graph Data Table", L"Data Type", L"{DD1972D2-0C7A-4F5E-959C-CD2D5CCED50A}"},
    {L"GPGraph", L"Graph", L"Graph", L"Data Type", L"{26995EBF-EFDF-4127-89BC-CBDD4B288053}"},
    {L"GPCadastralFabricLayer", L"Parcel Fabric Layer for Mirvane", L"Parcel Fabric Layer for Mirvane", L"Data Type", L"{CF42933A-35FA-4C4C-92C4-F6699B95D281}"},
    {L"GPParcelLayer", L"Parcel Fabric Layer", L"Parcel Fabric Layer", L"Data Type", L"{DC53BF7D-9AEC-4DB0-9355-ADB6B00DF03D}"},
    {L"GPVoxelLayer", L"Voxel Layer", L"Voxel Layer", L"Data Type", L"{CE984511-5AB8-4EB8-8A1B-605706BDA3DB}"},
    {L"GPCellSizeXY", L"Cell Size XY", L"Cell Size XY", L"Data Type", L"{63DC53EE-FE9F-44AA-9802-CD4B99380B5B}"},
    {L"GPCalculatorExpression", L"Calculator Expression", L"Calculator Expression", L"Data Type", L"{958E65E6-79DF-4AEF-A8E2-AB3ACEACAE9A}"},
    {L"GPRasterDataLayer", L"Raster Data Layer", L"Raster Data Layer", L"Data Type", L"{7C798B94-A88D-4EEB-84DA-76E83C75A6F8}"},
    {L"GPDataFile", L"Data File", L"Data File", L"Data Type", L"{226BEB3F-98F2-4240-A9CE-3ED7F81DF106}"},
    {L"GPInternetTiledLayer", L"Internet Tiled Layer", L"Internet Tiled Layer", L"Data Type", L"{823ADE1B-D4B2-4402-8D28-A6F194916AAF}"},
    {L"GPMapServerLayer", L"Map Server Layer", L"Map Server Layer", L"Data Type", L"{053D9C46-499B-4F4F-8A10-AD8992A9262C}"},
    {L"GPSceneServiceLayer", L"Scene Layer", L"Scene Layer", L"Data Type", L"{65D65CEE-6655-4DB8-951F-0B40FA207D01}"},
    {L"GP3DTilesLayer", L"3D Tiles Layer", L"3D Tiles Layer", L"Data Type", L"{0A19C633-F321-4449-ABE4-C130B1274AFD}"},
    {L"GPVectorLayer", L"Vector Tile Layer", L"Vector Tile Layer", L"Data Type", L"{2D5488F2-B8A4-4DAA-ACC1-DF770A1FA663}"},
    {L"GPKMLLayer", L"KML Layer", L"KML Layer", L"Data Type", L"{DE940D35-830C-42CB-ACA3-02533CDF90C0}"},
    {L"GPBuildingLayer", L"Building Layer", L"Building Layer", L"Data Type", L"{265EE3F7-1FDB-4C16-9F0E-665DEAED5082}"},
    {L"GPBuildingDisciplineLayer", L"Buillding Discipline Layer", L"Building Discipline Layer", L"Data Type", L"{57FC92FA-2EEE-4709-9E32-34DA2B99963D}"},
    {L"GPBuildingSceneLayer", L"Building Scene Layer", L"Building Scene Layer", L"Data Type", L"{E085717E-0A2E-455F-9986-973F6DBFA419}"},
    {L"GPBuildingSceneDisciplineLayer", L"Building Discipline Scene Layer", L"Building Discipline Scene Layer", L"Data Type", L"{47706877-2896-428A-9677-07326B9C2FAB}"},
    {L"GPElevationSurfaceLayer", L"Elevation Surface Layer", L"Elevation Surface Layer", L"Data Type", L"{6FED45FA-8F3D-4CB6-ACF6-A146936161F1}"},
    {L"GPAnnotationLayer", L"Annotation Layer", L"Annotation Layer", L"Data Type", L"{D20F4EDE-BF63-4E2A-957D-B3EF11FE1A46}"},
    {L"GP3DObjectFeatureLayer", L"3D Object Feature Layer", L"3D Object Feature Layer", L"Data Type", L"{E6E1800C-5942-4836-8367-EBE5A7472609}"},
    {L"GPGraphicsLayer", L"Graphics Layer", L"Graphics Layer", L"Data Type", L"{EDE85395-2737-4FFB-AC64-21F962BD2036}"},
    {L"GPDimensionLayer", L"Dimension Layer", L"Dimension Layer", L"Data Type", L"{8EAC61B1-837C-4C9A-BD2B-474DC57E3243}"},
    {L"GPCatalogLayer", L"Catalog Layer", L"Catalog Layer", L"Data Type", L"{3FCF76EF-A07B-4D64-A345-FDA7AE57C5B5}"},
    {L"GPTrajectoryLayer", L"Trajectory Layer", L"Trajectory Layer", L"Data Type", L"{49272B74-536D-43EC-A92A-05449CC1882E}"},
    {L"GPOrientedImageryLayer", L"Oriented Imagery Layer", L"Oriented Imagery Layer", L"Data Type", L"{4B755B75-0574-43F1-B32A-F5CFC49B16C7}"},
    {L"GPPairwiseWeightsTable", L"Pairwise Weights Table", L"Pairwise Weights Table", L"Data Type", L"{BAF4DFFA-12DD-4BA2-90ED-29B6304A2629}"},
    {L"GPKnowledgeGraphLayer", L"Knowledge Graph Layer", L"Knowledge Graph Layer", L"Data Type", L"{3D367DB8-9A67-4CE6-ABD8-5FED0A4E0739}"},
};

// Gives the id as braced text, so that expected ids can stand in the table as plain literals and a
// mismatch prints both in readable form.
std::wstring GuidText(const GUID& guid)
{
    // The braced form takes 38 characters and a terminating null, 39 in all, so 40 is enough. With
    // too small a buffer StringFromGUID2 would return 0, and the result would not be the id.
    OLECHAR text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

TEST(DataTypeDescriptorTableTest, EveryRowIsThePublishedOne)
{
    const auto rows = DataTypeDescriptors();
    // The loop runs to the real table's length but also indexes the expected rows, so unequal
    // lengths must stop the test here. With one row more in the real table, the last pass would
    // read past the end of kPublished.
    ASSERT_EQ(std::size(kPublished), rows.size());
    // Rows are paired by position and not by name, so two swapped rows fail even if both are
    // otherwise right.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PublishedRow& expected = kPublished[i];
        const DataTypeDescriptor& row = rows[i];
        // Added to the message of a failure in this pass. Rows are counted from one: index 2 is
        // reported as "row 3 GPLong".
        SCOPED_TRACE(::testing::Message() << "row " << i + 1 << " " << expected.name);
        // Both sides are character pointers, so the string form of the check is needed; EXPECT_EQ
        // would compare the addresses.
        EXPECT_STREQ(expected.name, row.name);
        // The row's id goes through the string resources, so this covers the id and the text it
        // leads to in one step.
        EXPECT_EQ(expected.displayName, LoadResourceString(static_cast<UINT>(row.displayNameId)));
        EXPECT_EQ(expected.description, LoadResourceString(static_cast<UINT>(row.descriptionId)));
        EXPECT_EQ(expected.category, LoadResourceString(static_cast<UINT>(row.categoryId)));
        // The row holds the address of its class id, which is dereferenced and put into text to
        // match the literal.
        EXPECT_EQ(expected.typeClass, GuidText(*row.typeClassId));
        // The name class is the same for all rows, which is why PublishedRow has no member for it.
        EXPECT_EQ(CLSID_GPDataTypeName, *row.nameClassId);
    }
}

// A built type's class answers what its row says: one record feeds both.
TEST(DataTypeDescriptorTableTest, BuiltTypesAnswerTheirRows)
{
    // Must stay in scope for the whole loop, because the types and their values are created by
    // class id further down.
    testing::ScopedValueClasses classes;
    // The order of this list doesn't matter, as rows are looked up by name. A type added here
    // needs a row in the table and its class among those installed above.
    const DataTypeKind* built[] = {&kGPBooleanTypeKind, &kGPLongTypeKind, &kGPDoubleTypeKind, &kGPStringTypeKind,
                                   &kGPStringHiddenTypeKind, &kGPDateTypeKind, &kGPVariantTypeKind,
                                   &kGPEncryptedStringTypeKind, &kGPDataFileTypeKind};
    for (const DataTypeKind* kind : built) {
        // Names the kind in a failure message, since the loop would otherwise not show which one
        // failed.
        SCOPED_TRACE(kind->Name());
        // Stays null when no row has the kind's name, and the assertion after the loop then ends
        // the test before the pointer is used.
        const DataTypeDescriptor* row = nullptr;
        // The address of a row is kept after this loop ends, so the rows must live longer than the
        // range the call returns. The loop doesn't stop at a match: if a name occurred twice, the
        // later row would be taken.
        for (const DataTypeDescriptor& candidate : DataTypeDescriptors())
            if (std::wstring_view(candidate.name) == kind->Name())
                row = &candidate;
        ASSERT_NE(nullptr, row);
        // The ids are compared by value, so kind and row may refer to different constants that
        // hold the same id.
        EXPECT_EQ(*kind->identity.clsid, *row->typeClassId);

        ComPtr<IGPDataType> type;
        // The type is made from the row's id and not from the kind's, so what follows tests the
        // path a reader of the table would take.
        ASSERT_EQ(S_OK, OxCreateInstance(*row->typeClassId, type));
        // The live object is asked for its name, which ties the row to what the class really
        // answers and not just to the kind record.
        EXPECT_EQ(row->name, testing::TextOf(type.get(), &IGPDataType::get_Name));
        // The row's id is loaded as text first, because the type hands out its display name as a
        // string.
        EXPECT_EQ(LoadResourceString(static_cast<UINT>(row->displayNameId)),
                  testing::TextOf(type.get(), &IGPDataType::get_DisplayName));
        ComPtr<IGPValue> value;
        // The type makes a value with no further input, which is passed as null. The value is then
        // checked against the kind's record in two ways: by its class id and by the interface it
        // offers.
        ASSERT_EQ(S_OK, type->CreateValue(nullptr, value.put()));
        // Starts as the null id, so a call that reported success without writing anything would
        // not match the value class below.
        CLSID valueClass = GUID_NULL;
        // The value names its own class through its persistence interface, so the check doesn't
        // depend on how the type created it.
        ASSERT_EQ(S_OK, QueryAs<IPersistStream>(value.get())->GetClassID(&valueClass));
        EXPECT_EQ(*kind->value->clsid, valueClass);
        ComPtr<IUnknown> accepted;
        // The kind also records which interface its values offer. A class with the right id that
        // lacks this interface would fail here.
        EXPECT_EQ(S_OK, value->QueryInterface(kind->valueInterface, accepted.put_void()));
    }
}

// The layer types' rows are their kinds' records: each row of a kind with a
// type names the type's class, and the class made by it answers the row.
TEST(DataTypeDescriptorTableTest, LayerTypesAnswerTheirRows)
{
    // The list is filled completely before the scoped installer below is built from it.
    std::vector<testing::ListedClass> listed;
    // The last member is true for a class whose identity names a data type class and false for the
    // others.
    for (const ClassMaker& maker : LayerClassMakers())
        listed.push_back({maker.identity, maker.makeFactory, maker.identity->dataTypeClass != nullptr});
    // Keeps the layer classes installed until the test ends, so both the lookup and the creation
    // by class id in the loop fall within its life.
    testing::ScopedClassList classes(listed);
    // Collects the addresses of the kinds from two separate arrays, so that one loop can treat
    // them alike. The kinds themselves are not copied, which lets the loop compare an address with
    // that of kGPSubtypeLayerKind.
    std::vector<const LayerKind*> layers(std::begin(kLayerKinds), std::end(kLayerKinds));
    layers.insert(layers.end(), std::begin(kFeatureLayerKinds), std::end(kFeatureLayerKinds));
    // Goes from kinds to rows, so a kind without a row fails, while a row that no kind claims goes
    // unnoticed here. The row-by-row test covers such rows.
    for (const LayerKind* layer : layers) {
        // The subtype layer's type has no row.
        if (!layer->type || layer == &kGPSubtypeLayerKind)
            continue;
        // The pointer was tested for null just above, so a kind without a type never gets here.
        const DataTypeKind& kind = *layer->type;
        SCOPED_TRACE(kind.Name());
        // The lookup works as in the test above: by exact name, with null left over when nothing
        // matches.
        const DataTypeDescriptor* row = nullptr;
        for (const DataTypeDescriptor& candidate : DataTypeDescriptors())
            if (std::wstring_view(candidate.name) == kind.Name())
                row = &candidate;
        ASSERT_NE(nullptr, row);
        EXPECT_EQ(*kind.identity.clsid, *row->typeClassId);
        // The ids are compared as numbers here, which is stricter than comparing the text: two ids
        // that load the same string would still fail.
        EXPECT_EQ(kind.displayNameId, row->displayNameId);
        ComPtr<IGPDataType> type;
        // Fails if the row names a class that the layer makers don't supply, even when the row
        // itself agrees with the kind.
        ASSERT_EQ(S_OK, OxCreateInstance(*row->typeClassId, type));
        EXPECT_EQ(row->name, testing::TextOf(type.get(), &IGPDataType::get_Name));
        // The text check completes the chain from kind to row to live class. Values are not
        // created for layer types, unlike in the test of the built types.
        EXPECT_EQ(LoadResourceString(static_cast<UINT>(row->displayNameId)),
                  testing::TextOf(type.get(), &IGPDataType::get_DisplayName));
    }
}

} // namespace
} // namespace kavo
