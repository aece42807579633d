// The output spatial reference the utilities object builds from inputs,
// output coordinate systems, extents, output locations and environments, on
// real EPSG definitions and GDAL workspaces; the spatial index grids of a
// new feature class and the unit of a spatial reference.
#include "tables/ListTestClasses.h"

#include "com/errorinfo.h"
#include "elemfound/DataElementInterfaces.h"
#include "geometry/CoordinateSystems.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/UnitConversion.h"
#include "platform/TestStreams.h"
#include "storefound/IField.h"
#include "storefound/IWorkspace.h"
#include "support/DataFixtures.h"
#include "support/SpatialReferences.h"
#include "support/ValueProbes.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "toolrunner/GPFunctionBase.h"
#include "toolrunner/GPMessageManager.h"
#include "values/GPCoordinateSystem.h"
#include "values/GPDouble.h"
#include "values/GPString.h"
#include "values/GPXYDomain.h"
#include "veltraxis/IGPEnvironment.h"
#include "veltraxis/SpatialReferenceInterfaces.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

using namespace kavo;
using namespace kavo::testing;
namespace fs = std::filesystem;

ComPtr<ISpatialReference> FromCode(LONG code) { return SpatialReferenceOfCode(code); }
ComPtr<ISpatialReference> FromText(const std::wstring& wkt) { return SpatialReferenceOfText(wkt); }

// Corners go in as xmin, ymin, xmax, ymax. A failed step is recorded with EXPECT and the function
// carries on, because a gtest ASSERT returns without a value and cannot stand in a function that
// returns one. The tests below pass no spatial reference, so their extents carry bare numbers that
// the call under test has to place in a system.
ComPtr<IEnvelope> Extent(double xmin, double ymin, double xmax, double ymax, ISpatialReference* sr = nullptr)
{
    ComPtr<IEnvelope> envelope;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_Envelope, envelope));
    EXPECT_EQ(S_OK, envelope->PutCoords(xmin, ymin, xmax, ymax));
    if (sr)
        envelope->putref_SpatialReference(sr);
    return envelope;
}

// The XY resolution is set on each call, while a Z or M resolution of 0 means that part is left
// untouched. An ASSERT that fails here ends this helper and not the test that called it.
void SetResolutions(ISpatialReference* sr, double xy, double z = 0, double m = 0)
{
    auto grids = QueryAs<ISpatialReferenceGridResolution>(sr);
    ASSERT_EQ(S_OK, grids->put_XYResolution(VARIANT_FALSE, xy));
    if (z > 0) {
        ASSERT_EQ(S_OK, grids->put_ZResolution(VARIANT_FALSE, z));
    }
    if (m > 0) {
        ASSERT_EQ(S_OK, grids->put_MResolution(m));
    }
}

// What a spatial reference holds, part by part (XY, Z, M).
struct Parts {
    // All three arrays are indexed 0 for XY, 1 for Z and 2 for M. They start at zero, so a getter
    // that writes nothing leaves 0.0 behind.
    double tolerance[3] = {};
    double resolution[3] = {};
    bool has[3] = {};
    bool high = false;
};

// The return codes are dropped on purpose of the reading: a reference without Z or M still yields
// a complete Parts, and the tests judge the values. The resolutions are read with the same
// VARIANT_FALSE that SetResolutions writes with, so both sides speak in the same terms.
Parts PartsOf(ISpatialReference* sr)
{
    Parts parts;
    auto tolerance = QueryAs<ISpatialReferenceTolerance>(sr);
    auto grids = QueryAs<ISpatialReferenceGridResolution>(sr);
    tolerance->get_XYTolerance(&parts.tolerance[0]);
    tolerance->get_ZTolerance(&parts.tolerance[1]);
    tolerance->get_MTolerance(&parts.tolerance[2]);
    grids->get_XYResolution(VARIANT_FALSE, &parts.resolution[0]);
    grids->get_ZResolution(VARIANT_FALSE, &parts.resolution[1]);
    grids->get_MResolution(&parts.resolution[2]);
    // One flag serves four calls, so each answer is copied out before the next call overwrites it.
    // Stored in a bool, VARIANT_TRUE, which is -1, becomes plain true.
    VARIANT_BOOL flag = VARIANT_FALSE;
    sr->HasXYPrecision(&flag);
    parts.has[0] = flag;
    sr->HasZPrecision(&flag);
    parts.has[1] = flag;
    sr->HasMPrecision(&flag);
    parts.has[2] = flag;
    QueryAs<ISpatialReferenceResolution>(sr)->get_IsHighPrecision(&flag);
    parts.high = flag;
    return parts;
}

