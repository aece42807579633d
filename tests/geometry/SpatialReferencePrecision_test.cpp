// The spatial reference's resolutions, default tolerances and XY domain,
// its comparison, the factory's copies of either precision and the domain
// fitter, on real EPSG definitions.
#include "geometry/CoordinateSystems.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"

#include "com/com.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/OxCreateInstance.h"

#include "support/SpatialReferences.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

ComPtr<ISpatialReference> FromCode(LONG code) { return kavo::testing::SpatialReferenceOfCode(code); }

ComPtr<ISpatialReferenceFactoryPrecision> PrecisionFactory()
{
    ComPtr<ISpatialReferenceFactoryPrecision> factory;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_SpatialReferenceFactory, factory));
    return factory;
}

// Takes the corners as xmin, ymin, xmax, ymax, the order of PutCoords. GetXYDomain, which the
// tests use for reading back, orders its values xmin, xmax, ymin, ymax.
ComPtr<IEnvelope> Extent(double xmin, double ymin, double xmax, double ymax)
{
    ComPtr<IEnvelope> envelope;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_Envelope, envelope));
    EXPECT_EQ(S_OK, envelope->PutCoords(xmin, ymin, xmax, ymax));
    return envelope;
}

double XYResolution(ISpatialReference* sr)
{
    // Starts at -1 so that a call that fails and writes nothing cannot be taken for 0, which is
    // what a reference without an XY grid answers.
    double resolution = -1;
    EXPECT_EQ(S_OK, QueryAs<ISpatialReferenceGridResolution>(sr)->get_XYResolution(VARIANT_FALSE, &resolution));
    return resolution;
}

bool High(ISpatialReference* sr)
{
    VARIANT_BOOL high = VARIANT_FALSE;
    EXPECT_EQ(S_OK, QueryAs<ISpatialReferenceResolution>(sr)->get_IsHighPrecision(&high));
    return high != VARIANT_FALSE;
}

bool Equal(ISpatialReference* a, ISpatialReference* b)
{
    VARIANT_BOOL equal = VARIANT_FALSE;
    EXPECT_EQ(S_OK, QueryAs<ISpatialReferenceCompare>(a)->IsEqual(b, &equal));
    return equal != VARIANT_FALSE;
}

TEST(SpatialReferencePrecision, ResolutionsKeepTheirOriginAndRefuseNonPositiveValues)
{
    auto sr = FromCode(32633);
    auto grids = QueryAs<ISpatialReferenceGridResolution>(sr.get());
    EXPECT_EQ(0.0, XYResolution(sr.get())); // no precision yet
    ASSERT_EQ(S_OK, grids->put_XYResolution(VARIANT_FALSE, 0.5));
    EXPECT_DOUBLE_EQ(0.5, XYResolution(sr.get()));
    double x = 0, y = 0, scale = 0;
    ASSERT_EQ(S_OK, sr->GetXYOriginAndScale(&x, &y, &scale));
    // Moves the origin to 100, 200 and passes the scale just read, so the resolution stays at 0.5.
    // The next resolution must then change the scale alone.
    ASSERT_EQ(S_OK, sr->SetXYOriginAndScale(100, 200, scale));
    ASSERT_EQ(S_OK, grids->put_XYResolution(VARIANT_FALSE, 0.25));
    ASSERT_EQ(S_OK, sr->GetXYOriginAndScale(&x, &y, &scale));
    EXPECT_EQ(100, x);
    EXPECT_EQ(200, y);
    // Scale is steps per unit, the reciprocal of the resolution: 1 / 0.25 = 4.
    EXPECT_DOUBLE_EQ(4.0, scale);
    // NaN is in the list because it fails every ordered comparison, so a bare test for <= 0 would
    // let it through; an infinite resolution would make the scale 0.
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), HUGE_VAL})
        EXPECT_EQ(E_INVALIDARG, grids->put_ZResolution(VARIANT_FALSE, bad)) << bad;

    ASSERT_EQ(S_OK, grids->put_MResolution(0.01));
    double m = 0;
    ASSERT_EQ(S_OK, grids->get_MResolution(&m));
    EXPECT_DOUBLE_EQ(0.01, m);
}

