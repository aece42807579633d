// The feature schema describing outputs from real inputs written with
// GDAL: the fields each fields rule gives, object-id fields called "FID",
// length and area fields, additional fields, and the geometry types and
// extents of list inputs in both orders.
#include "fields/GPFeatureSchema.h"
#include "fields/SchemaFields.h"
#include "framework/GPParameter.h"
#include "tables/GPMultiValue.h"

#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/IDETable.h"
#include "geometry/Geometry.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IField.h"
#include "support/SchemaData.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueClasses.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kavo::testing {
namespace {

using Box = std::array<double, 4>;

// The element's extent; all NaN for an empty one, all 0 for none.
Box ExtentOf(IUnknown* element)
{
    // A box of zeros also comes back when get_Extent hands out no envelope, so an extent lying at
    // 0 0 0 0 cannot be told from a missing one. Checks in this value-returning helper are EXPECTs
    // because ASSERT needs a void function.
    ComPtr<IEnvelope> extent;
    EXPECT_EQ(S_OK, QueryAs<IDEGeoDataset>(element)->get_Extent(extent.put()));
    Box box{};
    if (extent) {
        EXPECT_EQ(S_OK, extent->QueryCoords(&box[0], &box[1], &box[2], &box[3]));
    }
    return box;
}

LONG ShapeTypeOf(IUnknown* element)
{
    // Starts at -1 so that a getter which succeeds without writing is not mistaken for type 0, the
    // value an untouched output reports.
    LONG type = -1;
    EXPECT_EQ(S_OK, QueryAs<IDEFeatureClass>(element)->get_ShapeType(&type));
    return type;
}

// GoogleTest builds a new fixture for each test, so the doubles and classes are set up afresh
// every time. The samples are only referred to, not owned; tests read them and write to output
// elements of their own.
class FeatureSchemaDerivation : public ::testing::Test {
protected:
    // The constructor body runs after all members are built, so utilities_ already exists when the
    // hooks are set.
    FeatureSchemaDerivation() { ScopedUtilitiesDoubles::SetDataPathHooks(SchemaHooks()); }

    static ComPtr<IGPFeatureSchema> Schema() { return Made<IGPFeatureSchema>(CLSID_GPFeatureSchema); }

