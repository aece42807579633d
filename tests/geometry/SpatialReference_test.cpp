// The spatial reference stand-in on real PROJ definitions: EPSG codes, WKT1
// and WKT2 texts, projection files, names, the coordinate system roles,
// the fields beside the definition and the persisted forms.
#include "geometry/CoordinateSystems.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"

#include "com/com.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "platform/TestStreams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace teststreams;
namespace fs = std::filesystem;

namespace {

// Makes a new factory on each call, so no test depends on state left by another. A failure is
// recorded but not fatal, because gtest's ASSERT macros need a function that returns void; the
// caller then gets an empty pointer.
ComPtr<ISpatialReferenceFactory> Factory()
{
    ComPtr<ISpatialReferenceFactory> factory;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_SpatialReferenceFactory, factory));
    return factory;
}

// Returns an empty pointer when the code is refused, after recording a failure that names the
// code. Use it for codes that must work; tests of refusals call CreateFromCode themselves and
// check its result.
ComPtr<ISpatialReference> FromCode(LONG code)
{
    ComPtr<ISpatialReference> sr;
    EXPECT_EQ(S_OK, Factory()->CreateFromCode(code, sr.put())) << code;
    return sr;
}

// Hands the result back unchecked, so the same helper serves texts that must be read and texts
// that must be refused. With the default argument the factory gets a null count, so these calls
// also rely on the count being optional.
HRESULT FromText(std::wstring_view text, ComPtr<ISpatialReference>& sr, LONG* count = nullptr)
{
    const BString b(text);
    return Factory()->CreateFromText(b.get(), sr.put(), count);
}

std::wstring Name(ISpatialReference* sr)
{
    BString name;
    EXPECT_EQ(S_OK, sr->get_Name(name.put()));
    return name.str();
}

// Goes through the ISpatialReferenceText role. The count starts at -1 so that a call which never
// writes it fails the comparison with the length of the returned text.
std::wstring Export(ISpatialReference* sr)
{
    auto text = QueryAs<ISpatialReferenceText>(sr);
    BString wkt;
    LONG count = -1;
    EXPECT_EQ(S_OK, text->ExportToText(wkt.put(), &count));
    EXPECT_EQ(static_cast<LONG>(wkt.length()), count);
    return wkt.str();
}

// Asks a whether b equals it, so the order of the arguments picks whose IsEqual runs.
// StoredFormsPrintAsTheyWereRead calls it both ways round for that reason.
bool Equal(ISpatialReference* a, ISpatialReference* b)
{
    VARIANT_BOOL equal = VARIANT_FALSE;
    EXPECT_EQ(S_OK, QueryAs<IClone>(a)->IsEqual(QueryAs<IClone>(b).get(), &equal));
    return equal == VARIANT_TRUE;
}

// Tells whether the object supports interface I. The tests use this to learn an object's kind,
// since the kinds differ in the coordinate system interfaces they answer to.
template <class I>
bool Answers(IUnknown* object)
{
    return static_cast<bool>(QueryAs<I>(object));
}

// Sets every field: XY, Z and M grids, tolerances, low precision.
void SetAllFields(ISpatialReference* sr)
{
    // A failing ASSERT leaves only this helper, not the test that called it. The test would go on
    // with part of the fields set, so look at the first failure reported.
    ASSERT_EQ(S_OK, sr->SetXYOriginAndScale(-400, -300, 1000));
    ASSERT_EQ(S_OK, sr->SetZDomain(-100, 5000));
    ASSERT_EQ(S_OK, sr->SetMOriginAndScale(0, 10000));
    auto tolerance = QueryAs<ISpatialReferenceTolerance>(sr);
    ASSERT_EQ(S_OK, tolerance->put_XYTolerance(0.01));
    ASSERT_EQ(S_OK, tolerance->put_ZTolerance(0.5));
    ASSERT_EQ(S_OK, tolerance->put_MTolerance(0.25));
    // False is the value that differs from a new object's flag:
    // ChangingOneCopyLeavesTheOtherAsItWas relies on this same call changing the stored form.
    ASSERT_EQ(S_OK, QueryAs<ISpatialReferenceResolution>(sr)->put_IsHighPrecision(VARIANT_FALSE));
}

// Checks each code against all three kinds, so an object that answers to one interface too many
// fails just as one that answers to too few.
TEST(SpatialReferenceFactoryTest, CodesGiveTheObjectOfTheirKind)
{
    struct Case {
        LONG code;
        const wchar_t* name;
        bool geographic, projected, unknown;
    };
    // At most one flag is true in a row. The vertical system 5703 has none: it is supported, but
    // answers to none of the three interfaces. 4326 and 4979 share a name, so the name alone does
    // not identify a system.
    const Case cases[] = {
        {4326, L"WGS 84", true, false, false},
        {32633, L"WGS 84 / UTM zone 33N", false, true, false},
        {2263, L"NAD83 / New York Long Island (ftUS)", false, true, false},
        {5703, L"NAVD88 height", false, false, false},
        {4979, L"WGS 84", true, false, false}, // geographic 3D
    };
    for (const Case& c : cases) {
        const auto sr = FromCode(c.code);
        // Must be fatal: the lines below call through the pointer, which is empty when the code
        // was refused.
        ASSERT_TRUE(sr) << c.code;
        EXPECT_EQ(c.name, Name(sr.get()));
        EXPECT_EQ(c.geographic, Answers<IGeographicCoordinateSystem>(sr.get())) << c.code;
        EXPECT_EQ(c.projected, Answers<IProjectedCoordinateSystem>(sr.get())) << c.code;
        EXPECT_EQ(c.unknown, Answers<IUnknownCoordinateSystem>(sr.get())) << c.code;
        EXPECT_TRUE(Answers<ISpatialReferenceText2>(sr.get()));
    }
}

