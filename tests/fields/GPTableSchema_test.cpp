// The table schema describing outputs from real tables written with GDAL:
// the fields of a list input's every table, the dBASE output's "FID", the
// clone that generates nothing, the kept fields of rule 6, and the stream
// bytes by document version.
#include "fields/GPTableSchema.h"
#include "framework/GPParameter.h"
#include "tables/GPMultiValue.h"

#include "elemfound/DataElement.h"
#include "elemfound/IDETable.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IField.h"
#include "support/SchemaData.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavo::testing {
namespace {

class TableSchemaDerivation : public ::testing::Test {
protected:
    TableSchemaDerivation() { ScopedUtilitiesDoubles::SetDataPathHooks(SchemaHooks()); }

    const SchemaSamples& data_ = SchemaData();
    ScopedValueClasses values_;
    ScopedUtilitiesDoubles utilities_;
    ScopedClass schema_{CLSID_GPTableSchema, ScopedClass::Plain<GPTableSchema>()};
    ScopedClass parameter_{CLSID_GPParameter, ScopedClass::Plain<GPParameter>()};
    ScopedClass list_{CLSID_GPMultiValue, ScopedClass::Plain<GPMultiValue>()};
};

// Every table of a list input gives its fields, in the list's order; a
// dBASE output calls a geodatabase's object-id field "FID" and keeps a
// GeoPackage's "fid", and its names fit ten characters.
TEST_F(TableSchemaDerivation, ListInputsGiveEveryTablesFields)
{
    const auto owners = ChildElement(data_.shapeFolder, L"owners.dbf");
    ASSERT_TRUE(QueryAs<IDEDbaseTable>(owners.get()));
    const auto roads = ChildElement(data_.fileGdb, L"roads");
    const auto parcels = ChildElement(data_.geoPackage, L"parcels");
    ASSERT_FALSE(QueryAs<IDEDbaseTable>(parcels.get()));

    struct Case {
        ComPtr<IGPValue> input;
        std::wstring objectId;
        std::vector<std::wstring> fields;
    };
    const Case cases[] = {
        {ListOf({owners.get(), roads.get()}), L"FID", {L"FID", L"label", L"owner", L"SHAPE", L"road_class"}},
        {ListOf({roads.get(), owners.get()}), L"FID", {L"FID", L"SHAPE", L"label", L"road_class", L"owner"}},
        {parcels, L"fid", {L"fid", L"geom", L"label", L"owner_name", L"zone_code"}},
    };
    auto schema = Made<IGPTableSchema>(CLSID_GPTableSchema);
    ASSERT_EQ(S_OK, schema->put_FieldsRule(0));
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        auto output = NewElement(CLSID_DEDbaseTable, data_.shapeFolder + L"/out.dbf");
        ASSERT_EQ(S_OK, UpdateOutput(schema.get(), cases[n].input.get(), nullptr, output.get())) << n;
        EXPECT_EQ(cases[n].fields, FieldNamesOf(output.get())) << n;
        EXPECT_EQ(cases[n].objectId, ObjectIdOf(output.get())) << n;
        VARIANT_BOOL hasObjectId = VARIANT_FALSE;
        ASSERT_EQ(S_OK, QueryAs<IDETable>(output.get())->get_HasOID(&hasObjectId));
        EXPECT_EQ(VARIANT_TRUE, hasObjectId);
    }
    EXPECT_EQ(3, ScopedUtilitiesDoubles::Calls("OpenDatasetFromDataElement"));
}

// Rule -1 of a cloning schema copies the input and generates nothing; rule
// 6 leaves the output with the fields it had.
TEST_F(TableSchemaDerivation, CloningAndKeepingRules)
{
    const auto roads = ChildElement(data_.fileGdb, L"roads");
    auto schema = Made<IGPTableSchema>(CLSID_GPTableSchema);
    ASSERT_EQ(S_OK, QueryAs<IGPSchema>(schema.get())->put_CloneDependency(VARIANT_TRUE));
    auto cloned = NewElement(CLSID_DEFeatureClass, data_.geoPackage + L"/copy");
    ASSERT_EQ(S_OK, UpdateOutput(schema.get(), roads.get(), nullptr, cloned.get()));
    EXPECT_EQ(FieldNamesOf(roads.get()), FieldNamesOf(cloned.get()));
    EXPECT_EQ(L"OBJECTID", ObjectIdOf(cloned.get()));
    BString path;
    ASSERT_EQ(S_OK, QueryAs<IDataElement>(cloned.get())->get_CatalogPath(path.put()));
    EXPECT_EQ(data_.geoPackage + L"/copy", path.view());

    auto kept = NewElement(CLSID_DETable, data_.geoPackage + L"/kept");
    auto earlier = Made<IFieldsEdit>(CLSID_Fields);
    ASSERT_EQ(S_OK, QueryAs<IDETable>(kept.get())->putref_Fields(QueryAs<IFields>(earlier.get()).get()));
    auto keeping = Made<IGPTableSchema>(CLSID_GPTableSchema);
    ASSERT_EQ(S_OK, keeping->put_FieldsRule(6));
    ASSERT_EQ(S_OK, UpdateOutput(keeping.get(), roads.get(), nullptr, kept.get()));
    ComPtr<IFields> fields;
    ASSERT_EQ(S_OK, QueryAs<IDETable>(kept.get())->get_Fields(fields.put()));
    EXPECT_TRUE(IsSameObject(fields.get(), earlier.get()));
    EXPECT_EQ(L"OBJECTID", ObjectIdOf(kept.get()));

    auto unnamed = NewElement(CLSID_DETable, L"");
    EXPECT_EQ(S_FALSE, UpdateOutput(keeping.get(), roads.get(), nullptr, unnamed.get()));
}

// Nothing for the first three older-line documents; from the fourth on,
// and for the newer line, the version, the base part, the rule and the
// additional fields.
TEST_F(TableSchemaDerivation, StreamBytesByDocumentVersion)
{
    auto schema = Made<IGPTableSchema>(CLSID_GPTableSchema);
    ASSERT_EQ(S_OK, schema->put_FieldsRule(2));
    ASSERT_EQ(S_OK, QueryAs<IGPSchema>(schema.get())->put_GenerateOutputCatalogPath(VARIANT_TRUE));
    teststreams::Bytes expected{1, 0, 1, 0, 0, 0, 0xFF, 0xFF, 2, 0, 0, 0};
    expected.resize(expected.size() + 16, 0); // no additional fields
    struct Case {
        kavoTerrixVersion document;
        bool written;
    };
    for (const Case c : {Case{0, false}, Case{1, false}, Case{2, false}, Case{3, true}, Case{20, true},
                         Case{100, true}, Case{370, true}}) {
        teststreams::Bytes bytes;
        ASSERT_EQ(S_OK, SaveFor(c.document, schema.get(), bytes)) << c.document;
        EXPECT_EQ(c.written ? expected : teststreams::Bytes{}, bytes) << c.document;
    }
}

} // namespace
} // namespace kavo::testing
