// Builds output spatial references from bytes: an input spatial reference
// (an EPSG code or WKT text), an output coordinate system, an extent of any
// doubles (NaN and infinities among them), M and Z ranges, an output
// location of either precision and environments (tolerances, resolutions,
// flags, XY, Z and M domain texts). Nothing may crash; a result must keep
// every tolerance at least twice its resolution (unless either is NaN).
#include "OutputSpatialReferenceFuzzing.h"

#include "com/PlatformObject.h"
#include "com/errorinfo.h"
#include "geometry/Geometry.h"
#include "storefound/IWorkspace.h"
#include "toolrunner/GPFunctionBase.h"
#include "toolrunner/GPMessageManager.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/SpatialReferenceInterfaces.h"
#include "veltraxis/ValueInterfaces.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

using osrfuzzing::Reader;

// An output location whose workspace tells the precision it stores.
class Location final : public platform::PlatformObject<IWorkspace, IFeatureWorkspace, IWorkspaceDomainPrecision> {
public:
    explicit Location(bool high) : high_(high) {}

    // The one answer this workspace gives: the precision fixed at construction, for low or high
    // precision storage.
    HRESULT get_StoresHighPrecision(VARIANT_BOOL* high) override
    {
        *high = high_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // From here on each call is refused with E_NOTIMPL and leaves its out parameter unwritten.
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
    // Private, so a Location can't live on the stack or be deleted by its user; it has to be made
    // with new and held by reference.
    ~Location() override = default;
    const bool high_;
};

// A projected system in feet of 0.3048 m.
constexpr wchar_t kWkt[] = L"PROJCS[\"test\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
                           L"298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
                           L"PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"central_meridian\",15],"
                           L"PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\",500000],UNIT[\"foot\",0.3048]]";

// A spatial reference the byte picks: none, an EPSG code's, the WKT text's;
// the next bytes may give it grids.
ComPtr<ISpatialReference> SpatialReferenceOf(Reader& reader)
{
    // With eight codes the byte counts modulo 10: 0 gives none, 1 to 8 give kCodes[0] to
    // kCodes[7], and 9 gives the WKT text. So 5 picks 32633, and 10 picks none again. None returns
    // before the grids byte is read and so takes one byte only.
    const std::uint8_t pick = reader.Byte();
    const std::size_t codes = std::size(osrfuzzing::kCodes);
    if (pick % (codes + 2) == 0)
        return nullptr;
    ComPtr<ISpatialReference> sr;
    if (pick % (codes + 2) == codes + 1) {
        ComPtr<ISpatialReferenceFactory> factory;
        VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_SpatialReferenceFactory, factory) == S_OK);
        VALUE_FUZZ_CHECK(factory->CreateFromText(BString(kWkt).get(), sr.put(), nullptr) == S_OK);
    } else {
        sr = osrfuzzing::FromCode(osrfuzzing::kCodes[pick % (codes + 2) - 1]);
    }
    // Each set bit applies one setting, and each one but bit 8 takes eight more bytes, in the
    // order of the tests below. The doubles are arbitrary, so the setters' results are ignored and
    // a refused value doesn't end the run.
    const std::uint8_t grids = reader.Byte();
    auto resolution = QueryAs<ISpatialReferenceGridResolution>(sr.get());
    if (grids & 1)
        resolution->put_XYResolution(VARIANT_FALSE, reader.Double());
    if (grids & 2)
        resolution->put_ZResolution(VARIANT_FALSE, reader.Double());
    if (grids & 4)
        resolution->put_MResolution(reader.Double());
    if (grids & 8)
        QueryAs<ISpatialReferenceResolution>(sr.get())->put_IsHighPrecision(VARIANT_FALSE);
    if (grids & 16)
        QueryAs<ISpatialReferenceTolerance>(sr.get())->put_XYTolerance(reader.Double());
    return sr;
}