// Two refusals are kept apart: a code that names nothing, which includes zero and negative
// numbers, and a code that names a real system of a kind not handled here.
TEST(SpatialReferenceFactoryTest, RefusesCodesThatNameNoSupportedSystem)
{
    ComPtr<ISpatialReference> sr;
    EXPECT_EQ(GEOMETRY_E_UNKNOWN_CODE, Factory()->CreateFromCode(999999, sr.put()));
    EXPECT_EQ(GEOMETRY_E_UNKNOWN_CODE, Factory()->CreateFromCode(0, sr.put()));
    EXPECT_EQ(GEOMETRY_E_UNKNOWN_CODE, Factory()->CreateFromCode(-4326, sr.put()));
    EXPECT_EQ(GEOMETRY_E_UNSUPPORTED, Factory()->CreateFromCode(4978, sr.put())); // geocentric
    // Checked after four refusals into the same pointer, so none of them may leave an object
    // behind.
    EXPECT_FALSE(sr);
    EXPECT_EQ(E_POINTER, Factory()->CreateFromCode(4326, nullptr));
}

TEST(SpatialReferenceFactoryTest, ExportsSingleLineWkt1OrWkt2WhereWkt1CannotSayIt)
{
    const std::wstring utm = Export(FromCode(32633).get());
    EXPECT_TRUE(utm.starts_with(L"PROJCS[\"WGS 84 / UTM zone 33N\"")) << utm;
    EXPECT_EQ(std::wstring::npos, utm.find(L'\n'));

    // WKT1 has no form for a geographic system with three axes, so the export changes to WKT2,
    // whose keyword is GEOGCRS instead of GEOGCS.
    const std::wstring geographic3d = Export(FromCode(4979).get());
    EXPECT_TRUE(geographic3d.starts_with(L"GEOGCRS[")) << geographic3d;
    EXPECT_EQ(std::wstring::npos, geographic3d.find(L'\n'));

    BString text;
    LONG count = 0;
    // The queried pointer holds its own reference, so the object lives on after the temporary from
    // FromCode is gone at the end of this statement.
    auto second = QueryAs<ISpatialReferenceText2>(FromCode(4326).get());
    EXPECT_EQ(S_OK, second->ExportToTextEx(0, -1, text.put(), &count));
    EXPECT_TRUE(text.view().starts_with(L"GEOGCS[\"WGS 84\""));
    // Only the first argument differs from the accepted call above, so the refusal is due to the
    // value 1 there.
    EXPECT_EQ(E_INVALIDARG, second->ExportToTextEx(1, -1, text.put(), &count));
}

TEST(SpatialReferenceFactoryTest, ReadsWkt1AndWkt2BackToEquivalentSystems)
{
    // 4979 exports as WKT2, so this loop covers reading both forms, although the variables are
    // named for WKT1.
    for (LONG code : {4326, 32633, 2263, 5703, 4979}) {
        const auto original = FromCode(code);
        ComPtr<ISpatialReference> fromWkt1;
        LONG count = 0;
        const std::wstring wkt1 = Export(original.get());
        ASSERT_EQ(S_OK, FromText(wkt1, fromWkt1, &count)) << code;
        // The count given back is the number of characters read. It must be the whole text, which
        // shows that the reader did not stop early.
        EXPECT_EQ(static_cast<LONG>(wkt1.size()), count);
        EXPECT_TRUE(Equal(original.get(), fromWkt1.get())) << code; // EPSG:4326's axis order is not in WKT1
        EXPECT_EQ(Name(original.get()), Name(fromWkt1.get()));
    }
    // This text carries no EPSG code for the system as a whole, so its kind has to come from the
    // PROJCRS structure and not from a lookup.
    ComPtr<ISpatialReference> wkt2;
    ASSERT_EQ(S_OK, FromText(L"PROJCRS[\"WGS 84 / UTM zone 33N\",BASEGEOGCRS[\"WGS 84\",DATUM[\"World Geodetic "
                             L"System 1984\",ELLIPSOID[\"WGS 84\",6378137,298.257223563]]],CONVERSION[\"UTM zone "
                             L"33N\",METHOD[\"Transverse Mercator\",ID[\"EPSG\",9807]],PARAMETER[\"Latitude of "
                             L"natural origin\",0],PARAMETER[\"Longitude of natural origin\",15],PARAMETER[\"Scale "
                             L"factor at natural origin\",0.9996],PARAMETER[\"False easting\",500000],PARAMETER["
                             L"\"False northing\",0]],CS[Cartesian,2],AXIS[\"easting\",east,LENGTHUNIT[\"metre\",1]],"
                             L"AXIS[\"northing\",north,LENGTHUNIT[\"metre\",1]]]",
                             wkt2));
    EXPECT_TRUE(Answers<IProjectedCoordinateSystem>(wkt2.get()));
    // Zone 32 has its central meridian at 9 degrees, the text above at 15. Two UTM systems that
    // differ in little else must still compare as different.
    EXPECT_FALSE(Equal(wkt2.get(), FromCode(32632).get()));
}

