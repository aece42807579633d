// The library's class table against the whole list of its 286 classes: each
// row that is built stands at its place in the list, with the list's class
// identifier, registered name, singleton flag and categories, and its
// factory's objects name the class at their identity. Rows not built yet
// are passed over by name, so the check grows with the table.
#include "server/CoclassTable.h"

#include "server/ClassTableLookup.h"
#include "server/Module.h"

#include <gtest/gtest.h>

#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The category identifiers are written out here in full, so the comparison with the table's rows
// does not lean on the table's own constants. They are compared by value: a row may point at its
// own copy of the same identifier.
constexpr CATID kDataTypeFactories = MakeGuid("{9E9B6AB1-38E8-46BE-B5B2-C0B1AD46E8D5}");
constexpr CATID kToolboxAnalyzers = MakeGuid("{B441479D-4FE1-42FB-ABF1-DB4ACCE2EAA5}");
constexpr CATID kToolAnalyzers = MakeGuid("{26E079CD-6FB7-40D3-94F7-ED5438E072C5}");
// Used only together with the tool analyzer category, and then as the second of the two; see
// CategoriesOf for the order.
constexpr CATID kClientToolAnalyzers = MakeGuid("{6089AD9B-4550-4FFA-95EA-66A7E7BBBF50}");
// Carried by the seven parser classes at positions 271 to 277.
constexpr CATID kCatalogPathParsers = MakeGuid("{7BF26B1F-C776-11D2-9F24-00C04F6BC69E}");

// Names the combinations of categories that occur in the list, not single categories. A class with
// two categories therefore has a value of its own, and a new combination needs a new enumerator
// and a case in CategoriesOf.
enum class Cats { None, DataTypeFactories, ToolboxAnalyzers, ToolAnalyzers, ToolAndClientToolAnalyzers, CatalogPathParsers };

// Turns a combination into the identifiers a row should carry, in slot order. The caller compares
// entry 0 with slot 0 and so on, so the order of the braces matters. The result must not be longer
// than kMaxRowCategories, because the comparison walks the slots and would pass over entries
// beyond the last one.
std::vector<CATID> CategoriesOf(Cats cats)
{
    // There is no default case, so a compiler that warns about switches over enumerations can
    // point out an enumerator that was added without its identifiers.
    switch (cats) {
    case Cats::None:
        // An empty result is a real expectation: with no entries, the caller requires each
        // category slot of the row to be null.
        return {};
    case Cats::DataTypeFactories:
        return {kDataTypeFactories};
    case Cats::ToolboxAnalyzers:
        return {kToolboxAnalyzers};
    case Cats::ToolAnalyzers:
        return {kToolAnalyzers};
    case Cats::ToolAndClientToolAnalyzers:
        // Tool analyzers come first. With the two swapped, both slots of an otherwise correct row
        // would be reported as wrong.
        return {kToolAnalyzers, kClientToolAnalyzers};
    case Cats::CatalogPathParsers:
        return {kCatalogPathParsers};
    }
    // Reached only by a value outside the enumerators, since each case returns. It gives the
    // function a result on that path too.
    return {};
}

// One expected row of the class table. It is a plain aggregate with defaults, so the whole list
// can be a compile-time constant and an ordinary class needs only its name and identifier.
// Initialization goes by position: a row that sets the last member must also spell out the two
// before it, as DEDatasetType does with false and Cats::None ahead of its text.
struct ListedClass {
    // The key by which a table row finds its entry. The whole text has to match, including upper
    // and lower case, and it must be unique in the list, because the search stops at the first
    // hit.
    const wchar_t* registeredName;
    // Expected in three places: in the table's row, from the object's GetClassID, and from
    // GetCLSID on its IClassID interface.
    CLSID clsid;
    // True for five classes, at positions 1, 213, 270, 279 and 284. The row's flag and the kind of
    // its factory are both checked against it.
    bool singleton = false;
    // Held as an enumerator because a vector with contents cannot be stored in a constexpr array;
    // CategoriesOf expands it when the test runs.
    Cats categories = Cats::None;
    // What the class's objects answer from GetClassNameW, where it is not
    // the registered name.
    const wchar_t* classNameText = nullptr;
};

