// The raster schema deriving a raster output from inputs GDAL writes: two
// GeoPackage feature classes and rasters in a value list, every extent,
// cell size and integer rule, the output's own band, the format rules of a
// proposed path, the stored form by document version, copies.
#include "layers/GPRasterSchema.h"

#include "framework/GPParameter.h"
#include "tables/GPMultiValue.h"

#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/RasterElements.h"
#include "geometry/Geometry.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "support/RasterFixtures.h"
#include "support/SchemaData.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace kavo::testing {
namespace {

using Box = std::array<double, 4>;

// A null envelope yields the zero box {0, 0, 0, 0}, so a test that must tell a missing extent from
// an empty one looks at the pointer itself and not at this result.
Box BoxOf(IEnvelope* envelope)
{
    Box box{};
    if (envelope) {
        EXPECT_EQ(S_OK, envelope->QueryCoords(&box[0], &box[1], &box[2], &box[3]));
    }
    return box;
}

// Fixture for deriving an output from inputs. The sample files are written once for the suite and
// shared through static members, while the value classes, the utilities doubles and the class
// registrations are members and so are built anew for each test. A test makes a schema, sets its
// rules, and reads the result back from the output value through Derived.
class RasterSchemaDerivation : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder has to exist before the samples, since the raster files and both GeoPackages
        // are written into it.
        folder_ = new ScopedFolder();
        rasters_ = WriteRasterSamples(*folder_);
        vectors_ = (folder_->path() / "areas.gpkg").wstring();
        // Corners run xmin, ymin, xmax, ymax, so "large" is 2100 - 100 = 2000 wide and 4200 - 200
        // = 4000 high. It starts inside "small" and ends beyond it, which makes the first extent,
        // the intersection and the union three different boxes.
        WriteRectangles(vectors_, {{"small", {0, 0, 500, 1000}}, {"large", {100, 200, 2100, 4200}}}, 32633);
        degrees_ = (folder_->path() / "degrees.gpkg").wstring();
        WriteRectangles(degrees_, {{"tiny", {10, 50, 10.5, 50.8}}}, 4326);
    }
    static void TearDownTestSuite()
    {
        // folder_ is a raw owning pointer because static members outlive the single test objects;
        // it is freed here, after the suite's last test.
        delete folder_;
        folder_ = nullptr;
    }

    // The body runs after the members are constructed, so utilities_ is already in place when the
    // hooks are set.
    RasterSchemaDerivation()
    {
        // The data behind a value is the data element itself.
        DataPathHooks hooks = SchemaHooks();
        // The out pointer receives its own reference through detach, which the caller must
        // release. A value that is no data element gives a null source, still with S_OK.
        hooks.getReportDataSource = [](IUnknown* value, IUnknown** source) -> HRESULT {
            auto element = QueryAs<IDataElement>(value);
            *source = element ? QueryAs<IUnknown>(element.get()).detach() : nullptr;
            return S_OK;
        };
        ScopedUtilitiesDoubles::SetDataPathHooks(hooks);
    }

    static ComPtr<IGPRasterSchema> Schema() { return Made<IGPRasterSchema>(CLSID_GPRasterSchema); }
    static ComPtr<IGPValue> Raster(const std::wstring& path)
    {
        ComPtr<IDataElement> element;
        EXPECT_EQ(S_OK, elemfound::CreateRasterElement(path, element.put()));
        return QueryAs<IGPValue>(element.get());
    }
    // Names a path in the sample folder without writing a file there, so the element describes a
    // raster dataset that has no band. Tests that need an output band pass Raster(...) as the
    // output instead.
    static ComPtr<IGPValue> Output() { return NewElement(CLSID_DERasterDataset, folder_->path().wstring() + L"/out"); }
    // Runs the update and then reads the raster properties off the output value, because the
    // schema leaves its result there. The expected code is a parameter since an update may also
    // answer S_FALSE; the properties are read in that case too. They are returned by value, so
    // they can be used after a temporary output is gone.
    static elemfound::RasterOutputProperties Derived(IGPRasterSchema* schema, IGPValue* input, IGPValue* output,
                                                     HRESULT expected = S_OK)
    {
        EXPECT_EQ(expected, UpdateOutput(schema, input, nullptr, output));
        elemfound::RasterOutputProperties given;
        EXPECT_EQ(S_OK, elemfound::GetRasterOutputProperties(output, given));
        return given;
    }
    // The order matters: "small" comes first, so the rules that take the first input answer with
    // its extent and its cell size.
    ComPtr<IGPValue> Areas() const
    {
        return ListOf({ChildElement(vectors_, L"small").get(), ChildElement(vectors_, L"large").get()});
    }

    static ScopedFolder* folder_;
    static RasterSamples rasters_;
    static std::wstring vectors_;
    static std::wstring degrees_;

    // Members are built in this order and destroyed in reverse, so the class registrations end
    // before the doubles and value classes declared above them.
    ScopedValueClasses values_;
    ScopedUtilitiesDoubles utilities_;
    ScopedClass schema_{CLSID_GPRasterSchema, ScopedClass::Plain<GPRasterSchema>()};
    ScopedClass parameter_{CLSID_GPParameter, ScopedClass::Plain<GPParameter>()};
    ScopedClass list_{CLSID_GPMultiValue, ScopedClass::Plain<GPMultiValue>()};
};