// The expected value is 0.001 m divided by the meters in one coordinate unit. For 2263 in US
// survey feet that is 0.001 / 0.3048006 = 0.00328 ft; for 4326 one degree along the equator is
// 6378137 * pi / 180 = 111319.49 m, which gives 8.983e-9 degrees.
TEST(SpatialReferencePrecision, DefaultToleranceIsAMillimeterInTheCoordinateUnit)
{
    struct Case {
        LONG code;
        double tolerance;
    };
    const Case cases[] = {{32633, 0.001}, {2263, 0.001 / 0.3048006096012192}, {4326, 0.001 / (6378137.0 * M_PI / 180)}};
    for (const Case& c : cases) {
        auto sr = FromCode(c.code);
        auto tolerance = QueryAs<ISpatialReferenceTolerance>(sr.get());
        // A tolerance of 5 goes in first, so reading the default back shows that it replaced a
        // value set before.
        ASSERT_EQ(S_OK, tolerance->put_XYTolerance(5));
        ASSERT_EQ(S_OK, tolerance->SetDefaultXYTolerance());
        double read = 0;
        ASSERT_EQ(S_OK, tolerance->get_XYTolerance(&read));
        // The bound is relative, because the expected values run from about 3e-3 down to 9e-9 and
        // one absolute bound would be too loose for degrees.
        EXPECT_NEAR(c.tolerance, read, c.tolerance * 1e-9) << c.code;
        ASSERT_EQ(S_OK, tolerance->put_ZTolerance(5));
        ASSERT_EQ(S_OK, tolerance->SetDefaultZTolerance());
        ASSERT_EQ(S_OK, tolerance->get_ZTolerance(&read));
        // The Z default is 0.001 for all three systems, feet and degrees included; it does not
        // follow the XY unit.
        EXPECT_EQ(0.001, read);
    }
}

TEST(SpatialReferencePrecision, DefaultXYDomainCoversTheAreaOfUseInEitherPrecision)
{
    auto sr = FromCode(32633); // 12..18 E, northern hemisphere
    auto grids = QueryAs<ISpatialReferenceGridResolution>(sr.get());
    // Low precision limits the grid to kLowPrecisionSteps, 2^31 - 2 steps. At 0.001 m a step the
    // domain can be at most 2147483.646 m wide, which the last check holds it to.
    QueryAs<ISpatialReferenceResolution>(sr.get())->put_IsHighPrecision(VARIANT_FALSE);
    ASSERT_EQ(S_OK, grids->put_XYResolution(VARIANT_FALSE, 0.001));
    ASSERT_EQ(S_OK, grids->SetDefaultXYDomain());
    EXPECT_DOUBLE_EQ(0.001, XYResolution(sr.get()));
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    ASSERT_EQ(S_OK, sr->GetXYDomain(&xmin, &xmax, &ymin, &ymax));
    // The zone's central meridian lies at 500 km east; a 2 million meter wide
    // low-precision grid around it.
    EXPECT_LT(xmin, 500000);
    EXPECT_GT(xmax, 500000);
    EXPECT_LT(ymin, 4000000);
    EXPECT_GT(ymax, 4000000);
    EXPECT_LE(xmax - xmin, kLowPrecisionSteps * 0.001);
}

TEST(SpatialReferencePrecision, NaNDomainsLeaveThePartWithoutPrecisionAndReadBackBitForBit)
{
    auto sr = FromCode(4326);
    // A quiet NaN with a payload bit set. NaN is unequal to itself, so the values read back are
    // compared as 64-bit patterns, which also shows that the payload survives.
    const double nan = std::bit_cast<double>(std::uint64_t{0x7FF8000000000001});
    // A valid M domain comes first, so the NaN pair has a precision to take away.
    ASSERT_EQ(S_OK, sr->SetMDomain(0, 100));
    ASSERT_EQ(S_OK, sr->SetMDomain(nan, nan));
    VARIANT_BOOL has = VARIANT_TRUE;
    ASSERT_EQ(S_OK, sr->HasMPrecision(&has));
    EXPECT_FALSE(has);
    double min = 0, max = 0;
    ASSERT_EQ(S_OK, sr->GetMDomain(&min, &max));
    EXPECT_EQ(0x7FF8000000000001u, std::bit_cast<std::uint64_t>(min));
    EXPECT_EQ(0x7FF8000000000001u, std::bit_cast<std::uint64_t>(max));
    EXPECT_EQ(E_INVALIDARG, sr->SetZDomain(nan, 1)); // half a NaN is no domain

    // A copy keeps it, and equals its source both ways.
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(sr.get())->Clone(copy.put()));
    auto copied = QueryAs<ISpatialReference>(copy.get());
    // A plain == on the stored doubles would call the copy different, as NaN equals nothing; the
    // comparison has to match two NaN domains.
    EXPECT_TRUE(Equal(sr.get(), copied.get()));
    EXPECT_TRUE(Equal(copied.get(), sr.get()));
}