// Both x limits come first and then both y limits, the order of GetXYDomain. Extent above takes
// its corners in a different order, so the numbers cannot be copied from one to the other by
// position.
struct Domain {
    double xmin, xmax, ymin, ymax;
};

Domain XYDomainOf(ISpatialReference* sr)
{
    Domain d{};
    EXPECT_EQ(S_OK, sr->GetXYDomain(&d.xmin, &d.xmax, &d.ymin, &d.ymax));
    return d;
}

// An output location whose workspace stores low precision.
class Location final : public Unknown, public IWorkspace, public IFeatureWorkspace, public IWorkspaceDomainPrecision {
    // IWorkspaceDomainPrecision has to be among the interfaces an object answers for, since the
    // low precision is told through it alone.
    KAVO_INTERFACES(Location, IWorkspace, IFeatureWorkspace, IWorkspaceDomainPrecision)

public:
    explicit Location(IUnknown* outer) : Unknown(outer) {}

    HRESULT get_StoresHighPrecision(VARIANT_BOOL* high) override
    {
        *high = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_WorkspaceFactory(IUnknown**) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG*) override { return E_NOTIMPL; }
    HRESULT get_DatasetNames(LONG, IEnumDatasetName**) override { return E_NOTIMPL; }
    HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }
    HRESULT get_PathName(BSTR*) override { return E_NOTIMPL; }
    HRESULT OpenTable(BSTR, ITable**) override { return E_NOTIMPL; }
    HRESULT CreateQueryDef(IUnknown**) override { return E_NOTIMPL; }
    HRESULT CreateTable(BSTR, IFields*, ITable**) override { return E_NOTIMPL; }
    HRESULT OpenFeatureClass(BSTR, IFeatureClass**) override { return E_NOTIMPL; }
    HRESULT CreateFeatureClass(BSTR, IFields*, IFeatureClass**) override { return E_NOTIMPL; }

private:
    // A private destructor keeps the object off the stack and away from a direct delete, so its
    // life ends through its reference count.
    ~Location() override = default;
};

class OutputSpatialReferenceTest : public ::testing::Test {
protected:
    // The environment manager is obtained from a geoprocessor and emptied before use, so each test
    // starts from the environments it sets itself.
    void SetUp() override
    {
        utilities_ = Create<IGPUtilities4>(CLSID_GPUtilities);
        ComPtr<IGeoProcessor> geoprocessor;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GeoProcessor, geoprocessor));
        ASSERT_EQ(S_OK, geoprocessor->GetEnvironments(environments_.put()));
        environments_->RemoveAll();
        // Messages left from earlier work are taken out here. Tests that expect no message, or
        // exactly one, would otherwise count those too.
        toolrunner::TakeAddedMessages();
    }
    void TearDown() override { environments_->RemoveAll(); }

    // The value must offer IGPValue, which is how an environment holds it; numbers, texts,
    // coordinate systems and domains all pass through here. The tests that loop over cases call
    // RemoveAll before setting a name again, so no name is added twice.
    void SetEnvironment(const wchar_t* name, IUnknown* value)
    {
        auto environment = New<GPEnvironment, IGPEnvironment>();
        ASSERT_EQ(S_OK, environment->put_Name(BString(name).get()));
        ASSERT_EQ(S_OK, environment->putref_Value(QueryAs<IGPValue>(value).get()));
        ASSERT_EQ(S_OK, environments_->AddEnvironment(environment.get()));
    }
    void SetNumber(const wchar_t* name, double number)
    {
        auto value = New<GPDouble, IGPDouble>();
        ASSERT_EQ(S_OK, value->put_Value(number));
        SetEnvironment(name, value.get());
    }
    void SetText(const wchar_t* name, const wchar_t* text)
    {
        auto value = New<GPString, IGPString>();
        ASSERT_EQ(S_OK, value->put_Value(BString(text).get()));
        SetEnvironment(name, value.get());
    }

    // Passes -1 for each of the four numbers between the extent and the location, so no test using
    // this helper gives a value there. With withEnvironments false the manager is null, and
    // whatever comes back is owed to the other arguments alone.
    HRESULT Generate(ISpatialReference* input, ISpatialReference* outputSystem, IEnvelope* extent, IUnknown* location,
                     ComPtr<ISpatialReference>& result, bool withEnvironments = true)
    {
        return utilities_->GenerateOutputSpatialReference(withEnvironments ? environments_.get() : nullptr, input,
                                                          outputSystem, extent, -1, -1, -1, -1, location,
                                                          result.put());
    }

    // Declared first, so it is built before the two pointers below and destroyed after them. Both
    // are therefore released while it is still alive; moving it down would reverse that.
    ScopedListClasses classes_;
    ComPtr<IGPUtilities4> utilities_;
    ComPtr<IGPEnvironmentManager> environments_;
};