ScopedFolder* RasterSchemaDerivation::folder_ = nullptr;
RasterSamples RasterSchemaDerivation::rasters_;
std::wstring RasterSchemaDerivation::vectors_;
std::wstring RasterSchemaDerivation::degrees_;

// 500 x 1000 and 2000 x 4000 give candidates 2 and 8; the extents overlap
// in 100 200 500 1000 and span 0 0 2100 4200.
TEST_F(RasterSchemaDerivation, FeatureClassesGiveCandidateCellSizesAndExtentsByRule)
{
    // The input list is shared by the cases, but each case makes its own schema and output, so no
    // rule or result carries over from one to the next.
    const auto input = Areas();
    struct Case {
        LONG extentRule, cellSizeRule;
        Box extent;
        double cellSize;
    };
    // A candidate cell size is the shorter side of an extent divided by 250: 500 / 250 = 2 for
    // "small", 2000 / 250 = 8 for "large". Rule 0 takes the first input, rule 1 the intersection
    // and the smallest size, rule 2 the union and the largest. Rule 3 takes the union and the
    // schema's own 7.5, and the out-of-range values -1 and 7 give the same result as 3.
    const Case cases[] = {
        {0, 0, {0, 0, 500, 1000}, 2},     {1, 1, {100, 200, 500, 1000}, 2}, {2, 2, {0, 0, 2100, 4200}, 8},
        {3, 3, {0, 0, 2100, 4200}, 7.5}, {-1, 7, {0, 0, 2100, 4200}, 7.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.extentRule << " " << c.cellSizeRule);
        auto schema = Schema();
        ASSERT_EQ(S_OK, schema->put_ExtentRule(c.extentRule));
        ASSERT_EQ(S_OK, schema->put_CellSizeRule(c.cellSizeRule));
        // Set in every case, although just the last two rows return it: a 2 or 8 in the others
        // shows that the schema's own size was passed over.
        ASSERT_EQ(S_OK, schema->put_CellSize(7.5));
        auto output = Output();
        const auto given = Derived(schema.get(), input.get(), output.get());
        EXPECT_TRUE(given.set);
        EXPECT_EQ(c.extent, BoxOf(given.extent.get()));
        // Exact comparison is fine here, because 2, 8 and 7.5 all have exact binary forms.
        EXPECT_EQ(c.cellSize, given.cellSize);
        // Without rasters: rules 0 and 1 say not integer, 2 and 3 integer.
        EXPECT_EQ(VARIANT_FALSE, given.integer);
    }
    // The inputs' own extents are untouched.
    ComPtr<IEnvelope> own;
    auto small = ChildElement(vectors_, L"small");
    ASSERT_EQ(S_OK, QueryAs<IDEGeoDataset>(small.get())->get_Extent(own.put()));
    EXPECT_EQ((Box{0, 0, 500, 1000}), BoxOf(own.get()));

    // With no raster in the list the answer is the one for an empty set. Rule 1 asks whether any
    // raster is integer, which is false for none; rule 2 asks whether all are, which is true for
    // none; rule 3 answers integer regardless.
    for (const auto& [rule, integer] : {std::pair{LONG{1}, VARIANT_FALSE}, std::pair{LONG{2}, VARIANT_TRUE},
                                        std::pair{LONG{3}, VARIANT_TRUE}}) {
        auto schema = Schema();
        ASSERT_EQ(S_OK, schema->put_IntegerRule(rule));
        auto output = Output();
        EXPECT_EQ(integer, Derived(schema.get(), input.get(), output.get()).integer) << rule;
    }
}