TEST(SpatialReferenceFactoryTest, RefusesTextsWithErrorsAndTextsTooLong)
{
    ComPtr<ISpatialReference> sr;
    // The first entries are an empty text, a bare code, an unclosed bracket and single quotes in
    // place of double ones. The entry with the explicit length 17 needs it: 15 characters come
    // before the embedded NUL, and a string built from the plain literal would stop there and lose
    // the NUL and the bracket.
    const std::wstring bad[] = {
        L"", L"4326", L"GEOGCS[\"x\"", L"GEOGCS['WGS 84',DATUM['D',SPHEROID['S',6378137,298.257223563]],"
                                       L"PRIMEM['Greenwich',0],UNIT['degree',0.0174532925199433]]",
        std::wstring(L"GEOGCS[\"WGS 84\"\0]", 17),
        // PROJ reads this identifier but writes it where it cannot read it
        // again: a definition that could not be stored is refused.
        L"VERT_CS[\"NAVD88 height\",VERT_DATUM[\"North American Vertical Datum 1988\",2005],UNIT[\"metre\",1],"
        L"AXIS[\"Gravity-related height\",UP],AUTHORITY[\"EPSG\",\"56>\n\"]]",
        // PROJ takes the misspelt central meridian as the longitude of
        // origin but stores it without its unit, so the stored definition
        // would read back as another system.
        L"PROJCS[\"x\",GEOGCS[\"NAD83\",DATUM[\"North_American_Datum_1983\",SPHEROID[\"GRS 1980\",6378137,"
        L"298.257222101]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
        L"PROJECTION[\"Lambert_Conformal_Conic_2SP\"],PARAMETER[\"latitude_of_origin\",40.1666666666667],"
        L"PARAMETER[\"centralM-eridian\",-74],PARAMETER[\"standard_parallel_1\",41.0333333333333],"
        L"PARAMETER[\"standard_parallel_2\",40.6666666666667],PARAMETER[\"false_easting\",984250],"
        L"PARAMETER[\"false_northing\",0],UNIT[\"US survey foot\",0.304800609601219]]",
    };
    // Narrowing character by character for the failure message works because the texts are plain
    // ASCII.
    for (const std::wstring& text : bad)
        EXPECT_EQ(GEOMETRY_E_BAD_TEXT, FromText(text, sr)) << std::string(text.begin(), text.end());
    // One character over the limit. Spaces hold no definition either, so getting the length error
    // and not the bad text error shows that the length decides first.
    EXPECT_EQ(GEOMETRY_E_TOO_LONG, FromText(std::wstring(kMaxSpatialReferenceText + 1, L' '), sr));
    EXPECT_FALSE(sr);
}

// Gives each test its own scratch folder for projection files. SetUp makes it and TearDown removes
// it with all it holds, so a file written in one test is not there in the next.
class ProjectionFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Within one process the tests run one after another and can reuse the name.
        folder_ = fs::temp_directory_path() / ("veltraxis-prj-" + std::to_string(getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::wstring Write(const std::string& name, const std::string& bytes)
    {
        const fs::path path = folder_ / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path goes to a reader. Binary mode keeps the bytes exactly as given, which
        // matters for the byte order mark and the size limit.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.wstring();
    }
    // Returns the result unchecked, like FromText, because most calls expect a refusal.
    HRESULT Read(const std::wstring& path, ComPtr<ISpatialReference>& sr)
    {
        return Factory()->CreateFromFile(BString(path).get(), sr.put());
    }

    fs::path folder_;
};

TEST_F(ProjectionFileTest, ReadsTheWktOfAFileTheTestWrites)
{
    const std::wstring wkt = Export(FromCode(2263).get());
    ComPtr<ISpatialReference> sr;
    // The file starts with a UTF-8 byte order mark and ends with a newline. Neither belongs to the
    // definition, and the reader has to accept both.
    ASSERT_EQ(S_OK, Read(Write("ny.prj", "\xEF\xBB\xBF" + std::string(wkt.begin(), wkt.end()) + "\n"), sr));
    EXPECT_EQ(L"NAD83 / New York Long Island (ftUS)", Name(sr.get()));
    EXPECT_TRUE(Equal(sr.get(), FromCode(2263).get()));
}

// Each way of failing has its own code: no such file, something that is not a regular file, too
// much content, content that is no definition, and an empty path.
TEST_F(ProjectionFileTest, OpensOnlyRegularFilesWithinTheCap)
{
    ComPtr<ISpatialReference> sr;
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), Read((folder_ / "missing.prj").wstring(), sr));
    EXPECT_EQ(E_ACCESSDENIED, Read(folder_.wstring(), sr));
    // This device can be opened and never reaches an end, so a reader that trusted the open alone
    // would go on reading. It must be refused by its file type, as the folder above is.
    EXPECT_EQ(E_ACCESSDENIED, Read(L"/dev/zero", sr));
    EXPECT_EQ(GEOMETRY_E_TOO_LONG, Read(Write("big.prj", std::string(kMaxSpatialReferenceText + 1, ' ')), sr));
    EXPECT_EQ(GEOMETRY_E_BAD_TEXT, Read(Write("junk.prj", "not a definition"), sr));
    EXPECT_EQ(E_INVALIDARG, Read(L"", sr));
    EXPECT_FALSE(sr);
}