TEST_F(OutputSpatialReferenceTest, NeitherInputNorOutputSystemGivesNothing)
{
    ComPtr<ISpatialReference> result;
    // S_FALSE passes a SUCCEEDED test, so a caller has to look at the result, or at the exact
    // code, before using the reference. An extent alone is not enough to build one from.
    EXPECT_EQ(S_FALSE, Generate(nullptr, nullptr, Extent(0, 0, 1, 1).get(), nullptr, result));
    EXPECT_FALSE(result);
    EXPECT_TRUE(toolrunner::TakeAddedMessages().empty());
    // The missing result pointer is reported even though there is also nothing to build from, so
    // E_POINTER wins over S_FALSE.
    EXPECT_EQ(E_POINTER, utilities_->GenerateOutputSpatialReference(nullptr, nullptr, nullptr, nullptr, -1, -1, -1, -1,
                                                                    nullptr, nullptr));
}

TEST_F(OutputSpatialReferenceTest, OnlyAnOutputSystemComesBackItselfWithTolerancesRaisedToTwiceTheResolution)
{
    auto system = FromCode(32633);
    // The XY tolerance set below, 0.001, is under twice 0.001 and must rise to 0.002. Twice the Z
    // resolution is 0.02, so a Z tolerance of 0.5 has to stay as it is.
    SetResolutions(system.get(), 0.001, 0.01);
    auto tolerance = QueryAs<ISpatialReferenceTolerance>(system.get());
    ASSERT_EQ(S_OK, tolerance->put_XYTolerance(0.001));
    ASSERT_EQ(S_OK, tolerance->put_ZTolerance(0.5)); // already above twice
    ComPtr<ISpatialReference> result;
    ASSERT_EQ(S_OK, Generate(nullptr, system.get(), nullptr, nullptr, result, false));
    // Pointer identity matters: the raised tolerance is written into the caller's own object, not
    // into a copy.
    EXPECT_EQ(system.get(), result.get());
    const Parts parts = PartsOf(result.get());
    EXPECT_DOUBLE_EQ(0.002, parts.tolerance[0]);
    EXPECT_DOUBLE_EQ(0.001, parts.resolution[0]);
    EXPECT_DOUBLE_EQ(0.5, parts.tolerance[1]);
    EXPECT_TRUE(parts.high);
}