TEST_F(RasterSchemaDerivation, TheFirstRasterReplacesWhatCameBefore)
{
    // The raster stands last on purpose. If the feature classes before it still counted under the
    // first-input rules, the result would be the box 0 0 500 1000 with cell size 2.
    const auto input = ListOf({ChildElement(vectors_, L"small").get(), ChildElement(vectors_, L"large").get(),
                               Raster(rasters_.landcover).get()});
    auto schema = Schema();
    ASSERT_EQ(S_OK, schema->put_ExtentRule(0));
    ASSERT_EQ(S_OK, schema->put_CellSizeRule(0));
    auto output = Output();
    const auto given = Derived(schema.get(), input.get(), output.get());
    EXPECT_EQ((Box{500000, 4000000, 500180, 4000120}), BoxOf(given.extent.get()));
    // This is the raster's own cell size and not a candidate from its extent: the extent is 180 x
    // 120, whose shorter side would give 120 / 250 = 0.48.
    EXPECT_EQ(30, given.cellSize);
    EXPECT_EQ(VARIANT_TRUE, given.integer);
}

TEST_F(RasterSchemaDerivation, IntegerRulesOverIntegerAndFloatRasters)
{
    // Holds one expected flag for each order of the two rasters; the two differ just for rule 0.
    struct Case {
        LONG rule;
        VARIANT_BOOL integerFirst, floatFirst;
    };
    // Rule 0 follows the first raster, rule 1 wants at least one integer raster, and rule 2 wants
    // all of them to be integer. Rule 3 gives integer in both orders, while 4 and the unknown 9
    // give non-integer in both.
    const Case cases[] = {{0, VARIANT_TRUE, VARIANT_FALSE}, {1, VARIANT_TRUE, VARIANT_TRUE},
                          {2, VARIANT_FALSE, VARIANT_FALSE}, {3, VARIANT_TRUE, VARIANT_TRUE},
                          {4, VARIANT_FALSE, VARIANT_FALSE}, {9, VARIANT_FALSE, VARIANT_FALSE}};
    const auto integer = Raster(rasters_.landcover);
    const auto floating = Raster(rasters_.dem);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // Both orders are run for each rule, since one order alone could not tell "first raster"
        // from "any raster" or "all rasters".
        for (bool integerFirst : {true, false}) {
            auto schema = Schema();
            ASSERT_EQ(S_OK, schema->put_IntegerRule(c.rule));
            auto input = integerFirst ? ListOf({integer.get(), floating.get()}) : ListOf({floating.get(), integer.get()});
            auto output = Output();
            EXPECT_EQ(integerFirst ? c.integerFirst : c.floatFirst, Derived(schema.get(), input.get(), output.get()).integer);
        }
    }
    // A later raster counts through its extent's candidate (the float
    // raster's 50 x 40 gives 0.16) and its band (30).
    for (const auto& [rule, cellSize] : {std::pair{LONG{1}, 0.16}, std::pair{LONG{2}, 30.0}}) {
        auto schema = Schema();
        ASSERT_EQ(S_OK, schema->put_CellSizeRule(rule));
        auto output = Output();
        // Rule 1 picks the smallest size and rule 2 the largest. 40 / 250 = 0.16 has no exact
        // binary form, hence the comparison that allows for rounding.
        EXPECT_DOUBLE_EQ(cellSize,
                         Derived(schema.get(), ListOf({integer.get(), floating.get()}).get(), output.get()).cellSize);
    }
}

TEST_F(RasterSchemaDerivation, ASmallGeographicExtentKeepsItsUnroundedCellSize)
{
    auto schema = Schema();
    ASSERT_EQ(S_OK, schema->put_CellSizeRule(0));
    auto output = Output();
    const auto given = Derived(schema.get(), ListOf({ChildElement(degrees_, L"tiny").get()}).get(), output.get());
    // The box is 0.5 wide and 0.8 high, so the candidate is 0.5 / 250 = 0.002. Rounding it to a
    // whole number, which would change nothing for the 2 and 8 of the projected samples, would
    // turn it into 0 here.
    EXPECT_NEAR(0.002, given.cellSize, 1e-12);
}