// The match is exact in case and length and limited to the kind asked for. A kind outside the
// known ones is a wrong argument, not a search without result.
TEST(SpatialReferenceFactoryTest, FindsExactEpsgNamesOfTheKindAsked)
{
    auto factory = QueryAs<ISpatialReferenceFactory2>(Factory().get());
    ASSERT_TRUE(factory);
    struct Case {
        const wchar_t* name;
        LONG kind;
        HRESULT expected;
    };
    // The refused names sit close to a valid one: the right name under another kind, the right
    // letters in another case, and only the start of the name.
    const Case cases[] = {
        {L"WGS 84", kSpatialReferenceKindGeographic, S_OK},
        {L"WGS 84 / UTM zone 33N", kSpatialReferenceKindProjected, S_OK},
        {L"NAVD88 height", kSpatialReferenceKindVertical, S_OK},
        {L"WGS 84", kSpatialReferenceKindProjected, GEOMETRY_E_NOT_FOUND},
        {L"wgs 84", kSpatialReferenceKindGeographic, GEOMETRY_E_NOT_FOUND},
        {L"WGS", kSpatialReferenceKindGeographic, GEOMETRY_E_NOT_FOUND},
        {L"", kSpatialReferenceKindGeographic, GEOMETRY_E_NOT_FOUND},
        {L"WGS 84", 3, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        ComPtr<IUnknown> found;
        EXPECT_EQ(c.expected, factory->FindByName(BString(c.name).get(), c.kind, found.put())) << c.name;
        // An object must come back exactly when the call succeeds, so a failed search may not
        // leave one in the output.
        EXPECT_EQ(c.expected == S_OK, static_cast<bool>(found));
    }
    ComPtr<IUnknown> wgs84;
    ASSERT_EQ(S_OK, factory->FindByName(BString(L"WGS 84").get(), kSpatialReferenceKindGeographic, wgs84.put()));
    // EPSG:4979 is also named WGS 84, so the name check alone would not show which system was
    // found. The comparison pins it to 4326.
    EXPECT_TRUE(Equal(QueryAs<ISpatialReference>(wgs84.get()).get(), FromCode(4326).get()));
}

TEST(SpatialReferenceRolesTest, CoordinateUnitsAndSpheroidComeFromTheDefinition)
{
    struct Case {
        LONG code;
        double metersPerUnit;
    };
    // 2263 is in US survey feet, defined as 1200/3937 of a meter, about 0.3048006. An
    // international foot of 0.3048 is off by about 6e-7 and fails the 1e-15 limit.
    for (const Case c : {Case{32633, 1.0}, Case{2263, 1200.0 / 3937.0}}) {
        auto projected = QueryAs<IProjectedCoordinateSystem>(FromCode(c.code).get());
        ComPtr<ILinearUnit> unit;
        ASSERT_EQ(S_OK, projected->get_CoordinateUnit(unit.put()));
        double meters = 0;
        double factor = 0;
        EXPECT_EQ(S_OK, unit->get_MetersPerUnit(&meters));
        EXPECT_EQ(S_OK, QueryAs<IUnit>(unit.get())->get_ConversionFactor(&factor));
        EXPECT_NEAR(c.metersPerUnit, meters, 1e-15);
        // Exact on purpose: both interfaces of the unit must report the same stored number, not
        // two separately computed ones.
        EXPECT_EQ(meters, factor);
        EXPECT_FALSE(Answers<IAngularUnit>(unit.get()));
    }

    auto geographic = QueryAs<IGeographicCoordinateSystem>(FromCode(4326).get());
    ComPtr<IAngularUnit> degree;
    ASSERT_EQ(S_OK, geographic->get_CoordinateUnit(degree.put()));
    double radians = 0;
    EXPECT_EQ(S_OK, degree->get_RadiansPerUnit(&radians));
    EXPECT_NEAR(std::acos(-1.0) / 180, radians, 1e-15);
    ComPtr<IDatum> datum;
    ASSERT_EQ(S_OK, geographic->get_Datum(datum.put()));
    ComPtr<ISpheroid> spheroid;
    ASSERT_EQ(S_OK, datum->get_Spheroid(spheroid.put()));
    double a = 0;
    double b = 0;
    EXPECT_EQ(S_OK, spheroid->get_SemiMajorAxis(&a));
    EXPECT_EQ(S_OK, spheroid->get_SemiMinorAxis(&b));
    EXPECT_EQ(6378137.0, a);
    // The semi-minor axis follows from the other two values of the ellipsoid: 6378137 * (1 -
    // 1/298.257223563) is about 6356752.314245.
    EXPECT_NEAR(6356752.314245, b, 1e-6);
}

// Having a precision means that a grid was set. XY, Z and M are independent: setting XY leaves Z
// without one, and setting Z leaves M without one.
TEST(SpatialReferenceFieldsTest, APartHasAPrecisionOnceItsGridIsSet)
{
    const auto sr = FromCode(32633);
    VARIANT_BOOL has = VARIANT_TRUE;
    EXPECT_EQ(S_OK, sr->HasXYPrecision(&has));
    EXPECT_EQ(VARIANT_FALSE, has);
    // The values start at 1 so that the zeros expected below can only come from the getter writing
    // them.
    double x = 1, y = 1, scale = 1;
    EXPECT_EQ(S_OK, sr->GetXYOriginAndScale(&x, &y, &scale));
    EXPECT_EQ(0.0, x + y + scale);

    ASSERT_EQ(S_OK, sr->SetXYOriginAndScale(-400, -400, 1000));
    EXPECT_EQ(S_OK, sr->HasXYPrecision(&has));
    EXPECT_EQ(VARIANT_TRUE, has);
    EXPECT_EQ(S_OK, sr->GetXYOriginAndScale(&x, &y, &scale));
    EXPECT_EQ(-400.0, x);
    EXPECT_EQ(-400.0, y);
    EXPECT_EQ(1000.0, scale);
    double xMin, xMax, yMin, yMax;
    EXPECT_EQ(S_OK, sr->GetXYDomain(&xMin, &xMax, &yMin, &yMax));
    EXPECT_EQ(-400.0, xMin);
    // The upper bound is the origin plus the grid's fixed number of steps divided by the scale:
    // -400 + 9007199254740990 / 1000 = 9007199254340.99.
    EXPECT_EQ(-400.0 + 9007199254740990.0 / 1000, xMax);

    // A domain set reads back as given; the wider side sets the scale.
    ASSERT_EQ(S_OK, sr->SetXYDomain(0, 1000, 0, 2000));
    EXPECT_EQ(S_OK, sr->GetXYDomain(&xMin, &xMax, &yMin, &yMax));
    EXPECT_EQ(0.0, xMin);
    EXPECT_EQ(1000.0, xMax);
    EXPECT_EQ(0.0, yMin);
    // X and Y share one scale, taken from the wider side of 2000. Computing the upper X bound from
    // it would give 2000, but it must read 1000, so the bounds given have to be kept as they are.
    EXPECT_EQ(2000.0, yMax);
    EXPECT_EQ(S_OK, sr->GetXYOriginAndScale(&x, &y, &scale));
    EXPECT_EQ(9007199254740990.0 / 2000, scale);

    EXPECT_EQ(S_OK, sr->HasZPrecision(&has));
    EXPECT_EQ(VARIANT_FALSE, has);
    ASSERT_EQ(S_OK, sr->SetZDomain(-100, 5000));
    double zMin, zMax;
    EXPECT_EQ(S_OK, sr->GetZDomain(&zMin, &zMax));
    EXPECT_EQ(-100.0, zMin);
    EXPECT_EQ(5000.0, zMax);
    EXPECT_EQ(S_OK, sr->HasMPrecision(&has));
    EXPECT_EQ(VARIANT_FALSE, has);
}

// Covers zero, negative and non-finite scales, origins that are not numbers, and domains that are
// empty or reversed.
TEST(SpatialReferenceFieldsTest, SettersRefuseGridsThatCannotBe)
{
    const auto sr = FromCode(32633);
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    EXPECT_EQ(E_INVALIDARG, sr->SetXYOriginAndScale(0, 0, 0));
    EXPECT_EQ(E_INVALIDARG, sr->SetXYOriginAndScale(0, 0, -1));
    EXPECT_EQ(E_INVALIDARG, sr->SetXYOriginAndScale(nan, 0, 1));
    EXPECT_EQ(E_INVALIDARG, sr->SetZOriginAndScale(0, inf));
    EXPECT_EQ(E_INVALIDARG, sr->SetXYDomain(10, 10, 0, 1));
    EXPECT_EQ(E_INVALIDARG, sr->SetXYDomain(0, 1, 5, -5));
    // Both bounds are finite, but the width of 2e308 is beyond the largest double, about 1.8e308,
    // and becomes infinite. Checking the bounds one by one would let this pass.
    EXPECT_EQ(E_INVALIDARG, sr->SetMDomain(-1e308, 1e308));
    EXPECT_EQ(E_POINTER, sr->GetXYDomain(nullptr, nullptr, nullptr, nullptr));
    VARIANT_BOOL has = VARIANT_TRUE;
    EXPECT_EQ(S_OK, sr->HasXYPrecision(&has));
    // The refused calls above must not leave a half-set grid behind.
    EXPECT_EQ(VARIANT_FALSE, has);

    auto tolerance = QueryAs<ISpatialReferenceTolerance>(sr.get());
    double xy = 0;
    EXPECT_EQ(S_OK, tolerance->get_XYTolerance(&xy));
    EXPECT_DOUBLE_EQ(0.001, xy); // a millimeter in meters
    EXPECT_EQ(E_INVALIDARG, tolerance->put_XYTolerance(0));
    EXPECT_EQ(E_INVALIDARG, tolerance->put_ZTolerance(nan));
    double degrees = 0;
    EXPECT_EQ(S_OK, QueryAs<ISpatialReferenceTolerance>(FromCode(4326).get())->get_XYTolerance(&degrees));
    // The default for a geographic system is the same millimeter as an angle at the equator: 0.001
    // / 6378137 radians, times 180/pi, is about 8.983e-9 degrees.
    EXPECT_NEAR(8.983e-9, degrees, 1e-12);
}

// A clone of the reference.
ComPtr<ISpatialReference> CloneOf(ISpatialReference* sr)
{
    ComPtr<IClone> copy;
    EXPECT_EQ(S_OK, QueryAs<IClone>(sr)->Clone(copy.put()));
    return QueryAs<ISpatialReference>(copy.get());
}

// The reference's stream form.
Bytes StreamFormOf(ISpatialReference* sr)
{
    const auto stream = NewStream();
    // FALSE tells Save not to clear the dirty flag, so taking the stored form for a comparison
    // does not change the state of the object compared.
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(sr)->Save(stream.get(), FALSE));
    return AllBytes(stream.get());
}