// Every creatable class, in table order (the comments give positions).
constexpr ListedClass kListedClasses[] = {
    {L"GPDataTypeFactory", MakeGuid("{E41CFD44-5741-4F2B-8ACE-1A49E146D329}"), true, Cats::DataTypeFactories}, // 1
    {L"GPFunctionName", MakeGuid("{9A332F42-377F-4213-954B-B68CC8B9CE46}")},
    {L"GPMultiValueTypeName", MakeGuid("{35DE3370-678E-40FB-9B7E-FFAF08224B99}")},
    {L"GPValueTableTypeName", MakeGuid("{65521A5F-7DA6-4893-AE58-F70FD3CD1DEE}")},
    {L"GPValueTableTypeNameProperty", MakeGuid("{BCBAB8F3-85D8-4E59-B582-0B9D583A7106}")},
    {L"GPCompositeDataTypeName", MakeGuid("{409F1684-A968-43ED-9C7A-747B6E66CADD}")},
    {L"GPGraphDataTableTypeName", MakeGuid("{6B4F4815-00B3-4B5F-BA22-E763952273E5}")},
    {L"GPGraphDataTableType", MakeGuid("{DD1972D2-0C7A-4F5E-959C-CD2D5CCED50A}")},
    {L"GPGraphDataTable", MakeGuid("{15D5D06B-9BA8-4256-B5D5-D32EF707D29C}")},
    {L"GPGraphType", MakeGuid("{26995EBF-EFDF-4127-89BC-CBDD4B288053}")},
    {L"GPGraph", MakeGuid("{5DE89480-6059-45D8-A35B-7DFC48F45E54}")}, // 11
    {L"GPBoolean", MakeGuid("{66E9D559-5E0E-45B4-ADA8-D7C207BA6B49}")},
    {L"GPBooleanType", MakeGuid("{2C90766B-5023-4672-853C-54D4A658AFFE}")},
    {L"GPLong", MakeGuid("{30ED7F47-12D9-4C9B-BE8B-7A0AE386E574}")},
    {L"GPLongType", MakeGuid("{B680A910-7C41-4F40-A6E7-14B921265D86}")},
    {L"GPDouble", MakeGuid("{374C4574-5D6E-4D77-9A67-5489C6BBE932}")},
    {L"GPDoubleType", MakeGuid("{2F418EF4-0FB4-40DB-9780-B5EE3926143E}")},
    {L"GPString", MakeGuid("{6A348533-B667-4A05-ABB0-0024110D17F0}")},
    {L"GPStringType", MakeGuid("{33292DAC-A6C4-40E3-89FA-F20FC4EC6EB9}")},
    {L"GPStringHidden", MakeGuid("{94CFEB8F-482E-4896-B3FC-5A727ED5DF74}")},
    {L"GPStringHiddenType", MakeGuid("{714A5D46-D45A-4745-B9AF-C9112D3C68A3}")}, // 21
    {L"GPEncryptedString", MakeGuid("{B76CD4DB-843B-4723-B174-A0833095F866}")},
    {L"GPEncryptedStringType", MakeGuid("{73C211E5-05CE-4FE9-9E97-E3BE55EEC797}")},
    {L"GPDate", MakeGuid("{BED6F22B-AD8E-440E-8DD5-B416396B6FD4}")},
    {L"GPDateType", MakeGuid("{753BD649-CAEC-4594-A2A0-3D11070AB800}")},
    {L"GPVariant", MakeGuid("{5B82FF5E-3115-40E4-BAC8-E62105CA2811}")},
    {L"GPVariantType", MakeGuid("{099DDB6D-34D8-476A-B97F-8D41EA6D8602}")},
    {L"GPEnvelope", MakeGuid("{01A9676B-E251-4A40-8544-5E5B65E2983C}")},
    {L"GPEnvelopeType", MakeGuid("{537CE430-2F16-4E6B-862E-72304F451499}")},
    {L"GPSpatialReference", MakeGuid("{503307EA-4131-456B-9B9A-15989534BE4D}")},
    {L"GPSpatialReferenceType", MakeGuid("{B58872AC-834D-443C-B05A-E4CBDEA4E3A1}")}, // 31
    {L"GPCoordinateSystem", MakeGuid("{B3E1D7ED-A8D6-44A7-A911-817C361B574C}")},
    {L"GPCoordinateSystemType", MakeGuid("{7C9BDD1E-EAEB-4468-BC61-5572F460DCBC}")},
    {L"GPXYDomain", MakeGuid("{9776287B-3D47-4DB7-801C-D679D7AA6872}")},
    {L"GPXYDomainType", MakeGuid("{2CE48D8A-83E0-47B4-A979-636C46DB9C4B}")},
    {L"GPZDomain", MakeGuid("{44F4FE86-8870-4375-A9C2-96AEBB9DE3BC}")},
    {L"GPZDomainType", MakeGuid("{24B10698-DFC8-491D-BE10-ABE71C05EE71}")},
    {L"GPMDomain", MakeGuid("{84259B9E-73C9-462A-BEB1-3BB3051E593A}")},
    {L"GPMDomainType", MakeGuid("{F8319703-04D0-4FA7-809D-62367E7AA8DE}")},
    {L"GPPoint", MakeGuid("{A1E93082-BABE-4D44-8CE3-4637748EDDDD}")},
    {L"GPPointType", MakeGuid("{43CF63E5-CED0-4921-90C4-64283BA1E87C}")}, // 41
    {L"GPPolygon", MakeGuid("{EC1B8F0B-DF38-4444-BE03-0116E09537DF}")},
    {L"GPPolygonType", MakeGuid("{213E3C7F-1CC9-4988-8F3F-A28740D1C6FB}")},
    {L"GPLine", MakeGuid("{435F80E4-6DB2-476B-B977-B06BFF52F978}")},
    {L"GPLineType", MakeGuid("{A34980AC-1341-497D-81A7-D2595A342F28}")},
    {L"GPTimeUnit", MakeGuid("{4F5249B5-5190-45BE-AB45-02EF3829AFA5}")},
    {L"GPTimeUnitType", MakeGuid("{133C7DB7-D7BE-4ECB-94B1-E152DF7235CF}")},
    {L"GPLinearUnit", MakeGuid("{842DE5C7-80FB-4C41-8621-69DEAD3CC024}")},
    {L"GPLinearUnitType", MakeGuid("{6FCFE362-9E99-487E-867D-BBE96365AF8F}")},
    {L"GPArealUnit", MakeGuid("{62C28A96-B84E-49F8-ACF5-0B1B5A87EF08}")},
    {L"GPArealUnitType", MakeGuid("{9D28E204-B2AE-4576-B06B-91938B49732E}")}, // 51
    {L"GPType", MakeGuid("{69AED191-0644-4985-AF1E-F4C4374C4C70}")},
    {L"DEType", MakeGuid("{7949875A-9A3F-4FB5-B4F3-388739153422}")},
    {L"DEDatasetType", MakeGuid("{F01AFA4E-875B-4E31-AEBF-184F924724BF}"), false, Cats::None, L"COMDEDatasetType"},
    {L"DEGeoDatasetType", MakeGuid("{7F964ACD-0FEE-4A5C-882D-3591FE2AD780}"), false, Cats::None, L"COMDEGeoDatasetType"},
    {L"GPSQLExpression", MakeGuid("{F966FB74-EA71-41C7-A848-8D26A71DB91A}")},
    {L"GPSQLExpressionType", MakeGuid("{BA73590F-5F77-47AF-AA9D-69A1489F5020}")},
    {L"GPINFOExpression", MakeGuid("{32A265A6-78D2-49A5-A65B-572973A7B6A0}")},
    {L"GPINFOExpressionType", MakeGuid("{B5F37D3B-59A9-45DD-8F9C-C3D8BD226D79}")},
    {L"GPRandomNumberGenerator", MakeGuid("{A5C6674B-BCA6-46C8-8205-B5B958EEAEB9}")},
    {L"GPRandomNumberGeneratorType", MakeGuid("{9639CDBB-49CE-45F7-BFC4-62103D450810}")}, // 61
    {L"GPCellSizeXYType", MakeGuid("{63DC53EE-FE9F-44AA-9802-CD4B99380B5B}")},
    {L"GPCellSizeXY", MakeGuid("{4EB9896A-27B8-4CC2-A0C2-55E40D2E928C}")},
    {L"GPCalculatorExpressionType", MakeGuid("{958E65E6-79DF-4AEF-A8E2-AB3ACEACAE9A}")},
    {L"GPCalculatorExpression", MakeGuid("{952C38A0-4CEF-488A-8C99-7D19B6F74F91}")},
    {L"GPMultiValue", MakeGuid("{6A34BC94-06B2-481B-B104-6663C4A344EF}")},
    {L"GPMultiValueType", MakeGuid("{E798AAA9-F35B-48A1-8380-83165F8B1CB8}")},
    {L"GPValueTable", MakeGuid("{98A7A0CD-3282-44CD-90B7-4F39CDB85B84}")},
    {L"GPValueTableType", MakeGuid("{50E9D14F-745A-490A-BFE3-F79A19AA3E22}")},
    {L"GPPairwiseWeightsTable", MakeGuid("{1B462D35-0A97-4C27-BB35-151FA032A9F0}")},
    {L"GPPairwiseWeightsTableType", MakeGuid("{BAF4DFFA-12DD-4BA2-90ED-29B6304A2629}")}, // 71
    {L"GPFieldInfo", MakeGuid("{2ECE5CD7-8567-44C7-A6A3-C86FAF2B5550}")},
    {L"GPFieldInfoType", MakeGuid("{0602F3B9-E9F6-49D8-9C54-6E13E47F06C3}")},
    {L"GPFieldInfoProperty", MakeGuid("{1D752F2C-4AED-48AA-BCC2-0E6449ECD806}")},
    {L"GPFieldMapping", MakeGuid("{D9272DB9-F03C-4484-8FD2-8A5047B2CBB6}")},
    {L"GPFieldMappingType", MakeGuid("{92AD7ED4-25DE-45BC-B460-BEE20AFF7769}")},
    {L"GPFieldMap", MakeGuid("{DECF43A7-578A-48CA-BCA2-4B11148E2009}")},
    {L"GPCompositeDataType", MakeGuid("{69E51B7D-0E6E-4EF6-8BE8-275EB9281E13}")},
    {L"GPLayoutType", MakeGuid("{AC9CE6FF-1628-47BA-90B2-D585360AEEA3}")},
    {L"GPLayout", MakeGuid("{77E69B0C-0E78-4F90-A70C-0ABE177D4E68}")},
    {L"GPReportType", MakeGuid("{6FA1B206-53DC-41D7-8343-710FC877E1B7}")}, // 81
    {L"GPReport", MakeGuid("{6EA1215B-122D-4452-8769-7BC5714DC6E3}")},
    {L"GPMapType", MakeGuid("{EDBE6525-4170-4A88-863A-918428D8886B}")},
    {L"GPMap", MakeGuid("{BE37E34E-2B74-4D83-84BA-E29483AC37CA}")},
    {L"GPLayerType", MakeGuid("{2340AF90-C51E-48B3-87A5-9D55A60FC30F}")},
    {L"GPLayer", MakeGuid("{6A47591E-AA16-443E-B50D-D8926659A4E1}")},
    {L"GPFeatureLayer", MakeGuid("{0E3D6DF3-8D43-4A0E-8290-8AB86297AB17}")},
    {L"GPFeatureLayerType", MakeGuid("{955A71B9-BF2B-47E0-A815-3B6AEE75CD31}")},
    {L"GPRasterCatalogLayer", MakeGuid("{608F0FF1-DFEC-4881-A651-2BC5CE5ACD73}")},
    {L"GPRasterCatalogLayerType", MakeGuid("{30A6D32F-F02E-4107-896C-BDA10F67BA35}")},
    {L"GPAnnotationLayer", MakeGuid("{2A088D68-925C-4E31-86C3-4D9868811FEE}")}, // 91
    {L"GPAnnotationLayerType", MakeGuid("{D20F4EDE-BF63-4E2A-957D-B3EF11FE1A46}")},
    {L"GP3DObjectFeatureLayer", MakeGuid("{86113F53-E723-4C12-9E08-B0C0646AC6E3}")},
    {L"GP3DObjectFeatureLayerType", MakeGuid("{E6E1800C-5942-4836-8367-EBE5A7472609}")},
    {L"GPCatalogLayer", MakeGuid("{6661E9B2-EB7F-411D-9BD5-65B7B3A3C281}")},
    {L"GPCatalogLayerType", MakeGuid("{3FCF76EF-A07B-4D64-A345-FDA7AE57C5B5}")},
    {L"GPCatalogDynamicGroupLayer", MakeGuid("{10907EC7-825D-4689-99B8-B7546992BF41}")},
    {L"GPGraphicsLayer", MakeGuid("{297D18CE-F4FF-4533-9A4E-E1DFA95BF1B4}")},
    {L"GPGraphicsLayerType", MakeGuid("{EDE85395-2737-4FFB-AC64-21F962BD2036}")},
    {L"GPDimensionLayer", MakeGuid("{1A761B28-F0F8-44F6-9354-32FCD691B21D}")},
    {L"GPDimensionLayerType", MakeGuid("{8EAC61B1-837C-4C9A-BD2B-474DC57E3243}")}, // 101
    {L"GPSubtypeLayer", MakeGuid("{E3397E82-031F-41C8-B84F-C7ADC26DE352}")},
    {L"GPSubtypeLayerType", MakeGuid("{FC4590B5-3BFB-4E66-9C08-D62118B81939}")},
    {L"GPSubtypeTable", MakeGuid("{3CAF50A4-F909-4289-8C3A-0128E94332A2}")},
    {L"GPSubtypeTableType", MakeGuid("{6E12CC7A-F218-457F-B913-307BDEAE23E0}")},
    {L"GPMosaicLayer", MakeGuid("{BF2DB6EA-4517-44CB-A7C4-ADF9F63D4E35}")},
    {L"GPMosaicLayerType", MakeGuid("{EC9EE977-81D4-4BBF-B6FF-42445FFB6A37}")},
    {L"GPTrajectoryLayer", MakeGuid("{BD0B1481-C520-4754-AC10-07BC4402CC1D}")},
    {L"GPTrajectoryLayerType", MakeGuid("{49272B74-536D-43EC-A92A-05449CC1882E}")},
    {L"GPTopologyLayer", MakeGuid("{C17D7148-66E8-498D-855B-6C5D352EF69A}")},
    {L"GPTopologyLayerType", MakeGuid("{327A7B2F-2F90-443D-98BD-56670F3F6492}")}, // 111
    {L"GPGroupLayer", MakeGuid("{10957268-803E-4CB4-BD9C-C2B660B98BDF}")},
    {L"GPGroupLayerType", MakeGuid("{74E68823-FE6C-4234-9E31-8C51BB144078}")},
    {L"GPCompositeLayer", MakeGuid("{22994B51-C6BA-41FF-ABE6-549615441E3F}")},
    {L"GPCompositeLayerType", MakeGuid("{F2670EEF-BA0C-45E1-8EC1-402686C2F6C4}")},
    {L"GPRouteMeasureEventProperties", MakeGuid("{35527F95-BB45-4BCE-A813-EA1369E735BC}")},
    {L"GPRouteMeasureEventPropertiesType", MakeGuid("{5714BB1D-9C50-4EBE-8885-B7E3DBD301FC}")},
    {L"GPTinLayer", MakeGuid("{1FF73FB6-1D74-4722-A785-DFA1F8327AB5}")},
    {L"GPTinLayerType", MakeGuid("{90EFF706-1A9D-448A-80A5-BAFA22319101}")},
    {L"GPTerrainLayer", MakeGuid("{ADEFCF2A-9695-4422-82FC-906F44FC49F6}")},
    {L"GPTerrainLayerType", MakeGuid("{CBD7604F-3625-4511-ACB0-6912690DFEE1}")}, // 121
    {L"GPLasDatasetLayer", MakeGuid("{F83945EE-CB37-4AC7-98EC-F25446A90A5D}")},
    {L"GPLasDatasetLayerType", MakeGuid("{3049BD39-6BC1-41FD-BEF4-55015DF0E402}")},
    {L"GPNetworkDatasetLayer", MakeGuid("{C9C873DC-BA4E-47DB-AE78-75ADB28FA99E}")},
    {L"GPNetworkDatasetLayerType", MakeGuid("{92694B15-FE2B-4437-9F14-AAB8E3D746BC}")},
    {L"GPNetworkDataSourceType", MakeGuid("{808C45F8-F692-4B35-AD70-FD55435D55F5}")},
    {L"GPNetworkTravelModeDomain", MakeGuid("{0A738C61-B00B-4E48-8CAF-632BEEA46BB8}")},
    {L"GPUtilityNetworkLayer", MakeGuid("{001F3EB3-4623-4FB6-8199-0D172FAB22B6}")},
    {L"GPUtilityNetworkLayerType", MakeGuid("{EBC1CE6D-C215-4FC7-8180-03F765D4A0EF}")},
    {L"GPTraceNetworkLayer", MakeGuid("{1DC20130-0AD6-4773-8841-778407A38BBE}")},
    {L"GPTraceNetworkLayerType", MakeGuid("{F1CB8F56-764D-4E4D-A451-1F1DDF6A8AE5}")}, // 131
    {L"GPCadastralFabricLayer", MakeGuid("{6F5D8DFB-A04B-4741-8823-90EF1C56FDF1}")},
    {L"GPCadastralFabricLayerType", MakeGuid("{CF42933A-35FA-4C4C-92C4-F6699B95D281}")},
    {L"GPParcelLayer", MakeGuid("{DEEB8EE6-AE2C-4983-A14D-6E87734ACD62}")},
    {L"GPParcelLayerType", MakeGuid("{DC53BF7D-9AEC-4DB0-9355-ADB6B00DF03D}")},
    {L"GPVoxelLayer", MakeGuid("{BF96F051-68F1-4250-BD2B-433635DDB6DA}")},
    {L"GPVoxelLayerType", MakeGuid("{CE984511-5AB8-4EB8-8A1B-605706BDA3DB}")},
    {L"GPInternetTiledLayer", MakeGuid("{E5110091-587D-4000-806F-39722E3C092A}")},
    {L"GPInternetTiledLayerType", MakeGuid("{823ADE1B-D4B2-4402-8D28-A6F194916AAF}")},
    {L"GPMapServerLayer", MakeGuid("{60C614B0-B350-4E9E-8C84-6C2BDF0774FA}")},
    {L"GPMapServerLayerType", MakeGuid("{053D9C46-499B-4F4F-8A10-AD8992A9262C}")}, // 141
    {L"GPSceneServiceLayer", MakeGuid("{9567F5FC-8424-46BD-9D26-7B73A5FDB25E}")},
    {L"GPSceneServiceLayerType", MakeGuid("{65D65CEE-6655-4DB8-951F-0B40FA207D01}")},
    {L"GP3DTilesLayer", MakeGuid("{85ACC058-CD6F-41F3-ABF0-74ED321F603C}")},
    {L"GP3DTilesLayerType", MakeGuid("{0A19C633-F321-4449-ABE4-C130B1274AFD}")},
    {L"GPVectorLayer", MakeGuid("{CAE706A6-1A7A-4BD6-8762-E4CAB053E662}")},
    {L"GPVectorLayerType", MakeGuid("{2D5488F2-B8A4-4DAA-ACC1-DF770A1FA663}")},
    {L"GPDiagramLayer", MakeGuid("{1DF54358-2DD8-410C-8B4B-11CED83A3262}")},
    {L"GPDiagramLayerType", MakeGuid("{F5CF3DCB-3514-4400-845E-A6AAA69EC406}")},
    {L"GPKMLLayer", MakeGuid("{EE72C42A-C20B-4F33-8817-510C284772E1}")},
    {L"GPKMLLayerType", MakeGuid("{DE940D35-830C-42CB-ACA3-02533CDF90C0}")}, // 151
    {L"GPBuildingLayer", MakeGuid("{34088CD4-C184-4C11-BE6B-90D0246C5740}")},
    {L"GPBuildingLayerType", MakeGuid("{265EE3F7-1FDB-4C16-9F0E-665DEAED5082}")},
    {L"GPBuildingDisciplineLayer", MakeGuid("{C7487647-C173-47A5-BBED-FA6E17230889}")},
    {L"GPBuildingDisciplineLayerType", MakeGuid("{57FC92FA-2EEE-4709-9E32-34DA2B99963D}")},
    {L"GPBuildingSceneLayer", MakeGuid("{8CC5F9F0-3B05-4912-B72F-F94A419C9D45}")},
    {L"GPBuildingSceneLayerType", MakeGuid("{E085717E-0A2E-455F-9986-973F6DBFA419}")},
    {L"GPBuildingSceneDisciplineLayer", MakeGuid("{582CB2C4-5C92-4974-933C-8B719A26EBE3}")},
    {L"GPBuildingSceneDisciplineLayerType", MakeGuid("{47706877-2896-428A-9677-07326B9C2FAB}")},
    {L"GPElevationSurfaceLayer", MakeGuid("{0CCCBEDD-7F0D-46CF-8178-1A309D6791C9}")},
    {L"GPElevationSurfaceLayerType", MakeGuid("{6FED45FA-8F3D-4CB6-ACF6-A146936161F1}")}, // 161
    {L"GPTableView", MakeGuid("{CF0816ED-A6A0-4AC1-B8F1-192B3291A853}")},
    {L"GPTableViewType", MakeGuid("{BEB0C568-681A-49B7-A104-99CF284501F4}")},
    {L"GPOrientedImageryLayer", MakeGuid("{22EDEFC2-2170-4189-9D3D-3388FEC4585C}")},
    {L"GPOrientedImageryLayerType", MakeGuid("{4B755B75-0574-43F1-B32A-F5CFC49B16C7}")},
    {L"GPKeyValue", MakeGuid("{75E306F8-43BB-4470-90B3-BB2DD19DB174}")},
    {L"GPKeyValueType", MakeGuid("{ADAEA3B6-4E26-4A05-A6B2-8BBF29D35094}")},
    {L"GPKeyValuePair", MakeGuid("{CD11BA57-42DF-4A6F-AC02-EA79972BEFB9}")},
    {L"GPKeyValueTypeName", MakeGuid("{046C0BE0-9FF0-487B-9065-43FB38E86DC9}")},
    {L"GPKeyValueTypeNamePair", MakeGuid("{A92A74C3-A708-44D6-8CBC-F62189E4BA08}")},
    {L"GPCodedValueDomain", MakeGuid("{A11E0871-6607-4BD4-87D0-35E0189AEE59}")}, // 171
    {L"GPCodedValueDomainProperty", MakeGuid("{6DF90B4F-A916-46B4-9C20-FEC253A68D90}")},
    {L"GPRangeDomain", MakeGuid("{5B2241C0-A61C-11D5-931D-0080C71A3226}")},
    {L"GPCoverageDomain", MakeGuid("{56781190-D49B-11D5-9341-0080C71A3226}")},
    {L"GPCoverageFeatureClassDomain", MakeGuid("{3FE7B260-CE52-11D5-933A-0080C71A3226}")},
    {L"GPDatasetDomain", MakeGuid("{507CDA98-CEFD-4BFC-BF14-21A41B773E2D}")},
    {L"GPFeatureClassDomain", MakeGuid("{652EC5FF-1772-49AB-B7C7-439143D44D56}")},
    {L"GPUnitDomain", MakeGuid("{12CEEB53-2F36-43E2-8524-A79DBBBA24E6}")},
    {L"GPMapDomain", MakeGuid("{1D023050-2555-48FF-8149-58E96F661A58}")},
    {L"GPLayoutDomain", MakeGuid("{E003A093-CF8E-4E1E-A75A-DA442CDCFFD9}")},
    {L"GPWorkspaceDomain", MakeGuid("{0238381E-083F-4D29-933D-09B46ECCCF73}")}, // 181
    {L"GPDramiqItemDomain", MakeGuid("{01C5FF8C-E01B-4A6D-A965-E7E30249E641}")},
    {L"GPFieldDomain", MakeGuid("{D7FFAFF1-5990-4828-8263-AA93C1C0BD6A}")},
    {L"DataElementDomain", MakeGuid("{B6F39D28-C6F6-45B4-A60C-2601A11BE4BD}")},
    {L"GPCompositeDomain", MakeGuid("{F9AE1125-48EF-412D-AB8C-AD917F3D5F8E}")},
    {L"GPFileDomain", MakeGuid("{3EDC8E3A-FF87-47E1-AF34-09BB4CB22DA9}")},
    {L"GPRouteDomain", MakeGuid("{193FFF2F-C923-430B-879F-50BF65F61703}")},
    {L"GPRouteMeasureEventDomain", MakeGuid("{5B7D4CF9-95E0-4990-AD6E-D25EF89BAEA8}")},
    {L"GPQueryTableFieldsDomain", MakeGuid("{9CC43668-43D8-4182-9820-B2D620305BED}")},
    {L"GPQueryTableIDsDomain", MakeGuid("{74F6B060-5EB6-4851-8FFD-8B188A845F37}")},
    {L"GPVirtualTableDomain", MakeGuid("{BE355340-B5A9-4432-B2F4-497A50E05115}")}, // 191
    {L"GPRouteIDFieldsDomain", MakeGuid("{4A4F70B0-913C-4A82-A33F-E190FFA409EA}")},
    {L"GPMeasureFieldsDomain", MakeGuid("{C06E2425-30D9-4C9D-8CD3-7FE243B3AFCB}")},
    {L"GPFieldInfoDomain", MakeGuid("{2B22284F-A24C-4FBF-813B-09B0627CDC19}"), false, Cats::None, L"FieldInfoDomain"},
    {L"GPSceneServiceLayerDomain", MakeGuid("{D1AC97A5-98D4-453E-82E9-7E2533FA0E65}")},
    {L"GPSceneServiceSubLayerDomain", MakeGuid("{D2D4C366-90C5-4A06-A299-7CAED10EA1AF}")},
    {L"GPGdbAnnoDomain", MakeGuid("{07DB9832-C818-41D3-86D7-138F84B0A33F}"), false, Cats::None, L"GpAnnoDomain"},
    {L"GPCovAnnoDomain", MakeGuid("{B5C0DBCB-9953-4E01-A753-88C7EC07AF4F}"), false, Cats::None, L"GPAnnoDomain"},
    {L"GPCadAnnoDomain", MakeGuid("{C78F0CD6-A4C2-4EAE-A1A9-BC805D135C62}"), false, Cats::None, L"GPAnnoDomain"},
    {L"GPNumericDomain", MakeGuid("{ADDDE180-3922-48F7-87C8-342FFAE41161}")},
    {L"GPFieldChoiceList", MakeGuid("{3E103003-9A7A-4CEF-9E86-2F76FC3E58FA}")}, // 201
    {L"GPNetworkTravelModeChoiceList", MakeGuid("{0017683F-7560-462A-B726-55B5D8DB0C03}")},
    {L"GPDramiqItemChoiceList", MakeGuid("{90024360-658F-4604-8A7C-1F98B80D94EE}")},
    {L"GPParameter", MakeGuid("{31D06F12-3F00-47F8-A657-3A2E4EA85FE2}")},
    {L"GPFeatureSchema", MakeGuid("{81EA3E6E-11AB-477E-8DE6-44698EDF5DAC}")},
    {L"GPTableSchema", MakeGuid("{43B03A71-40C2-48D5-8DCD-817DED2BAAEB}")},
    {L"GPRasterSchema", MakeGuid("{BFFBE9EB-497B-4A2D-A174-86F04AEAD774}")},
    {L"GPContainerSchema", MakeGuid("{313EE06A-E26B-4F72-AD95-9EC065A7C905}")},
    {L"GPVariable", MakeGuid("{17944F95-855A-4645-BB4F-B903F19CDEAB}")},
    {L"GPEnvironment", MakeGuid("{A422768B-9961-47C5-B42B-D6CC69A805C9}")},
    {L"GPBackgroundObject", MakeGuid("{1BF3CB47-DB78-46C0-A894-4E2B0ECE03A9}")}, // 211
    {L"GPParseString", MakeGuid("{9D1636D7-383A-45C1-B2E8-29AC59127827}")},
    {L"GPUtilities", MakeGuid("{59E42101-2F33-4B6D-8CEE-EED9D98D1957}"), true, Cats::None}, // 213
    {L"EnumBSTR", MakeGuid("{583CADF9-039F-4E85-A7C1-E234193A7151}"), false, Cats::None, L"ComEnumBSTR"},
    {L"EnumGPName", MakeGuid("{5B0071FC-8D88-49DF-8B40-50E9E190A0F6}")},
    {L"EnumGPEnvironment", MakeGuid("{38AA0DE8-A116-447A-8E5D-FF145338567A}")},
    {L"GPExtent", MakeGuid("{754F9CDC-EE51-412A-97EA-E573077C559F}")},
    {L"GPExtentType", MakeGuid("{A523C978-BE34-4E9E-9439-71F483F4538F}")},
    {L"GPRasterLayer", MakeGuid("{89312279-B7E6-4787-BE93-9B25CD94D768}")},
    {L"GPRasterLayerType", MakeGuid("{31C46933-B2CF-4226-A708-B798DA44EA51}")},
    {L"GPRecordSet", MakeGuid("{38DB67C2-EBC1-461A-8729-011BB7DBAF0C}")}, // 221
    {L"GPRecordSetType", MakeGuid("{8E899C4E-B519-4ADD-AE4F-A16DF1E16075}")},
    {L"GPRasterData", MakeGuid("{A4D40FBD-CFD8-4D8D-94D1-3726C6FF792F}")},
    {L"GPRasterDataType", MakeGuid("{1E0EAE49-76A6-48FC-8E6B-93A58E594C11}")},
    {L"GPFeatureRecordSetLayer", MakeGuid("{1CE6115F-A472-49A1-A228-88F601B3134E}")},
    {L"GPFeatureRecordSetLayerType", MakeGuid("{066DB363-BC31-468B-BDD1-D5E68E255041}")},
    {L"GPRasterDataLayer", MakeGuid("{FF917E83-04F9-4328-A336-2CFD3C12D889}")},
    {L"GPRasterDataLayerType", MakeGuid("{7C798B94-A88D-4EEB-84DA-76E83C75A6F8}")},
    {L"GPDataFile", MakeGuid("{763035E4-E5C9-4AAF-A60C-65C38ADDB5EF}")},
    {L"GPDataFileType", MakeGuid("{226BEB3F-98F2-4240-A9CE-3ED7F81DF106}")},
    {L"GPRasterBuilder", MakeGuid("{2FCC620C-1C8C-4A96-A0F9-465B4AA3EA7A}")}, // 231
    {L"GPRasterBuilderType", MakeGuid("{7D879108-039C-4F3A-8457-495AACB0AC63}")},
    {L"GPTest", MakeGuid("{0DF6991C-DB2B-452C-83C2-D10ADBAF3A98}")},
    {L"TaskAnalyzer", MakeGuid("{BD7D261F-BB64-46CA-88E4-DF80248CA6E0}")},
    {L"AnalyzeTaskMissingDescriptionError", MakeGuid("{8D86235B-70B4-46AD-A847-7AA64E6DE148}"), false, Cats::ToolboxAnalyzers}, // 235
    {L"AnalyzeTaskMissingTagsError", MakeGuid("{A934DAE1-6EFE-4E19-B29E-C647BEE37945}"), false, Cats::ToolboxAnalyzers},
    {L"AnalyzeToolScriptSyntaxError", MakeGuid("{AC23E1C0-DAE7-4429-9591-F25822A847F0}"), false, Cats::ToolAnalyzers}, // 237
    {L"AnalyzeToolScriptBrokenSourceError", MakeGuid("{B222DE8A-2732-46F6-8ED5-87C79C07589C}"), false, Cats::ToolAnalyzers},
    {L"AnalyzeToolScriptInvalidSourceError", MakeGuid("{A176CB0B-FAB1-4928-9819-089EE4DC2775}"), false, Cats::ToolAnalyzers},
    {L"AnalyzeToolScriptNonExistingToolboxError", MakeGuid("{41272B4B-26A8-4C35-92A2-7C408961B3DB}"), false, Cats::ToolAnalyzers},
    {L"AnalyzeToolNonExistingProjectDataError", MakeGuid("{E31C18C9-3FBC-4C54-AED6-5DEE8C717360}"), false, Cats::ToolAnalyzers}, // 241
    {L"AnalyzeToolUnsupportedNonDataStoreProjectDataError", MakeGuid("{2A3CA476-72F8-4459-9E5D-1BABE3742B5B}"), false, Cats::ToolAnalyzers},
    {L"AnalyzeToolNonDataStoreProjectDataWarning", MakeGuid("{5AFFFF2B-4658-44C7-B961-3BC0DD73AAC5}"), false, Cats::ToolAnalyzers},
    {L"AnalyzeToolNonSupportedDataStoreProjectDataError", MakeGuid("{B02ECF10-940C-4014-9BFC-DCACC214DAD5}"), false, Cats::ToolAnalyzers},
    {L"AnalyzeToolPathLengthProjectDataError", MakeGuid("{48D9D016-7651-4E07-94B1-62D2768EC557}"), false, Cats::ToolAnalyzers},
    {L"AnalyzeToolInvalidError", MakeGuid("{E7B83335-E545-4573-B775-EE5339C7936E}"), false, Cats::ToolAnalyzers},
    {L"AnalyzeToolZORBasedToolsError", MakeGuid("{553BE416-6B72-437E-9077-6A7482930A08}"), false, Cats::ToolAnalyzers},
    {L"AnalyzeToolZORBasedToolsWarning", MakeGuid("{F02EF85A-2344-40E3-A532-86CDB7677549}"), false, Cats::ToolAnalyzers},
    {L"AnalyzeToolVBExpressionToolsWarning", MakeGuid("{D579C947-BBF2-4F9A-A671-C957B3B1461F}"), false, Cats::ToolAnalyzers},
    {L"AnalyzeToolVBExpressionToolsError", MakeGuid("{4EC80E1E-8FC5-4996-8AAA-10B8D7C89658}"), false, Cats::ToolAnalyzers},
    {L"AnalyzeToolNotValidForServerError", MakeGuid("{38AFE409-D5BE-46E9-8D84-902AD569DAF7}"), false, Cats::ToolAnalyzers}, // 251
    {L"AnalyzeToolNonSupportedDataError", MakeGuid("{E5203ED5-3CE9-488C-A900-65223E172304}"), false, Cats::ToolAndClientToolAnalyzers}, // 252
    {L"AnalyzeToolNewClientToolsError", MakeGuid("{00F11814-D116-4B5F-B6C8-16944F97D89E}"), false, Cats::ToolAndClientToolAnalyzers},
    {L"AnalyzeToolNewClientDataTypesError", MakeGuid("{C3DBA5B0-1D3C-426C-9CF5-7FCB86321A60}"), false, Cats::ToolAndClientToolAnalyzers},
    {L"AnalyzeToolRemovedClientToolsError", MakeGuid("{322157AA-C2B8-4CCC-8DAF-A3FC6BCAB964}"), false, Cats::ToolAndClientToolAnalyzers},
    {L"AnalyzeToolChangedClientToolsError", MakeGuid("{A2B76307-A12B-4C36-8D06-B9C8A9673F01}"), false, Cats::ToolAndClientToolAnalyzers},
    {L"AnalyzeToolChangedParameterClientToolsError", MakeGuid("{DDD2F4B1-D7AB-46C5-A6AD-40A8A0D59891}"), false, Cats::ToolAndClientToolAnalyzers},
    {L"AnalyzeToolDLLToolsError", MakeGuid("{0EB99B93-6A2E-44A6-950A-9427369D8862}"), false, Cats::ToolAnalyzers}, // 258
    {L"AnalyzeToolPythonSystemToolboxToolsError", MakeGuid("{EF75909D-CD2B-403C-A91E-748399711441}"), false, Cats::ToolAnalyzers},
    {L"AnalyzeToolTaskOutputNeedsMapServiceError", MakeGuid("{35FFDA3A-25BE-42CF-BF2E-C49E4FFC05A6}"), false, Cats::ToolAnalyzers},
    {L"AnalyzeToolCannotPublishListVariablesError", MakeGuid("{188B088B-DE84-4CB9-9B7F-69F11D4B8315}"), false, Cats::ToolAnalyzers}, // 261
    {L"AnalyzeToolTaskOutputCannotUserMapServiceError", MakeGuid("{2B071FD2-C54C-42EF-9027-EC7F5326D8B0}"), false, Cats::ToolAnalyzers},
    {L"AnalyzeToolMissingMetadataSummaryError", MakeGuid("{AAE3EF0B-E761-46EB-A7B4-5A4EB9CBB988}"), false, Cats::ToolAnalyzers},
    {L"AnalyzeToolMissingMetadataParameterDescriptionError", MakeGuid("{03D0CD0F-4E37-494F-82C0-51E1E6D64EF4}"), false, Cats::ToolAnalyzers},
    {L"AnalyzeTaskCannotPublishUnsupportedDataTypeError", MakeGuid("{CD7612F9-EEDC-414D-A85A-7603BFFC83C0}"), false, Cats::ToolAnalyzers},
    {L"AnalyzeTaskSharingNonHistoryTaskInfo", MakeGuid("{75914F70-1766-4459-ADC4-8BF23CE1D34B}"), false, Cats::ToolAnalyzers},
    {L"GPCreateTiles", MakeGuid("{B2C861D1-5957-4BF9-AF30-870B4D61A5FF}")},
    {L"GPFeatureSolutions", MakeGuid("{3EDDE13C-A03A-4D7A-9A10-D90EB42DB625}")},
    {L"GPFeatureSolutionsResult", MakeGuid("{AD8CFE38-129E-4443-8899-B668F4FE51CB}")},
    {L"DEUtilities", MakeGuid("{F0C2AA3E-B2F1-4208-9843-6A3C70A4680A}"), true, Cats::None}, // 270
    {L"GpVirtualPathParser", MakeGuid("{3F619C99-9F7B-42E3-98C8-8D75A9B7ECD6}"), false, Cats::CatalogPathParsers}, // 271
    {L"StandaloneCatalogPathParser", MakeGuid("{12D0E49A-BB69-4310-A490-091D135B1920}"), false, Cats::CatalogPathParsers}, // 272
    {L"RudCatalogPathParser", MakeGuid("{57169266-9686-4C3A-800B-6A094B4A856F}"), false, Cats::CatalogPathParsers},
    {L"YatCatalogPathParser", MakeGuid("{915B1FEA-00CD-4891-861D-07A9E3CAD406}"), false, Cats::CatalogPathParsers},
    {L"TaskServicesCatalogPathParser", MakeGuid("{51FE4907-5C24-42D5-ACFE-71F1F69492CF}"), false, Cats::CatalogPathParsers},
    {L"WexCatalogPathParser", MakeGuid("{DA5118FD-1F9F-435D-812A-687152386809}"), false, Cats::CatalogPathParsers},
    {L"WCSCatalogPathParser", MakeGuid("{E195A699-7C96-4B48-B4C7-63D3B43C3155}"), false, Cats::CatalogPathParsers},
    {L"GPCIMRepository", MakeGuid("{CDA636C8-5868-4D19-AB16-38632CCBCFDB}")},
    {L"GPStaticLibsWrapper", MakeGuid("{73EBDFE7-AC33-4CCF-B0BC-FB0F00628D7B}"), true, Cats::None}, // 279
    {L"GPDistributedWorkerArguments", MakeGuid("{60DDC175-5503-48FC-B308-985374C79B8A}")},
    {L"GPDistributedWorkerArgumentsType", MakeGuid("{0852D7A4-CB56-4F2D-883F-C3CAEDC0A8B2}")}, // 281
    {L"GPDistributedWorkerResult", MakeGuid("{D0984592-9F6B-4B94-9611-34BDC2C5ABEE}")},
    {L"GPDistributedWorkerResultType", MakeGuid("{E839CB47-F2F9-4EDB-9179-F2EFC7059044}")},
    {L"GPKnowledgeGraphUtilities", MakeGuid("{7CF0B023-DC1E-4050-B091-4D40E69D6E29}"), true, Cats::None}, // 284
    {L"GPKnowledgeGraphLayer", MakeGuid("{0C02D6A9-A45E-43D5-90B4-1B7178859389}")},
    {L"GPKnowledgeGraphLayerType", MakeGuid("{3D367DB8-9A67-4CE6-ABD8-5FED0A4E0739}")},
};
// Stops the build when a row is added or lost by accident. The position comments and the ranges in
// kBuiltPositions count on these places, so an intended change to the list means adjusting this
// number, and also the comments and ranges after the changed row.
static_assert(std::size(kListedClasses) == 286);