TEST_F(RasterSchemaDerivation, AnInputThatIsNoListGivesTheOutputsOwnBand)
{
    // A new schema: union of the output band's extent, the schema's cell
    // size 0 and the band's integer flag.
    auto output = QueryAs<IGPValue>(Raster(rasters_.dem).get());
    // The input is a single raster, not a list, and its box near 500000 4000000 would be easy to
    // spot in the result. The expected box is that of the output's raster instead.
    const auto given = Derived(Schema().get(), Raster(rasters_.landcover).get(), output.get());
    EXPECT_EQ((Box{0, 60, 50, 100}), BoxOf(given.extent.get()));
    EXPECT_EQ(0, given.cellSize);
    EXPECT_EQ(VARIANT_FALSE, given.integer);

    // A band-less output counts as integer and has no extent.
    auto bare = Output();
    // A null input takes the same way as one that is no list, and the update still answers S_OK.
    const auto none = Derived(Schema().get(), nullptr, bare.get());
    EXPECT_FALSE(none.extent);
    EXPECT_EQ(VARIANT_TRUE, none.integer);

    // Extent rule 4 copies the schema's extent, or gives none.
    auto schema = Schema();
    ASSERT_EQ(S_OK, schema->put_ExtentRule(4));
    // Nothing has been put into the schema's extent yet, so the output gets a null extent and not
    // an empty box.
    EXPECT_FALSE(Derived(schema.get(), nullptr, Output().get()).extent);
    ComPtr<IEnvelope> own;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_Envelope, own));
    ASSERT_EQ(S_OK, own->PutCoords(1, 2, 3, 4));
    ASSERT_EQ(S_OK, schema->putref_Extent(own.get()));
    auto withOwn = Output();
    const auto copied = Derived(schema.get(), nullptr, withOwn.get());
    // Moving the envelope after the derivation shows that the output holds its own copy: it must
    // still read 1 2 3 4.
    ASSERT_EQ(S_OK, own->PutCoords(5, 6, 7, 8));
    EXPECT_EQ((Box{1, 2, 3, 4}), BoxOf(copied.extent.get()));

    // An output without a catalog path is left alone (S_FALSE).
    auto unnamed = NewElement(CLSID_DERasterDataset, L"");
    // The properties can still be read from the unnamed output, but their set flag stays false
    // because the update stored nothing.
    EXPECT_FALSE(Derived(Schema().get(), nullptr, unnamed.get(), S_FALSE).set);
}