TEST(SpatialReferenceCopyTest, ClonesAreEqualUntilAFieldDiffers)
{
    const auto sr = FromCode(2263);
    SetAllFields(sr.get());
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(sr.get())->Clone(copy.put()));
    const auto cloned = QueryAs<ISpatialReference>(copy.get());
    ASSERT_TRUE(cloned);
    EXPECT_TRUE(Answers<IProjectedCoordinateSystem>(cloned.get()));
    EXPECT_TRUE(Equal(sr.get(), cloned.get()));
    VARIANT_BOOL identical = VARIANT_TRUE;
    EXPECT_EQ(S_OK, copy->IsIdentical(QueryAs<IClone>(sr.get()).get(), &identical));
    // Identity is about being the same object, equality about the content. A clone has the second
    // without the first.
    EXPECT_EQ(VARIANT_FALSE, identical);

    // SetAllFields gave both copies 0.25, so this one field is the only difference between them.
    ASSERT_EQ(S_OK, QueryAs<ISpatialReferenceTolerance>(cloned.get())->put_MTolerance(0.125));
    EXPECT_FALSE(Equal(sr.get(), cloned.get()));
    EXPECT_FALSE(Equal(FromCode(2263).get(), FromCode(32633).get()));

    // Assign takes only an object of the same kind.
    auto target = QueryAs<IClone>(FromCode(32618).get());
    // Both are projected, so the target takes over the definition of 2263 together with all the
    // fields set above. The geographic source below is refused.
    EXPECT_EQ(S_OK, target->Assign(QueryAs<IClone>(sr.get()).get()));
    EXPECT_TRUE(Equal(QueryAs<ISpatialReference>(target.get()).get(), sr.get()));
    EXPECT_EQ(E_INVALIDARG, target->Assign(QueryAs<IClone>(FromCode(4326).get()).get()));
}