// Finds a class by its registered name and reports where it stands. The position counts from zero,
// while the comments in the list, the ranges and the messages count from one, so callers add 1.
// For L"GPFunctionName", the second row, position becomes 1. The name must not be null, since a
// string view cannot be made from a null pointer.
const ListedClass* FindListed(std::wstring_view name, std::size_t& position)
{
    // The caller's variable is the loop counter itself, so it already holds the right place when
    // the function returns from inside the loop. The view on the left makes the comparison go by
    // text and not by address.
    for (position = 0; position < std::size(kListedClasses); ++position)
        if (name == kListedClasses[position].registeredName)
            return &kListedClasses[position];
    // After a miss position equals the size of the list, 286, which is no valid index. Callers
    // have to test the returned pointer before they use it.
    return nullptr;
}

// Guards the list itself, not the table. With a repeated name FindListed would return the first of
// the two rows, and the second class would be compared with the wrong entry; a repeated identifier
// would point to a copying mistake.
TEST(ClassListTest, ListedNamesAndIdentifiersAreDistinct)
{
    // The inner loop starts at i + 1, so each pair is compared once and no row with itself: 286 *
    // 285 / 2 = 40755 pairs.
    for (std::size_t i = 0; i < std::size(kListedClasses); ++i)
        for (std::size_t j = i + 1; j < std::size(kListedClasses); ++j) {
            // One side is turned into a view so that the characters are compared. Two bare
            // pointers would be compared by address, and equal names stored at different addresses
            // would count as distinct.
            EXPECT_NE(std::wstring_view(kListedClasses[i].registeredName), kListedClasses[j].registeredName);
            // The message belongs to this check only. It adds 1 to both indexes so that the
            // numbers match the position comments in the list.
            EXPECT_NE(kListedClasses[i].clsid, kListedClasses[j].clsid)
                << "rows " << i + 1 << " and " << j + 1;
        }
}