TEST(SpatialReferencePrecision, ComparisonAsksForTheSameSystemAndTheSameGrids)
{
    auto a = FromCode(4267);
    auto b = FromCode(4267);
    EXPECT_TRUE(Equal(a.get(), b.get()));
    EXPECT_FALSE(Equal(a.get(), FromCode(4326).get()));
    // b alone gets an XY grid. The system is still the same, so only the grids can make the two
    // differ, and they must do so from either side.
    ASSERT_EQ(S_OK, QueryAs<ISpatialReferenceGridResolution>(b.get())->SetDefaultXYResolution());
    EXPECT_FALSE(Equal(a.get(), b.get()));
    EXPECT_FALSE(Equal(b.get(), a.get()));

    // The geographic system a projection rests on is the database entry.
    ComPtr<IGeographicCoordinateSystem> base;
    // 26718 is a UTM zone on NAD27, which is 4267. The base taken from it has no grid, as a has
    // none, so the two compare equal.
    ASSERT_EQ(S_OK, QueryAs<IProjectedCoordinateSystem>(FromCode(26718).get())->get_GeographicCoordinateSystem(base.put()));
    EXPECT_TRUE(Equal(QueryAs<ISpatialReference>(base.get()).get(), a.get()));
    EXPECT_EQ(E_POINTER, QueryAs<ISpatialReferenceCompare>(a.get())->IsEqual(nullptr, nullptr));
}

TEST(SpatialReferencePrecision, HighPrecisionCopyKeepsGridsAndNeedsAnXYGrid)
{
    auto factory = PrecisionFactory();
    auto low = FromCode(32633);
    ComPtr<ISpatialReference> copy;
    // low has no XY grid yet, so there is nothing to copy: the call is refused and the out pointer
    // stays empty.
    EXPECT_EQ(E_INVALIDARG, factory->ConstructHighPrecisionSpatialReference(low.get(), -1, -1, -1, copy.put()));
    EXPECT_FALSE(copy);
    QueryAs<ISpatialReferenceResolution>(low.get())->put_IsHighPrecision(VARIANT_FALSE);
    ASSERT_EQ(S_OK, QueryAs<ISpatialReferenceGridResolution>(low.get())->put_XYResolution(VARIANT_FALSE, 0.002));
    ASSERT_EQ(S_OK, factory->ConstructHighPrecisionSpatialReference(low.get(), -1, -1, -1, copy.put()));
    EXPECT_TRUE(High(copy.get()));
    EXPECT_FALSE(High(low.get())); // the source stays
    EXPECT_DOUBLE_EQ(0.002, XYResolution(copy.get()));
}