TEST_F(OutputSpatialReferenceTest, EnvironmentsCopyHasOpenMAndZDomainsAndTheEnvironmentStaysAsItWas)
{
    auto stored = FromCode(32633);
    SetResolutions(stored.get(), 0.001, 0.001, 0.001);
    // Closed M and Z domains are stored first, so the open ones found in the result cannot simply
    // have been carried over.
    ASSERT_EQ(S_OK, stored->SetMDomain(0, 500));
    ASSERT_EQ(S_OK, stored->SetZDomain(-10, 90));
    auto value = New<GPCoordinateSystem, IGPCoordinateSystem>();
    ASSERT_EQ(S_OK, value->putref_SpatialReference(stored.get()));
    SetEnvironment(L"outputCoordinateSystem", value.get());
    // The stored reference is saved before the call and again after it. Comparing all the bytes
    // catches a change in any saved part, not just in the domains.
    auto before = teststreams::NewStream();
    ASSERT_EQ(S_OK, SaveObject(before.get(), stored.get(), FALSE));

    ComPtr<ISpatialReference> result;
    ASSERT_EQ(S_OK, utilities_->GetOutputCoordinateSystem(environments_.get(), nullptr, nullptr, -1, -1, -1, -1,
                                                          nullptr, result.put()));
    ASSERT_TRUE(result);
    EXPECT_NE(stored.get(), result.get());
    double min = 0, max = 0;
    ASSERT_EQ(S_OK, result->GetMDomain(&min, &max));
    // The open domain is marked by a NaN, and a NaN compares unequal even to itself. Its bits are
    // compared instead, which also pins the exact pattern.
    EXPECT_EQ(0x7FF8000000000001u, std::bit_cast<std::uint64_t>(min));
    EXPECT_EQ(0x7FF8000000000001u, std::bit_cast<std::uint64_t>(max));
    ASSERT_EQ(S_OK, result->GetZDomain(&min, &max));
    EXPECT_EQ(0x7FF8000000000001u, std::bit_cast<std::uint64_t>(max));

    auto after = teststreams::NewStream();
    ASSERT_EQ(S_OK, SaveObject(after.get(), stored.get(), FALSE));
    EXPECT_EQ(teststreams::AllBytes(before.get()), teststreams::AllBytes(after.get()));

    // Ranges given by the caller become the domains.
    ASSERT_EQ(S_OK, utilities_->GetOutputCoordinateSystem(environments_.get(), nullptr, nullptr, 0, 1000, -1, -1,
                                                          nullptr, result.put()));
    // The first pair of numbers, 0 and 1000, becomes the M domain. The minimum is exact, but the
    // maximum may lie beyond 1000, so only a lower bound is checked.
    ASSERT_EQ(S_OK, result->GetMDomain(&min, &max));
    EXPECT_EQ(0, min);
    EXPECT_GE(max, 1000);
}

TEST_F(OutputSpatialReferenceTest, AnExtentThatDoesNotProjectIsReportedAsAnInvalidExtent)
{
    auto input = FromCode(4326);
    SetResolutions(input.get(), 1e-9);
    // Latitudes beyond the pole have no place on the zone's plane.
    ComPtr<ISpatialReference> result;
    const HRESULT status = Generate(input.get(), FromCode(32633).get(), Extent(10, 91, 20, 95).get(), nullptr, result);
    EXPECT_EQ(E_FAIL, status);
    EXPECT_FALSE(result);
    const auto messages = toolrunner::TakeAddedMessages();
    // The failure is reported twice, and both ways are checked: one message in the geoprocessing
    // list, and an error object on the thread with its own text, source and GUID.
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(80467, messages[0].code);
    EXPECT_EQ(100, messages[0].type);
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(S_OK, GetErrorInfo(0, info.put()));
    BString text, source;
    GUID guid{};
    info->GetDescription(text.put());
    info->GetSource(source.put());
    info->GetGUID(&guid);
    EXPECT_EQ(L"invalid extent for output coordinate system", text.str());
    EXPECT_EQ(L"Kavo GeoProcessor", source.str());
    EXPECT_EQ(MakeGuid("{371DD95A-3B31-4BCB-8429-51C0B7D404EE}"), guid);
}

TEST_F(OutputSpatialReferenceTest, OutputZFlagIsReadWithoutRegardToCase)
{
    struct Case {
        const wchar_t* text;
        bool z;
    };
    // Case is ignored but the word is not: "Yes" leaves Z off just as "Disabled" does.
    const Case cases[] = {{L"ENABLED", true}, {L"enabled", true}, {L"Disabled", false}, {L"Yes", false}};
    for (const Case& c : cases) {
        environments_->RemoveAll();
        SetText(L"outputZFlag", c.text);
        // The Z resolution is set in every case, including those without Z. There the expected 0.0
        // shows that the number alone does not switch Z on.
        SetNumber(L"ZResolution", 0.5);
        auto input = FromCode(4326);
        SetResolutions(input.get(), 1e-9);
        ComPtr<ISpatialReference> result;
        ASSERT_EQ(S_OK, Generate(input.get(), nullptr, nullptr, nullptr, result)) << c.text;
        const Parts parts = PartsOf(result.get());
        EXPECT_EQ(c.z, parts.has[1]) << c.text;
        EXPECT_EQ(c.z ? 0.5 : 0.0, parts.resolution[1]) << c.text;
        if (c.z) {
            EXPECT_DOUBLE_EQ(1.0, parts.tolerance[1]) << c.text; // raised to twice the resolution
        }
    }
}