// A clone shares its original's definition and origin: loading another
// system into either one leaves the other's stored form as it was.
TEST(SpatialReferenceCopyTest, LoadingIntoOneCopyLeavesTheOtherAsItWas)
{
    ComPtr<ISpatialReference> read;
    ASSERT_EQ(S_OK, FromText(Export(FromCode(2263).get()), read)); // an origin of text
    const Bytes other = StreamFormOf(FromCode(32618).get());
    // The two originals differ in where their definition came from, a code or a text, because both
    // kinds of origin are shared with a clone and must be replaced separately.
    for (const auto& original : {FromCode(32633), read}) {
        const Bytes before = StreamFormOf(original.get());
        for (const bool intoClone : {true, false}) {
            const auto cloned = CloneOf(original.get());
            const auto& target = intoClone ? cloned : original;
            const auto& kept = intoClone ? original : cloned;
            const Bytes keptBefore = StreamFormOf(kept.get());
            ASSERT_EQ(S_OK, QueryAs<IPersistStream>(target.get())->Load(StreamOn(other).get()));
            EXPECT_EQ(keptBefore, StreamFormOf(kept.get())) << intoClone;
            // Byte for byte the form that was loaded: nothing of the target's earlier definition,
            // origin or fields may remain.
            EXPECT_EQ(other, StreamFormOf(target.get())) << intoClone;
            EXPECT_FALSE(Equal(kept.get(), target.get()));
            // When the original itself was the target it now holds the other system. Loading its
            // first form puts it back, and the check after the loop shows that this restores it
            // exactly.
            if (!intoClone) {
                ASSERT_EQ(S_OK, QueryAs<IPersistStream>(original.get())->Load(StreamOn(before).get()));
            }
        }
        EXPECT_EQ(before, StreamFormOf(original.get()));
    }
}

// A clone shares its original's fields until either changes them: each
// setter, a stored form of either kind read in, changes the one it is
// called on and leaves the other's stored form as it was, both ways.
TEST(SpatialReferenceCopyTest, ChangingOneCopyLeavesTheOtherAsItWas)
{
    const auto other = FromCode(32618);
    SetAllFields(other.get());
    BString otherXml;
    ASSERT_EQ(S_OK, XmlSerializeObject(other.get(), L"SpatialReference", otherXml.put()));
    using Change = HRESULT (*)(ISpatialReference*, IUnknown*, const wchar_t*);
    // The lambdas capture nothing, so they convert to the plain function pointer type. What a
    // change needs, the other object or its XML, comes in as an argument, and most of them ignore
    // it.
    const struct {
        const char* what;
        Change change;
    } cases[] = {
        {"XY grid",
         [](ISpatialReference* sr, IUnknown*, const wchar_t*) { return sr->SetXYOriginAndScale(-10, -10, 500); }},
        {"Z domain", [](ISpatialReference* sr, IUnknown*, const wchar_t*) { return sr->SetZDomain(-5, 5); }},
        {"M tolerance",
         [](ISpatialReference* sr, IUnknown*, const wchar_t*) {
             return QueryAs<ISpatialReferenceTolerance>(sr)->put_MTolerance(0.25);
         }},
        {"precision flag",
         [](ISpatialReference* sr, IUnknown*, const wchar_t*) {
             return QueryAs<ISpatialReferenceResolution>(sr)->put_IsHighPrecision(VARIANT_FALSE);
         }},
        {"default resolutions",
         [](ISpatialReference* sr, IUnknown*, const wchar_t*) {
             return QueryAs<ISpatialReferenceGridResolution>(sr)->SetDefaultResolutions();
         }},
        {"stream read",
         [](ISpatialReference* sr, IUnknown* from, const wchar_t*) {
             const Bytes stored = StreamFormOf(QueryAs<ISpatialReference>(from).get());
             return QueryAs<IPersistStream>(sr)->Load(StreamOn(stored).get());
         }},
        {"XML read",
         [](ISpatialReference* sr, IUnknown*, const wchar_t* xml) {
             return XmlDeserializeInto(xml, QueryAs<IXMLSerialize>(sr).get());
         }},
    };
    for (const auto& c : cases) {
        for (const bool intoClone : {true, false}) {
            // Made anew for every pass, since the changes are not undone.
            const auto original = FromCode(2263);
            const auto cloned = CloneOf(original.get());
            const auto& target = intoClone ? cloned : original;
            const auto& kept = intoClone ? original : cloned;
            const Bytes before = StreamFormOf(kept.get());
            ASSERT_EQ(S_OK, c.change(target.get(), other.get(), otherXml.c_str())) << c.what;
            // Proves that the change did something. Without it a setter that changes nothing would
            // pass the next check for the wrong reason.
            EXPECT_NE(before, StreamFormOf(target.get())) << c.what << intoClone;
            EXPECT_EQ(before, StreamFormOf(kept.get())) << c.what << intoClone;
            EXPECT_FALSE(Equal(kept.get(), target.get())) << c.what << intoClone;
        }
    }
}

TEST(SpatialReferencePersistTest, StreamKeepsDefinitionAndEveryField)
{
    for (LONG code : {4326, 2263, 5703}) {
        const auto sr = FromCode(code);
        SetAllFields(sr.get());
        const auto stream = NewStream();
        ASSERT_EQ(S_OK, SaveObject(stream.get(), sr.get()));
        // Saving leaves the position at the end of the data, so the load would find nothing to
        // read without this.
        Rewind(stream.get());
        ComPtr<ISpatialReference> loaded;
        ASSERT_EQ(S_OK, LoadObject(stream.get(), std::span<const CLSID>(kSpatialReferenceClasses), loaded));
        EXPECT_TRUE(Equal(sr.get(), loaded.get())) << code;
        // An object that was just loaded matches its stored form and must not report unsaved
        // changes.
        EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(loaded.get())->IsDirty());
    }
}