// Adds up to seven environments, each from a pick byte and the bytes its kind needs. A name may
// come up twice in one input, and SetEnvironment demands S_OK for the repeat too.
void AddEnvironments(Reader& reader, IGPEnvironmentManager* environments)
{
    constexpr const wchar_t* kNumbers[] = {L"XYTolerance", L"ZTolerance", L"MTolerance",
                                           L"XYResolution", L"ZResolution", L"MResolution"};
    constexpr const wchar_t* kFlags[] = {L"outputZFlag", L"outputMFlag"};
    // Mixed letter case, and one word that is neither enabled nor disabled.
    constexpr const wchar_t* kFlagTexts[] = {L"Enabled", L"DISABLED", L"enabled", L"Maybe"};
    constexpr struct {
        const wchar_t* name;
        const CLSID* clsid;
    } kDomains[] = {
        {L"XYDomain", &kavo::CLSID_GPXYDomain}, {L"ZDomain", &kavo::CLSID_GPZDomain},
        {L"MDomain", &kavo::CLSID_GPMDomain},   {L"outputCoordinateSystem", &kavo::CLSID_GPCoordinateSystem}};
    const std::size_t count = reader.Byte() % 8;
    // Past its end the reader gives zeros, so without the AtEnd test a short input would go on
    // adding XYTolerance 0 until the count was reached.
    for (std::size_t i = 0; i < count && !reader.AtEnd(); ++i) {
        // The remainder by 3 picks the kind and the quotient the name within that kind: 9 is
        // number 3, XYResolution, and 8 is domain 2, MDomain.
        const std::uint8_t pick = reader.Byte();
        if (pick % 3 == 0) {
            ComPtr<IGPDouble> number;
            VALUE_FUZZ_CHECK(OxCreateInstance(kavo::CLSID_GPDouble, number) == S_OK);
            number->put_Value(reader.Double());
            osrfuzzing::SetEnvironment(environments, kNumbers[(pick / 3) % std::size(kNumbers)], number.get());
        } else if (pick % 3 == 1) {
            ComPtr<IGPString> text;
            VALUE_FUZZ_CHECK(OxCreateInstance(kavo::CLSID_GPString, text) == S_OK);
            text->put_Value(BString(kFlagTexts[reader.Byte() % std::size(kFlagTexts)]).get());
            osrfuzzing::SetEnvironment(environments, kFlags[(pick / 3) % std::size(kFlags)], text.get());
        } else {
            const auto& domain = kDomains[(pick / 3) % std::size(kDomains)];
            ComPtr<IGPValue> value;
            VALUE_FUZZ_CHECK(OxCreateInstance(*domain.clsid, value) == S_OK);
            ComPtr<IGPMessage> message;
            value->SetAsText(BString(reader.Text()).get(), message.put()); // a refused text leaves it empty
            osrfuzzing::SetEnvironment(environments, domain.name, value.get());
        }
    }
}

// Every part with a grid keeps its tolerance at least twice its resolution.
void CheckFloor(ISpatialReference* sr)
{
    auto tolerance = QueryAs<ISpatialReferenceTolerance>(sr);
    auto grids = QueryAs<ISpatialReferenceGridResolution>(sr);
    VALUE_FUZZ_CHECK(tolerance && grids);
    // Starting from zeros gives the comparison defined values even where a getter writes nothing.
    double t[3] = {}, r[3] = {};
    tolerance->get_XYTolerance(&t[0]);
    tolerance->get_ZTolerance(&t[1]);
    tolerance->get_MTolerance(&t[2]);
    grids->get_XYResolution(VARIANT_FALSE, &r[0]);
    grids->get_ZResolution(VARIANT_FALSE, &r[1]);
    grids->get_MResolution(&r[2]);
    VARIANT_BOOL has[3] = {};
    sr->HasXYPrecision(&has[0]);
    sr->HasZPrecision(&has[1]);
    sr->HasMPrecision(&has[2]);
    // Equality passes: resolution 0.001 needs a tolerance of 0.002 or more, and 0.0015 fails. A
    // part without precision has no grid to compare, so it is skipped.
    for (int part = 0; part < 3; ++part)
        if (has[part] && !std::isnan(t[part]) && !std::isnan(r[part]))
            VALUE_FUZZ_CHECK(!(2 * r[part] > t[part]));
}

} // namespace