// The list positions the table builds, as ranges of positions: a class
// that lands, or one that goes missing, shows here.
constexpr struct {
    // Both ends count from one and belong to the range. The ranges here hold 233 and 20 positions,
    // 253 in all. The gap from 234 to 266 covers TaskAnalyzer and the 32 analyzer classes after
    // it. When a class from the gap joins the table, a range has to be extended or a new one
    // added.
    std::size_t first, last;
} kBuiltPositions[] = {{1, 233}, {267, 286}};

// Compares the positions the table holds with the positions it is expected to hold. The row check
// in the next test walks only rows that exist, so it cannot notice a class that has dropped out;
// this one can.
TEST(ClassListTest, TheTableBuildsTheseRows)
{
    // Written out position by position: {1, 233} becomes 1, 2, 3 and so on up to 233, and then 267
    // to 286 follow. The ranges must be given in rising order, as the final comparison depends on
    // the order of the entries.
    std::vector<std::size_t> expected;
    for (const auto& range : kBuiltPositions)
        for (std::size_t position = range.first; position <= range.last; ++position)
            expected.push_back(position);
    // Filled in the order of the table, not sorted. Two rows that changed places would therefore
    // show up as a difference, even though no class is missing.
    std::vector<std::size_t> built;
    for (const kavo::CoclassRow& row : kavo::LibraryClassTable().Classes()) {
        // Starts afresh for each row, but the value counts only after FindListed has succeeded,
        // because the search overwrites it.
        std::size_t position = 0;
        // The test for a null name has to come first, since FindListed makes a string view of its
        // argument. Rows without a name or with an unlisted name are skipped here without a
        // message; the next test stops at them. The addition changes the zero-based index into the
        // position used by the ranges.
        if (row.name && FindListed(row.name, position))
            built.push_back(position + 1);
    }
    // Compares length, contents and order in one step.
    EXPECT_EQ(expected, built);
}