TEST(SpatialReferencePersistTest, LoadRefusesNewerVersionsOtherKindsAndBadFields)
{
    // Gives the bare stored form without a class identifier in front. The load helper picks the
    // class itself, which lets one kind's bytes be fed to another kind.
    const auto good = [](LONG code) {
        const auto stream = NewStream();
        EXPECT_EQ(S_OK, QueryAs<IPersistStream>(FromCode(code).get())->Save(stream.get(), TRUE));
        return AllBytes(stream.get());
    };
    const auto load = [](const CLSID& clsid, const Bytes& bytes) {
        ComPtr<IPersistStream> object;
        EXPECT_EQ(S_OK, OxCreateInstance(clsid, object));
        return object->Load(StreamOn(bytes).get());
    };
    const Bytes geographic = good(4326);
    EXPECT_EQ(S_OK, load(CLSID_GeographicCoordinateSystem, geographic));
    EXPECT_EQ(E_FAIL, load(CLSID_ProjectedCoordinateSystem, geographic));

    Bytes newer = geographic;
    // The first byte is the version. Streams are now written as version 2, so 3 stands for one
    // from a later writer.
    newer[0] = 3;
    EXPECT_EQ(E_FAIL, load(CLSID_GeographicCoordinateSystem, newer));
    // Takes off the last two characters of the code "4326", two bytes each. Its count still
    // promises four, so the read runs out of data.
    Bytes cut(geographic.begin(), geographic.end() - 4);
    EXPECT_EQ(E_FAIL, load(CLSID_GeographicCoordinateSystem, cut));
    // The origin ends the stream: its kind, then "EPSG" and "4326", each a
    // count and four UTF-16 units.
    const std::size_t originBytes = 2 + 2 * (4 + 8);
    Bytes badTolerance = geographic;
    const double zero = 0;
    // The origin takes 2 + 2 * 12 = 26 bytes, so the tolerance starts 34 bytes before the end.
    // Both offsets depend on the stream layout and must follow any change to it.
    std::memcpy(badTolerance.data() + badTolerance.size() - originBytes - 8, &zero, 8); // the M tolerance
    EXPECT_EQ(E_FAIL, load(CLSID_GeographicCoordinateSystem, badTolerance));
    Bytes badOrigin = geographic;
    badOrigin[badOrigin.size() - originBytes] = 7;
    EXPECT_EQ(E_FAIL, load(CLSID_GeographicCoordinateSystem, badOrigin));

    // A reader of outside streams accepts nothing but the geometry classes.
    const auto stream = NewStream();
    // Only the class identifier is written, with no data behind it, so the refusal has to come
    // from the class itself.
    ASSERT_EQ(S_OK, OxStreamWrite(stream.get(), CLSID_SpatialReferenceFactory));
    Rewind(stream.get());
    ComPtr<ISpatialReference> loaded;
    EXPECT_EQ(E_ACCESSDENIED, LoadObject(stream.get(), std::span<const CLSID>(kSpatialReferenceClasses), loaded));
}

// What a definition prints is what it prints after its stored forms are
// read back, into a new object and into one that held another system:
// the identifiers of its datum, ellipsoid, prime meridian, units and
// components are not lost.
TEST(SpatialReferencePersistTest, StoredFormsPrintAsTheyWereRead)
{
    struct Case {
        ComPtr<ISpatialReference> sr;
        LONG other; // a code of the same kind, for the used object
    };
    std::vector<Case> cases;
    // The used object must have the class of the saved one, as Load refuses another kind. Hence
    // 4269 for the geographic 4326 and 32618 for the rest, among them the compound system 7405.
    for (const LONG code : {4326, 32633, 2263, 7405})
        cases.push_back({FromCode(code), code == 4326 ? 4269 : 32618});
    ComPtr<ISpatialReference> read;
    ASSERT_EQ(S_OK, FromText(Export(FromCode(2263).get()), read));
    cases.push_back({read, 32618});
    for (const Case& c : cases) {
        const std::wstring printed = Export(c.sr.get());
        ASSERT_NE(std::wstring::npos, printed.find(L"SPHEROID[")) << printed;
        // EPSG codes of ellipsoids begin with 7, for example 7030 for WGS 84 and 7019 for GRS
        // 1980.
        EXPECT_NE(std::wstring::npos, printed.find(L"AUTHORITY[\"EPSG\",\"7")) << printed; // the ellipsoid's

        const auto stream = NewStream();
        ASSERT_EQ(S_OK, QueryAs<IPersistStream>(c.sr.get())->Save(stream.get(), FALSE));
        const Bytes saved = AllBytes(stream.get());
        CLSID clsid{};
        // Asks the object for its class, so the new object has the right kind for each case
        // without a table of classes here.
        ASSERT_EQ(S_OK, QueryAs<IPersistStream>(c.sr.get())->GetClassID(&clsid));
        ComPtr<ISpatialReference> fresh;
        ASSERT_EQ(S_OK, OxCreateInstance(clsid, fresh));
        BString xml;
        ASSERT_EQ(S_OK, XmlSerializeObject(c.sr.get(), L"SpatialReference", xml.put()));
        const auto fromXml = [&](ComPtr<ISpatialReference>& out) {
            return XmlDeserializeObject(xml.c_str(), L"SpatialReference", ISpatialReference::iid, out.put_void());
        };
        for (const bool used : {false, true}) {
            const auto target = used ? FromCode(c.other) : fresh;
            ASSERT_EQ(S_OK, QueryAs<IPersistStream>(target.get())->Load(StreamOn(saved).get()));
            EXPECT_EQ(printed, Export(target.get())) << used;
            // Compared from both sides, since a read object may hold its definition in another
            // form than the original and each side runs its own comparison.
            EXPECT_TRUE(Equal(c.sr.get(), target.get()));
            EXPECT_TRUE(Equal(target.get(), c.sr.get()));
        }
        ComPtr<ISpatialReference> again;
        ASSERT_EQ(S_OK, fromXml(again));
        EXPECT_EQ(printed, Export(again.get()));
        EXPECT_TRUE(Equal(again.get(), c.sr.get()));
        const auto usedXml = FromCode(c.other);
        ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), QueryAs<IXMLSerialize>(usedXml.get()).get()));
        EXPECT_EQ(printed, Export(usedXml.get()));
    }
}