// A few inputs of each kind: codes alone, with grids, extents (one with NaN,
// one off the plane), ranges, locations and environments.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    // Copies the double in the machine's own byte order, which is how Reader::Double reads it
    // back.
    auto doubleBytes = [](double value) {
        Bytes bytes(8);
        std::memcpy(bytes.data(), &value, 8);
        return bytes;
    };
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const double nan = std::nan("");
    // One byte for each choice: no input, no output system, no extent, two ranges left out, no
    // location, no environments, and GenerateOutputSpatialReference.
    seeds.Add(Bytes{0, 0, 0, 0, 0, 0, 0, 0});
    seeds.Add(Bytes{0, 5, 0, 0, 0, 0, 0, 0});
    // Reads as 4326 with XY resolution 1e-9, 32633 with 0.001, an extent, a first range of 0 to
    // 100 and a low precision location. The count says two environments, but the bytes end after
    // the first pick, so only XYTolerance 0 is added.
    seeds.Add(join({{1, 1}, doubleBytes(1e-9), {5, 1}, doubleBytes(0.001), {1}, doubleBytes(10), doubleBytes(40),
                    doubleBytes(20), doubleBytes(50), {1}, doubleBytes(0), doubleBytes(100), {0, 1, 2, 0}}));
    // 4326 with an extent from 91 to 95 in y, beyond the 90 degrees a latitude can reach.
    seeds.Add(join({{1, 0, 5, 0, 1}, doubleBytes(10), doubleBytes(91), doubleBytes(20), doubleBytes(95), {0, 0, 0, 0}}));
    seeds.Add(join({{9, 0, 0, 0, 1}, doubleBytes(nan), doubleBytes(0), doubleBytes(HUGE_VAL), doubleBytes(1), {0, 0, 1}}));
    seeds.Add(join({{5, 1}, doubleBytes(0.0001), {0, 1}, doubleBytes(300000), doubleBytes(4000000), doubleBytes(700000),
                    doubleBytes(4100000), {0, 0, 1, 3, 0}, doubleBytes(0.05), {1, 0, 2, 0, 8, 3}, {'0', ' ', '1'}}));
    seeds.Words(Text::Characters, {L"Enabled", L"Disabled", L"0 0 100 100", L"-100 100", L"4326"});
}

// The order of reads below is the input format that WriteSeeds lays out by hand. Moving, adding or
// dropping a read changes the meaning of each byte after it, so the seeds must change with it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        // Has to come before the first OxCreateInstance, which finds these classes by their
        // identifiers.
        osrfuzzing::InstallClasses();
        Reader reader(data, size);
        const auto input = SpatialReferenceOf(reader);
        const auto outputSystem = SpatialReferenceOf(reader);
        ComPtr<IEnvelope> extent;
        if (reader.Byte() % 2) {
            VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_Envelope, extent) == S_OK);
            // Declarators in one declaration are initialised left to right, so the bytes fall to
            // the coordinates in a fixed order. As arguments of PutCoords the four reads could run
            // in any order.
            const double xmin = reader.Double(), ymin = reader.Double(), xmax = reader.Double(), ymax = reader.Double();
            extent->PutCoords(xmin, ymin, xmax, ymax);
        }
        // A range that isn't picked is passed as -1 to -1. Picked ends aren't sorted, so a range
        // may be reversed or NaN.
        double ranges[4] = {-1, -1, -1, -1};
        for (int part = 0; part < 2; ++part)
            if (reader.Byte() % 2) {
                ranges[2 * part] = reader.Double();
                ranges[2 * part + 1] = reader.Double();
            }
        const std::uint8_t located = reader.Byte() % 3;
        ComPtr<IUnknown> location;
        // The cast names one interface because Location inherits IUnknown through several, which
        // makes a direct conversion ambiguous. A located of 1 stores low precision, 2 high.
        if (located)
            location = ComPtr<IUnknown>::attach(static_cast<IWorkspace*>(new Location(located == 2)));
        const auto environments = osrfuzzing::Environments();
        AddEnvironments(reader, environments.get());

        ComPtr<IGPUtilities4> utilities;
        VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_GPUtilities, utilities) == S_OK);
        ComPtr<ISpatialReference> result;
        // Odd takes the call without outputSystem, though its bytes have been read by then; the
        // other arguments are the same.
        const HRESULT hr = reader.Byte() % 2
                               ? utilities->GetOutputCoordinateSystem(environments.get(), input.get(), extent.get(),
                                                                      ranges[0], ranges[1], ranges[2], ranges[3],
                                                                      location.get(), result.put())
                               : utilities->GenerateOutputSpatialReference(
                                     environments.get(), input.get(), outputSystem.get(), extent.get(), ranges[0],
                                     ranges[1], ranges[2], ranges[3], location.get(), result.put());
        // A result must come with S_OK and with nothing else: a failure, or even S_FALSE, has to
        // leave it null.
        VALUE_FUZZ_CHECK((hr == S_OK) == static_cast<bool>(result));
        if (hr == S_OK)
            CheckFloor(result.get());
        // The environments belong to the thread and outlive this call, so they are emptied again.
        // The added messages and the thread's error object are taken for the same reason, to keep
        // one input's state from reaching the next.
        environments->RemoveAll();
        toolrunner::TakeAddedMessages();
        ComPtr<IErrorInfo> info;
        GetErrorInfo(0, info.put());
    } catch (...) {
        // A string literal is never null, so the negation is false and the check fails with this
        // text as its condition.
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