// The copy may hold 2^31 - 2 steps. At 0.0001 m, 100 km take 10^9 steps and fit; 1000 km take
// 10^10 and do not. Then keep decides: VARIANT_TRUE refuses, VARIANT_FALSE coarsens the grid, here
// to at least 1000000 / 2147483646 = 0.000466 m.
TEST(SpatialReferencePrecision, LowPrecisionCopyFitsTheExtent)
{
    auto factory = PrecisionFactory();
    auto source = FromCode(32633);
    ASSERT_EQ(S_OK, QueryAs<ISpatialReferenceGridResolution>(source.get())->put_XYResolution(VARIANT_FALSE, 0.0001));
    struct Case {
        double width;
        VARIANT_BOOL keep;
        HRESULT status;
        double resolution; // 0: coarsened to fit
    };
    const Case cases[] = {
        {100000, VARIANT_TRUE, S_OK, 0.0001},    // fits as it is
        {100000, VARIANT_FALSE, S_OK, 0.0001},
        {1000000, VARIANT_TRUE, E_INVALIDARG, 0}, // 10^10 steps do not fit
        {1000000, VARIANT_FALSE, S_OK, 0},
    };
    for (const Case& c : cases) {
        ComPtr<ISpatialReference> copy;
        auto extent = Extent(300000, 4000000, 300000 + c.width, 4000000 + c.width / 2);
        ASSERT_EQ(c.status, factory->ConstructLowPrecisionSpatialReference(c.keep, source.get(), extent.get(), copy.put()))
            << c.width;
        if (FAILED(c.status)) {
            EXPECT_FALSE(copy);
            continue;
        }
        EXPECT_FALSE(High(copy.get()));
        double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
        ASSERT_EQ(S_OK, copy->GetXYDomain(&xmin, &xmax, &ymin, &ymax));
        EXPECT_LE(xmin, 300000);
        EXPECT_GE(xmax, 300000 + c.width);
        EXPECT_LE(xmax - xmin, kLowPrecisionSteps * XYResolution(copy.get()) * (1 + 1e-12));
        if (c.resolution != 0) {
            EXPECT_DOUBLE_EQ(c.resolution, XYResolution(copy.get()));
        } else {
            EXPECT_GT(XYResolution(copy.get()), 0.0001);
        }
    }
    // Without an extent the grid is the source's.
    ComPtr<ISpatialReference> plain;
    ASSERT_EQ(S_OK, factory->ConstructLowPrecisionSpatialReference(VARIANT_TRUE, source.get(), nullptr, plain.put()));
    EXPECT_FALSE(High(plain.get()));
    EXPECT_DOUBLE_EQ(0.0001, XYResolution(plain.get()));
}

TEST(SpatialReferencePrecision, DomainFitterSpansTheLowPrecisionStepsFromTheMinimum)
{
    ComPtr<IDomainFitter> fitter;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DomainFitter, fitter));
    struct Case {
        double min, max, units;
        HRESULT status;
        double fittedMax;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Units are steps per unit. With 1000 the fitted range runs from the minimum over the full
    // 2147483646 steps, to 2147483.646, not just to the 100 asked. Units of 0 leave the choice to
    // the fitter, which then ends at the given maximum. The last three cases are an inverted, a
    // NaN and an infinite range.
    const Case cases[] = {
        {0, 100, 1000, S_OK, kLowPrecisionSteps / 1000},
        {-50, 50, 0, S_OK, 50},                   // the finest units that cover the range
        {0, 1e7, 1000, E_INVALIDARG, 0},          // beyond 2^31 - 2 steps of a thousandth
        {10, 5, 1, E_INVALIDARG, 0},
        {nan, 5, 1, E_INVALIDARG, 0},
        {0, HUGE_VAL, 0, E_INVALIDARG, 0},
    };
    for (const Case& c : cases) {
        double fittedMin = -1, fittedMax = -1;
        EXPECT_EQ(c.status, fitter->FitRange(c.min, c.max, c.units, &fittedMin, &fittedMax)) << c.min << " " << c.max;
        if (SUCCEEDED(c.status)) {
            EXPECT_EQ(c.min, fittedMin);
            EXPECT_DOUBLE_EQ(c.fittedMax, fittedMax);
        }
    }
}

TEST(SpatialReferencePrecision, LinearUnitsTellTheirFactoryCode)
{
    struct Case {
        LONG code;
        LONG unitCode;
    };
    // 9001 is the EPSG code of the meter, 9003 that of the US survey foot in which 2263 is
    // measured.
    for (const Case c : {Case{32633, 9001}, Case{2263, 9003}}) {
        ComPtr<ILinearUnit> unit;
        ASSERT_EQ(S_OK, QueryAs<IProjectedCoordinateSystem>(FromCode(c.code).get())->get_CoordinateUnit(unit.put()));
        LONG code = 0;
        ASSERT_EQ(S_OK, QueryAs<ILinearUnitDefinition>(unit.get())->get_FactoryCode(&code));
        EXPECT_EQ(c.unitCode, code);
    }
}

} // namespace