// Walks the table once and checks each row in three stages: its place in the list, the fields
// stored in the row, and an object made by the row's factory. Values that later lines dereference
// are checked with ASSERT, which ends the whole test, so the rows after such a failure are not
// looked at. The other checks use EXPECT and let the walk go on, so one run can report several
// differing rows.
TEST(ClassListTest, EveryBuiltRowMatchesTheList)
{
    const kavo::CoclassTable& table = kavo::LibraryClassTable();
    // With an empty table the loop below would run zero times and the test would pass without
    // having compared anything.
    ASSERT_GT(table.Count(), 0u);
    // Reads the entry just behind the last counted row, so the array must hold one more than
    // Count() says. With 253 rows, index 253 is the end row, recognized by its null class
    // identifier. Code that walks the rows without knowing the count depends on that mark.
    EXPECT_EQ(table.Rows()[table.Count()].clsid, nullptr); // the end row

    // The zero-based list position of the row before. It starts at 0, which is also the true
    // position of the first class, so it cannot by itself say that there was no earlier row.
    std::size_t previous = 0;
    // Needed because of that double meaning: GPDataTypeFactory stands at position 0, and 0 > 0
    // would be reported as a wrong order.
    bool first = true;
    for (const kavo::CoclassRow& row : table.Classes()) {
        // Must come before the search, which cannot take a null name.
        ASSERT_NE(row.name, nullptr);
        std::size_t position = 0;
        const ListedClass* listed = FindListed(row.name, position);
        // The entry is dereferenced in nearly all checks that follow, so an unknown name has to
        // end the test here and not only be recorded.
        ASSERT_NE(listed, nullptr) << "a row the list does not hold";
        // Adds the list position to each failure message up to the end of this pass of the loop.
        // It is the place in the list, not in the table: GPCreateTiles is shown as row 267,
        // although it is the 234th row built.
        SCOPED_TRACE(testing::Message() << "row " << position + 1);
        // The position must rise strictly, so a class that appears twice is reported as well as
        // one in the wrong place. Gaps are allowed: the step from index 232 to 266 over the
        // analyzers passes.
        EXPECT_TRUE(first || position > previous) << "out of the list's order";
        first = false;
        // Updated even when the order check has failed, so the next row is measured against this
        // one and one misplaced row does not spoil the rest of the walk.
        previous = position;

        // The row stores a pointer to its identifier. A null pointer marks the end row, so an
        // ordinary row must not have one.
        ASSERT_NE(row.clsid, nullptr);
        EXPECT_EQ(*row.clsid, listed->clsid);
        // The row keeps the flag as a number where anything but 0 means yes. The comparison with 0
        // turns it into a bool, so a flag stored as 1 or as another nonzero value matches true
        // alike.
        EXPECT_EQ(row.singleton != 0, listed->singleton);
        // This value and the two after it are the same for each row and so have no field in
        // ListedClass. A class that needs another threading model, an extended error entry or a
        // category entry would need one there.
        EXPECT_EQ(row.threadingModel, kavo::kThreadingApartment);
        EXPECT_EQ(row.extendedErrors, nullptr);
        EXPECT_EQ(row.categoryEntry, 0u);
        const std::vector<CATID> categories = CategoriesOf(listed->categories);
        // Goes over all slots of the row, not just the expected categories, so a surplus category
        // is found too. For GPDataTypeFactory slot 0 must hold the data type factory category and
        // the remaining slots must be null. For a class without categories each slot must be null.
        for (std::size_t i = 0; i < kavo::kMaxRowCategories; ++i) {
            if (i < categories.size()) {
                // Expected categories have to fill the slots from the front without a gap. The
                // pointer is checked first because the next line compares the identifier behind
                // it.
                ASSERT_NE(row.categories[i], nullptr);
                EXPECT_EQ(*row.categories[i], categories[i]);
            } else {
                // A slot behind the expected ones has to be null; a leftover pointer would give
                // the class a category the list does not name.
                EXPECT_EQ(row.categories[i], nullptr);
            }
        }

        // The factory is of the row's kind, and what it hands out for
        // IUnknown is the object's identity: its class name (slot 3) and
        // class identifier (slot 5) are the row's.
        ASSERT_NE(row.factory, nullptr);
        // The flag compared further up is only data in the row. This asks the factory itself: only
        // a singleton factory answers ISingleton, so a row whose flag says one thing and whose
        // factory is of the other kind fails here. The pointer returned by the query is a
        // temporary and gives its reference back at the end of the statement.
        EXPECT_EQ(static_cast<bool>(QueryAs<ISingleton>(row.factory)), listed->singleton);
        // Declared inside the loop, so its reference is given up before the next row. An ordinary
        // object can end there, while a singleton object stays with its factory until the call
        // after the loop.
        ComPtr<IUnknown> object;
        // No outer object is passed, so the object stands alone, and the same call suits both
        // kinds of factory. The check has to be an ASSERT because the pointer is used right after
        // it.
        ASSERT_EQ(row.factory->CreateInstance(nullptr, IUnknown::iid, object.put_void()), S_OK);
        // The cast does not ask the object and is checked by nothing at run time. It holds only
        // because the pointer handed out for IUnknown belongs to the IKAVOInternalUnknown part; a
        // pointer to another part of the object would make the calls below go through the wrong
        // slots.
        auto* identity = static_cast<IKAVOInternalUnknown*>(object.get());
        // Compares the characters of the wide strings, not their addresses. Most classes answer
        // with the registered name; seven have a text of their own. That text need not be unique:
        // GPCovAnnoDomain and GPCadAnnoDomain both answer GPAnnoDomain, which is why rows are
        // looked up by the registered name and not by this one.
        EXPECT_STREQ(identity->GetClassNameW(),
                     listed->classNameText ? listed->classNameText : listed->registeredName);
        // Starts from the null identifier, so a call that returns S_OK without writing anything
        // fails the comparison below.
        CLSID clsid = GUID_NULL;
        EXPECT_EQ(identity->GetClassID(&clsid), S_OK);
        EXPECT_EQ(clsid, listed->clsid);
        // A null out pointer has to be refused with a status, not written through.
        EXPECT_EQ(identity->GetClassID(nullptr), E_POINTER);
        // The same identifier is now asked for by a second route, through an interface the object
        // has to answer in QueryInterface. This pointer holds a further reference until the end of
        // the loop body.
        const ComPtr<IClassID> classId = object.query<IClassID>();
        ASSERT_TRUE(classId);
        // Has to be cleared again: the variable still holds the right identifier from GetClassID,
        // so without this line a GetCLSID that wrote nothing would pass.
        clsid = GUID_NULL;
        EXPECT_EQ(classId->GetCLSID(&clsid), S_OK);
        // Both routes must give the identifier of the list, and so they also agree with each other
        // and with the row.
        EXPECT_EQ(clsid, listed->clsid);
    }
    // Drops the singletons this thread made.
    kavo::LibraryClassTableLookup().CanUnloadNow();
}

} // namespace
