// The platform's element data types: each dataset type code's class decides
// by kind, the dataset kinds nest (a feature class is a table and a
// geographic dataset), the types whose elements the platform makes create
// them as outputs, and copies of one class assign into each other.
#include "elemfound/ElementTypes.h"

#include "elemfound/DEFeatureClassBase.h"
#include "elemfound/DETableBase.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/GPValue.h"
#include "elemfound/IGPMessage.h"
#include "elemfound/RasterKinds.h"
#include "netanalysis/NetworkDataset.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/ParseCatalogPath.h"

#include <gtest/gtest.h>

#include <string>

namespace {

ComPtr<IGPDataType> TypeOf(REFCLSID clsid)
{
    ComPtr<IGPDataType> type;
    EXPECT_EQ(S_OK, OxCreateInstance(clsid, type));
    return type;
}

// Whether the type's message says valid; none counts as refused.
bool Valid(HRESULT status, IGPMessage* message)
{
    // Starts as an error, so a message whose IsError writes nothing counts as a refusal.
    // Acceptance needs a successful call, a message, and that message saying it is no error.
    VARIANT_BOOL error = VARIANT_TRUE;
    return SUCCEEDED(status) && message && SUCCEEDED(message->IsError(&error)) && !error;
}

bool AcceptsType(IGPDataType* type, IGPDataType* other)
{
    ComPtr<IGPMessage> message;
    // The call stands in a statement of its own because it fills message. Inside the argument list
    // of Valid, message.get() could be evaluated first and pass null.
    const HRESULT status = type->ValidateDataType(other, message.put());
    return Valid(status, message.get());
}

// Makes a new value of the class and has the type judge it; an empty value will do, as the tests
// turn on its class and not its content.
bool AcceptsValue(IGPDataType* type, REFCLSID elementClass)
{
    ComPtr<IGPValue> value;
    EXPECT_EQ(S_OK, OxCreateInstance(elementClass, value));
    ComPtr<IGPMessage> message;
    const HRESULT status = type->ValidateValue(value.get(), nullptr, message.put());
    return Valid(status, message.get());
}

// Each class of the dataset type codes, by its code.
struct CodeRow {
    // The code labels the trace and tells rows apart; it is not compared with anything the type
    // reports. The name is what get_Name must return exactly.
    LONG code;
    CLSID clsid;
    const wchar_t* name;
};
const CodeRow kCodes[] = {
    {4, CLSID_DEFeatureDatasetType, L"DEFeatureDataset"},
    {5, CLSID_DEFeatureClassType, L"DEFeatureClass"},
    {7, CLSID_DEGeometricNetworkType, L"DEGeometricNetwork"},
    {8, CLSID_DETopologyType, L"DETopology"},
    {9, CLSID_DETextType, L"DEText"},
    {10, CLSID_DETableType, L"DETable"},
    {11, CLSID_DERelationshipClassType, L"DERelationshipClass"},
    {12, CLSID_DERasterDatasetType, L"DERasterDataset"},
    {13, CLSID_DERasterBandType, L"DERasterBand"},
    {14, CLSID_DETinType, L"DETin"},
    {15, CLSID_DECadDrawingType, L"DECadDrawing"},
    {16, CLSID_DERasterCatalogType, L"DERasterCatalog"},
    {19, CLSID_DENetworkDatasetType, L"DENetworkDataset"},
    {20, CLSID_DETerrainType, L"DETerrain"},
    {30, CLSID_DELasDatasetType, L"DELasDataset"},
    {33, MakeGuid("{797A2F83-6E8F-47EF-A19B-A26B36C0D0C9}"), L"DEUtilityNetworkType"},
    {41, CLSID_DEBuildingType, L"DEBuilding"},
    {43, MakeGuid("{C25519E9-EE29-4FB7-9325-D7BEB42D13AB}"), L"DETraceNetworkType"},
};

TEST(ElementTypes, EachDatasetCodeHasATypeThatTakesItsOwnKindAndNoOther)
{
    for (const CodeRow& row : kCodes) {
        SCOPED_TRACE(row.code);
        const auto type = TypeOf(row.clsid);
        ASSERT_TRUE(type);
        BString name;
        ASSERT_EQ(S_OK, type->get_Name(name.put()));
        EXPECT_EQ(row.name, name.str());
        // Compares with a second instance of the class, so acceptance can't rest on both being the
        // same object.
        EXPECT_TRUE(AcceptsType(type.get(), TypeOf(row.clsid).get()));
        // A folder is no dataset, and no dataset type is a folder's.
        const auto folder = TypeOf(CLSID_DEFolderType);
        EXPECT_FALSE(AcceptsType(type.get(), folder.get()));
        EXPECT_FALSE(AcceptsType(folder.get(), type.get()));
        // Only tables take feature classes, and feature classes raster
        // catalogs (the test below).
        for (const CodeRow& other : kCodes) {
            // Tries each pair of different rows except where another kind may be accepted: rows 10
            // and 5 are left out, and so is 16 as the offered type. Row 4 is thus tried against 16
            // others. With 16 as the row the check still runs, so a raster catalog must refuse a
            // feature class, code 5. A new kind that nests needs an exception here and a check in
            // the next test.
            if (other.code != row.code && other.code != 16 && row.code != 10 && row.code != 5) {
                EXPECT_FALSE(AcceptsType(type.get(), TypeOf(other.clsid).get())) << other.code;
            }
        }
    }
}

TEST(ElementTypes, FeatureClassesAreTablesAndRasterCatalogsFeatureClasses)
{
    const auto table = TypeOf(CLSID_DETableType);
    const auto featureClass = TypeOf(CLSID_DEFeatureClassType);
    const auto catalog = TypeOf(CLSID_DERasterCatalogType);
    // Acceptance runs one way: the wider type takes the narrower one, and the two reversed calls
    // below are refused.
    EXPECT_TRUE(AcceptsType(table.get(), featureClass.get()));
    EXPECT_TRUE(AcceptsType(featureClass.get(), catalog.get()));
    EXPECT_FALSE(AcceptsType(featureClass.get(), table.get()));
    EXPECT_FALSE(AcceptsType(catalog.get(), featureClass.get()));
    // The dataset markers tell datasets, and those with a place on the earth.
    for (const CodeRow& row : kCodes) {
        SCOPED_TRACE(row.code);
        // The marker is found by query, so it is the interface and not the name or code that makes
        // a type a dataset type.
        EXPECT_TRUE(QueryAs<IDEDatasetType>(TypeOf(row.clsid).get()));
    }
    EXPECT_TRUE(QueryAs<IDEGeoDatasetType>(TypeOf(CLSID_DERasterBandType).get()));
    EXPECT_FALSE(QueryAs<IDEGeoDatasetType>(table.get()));
    EXPECT_FALSE(QueryAs<IDEDatasetType>(TypeOf(CLSID_DEFolderType).get()));
}

TEST(ElementTypes, ValuesAreTakenByTheirElementFace)
{
    const auto featureClass = TypeOf(CLSID_DEFeatureClassType);
    const auto table = TypeOf(CLSID_DETableType);
    const auto raster = TypeOf(CLSID_DERasterDatasetType);
    EXPECT_TRUE(AcceptsValue(featureClass.get(), CLSID_DEFeatureClass));
    // The shapefile element is a class of its own and is still accepted as a feature class; the
    // dBASE table below is accepted as a table in the same way.
    EXPECT_TRUE(AcceptsValue(featureClass.get(), CLSID_DEShapefileFeatureClass));
    EXPECT_FALSE(AcceptsValue(featureClass.get(), CLSID_DETable));
    EXPECT_TRUE(AcceptsValue(table.get(), CLSID_DEDbaseTable));
    EXPECT_FALSE(AcceptsValue(table.get(), CLSID_DEFile));
    EXPECT_TRUE(AcceptsValue(raster.get(), CLSID_DERasterDataset));
    // Both are raster kinds, but a band is no raster dataset, so the value is refused.
    EXPECT_FALSE(AcceptsValue(raster.get(), CLSID_DERasterBand));
    EXPECT_TRUE(AcceptsValue(TypeOf(CLSID_DETinType).get(), CLSID_DETin));
    EXPECT_TRUE(AcceptsValue(TypeOf(CLSID_DEFolderType).get(), CLSID_DEFolder));
    EXPECT_FALSE(AcceptsValue(TypeOf(CLSID_DEFolderType).get(), CLSID_DEFile));
    EXPECT_FALSE(AcceptsValue(TypeOf(CLSID_DENoneType).get(), CLSID_DEFile));
    ComPtr<IGPMessage> message;
    // A null argument is an error of the call, not a refusal told in a message. The method is
    // called directly because AcceptsValue turns both outcomes into false.
    EXPECT_EQ(E_POINTER, table->ValidateValue(nullptr, nullptr, message.put()));
    EXPECT_EQ(E_POINTER, table->ValidateDataType(nullptr, message.put()));
}

TEST(ElementTypes, TypesOfElementsThePlatformMakesCreateThem)
{
    const auto featureClass = TypeOf(CLSID_DEFeatureClassType);
    EXPECT_TRUE(GeoprocessingUtil::IsDataTypeDEType(featureClass.get()));
    const auto output = QueryAs<IDataElementType>(featureClass.get());
    ASSERT_TRUE(output);
    ComPtr<IDataElement> element;
    // The output element comes back already carrying its path, so its name can be read straight
    // away: "roads", the part after the last separator.
    ASSERT_EQ(S_OK, output->CreateOutputDataElement(BString(L"C:\\d\\x.gdb\\roads").get(), nullptr, element.put()));
    EXPECT_TRUE(QueryAs<IDEFeatureClass>(element.get()));
    BString name;
    ASSERT_EQ(S_OK, element->get_Name(name.put()));
    EXPECT_EQ(L"roads", name.str());
    // An empty path is refused with E_INVALIDARG rather than giving an element without a place.
    EXPECT_EQ(E_INVALIDARG, output->CreateOutputDataElement(BString(L"").get(), nullptr, element.put()));

    ComPtr<IGPValue> value;
    // CreateValue takes a path text as well and gives the element through its value face, here one
    // that answers IDETable.
    ASSERT_EQ(S_OK, TypeOf(CLSID_DETableType)->CreateValue(BString(L"C:\\d\\t.dbf").get(), value.put()));
    EXPECT_TRUE(QueryAs<IDETable>(value.get()));

    // A feature dataset's elements are not made here.
    const auto dataset = TypeOf(CLSID_DEFeatureDatasetType);
    // False although the type carries the dataset marker checked in an earlier test: being a
    // dataset type is not enough for this answer.
    EXPECT_FALSE(GeoprocessingUtil::IsDataTypeDEType(dataset.get()));
    // Only failure is required, not a particular code.
    EXPECT_FALSE(SUCCEEDED(dataset->CreateValue(BString(L"C:\\d\\x.gdb\\fds").get(), value.put())));
    EXPECT_FALSE(GeoprocessingUtil::IsDataTypeDEType(TypeOf(CLSID_DETextFileType).get()));
}

TEST(ElementTypes, CopiesOfAClassAssignBothWaysAndOtherClassesNot)
{
    const auto table = TypeOf(CLSID_DETableType);
    const auto clone = QueryAs<IClone>(table.get());
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, clone->Clone(copy.put()));
    // Starts opposite to the expected answer, so that an IsEqual that writes nothing fails the
    // test.
    VARIANT_BOOL equal = VARIANT_FALSE;
    ASSERT_EQ(S_OK, copy->IsEqual(clone.get(), &equal));
    EXPECT_EQ(VARIANT_TRUE, equal);
    EXPECT_EQ(S_OK, copy->Assign(clone.get()));
    EXPECT_EQ(S_OK, clone->Assign(copy.get()));
    const auto featureClass = QueryAs<IClone>(TypeOf(CLSID_DEFeatureClassType).get());
    // A table type accepts a feature class type when it validates, but Assign goes by class:
    // neither direction works between the two.
    EXPECT_EQ(E_INVALIDARG, clone->Assign(featureClass.get()));
    EXPECT_EQ(E_INVALIDARG, featureClass->Assign(clone.get()));
    // Comparing different classes is no error: the call succeeds and answers false. equal still
    // holds VARIANT_TRUE from above, so the answer must really be written.
    ASSERT_EQ(S_OK, featureClass->IsEqual(clone.get(), &equal));
    EXPECT_EQ(VARIANT_FALSE, equal);
}

} // namespace