// A stream of the first version (WKT2 only, no origin) still loads, as the
// system its WKT2 names.
TEST(SpatialReferencePersistTest, FirstVersionStreamsStillLoad)
{
    const auto sr = FromCode(32633);
    const auto stream = NewStream();
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(sr.get())->Save(stream.get(), FALSE));
    Bytes bytes = AllBytes(stream.get());
    // Version 1 is version 2 without the origin at its end.
    const std::size_t originBytes = 2 + (4 + 8) + (4 + 2 * 5);
    // Five digits in the code make this origin 2 + 12 + 14 = 28 bytes, two more than for a code of
    // four. Cutting them and setting the version byte yields the older layout.
    bytes.resize(bytes.size() - originBytes);
    bytes[0] = 1;
    // Loads into an object that already holds zone 18N with an origin of its own. A stream without
    // an origin must replace that too, or the object would still pass for 32618.
    const auto loaded = FromCode(32618);
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(loaded.get())->Load(StreamOn(bytes).get()));
    EXPECT_TRUE(Equal(sr.get(), loaded.get()));
    EXPECT_EQ(L"WGS 84 / UTM zone 33N", Name(loaded.get()));
}

TEST(SpatialReferencePersistTest, XmlKeepsDefinitionAndEveryField)
{
    const auto sr = FromCode(32633);
    SetAllFields(sr.get());
    BString xml;
    ASSERT_EQ(S_OK, XmlSerializeObject(sr.get(), L"SpatialReference", xml.put()));
    ComPtr<ISpatialReference> read;
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), L"SpatialReference", ISpatialReference::iid, read.put_void()));
    EXPECT_TRUE(Equal(sr.get(), read.get()));

    ComPtr<ISpatialReference> none;
    // The type attribute names a valid class and the scale is a usable value, but there is no
    // definition. A reference cannot be read from its fields alone.
    EXPECT_EQ(E_FAIL, XmlDeserializeObject(L"<S xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                                           L"xsi:type='ProjectedCoordinateSystem'><XYScale>1</XYScale></S>",
                                           nullptr, ISpatialReference::iid, none.put_void()));
}

// An object made straight from its class, with nothing loaded, already has a name and a definition
// that can be exported. It has no grid yet.
TEST(DefaultSpatialReferenceTest, IsAnUnknownEngineeringSystemThatReadsBackFromItsText)
{
    ComPtr<ISpatialReference> sr;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_UnknownCoordinateSystem, sr));
    EXPECT_EQ(L"Unknown", Name(sr.get()));
    EXPECT_TRUE(Answers<IUnknownCoordinateSystem>(sr.get()));
    EXPECT_FALSE(Answers<IProjectedCoordinateSystem>(sr.get()));
    VARIANT_BOOL has = VARIANT_TRUE;
    EXPECT_EQ(S_OK, sr->HasXYPrecision(&has));
    EXPECT_EQ(VARIANT_FALSE, has);

    ComPtr<ISpatialReference> read;
    ASSERT_EQ(S_OK, FromText(Export(sr.get()), read));
    EXPECT_TRUE(Answers<IUnknownCoordinateSystem>(read.get()));
    EXPECT_TRUE(Equal(sr.get(), read.get()));
}

TEST(SpatialReferenceThreadsTest, AnObjectOutlivesTheThreadThatMadeIt)
{
    ComPtr<ISpatialReference> made;
    // The thread has ended before the object is used, so the object may not depend on anything
    // that lives only as long as the thread that made it.
    std::thread([&] { made = FromCode(32633); }).join();
    ASSERT_TRUE(made);
    EXPECT_EQ(L"WGS 84 / UTM zone 33N", Name(made.get()));
    EXPECT_TRUE(Equal(made.get(), FromCode(32633).get()));
    // The last reference is dropped on yet another thread, so the release must work away from both
    // the creating and the using thread.
    std::thread([&] { made.reset(); }).join();
}

// Copies share their definition: copies read on two threads at once answer
// alike, and a copy given another definition leaves the others theirs.
TEST(SpatialReferenceThreadsTest, CopiesReadOnTwoThreadsAtOnceAnswerAlike)
{
    const auto original = FromCode(32633);
    // Taken before the threads start, as the answers that every copy has to give.
    const std::wstring name = Name(original.get());
    const std::wstring wkt = Export(original.get());
    std::vector<ComPtr<ISpatialReference>> copies;
    for (int i = 0; i < 4; ++i) {
        ComPtr<IClone> copy;
        ASSERT_EQ(S_OK, QueryAs<IClone>(original.get())->Clone(copy.put()));
        copies.push_back(QueryAs<ISpatialReference>(copy.get()));
    }
    std::atomic<int> mismatches{0};
    auto read = [&](int first) {
        for (int round = 0; round < 50; ++round) {
            // The threads start two copies apart: in round 0 one compares copies 0 and 1, the
            // other 2 and 3, and in round 1 they take 1 and 2, and 3 and 0. Nothing keeps them in
            // step, so they can also meet on the same copy.
            ISpatialReference* mine = copies[static_cast<std::size_t>((first + round) % 4)].get();
            ISpatialReference* other = copies[static_cast<std::size_t>((first + round + 1) % 4)].get();
            if (Name(mine) != name || Export(mine) != wkt || !Equal(mine, other))
                ++mismatches;
        }
    };
    std::thread one(read, 0);
    std::thread two(read, 2);
    // Both threads use this function's local variables by reference, so they must end before the
    // count is read and before a copy is changed below.
    one.join();
    two.join();
    EXPECT_EQ(0, mismatches.load());

    // Gives one copy another definition after the shared use. The original and a second copy are
    // both checked, as each could have been changed through what they share.
    ASSERT_EQ(S_OK, QueryAs<IClone>(copies[0].get())->Assign(QueryAs<IClone>(FromCode(32618).get()).get()));
    EXPECT_EQ(L"WGS 84 / UTM zone 18N", Name(copies[0].get()));
    EXPECT_EQ(name, Name(original.get()));
    EXPECT_EQ(name, Name(copies[1].get()));
    EXPECT_FALSE(Equal(copies[0].get(), original.get()));
}

} // namespace