    const SchemaSamples& data_ = SchemaData();
    ScopedValueClasses values_;
    ScopedUtilitiesDoubles utilities_;
    ScopedClass schema_{CLSID_GPFeatureSchema, ScopedClass::Plain<GPFeatureSchema>()};
    ScopedClass parameter_{CLSID_GPParameter, ScopedClass::Plain<GPParameter>()};
    ScopedClass list_{CLSID_GPMultiValue, ScopedClass::Plain<GPMultiValue>()};
};

// Rules 0 to 4 give the rule plus one, so 3 gives 4. Rule 5 gives 7 with or without cloning, while
// 6 and -1 give 7 without it and 30 with it. The 42 row shows that a number outside this range
// gives 30 too when cloning.
TEST(FieldsRule, HandsOnItsGenerationMode)
{
    struct Case {
        LONG rule;
        bool cloneDependency;
        LONG mode;
    };
    const Case cases[] = {{0, false, 1}, {1, false, 2}, {2, false, 3}, {3, false, 4}, {4, false, 5},
                          {5, false, 7}, {5, true, 7},  {6, false, 7}, {-1, false, 7}, {-1, true, 30},
                          {6, true, 30}, {42, true, 30}};
    for (const Case& c : cases)
        EXPECT_EQ(c.mode, FieldGenerationMode(c.rule, c.cloneDependency)) << c.rule << " " << c.cloneDependency;
}

// Rule 0 gives every field of the inputs, each name once; rule 5 only the
// object-id and shape fields; rule -1 of a cloning schema copies the input
// and generates nothing.
TEST_F(FeatureSchemaDerivation, FieldsRulesFormTheFields)
{
    const auto roads = ChildElement(data_.fileGdb, L"roads");
    const auto parcels = ChildElement(data_.geoPackage, L"parcels");
    const std::wstring outputPath = data_.fileGdb + L"/out";

    auto all = NewElement(CLSID_DEFeatureClass, outputPath);
    auto schema = Schema();
    ASSERT_EQ(S_OK, schema->put_FieldsRule(0));
    ASSERT_EQ(S_OK, UpdateOutput(schema.get(), roads.get(), parcels.get(), all.get()));
    const std::vector<std::wstring> allNames = FieldNamesOf(all.get());
    const std::vector<std::wstring> roadNames = FieldNamesOf(roads.get());
    // Guards the iterator arithmetic below: with fewer names, begin() plus the size of roadNames
    // could pass the end, so the test has to stop here.
    ASSERT_GE(allNames.size(), roadNames.size() + 2);
    EXPECT_EQ(roadNames, std::vector<std::wstring>(allNames.begin(), allNames.begin() + roadNames.size()));
    // The second input adds its own fields, not its "label" again nor a
    // second object-id or shape field.
    EXPECT_EQ((std::vector<std::wstring>{L"owner_name_long", L"zone_code"}),
              std::vector<std::wstring>(allNames.begin() + roadNames.size(), allNames.end()));
    // Both inputs have an object-id field, and the one of the first input wins over the "fid" of
    // parcels.
    EXPECT_EQ(L"OBJECTID", ObjectIdOf(all.get()));
    // Checked before the further updates below, while only one has run.
    EXPECT_EQ(1, ScopedUtilitiesDoubles::Calls("CreateFeatureClassName"));

    auto identifiers = NewElement(CLSID_DEFeatureClass, outputPath);
    // The same schema is used again with another rule and a fresh output, so the new rule has to
    // take effect at the next update and nothing of the first field list may remain.
    ASSERT_EQ(S_OK, schema->put_FieldsRule(5));
    ASSERT_EQ(S_OK, UpdateOutput(schema.get(), roads.get(), parcels.get(), identifiers.get()));
    EXPECT_EQ((std::vector<std::wstring>{L"OBJECTID", L"SHAPE"}), FieldNamesOf(identifiers.get()));

    auto cloned = NewElement(CLSID_DEFeatureClass, outputPath);
    // A new schema is needed: the one above still has rule 5, which gives mode 7 even when
    // cloning. No rule is put here, so the initial one applies.
    auto cloning = Schema();
    ASSERT_EQ(S_OK, QueryAs<IGPSchema>(cloning.get())->put_CloneDependency(VARIANT_TRUE));
    ASSERT_EQ(S_OK, UpdateOutput(cloning.get(), parcels.get(), nullptr, cloned.get()));
    EXPECT_EQ(FieldNamesOf(parcels.get()), FieldNamesOf(cloned.get()));
    // Cloning takes over the fields, the shape field name and the object id of parcels, but must
    // not take its catalog path, or the output would point at its own input.
    BString path;
    ASSERT_EQ(S_OK, QueryAs<IDataElement>(cloned.get())->get_CatalogPath(path.put()));
    EXPECT_EQ(outputPath, path.view());
    BString shapeField;
    ASSERT_EQ(S_OK, QueryAs<IDEFeatureClass>(cloned.get())->get_ShapeFieldName(shapeField.put()));
    EXPECT_EQ(L"geom", shapeField.view());
    EXPECT_EQ(L"fid", ObjectIdOf(cloned.get()));
}

// A shapefile output calls an object-id field other than "fid" "FID", fits
// names to ten characters and gets no length or area fields.
TEST_F(FeatureSchemaDerivation, ShapefileOutputsNameTheirObjectIdFid)
{
    struct Case {
        std::wstring workspace;
        const wchar_t* input;
        std::wstring objectId;
        std::vector<std::wstring> fields;
    };
    // OBJECTID becomes "FID", while "fid" stays in lower case. Of the names, owner_name_long is
    // cut to owner_name, and road_class, with exactly ten characters, stays whole.
    const Case cases[] = {
        {data_.fileGdb, L"roads", L"FID", {L"FID", L"SHAPE", L"label", L"road_class"}},
        {data_.geoPackage, L"parcels", L"fid", {L"fid", L"geom", L"label", L"owner_name", L"zone_code"}},
    };
    for (const Case& c : cases) {
        const auto input = ChildElement(c.workspace, c.input);
        auto output = NewElement(CLSID_DEShapefileFeatureClass, data_.shapeFolder + L"/out.shp");
        // The shape field name and the polygon type 4 are the same settings that give Shape_length
        // and Shape_area in a geodatabase output, so their absence here is due to the shapefile.
        // The field list still keeps the input's own shape field name, SHAPE or geom.
        ASSERT_EQ(S_OK, QueryAs<IDEFeatureClass>(output.get())->put_ShapeFieldName(BString(L"Shape").get()));
        auto schema = Schema();
        ASSERT_EQ(S_OK, schema->put_FieldsRule(0));
        ASSERT_EQ(S_OK, schema->put_GeometryType(4));
        ASSERT_EQ(S_OK, UpdateOutput(schema.get(), input.get(), nullptr, output.get())) << c.input;
        EXPECT_EQ(c.objectId, ObjectIdOf(output.get())) << c.input;
        EXPECT_EQ(c.fields, FieldNamesOf(output.get())) << c.input;
        // The type put on the schema wins over that of the input: roads holds lines, type 3, yet
        // the output is 4.
        EXPECT_EQ(4, ShapeTypeOf(output.get()));
    }
}

// Line and polygon outputs of a geodatabase get the length (and area)
// fields their shape field names, as required, read-only doubles.
TEST_F(FeatureSchemaDerivation, GeodatabaseOutputsGetLengthAndAreaFields)
{
    struct Case {
        LONG geometryType;
        std::vector<std::wstring> added;
    };
    // Polygons (4) get both fields, lines (3) only the length and points (1) neither. The input is
    // a point layer each time, so the difference comes from the type put on the schema. The names
    // are the output's shape field name with a suffix.
    const Case cases[] = {{4, {L"Shape_length", L"Shape_area"}}, {3, {L"Shape_length"}}, {1, {}}};
    const auto input = ChildElement(data_.geoPackage, L"wells");
    const std::vector<std::wstring> inputFields = FieldNamesOf(input.get());
    for (const Case& c : cases) {
        auto output = NewElement(CLSID_DEFeatureClass, data_.fileGdb + L"/out");
        ASSERT_EQ(S_OK, QueryAs<IDEFeatureClass>(output.get())->put_ShapeFieldName(BString(L"Shape").get()));
        auto schema = Schema();
        ASSERT_EQ(S_OK, schema->put_FieldsRule(0));
        ASSERT_EQ(S_OK, schema->put_GeometryType(c.geometryType));
        ASSERT_EQ(S_OK, UpdateOutput(schema.get(), input.get(), nullptr, output.get()));
        std::vector<std::wstring> expected = inputFields;
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        // Has to be an ASSERT, since the loop below fetches fields by positions taken from the
        // expected list.
        ASSERT_EQ(expected, FieldNamesOf(output.get())) << c.geometryType;
        EXPECT_EQ(c.geometryType, ShapeTypeOf(output.get()));

        ComPtr<IFields> fields;
        ASSERT_EQ(S_OK, QueryAs<IDETable>(output.get())->get_Fields(fields.put()));
        // Starts behind the input's fields and so visits only the added ones; for points it does
        // not run at all.
        for (std::size_t i = inputFields.size(); i < expected.size(); ++i) {
            ComPtr<IField> field;
            LONG type = 0;
            // Each value starts as the opposite of what is expected, so a getter that leaves it
            // untouched fails the check.
            VARIANT_BOOL required = VARIANT_FALSE, editable = VARIANT_TRUE;
            ASSERT_EQ(S_OK, fields->get_Field(static_cast<LONG>(i), field.put()));
            ASSERT_EQ(S_OK, field->get_Type(&type));
            ASSERT_EQ(S_OK, field->get_Required(&required));
            ASSERT_EQ(S_OK, field->get_Editable(&editable));
            EXPECT_EQ(3, type);
            EXPECT_EQ(VARIANT_TRUE, required);
            EXPECT_EQ(VARIANT_FALSE, editable);
        }
    }
}

// Additional fields join at the end unless a field of the name is there;
// rule 6 ends with the output's own earlier fields.
TEST_F(FeatureSchemaDerivation, AdditionalFieldsAndTheKeptFields)
{
    auto additional = Made<IFieldsEdit>(CLSID_Fields);
    // LABEL has to be matched to a field already there and left out; checked_on has no counterpart
    // and is added.
    for (const wchar_t* name : {L"LABEL", L"checked_on"}) {
        auto field = Made<IFieldEdit>(CLSID_Field);
        ASSERT_EQ(S_OK, field->put_Name(BString(name).get()));
        ASSERT_EQ(S_OK, field->put_Type(5));
        ASSERT_EQ(S_OK, additional->AddField(QueryAs<IField>(field.get()).get()));
    }
    const auto input = ChildElement(data_.geoPackage, L"wells");
    auto output = NewElement(CLSID_DEFeatureClass, data_.geoPackage + L"/out");
    auto schema = Schema();
    ASSERT_EQ(S_OK, schema->put_FieldsRule(0));
    ASSERT_EQ(S_OK, schema->putref_AdditionalFields(QueryAs<IFields>(additional.get()).get()));
    ASSERT_EQ(S_OK, UpdateOutput(schema.get(), input.get(), nullptr, output.get()));
    std::vector<std::wstring> expected = FieldNamesOf(input.get());
    expected.push_back(L"checked_on");
    const std::vector<std::wstring> derived = FieldNamesOf(output.get());
    EXPECT_EQ(expected, derived);

    // The schema still holds the additional fields, yet a fresh output ends up with no fields:
    // under rule 6 neither they nor the input's fields are added.
    ASSERT_EQ(S_OK, schema->put_FieldsRule(6));
    auto kept = NewElement(CLSID_DEFeatureClass, data_.geoPackage + L"/kept");
    ASSERT_EQ(S_OK, UpdateOutput(schema.get(), input.get(), nullptr, kept.get()));
    EXPECT_TRUE(FieldNamesOf(kept.get()).empty());
    // This must be the output of the first update, because its fields from that run, checked_on
    // included, are what rule 6 has to keep.
    ASSERT_EQ(S_OK, UpdateOutput(schema.get(), input.get(), nullptr, output.get()));
    EXPECT_EQ(derived, FieldNamesOf(output.get()));
}

// A list input: the first type, the first type of least and of greatest
// dimension, and the first, intersected and united extents, whatever the
// order; the inputs' own extents stay.
TEST_F(FeatureSchemaDerivation, ListInputsGiveGeometryTypesAndExtentsInEitherOrder)
{
    const auto parcels = ChildElement(data_.geoPackage, L"parcels"); // polygon, 0 0 10 10
    const auto wells = ChildElement(data_.geoPackage, L"wells");     // point, 2 2 20 5
    const auto roads = ChildElement(data_.fileGdb, L"roads");        // line, 5 -5 15 5
    const auto vacant = ChildElement(data_.geoPackage, L"vacant");   // polygon, no features
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        // Borrowed pointers; the elements above own the objects and outlive the table.
        std::vector<IGPValue*> inputs;
        // Indexed by the rule: 0 for the first type, 1 for the least dimension, 2 for the
        // greatest. Roads and wells give 3, 1, 3.
        std::array<LONG, 3> firstLowerUpper;
        Box first, intersection, united;
    };
    // Boxes are least x, least y, greatest x, greatest y. For roads and parcels the intersection
    // takes the larger minima, 5 and 0, and the smaller maxima, 10 and 5; the union takes the
    // smaller minima, 0 and -5, and the larger maxima, 15 and 10.
    const Case cases[] = {
        {{parcels.get(), wells.get()}, {4, 1, 4}, {0, 0, 10, 10}, {2, 2, 10, 5}, {0, 0, 20, 10}},
        {{wells.get(), parcels.get()}, {1, 1, 4}, {2, 2, 20, 5}, {2, 2, 10, 5}, {0, 0, 20, 10}},
        {{roads.get(), parcels.get()}, {3, 3, 4}, {5, -5, 15, 5}, {5, 0, 10, 5}, {0, -5, 15, 10}},
        {{roads.get(), wells.get()}, {3, 1, 3}, {5, -5, 15, 5}, {5, 2, 15, 5}, {2, -5, 20, 5}},
        {{parcels.get(), roads.get(), wells.get()}, {4, 1, 4}, {0, 0, 10, 10}, {5, 2, 10, 5}, {0, -5, 20, 10}},
        // An input without features adds nothing to the union and leaves
        // nothing in common.
        {{vacant.get(), wells.get()}, {4, 1, 4}, {nan, nan, nan, nan}, {nan, nan, nan, nan}, {2, 2, 20, 5}},
    };
    // NaN is unequal to itself, so a plain comparison would reject two empty boxes. A NaN against
    // a number still counts as different.
    const auto sameBox = [](const Box& a, const Box& b) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))))
                return false;
        return true;
    };
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        ComPtr<IGPValue> list;
        // A case needs two or three inputs; any other number falls into the second branch, which
        // reads exactly three.
        if (c.inputs.size() == 2)
            list = ListOf({c.inputs[0], c.inputs[1]});
        else
            list = ListOf({c.inputs[0], c.inputs[1], c.inputs[2]});
        // One number drives both rules and picks the expected values. Schema and output are new
        // each time, so no type or extent carries over.
        for (LONG rule : {0, 1, 2}) {
            auto output = NewElement(CLSID_DEFeatureClass, data_.geoPackage + L"/out");
            auto schema = Schema();
            ASSERT_EQ(S_OK, schema->put_GeometryTypeRule(rule));
            ASSERT_EQ(S_OK, schema->put_ExtentRule(rule));
            ASSERT_EQ(S_OK, UpdateOutput(schema.get(), list.get(), nullptr, output.get()));
            EXPECT_EQ(c.firstLowerUpper[rule], ShapeTypeOf(output.get())) << "case " << n << " rule " << rule;
            const Box& expected = rule == 0 ? c.first : rule == 1 ? c.intersection : c.united;
            EXPECT_TRUE(sameBox(expected, ExtentOf(output.get()))) << "case " << n << " rule " << rule;
        }
    }
    // Intersecting or uniting in place would alter the first input's envelope; parcels, for
    // instance, would shrink to 2 2 10 5.
    EXPECT_TRUE(sameBox(Box{0, 0, 10, 10}, ExtentOf(parcels.get())));
    EXPECT_TRUE(sameBox(Box{2, 2, 20, 5}, ExtentOf(wells.get())));
}