TEST_F(RasterSchemaDerivation, FormatRulesNameTheProposedPath)
{
    // The hook below captures these locals by reference, so it may run only as long as this test
    // body does.
    std::wstring suffix, extension;
    LONG option = -1;
    LONG calls = 0;
    // The hooks are built afresh from SchemaHooks, so the report data source installed by the
    // constructor is not carried over into this test.
    DataPathHooks hooks = SchemaHooks();
    hooks.createDefaultOutputValue = [&](BSTR toolSuffix, IGPValue*, BSTR ext, LONG maxNameLength,
                                         IGPValue** value) {
        ++calls;
        suffix = BstrView(toolSuffix);
        extension = BstrView(ext);
        option = maxNameLength;
        *value = Output().detach();
        return S_OK;
    };
    ScopedUtilitiesDoubles::SetDataPathHooks(hooks);
    struct Case {
        LONG rule;
        const wchar_t* suffix;
        const wchar_t* extension;
        LONG option;
    };
    // Rules 0 and 2 pass the tool name whole with a limit of 28, and rule 2 adds the extension
    // crf. Rule 1 and the unknown rule 5 pass the name cut to ten characters in lower case,
    // "SlopeAnalysisTool" becoming "slopeanaly", with a limit of 12.
    const Case cases[] = {{0, L"SlopeAnalysisTool", L"", 28},
                          {2, L"SlopeAnalysisTool", L"crf", 28},
                          {1, L"slopeanaly", L"", 12},
                          {5, L"slopeanaly", L"", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        auto schema = Schema();
        ASSERT_EQ(S_OK, schema.query<IGPSchema>()->put_GenerateOutputCatalogPath(VARIANT_TRUE));
        ASSERT_EQ(S_OK, schema->put_FormatRule(c.rule));
        const SchemaTool tool = ToolWith(Raster(rasters_.dem).get(), nullptr, Output().get());
        // Called directly and not through UpdateOutput, because the suffix under test comes from
        // the tool name given as the first argument.
        ASSERT_EQ(S_OK, schema.query<IGPSchema>()->UpdateDerivedOutput(BString(L"SlopeAnalysisTool").get(),
                                                                     tool.output.get(), tool.parameters.get(),
                                                                     nullptr));
        EXPECT_EQ(c.suffix, suffix);
        EXPECT_EQ(c.extension, extension);
        EXPECT_EQ(c.option, option);
    }
    // A derived output gets no proposal.
    calls = 0;
    auto schema = Schema();
    // Path generation is switched on here as in the cases above, so the missing call can be put
    // down to the derived parameter type alone.
    ASSERT_EQ(S_OK, schema.query<IGPSchema>()->put_GenerateOutputCatalogPath(VARIANT_TRUE));
    EXPECT_EQ(S_OK, UpdateOutput(schema.get(), Raster(rasters_.dem).get(), nullptr, Output().get(),
                                 kavoGPParameterTypeDerived));
    EXPECT_EQ(0, calls);
}

TEST_F(RasterSchemaDerivation, StoredFormByDocumentVersionAndCopies)
{
    auto schema = Schema();
    // The flag is recorded before the setters run, so the later check holds whatever a new schema
    // answers.
    const HRESULT dirtyBefore = schema.query<IPersistStream>()->IsDirty();
    ASSERT_EQ(S_OK, schema->put_CellSizeRule(1));
    ASSERT_EQ(S_OK, schema->put_CellSize(12.5));
    ASSERT_EQ(S_OK, schema->put_IntegerRule(2));
    ASSERT_EQ(S_OK, schema->put_FormatRule(2));
    ASSERT_EQ(S_OK, schema->put_ExtentRule(4));
    ComPtr<IEnvelope> extent;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_Envelope, extent));
    ASSERT_EQ(S_OK, extent->PutCoords(0, 0, 10, 20));
    ASSERT_EQ(S_OK, schema->putref_Extent(extent.get()));
    // The setters leave the dirty flag as it was.
    EXPECT_EQ(dirtyBefore, schema.query<IPersistStream>()->IsDirty());

    teststreams::Bytes bytes;
    // Saving for these documents succeeds and writes nothing, so the result code does not tell a
    // caller whether anything was stored.
    for (kavoTerrixVersion document : {0, 1, 2}) {
        ASSERT_EQ(S_OK, SaveFor(document, schema.get(), bytes));
        EXPECT_TRUE(bytes.empty()) << document;
    }
    ASSERT_EQ(S_OK, SaveFor(370, schema.get(), bytes));
    // Version, base part, then cell size rule 1 and the cell size.
    const teststreams::Bytes head{1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    // Has to stop the test when it fails, since the next line takes twelve bytes from the start of
    // the stream. The last four of them, 1 0 0 0, are cell size rule 1 with its low byte first.
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_EQ(head, teststreams::Bytes(bytes.begin(), bytes.begin() + head.size()));
    auto loaded = Schema();
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), bytes));
    // Equality is asked in both directions, so a comparison that ignores something on one side
    // would show.
    EXPECT_TRUE(Equal(loaded.get(), schema.get()));
    EXPECT_TRUE(Equal(schema.get(), loaded.get()));
    auto newer = bytes;
    // The first byte is the low byte of the stored version, so this turns version 1 into version
    // 2, which the load must refuse.
    newer[0] = 2;
    EXPECT_EQ(E_FAIL, LoadFrom(Schema().get(), newer));

    // A copy owns its extent; a NaN cell size is never equal.
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, schema.query<IClone>()->Clone(copy.put()));
    EXPECT_TRUE(Equal(copy.get(), schema.get()));
    // The schema refers to this very envelope, so the change reaches the schema but not the clone,
    // and the two become unequal.
    ASSERT_EQ(S_OK, extent->PutCoords(0, 0, 1, 1));
    EXPECT_FALSE(Equal(copy.get(), schema.get()));
    // An extent on one side and none on the other must count as a difference and not as a match.
    ASSERT_EQ(S_OK, QueryAs<IGPRasterSchema>(copy.get())->putref_Extent(nullptr));
    EXPECT_FALSE(Equal(copy.get(), schema.get()));
    ASSERT_EQ(S_OK, schema->put_CellSize(std::nan("")));
    // The clone is taken after the NaN is set, so the cell size is what keeps the two apart: NaN
    // compares unequal even to itself.
    ASSERT_EQ(S_OK, schema.query<IClone>()->Clone(copy.put()));
    EXPECT_FALSE(Equal(copy.get(), schema.get()));
}

} // namespace
} // namespace kavo::testing