TEST_F(OutputSpatialReferenceTest, XYToleranceSurvivesAChangeToHighPrecisionInAGdalWorkspace)
{
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/veltraxis-osr-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const fs::path folder = pattern;
    ComPtr<IWorkspaceFactory> factory;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ShapefileWorkspaceFactory, factory));
    ComPtr<IWorkspace> workspace;
    ASSERT_EQ(S_OK, factory->OpenFromFile(BString(folder.wstring()).get(), 0, workspace.put()));

    auto system = FromCode(32633);
    // The system starts in low precision, so a high result must come from a conversion.
    QueryAs<ISpatialReferenceResolution>(system.get())->put_IsHighPrecision(VARIANT_FALSE);
    // This differs from the 0.0001 expected below, which lets the check tell a default resolution
    // from one kept from the system. The tolerance of 0.05 is far above twice 0.0001, so the
    // raising rule does not touch it.
    SetResolutions(system.get(), 0.001);
    SetNumber(L"XYTolerance", 0.05);
    ComPtr<ISpatialReference> result;
    ASSERT_EQ(S_OK, Generate(nullptr, system.get(), nullptr, workspace.get(), result));
    const Parts parts = PartsOf(result.get());
    EXPECT_TRUE(parts.high);
    EXPECT_NE(system.get(), result.get()); // the high-precision copy
    EXPECT_DOUBLE_EQ(0.05, parts.tolerance[0]);
    // A new output takes the default resolution, a tenth of a millimeter.
    EXPECT_DOUBLE_EQ(0.0001, parts.resolution[0]);
    // The workspace is let go before its folder is deleted, so it no longer refers to a directory
    // that is gone.
    workspace.reset();
    fs::remove_all(folder);
}

TEST_F(OutputSpatialReferenceTest, ALowPrecisionLocationTakesAFittedCopyOrAPlainOne)
{
    auto location = New<Location, IUnknown>();
    for (bool withExtent : {true, false}) {
        auto system = FromCode(32633);
        SetResolutions(system.get(), 0.0001);
        ComPtr<ISpatialReference> result;
        // In the second round this is an empty pointer, and Generate receives a null extent.
        const auto extent = withExtent ? Extent(300000, 4000000, 700000, 4100000) : nullptr;
        ASSERT_EQ(S_OK, Generate(nullptr, system.get(), extent.get(), location.get(), result, false));
        const Parts parts = PartsOf(result.get());
        EXPECT_FALSE(parts.high) << withExtent;
        EXPECT_NE(system.get(), result.get());
        const Domain domain = XYDomainOf(result.get());
        if (withExtent) {
            // 400 km at a tenth of a millimeter do not fit 2^31 steps: coarsened.
            EXPECT_EQ(300000, domain.xmin);
            EXPECT_GE(domain.xmax, 700000);
            // The extent is 400,000 wide, which at 0.0001 takes 4,000,000,000 steps against 2^31 =
            // 2,147,483,648. The resolution therefore has to grow to at least about 0.000186.
            EXPECT_GT(parts.resolution[0], 0.0001);
        } else {
            // With no extent there is nothing to fit, so the resolution set above survives the
            // change to low precision.
            EXPECT_DOUBLE_EQ(0.0001, parts.resolution[0]);
        }
        EXPECT_GE(parts.tolerance[0], 2 * parts.resolution[0]);
    }
}

TEST_F(OutputSpatialReferenceTest, AnEmptyXYDomainTakesTheExtentAndAnAbsentOneLeavesTheDomain)
{
    auto location = New<Location, IUnknown>();
    for (bool present : {true, false}) {
        environments_->RemoveAll();
        // The domain value is created and nothing is put into it. The environment is thus present
        // but empty, which is a different case from not being set at all.
        if (present)
            SetEnvironment(L"XYDomain", New<GPXYDomain, IGPXYDomain>().get());
        auto system = FromCode(32633);
        SetResolutions(system.get(), 0.001);
        ComPtr<ISpatialReference> result;
        ASSERT_EQ(S_OK, Generate(nullptr, system.get(), Extent(300000, 4000000, 400000, 4050000).get(),
                                 location.get(), result));
        const Domain domain = XYDomainOf(result.get());
        EXPECT_EQ(300000, domain.xmin) << present;
        EXPECT_EQ(4000000, domain.ymin) << present;
        if (present) {
            EXPECT_EQ(400000, domain.xmax);
            EXPECT_EQ(4050000, domain.ymax);
        } else {
            // The fitted grid's whole reach at the default resolution.
            EXPECT_NEAR(300000 + 214748.3645, domain.xmax, 1e-3);
        }
    }
}