// The schema's own extent reaches the output as a copy.
TEST_F(FeatureSchemaDerivation, TheSchemasExtentIsCopied)
{
    auto envelope = Made<IEnvelope>(CLSID_Envelope);
    ASSERT_EQ(S_OK, envelope->PutCoords(1, 2, 3, 4));
    auto schema = Schema();
    ASSERT_EQ(S_OK, schema->putref_Extent(envelope.get()));
    const auto input = ChildElement(data_.geoPackage, L"wells");
    auto output = NewElement(CLSID_DEFeatureClass, data_.geoPackage + L"/out");
    ASSERT_EQ(S_OK, UpdateOutput(schema.get(), input.get(), nullptr, output.get()));
    // Changed only after the update: an output sharing the envelope would now report 0 0 100 100.
    // The expected box also differs from that of wells, 2 2 20 5, so it must come from the schema.
    ASSERT_EQ(S_OK, envelope->PutCoords(0, 0, 100, 100));
    EXPECT_EQ((Box{1, 2, 3, 4}), ExtentOf(output.get()));
}

TEST_F(FeatureSchemaDerivation, AnOutputWithoutPathIsLeftAlone)
{
    const auto input = ChildElement(data_.geoPackage, L"wells");
    auto output = NewElement(CLSID_DEFeatureClass, L"");
    auto schema = Schema();
    ASSERT_EQ(S_OK, schema->put_GeometryType(4));
    // S_FALSE is a success code, so a caller testing only for failure does not notice that nothing
    // was done. The type 4 put above would show in the output had it been applied.
    EXPECT_EQ(S_FALSE, UpdateOutput(schema.get(), input.get(), nullptr, output.get()));
    EXPECT_EQ(0, ShapeTypeOf(output.get()));
    EXPECT_EQ(0, ScopedUtilitiesDoubles::Calls("CreateFeatureClassName"));
    const SchemaTool tool = ToolWith(input.get(), nullptr, output.get());
    // In contrast to the skipped output, null arguments are a real failure, even with an output at
    // hand.
    EXPECT_EQ(E_POINTER, QueryAs<IGPSchema>(schema.get())->UpdateDerivedOutput(nullptr, tool.output.get(),
                                                                                nullptr, nullptr));
}

} // namespace
} // namespace kavo::testing