TEST_F(OutputSpatialReferenceTest, SpatialGridSizesComeFromArgumentsOrEnvironments)
{
    SetNumber(L"spatialGrid1", 1000);
    SetNumber(L"spatialGrid2", 3000);
    SetNumber(L"spatialGrid3", 0);
    struct Case {
        double grid1, grid2, grid3;
        LONG count;
        double sizes[3];
    };
    // An argument of -1 takes the environment's size. In row one the environments give 1000, 3000
    // and 0, and the zero third grid is not counted. In row two 0.5 comes out as 0, yet two grids
    // remain. In row three the 7 is dropped behind a second grid of 0. Row four ignores the
    // environments.
    const Case cases[] = {
        {-1, -1, -1, 2, {1000, 3000, 0}},
        {0.5, -1, -1, 2, {0, 3000, 0}},
        {-1, 0, 7, 2, {1000, 0, 0}},
        {20, 30, 40, 3, {20, 30, 40}},
    };
    for (const Case& c : cases) {
        auto definition = Create<IGeometryDef>(CLSID_GeometryDef);
        ASSERT_EQ(S_OK, utilities_->GetSpatialGridSizes(environments_.get(), nullptr, c.grid1, c.grid2, c.grid3,
                                                        nullptr, definition.get()));
        LONG count = 0;
        ASSERT_EQ(S_OK, definition->get_GridCount(&count));
        EXPECT_EQ(c.count, count) << c.grid1;
        // Only as many sizes as the definition reports are compared, so the third number in the
        // two-grid rows is filler.
        for (LONG i = 0; i < count; ++i) {
            double size = -1;
            ASSERT_EQ(S_OK, definition->get_GridSize(i, &size));
            EXPECT_EQ(c.sizes[i], size) << c.grid1 << " grid " << i;
        }
    }
    EXPECT_EQ(E_POINTER, utilities_->GetSpatialGridSizes(environments_.get(), nullptr, -1, -1, -1, nullptr, nullptr));
    // An object that is not a geometry definition gets the same code as a null one.
    EXPECT_EQ(E_POINTER, utilities_->GetSpatialGridSizes(environments_.get(), nullptr, -1, -1, -1, nullptr,
                                                         FromCode(4326).get()));
    // A null manager and an unknown name both read as 0 without an error, so a caller cannot tell
    // an unset number from one set to 0.
    EXPECT_EQ(0.0, GPUtilities::GetEnvironmentDouble(nullptr, L"spatialGrid1"));
    EXPECT_EQ(0.0, GPUtilities::GetEnvironmentDouble(environments_.get(), L"none"));
}

TEST_F(OutputSpatialReferenceTest, InputsGiveTheFirstSpatialReferenceAndTheUnionOfTheirExtents)
{
    auto inputs = Create<IArray>(CLSID_ArrayObject);
    // The extent of each input is kept, so the expected union is worked out from the samples and
    // not written down as fixed numbers.
    ComPtr<IEnvelope> each[2];
    int index = 0;
    for (const wchar_t* name : {L"/points", L"/zones"}) {
        auto element = ElementOfPath(Samples().geoPackage + name);
        ASSERT_TRUE(element);
        auto geo = QueryAs<IDEGeoDataset>(element.get());
        ASSERT_TRUE(geo);
        ASSERT_EQ(S_OK, geo->get_Extent(each[index++].put()));
        ASSERT_EQ(S_OK, inputs->Add(element.get()));
    }
    ComPtr<ISpatialReference> sr;
    ComPtr<IEnvelope> extent;
    // The M flag starts true and the M minimum at 0, so the false and the -1 checked below must
    // have been written by the call.
    VARIANT_BOOL mFlag = VARIANT_TRUE, zFlag = VARIANT_FALSE;
    double mMin = 0, mMax = 0, zMin = 0, zMax = 0;
    ASSERT_EQ(S_OK, utilities_->GenerateSpatialReference(inputs.get(), nullptr, 0, sr.put(), extent.put(), &mFlag, &mMin,
                                                         &mMax, &zFlag, &zMin, &zMax));
    ASSERT_TRUE(sr);
    BString name;
    ASSERT_EQ(S_OK, sr->get_Name(name.put()));
    EXPECT_EQ(L"WGS 84", name.str());
    ASSERT_TRUE(extent);
    double box[4] = {}, first[4] = {}, second[4] = {};
    ASSERT_EQ(S_OK, extent->QueryCoords(&box[0], &box[1], &box[2], &box[3]));
    ASSERT_EQ(S_OK, each[0]->QueryCoords(&first[0], &first[1], &first[2], &first[3]));
    ASSERT_EQ(S_OK, each[1]->QueryCoords(&second[0], &second[1], &second[2], &second[3]));
    EXPECT_EQ(std::min(first[0], second[0]), box[0]);
    EXPECT_EQ(std::max(first[2], second[2]), box[2]);
    EXPECT_EQ(std::max(first[3], second[3]), box[3]);
    EXPECT_FALSE(mFlag); // no input has M values
    EXPECT_EQ(-1, mMin);
    // A null input array is answered with E_INVALIDARG, unlike the null output pointers in the
    // tests above, which give E_POINTER.
    EXPECT_EQ(E_INVALIDARG, utilities_->GenerateSpatialReference(nullptr, nullptr, 0, sr.put(), extent.put(), nullptr,
                                                                  nullptr, nullptr, nullptr, nullptr, nullptr));
    // The pointer still held the reference from the successful call, so this shows that a failure
    // leaves no earlier result behind.
    EXPECT_FALSE(sr);
}

// A transverse Mercator system whose unit is the one given.
std::wstring SystemInUnit(const std::wstring& unit)
{
    // The unit must be a whole UNIT clause without a trailing comma, because it is added as the
    // last element and the closing bracket follows it. The degree unit inside GEOGCS belongs to
    // the angles and stays the same for every case.
    return L"PROJCS[\"test\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
           L"PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
           L"PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",15],PARAMETER[\"scale_factor\",0.9996],"
           L"PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0]," +
           unit + L"]";
}

TEST_F(OutputSpatialReferenceTest, SpatialReferenceUnitsFollowTheUnitsCodeOrLength)
{
    EXPECT_EQ(kavoMeters, GPUtilities::GetSpatialReferenceUnits(FromCode(32633).get()));
    // This system counts in US survey feet, about 0.3048006 m, and is kept apart from the
    // international foot of 0.3048 m in the cases below.
    EXPECT_EQ(kavoFeet, GPUtilities::GetSpatialReferenceUnits(FromCode(2263).get()));
    EXPECT_EQ(kavoDecimalDegrees, GPUtilities::GetSpatialReferenceUnits(FromCode(4326).get()));
    EXPECT_EQ(kavoUnknownUnits, GPUtilities::GetSpatialReferenceUnits(nullptr));
    struct Case {
        const wchar_t* unit;
        LONG units;
    };
    // The first three units carry an authority code, while the last three have only a length in
    // meters to go by. 1000 and 0.1 match known units; the chain's 20.1168 matches none and ends
    // as unknown, not as the nearest unit.
    const Case cases[] = {
        {L"UNIT[\"foot\",0.3048,AUTHORITY[\"EPSG\",\"9002\"]]", kavoFeetInt},
        {L"UNIT[\"nautical mile\",1852,AUTHORITY[\"EPSG\",\"9030\"]]", kavoNauticalMilesInt},
        {L"UNIT[\"inch\",0.0254000508001016,AUTHORITY[\"EPSG\",\"109009\"]]", kavoInches},
        {L"UNIT[\"kilometre\",1000]", kavoKilometers},
        {L"UNIT[\"decimetre\",0.1]", kavoDecimeters},
        {L"UNIT[\"chain\",20.1168]", kavoUnknownUnits},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.units, GPUtilities::GetSpatialReferenceUnits(FromText(SystemInUnit(c.unit)).get())) << c.unit;
}

} // namespace
