// The coordinate system and spatial reference values on real PROJ spatial
// references, with counting doubles of the support object and the
// utilities object for the readers' attempts.
#include "values/GPCoordinateSystem.h"
#include "values/GPSpatialReference.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElementInterfaces.h"
#include "gridfound/RasterProperties.h"
#include "geometry/Geometry.h"
#include "geometry/IGeoDataset.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "server/ClassFactory.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueProbes.h"
#include "toolrunner/GPCoreUtility.h"
#include "values/GPString.h"
#include "values/NumberClasses.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace kavo;
using namespace kavo::testing;
using teststreams::Bytes;

// Uses EXPECT because gtest's ASSERT returns without a value and so cannot stand in a function
// that returns one. The same holds for the helpers below.
ComPtr<ISpatialReference> FromCode(LONG code)
{
    ComPtr<ISpatialReferenceFactory> factory;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_SpatialReferenceFactory, factory));
    ComPtr<ISpatialReference> sr;
    EXPECT_EQ(S_OK, factory->CreateFromCode(code, sr.put()));
    return sr;
}

// The text export demands a place for the length, which is not used further.
std::wstring Wkt(ISpatialReference* sr)
{
    BString text;
    LONG count = 0;
    EXPECT_EQ(S_OK, QueryAs<ISpatialReferenceText>(sr)->ExportToText(text.put(), &count));
    return text.str();
}

// Asks through the coordinate system interface, which both value classes answer. The result is
// null for a value that holds nothing, and the call still succeeds.
ComPtr<ISpatialReference> Held(IUnknown* value)
{
    ComPtr<ISpatialReference> sr;
    EXPECT_EQ(S_OK, QueryAs<IGPCoordinateSystem>(value)->get_SpatialReference(sr.put()));
    return sr;
}

// A null gives an empty name, so a text that was not read shows as a failed comparison and not as
// a crash.
std::wstring NameOf(ISpatialReference* sr)
{
    BString name;
    if (sr)
        sr->get_Name(name.put());
    return name.str();
}

// What one reading of a text gave. Type and code stay at -1 when there is no message, which
// differs from the 0 and 100 the tests expect as types.
struct Read {
    HRESULT status;
    LONG type = -1;
    LONG code = -1;
};

// The outcome comes in two parts: the status of the call, and the message with its type and code.
// Most refusals succeed as a call and show in the message.
Read ReadText(IUnknown* value, const std::wstring& text)
{
    ComPtr<IGPMessage> message;
    Read read{QueryAs<IGPValue>(value)->SetAsText(BString(text).get(), message.put())};
    if (message) {
        message->get_Type(&read.type);
        message->get_ErrorCode(&read.code);
    }
    return read;
}

// Equality is asked of each side in turn, as each value runs its own comparison and one could
// accept what the other refuses.
bool EqualBothWays(IUnknown* a, IUnknown* b) { return Equal(a, b) && Equal(b, a); }

// ---------------------------------------------------------------------------
// Doubles

std::atomic<int> g_resolved{0};
ComPtr<IUnknown> g_named; // what the support object resolves every name to

// Stands in for the support object. Resolving a name is the one call it answers; the rest return
// E_NOTIMPL, so a reader that leaned on them would get nothing.
class CoreSupportDouble final : public Unknown, public IGPCoreUtility {
    KAVO_INTERFACES(CoreSupportDouble, IGPCoreUtility)

public:
    explicit CoreSupportDouble(IUnknown* outer) : Unknown(outer) {}
    HRESULT IsRasterDataset(IUnknown*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT GetTableDataElement(IGPValue*, IUnknown**) override { return E_NOTIMPL; }
    HRESULT GetCellSize(IUnknown*, LONG, LONG, IUnknown*, double*) override { return E_NOTIMPL; }
    HRESULT GetExtentOfObject(IUnknown*, LONG, IUnknown**) override { return E_NOTIMPL; }
    HRESULT MakeDomainMessage(HRESULT, LONG, IGPMessage**) override { return E_NOTIMPL; }
    HRESULT MakeInvalidValueMessage(IGPValue*, IGPMessage**) override { return E_NOTIMPL; }
    HRESULT SetValueFromText(IGPValue*, IGPMessage**) override { return E_NOTIMPL; }
    HRESULT DataElementFromText(BSTR, IUnknown**) override { return E_NOTIMPL; }
    HRESULT GetTemporaryWorkspacePath(BSTR*) override { return E_NOTIMPL; }
    // Counts the attempt whether or not it finds something. With g_named set it gives that object
    // and S_OK; otherwise S_FALSE, which means no such name and is not an error.
    HRESULT ResolveName(BSTR, IUnknown** object) override
    {
        ++g_resolved;
        return g_named.copy_to(object) == S_OK && g_named ? S_OK : S_FALSE;
    }

private:
    ~CoreSupportDouble() override = default;
};

// A dataset that has raster properties, which is what the reader looks for in a named dataset.
class RasterDataset final : public platform::PlatformObject<IRasterProperties> {
public:
    explicit RasterDataset(ISpatialReference* sr) : sr_(sr) {}
    HRESULT get_Extent(IEnvelope**) override { return E_NOTIMPL; }
    HRESULT get_SpatialReference(ISpatialReference** sr) override { return sr_.copy_to(sr); }
    HRESULT get_MeanCellSize(IPnt**) override { return E_NOTIMPL; }

private:
    ~RasterDataset() override = default;
    ComPtr<ISpatialReference> sr_;
};

// A data element, as a catalog path gives it. Made with null, it stands for an element that exists
// but has no spatial reference.
class GeoDataElement final : public platform::PlatformObject<IDEGeoDataset> {
public:
    explicit GeoDataElement(ISpatialReference* sr) : sr_(sr) {}
    HRESULT get_Extent(IEnvelope**) override { return E_NOTIMPL; }
    HRESULT putref_Extent(IEnvelope*) override { return E_NOTIMPL; }
    HRESULT get_SpatialReference(ISpatialReference** sr) override { return sr_.copy_to(sr); }
    HRESULT putref_SpatialReference(ISpatialReference*) override { return E_NOTIMPL; }

private:
    ~GeoDataElement() override = default;
    ComPtr<ISpatialReference> sr_;
};

// Gives its spatial reference through IGeoDataset and has no raster properties. The tests use it
// both as a map member, where that is enough, and as a named dataset, where it is not.
class GeoDatasetMember final : public platform::PlatformObject<IGeoDataset> {
public:
    explicit GeoDatasetMember(ISpatialReference* sr) : sr_(sr) {}
    HRESULT get_SpatialReference(ISpatialReference** sr) override { return sr_.copy_to(sr); }
    HRESULT get_Extent(IEnvelope**) override { return E_NOTIMPL; }

private:
    ~GeoDatasetMember() override = default;
    ComPtr<ISpatialReference> sr_;
};

// Makes one of the doubles above and returns it as IUnknown, the type the hooks and g_named hold.
// The attach takes over the reference the new object starts with.
template <class T>
ComPtr<IUnknown> Make(ISpatialReference* sr)
{
    auto object = ComPtr<T>::attach(new T(sr));
    return QueryAs<IUnknown>(object.get());
}

// What the attempts asked for, counted per test.
struct Calls {
    int makeDataElement = 0;
    int mapMember = 0;
    int dataset = 0;
    // Copied from the options of the data element request, so it stays false if the reader passes
    // none.
    VARIANT_BOOL fullProperties = VARIANT_FALSE;
};

class SpatialReferenceValuesTest : public ::testing::Test {
protected:
    // Puts the double in place of the support object for the length of a test. The previous
    // factory is fetched first, because the registration replaces it.
    void SetUp() override
    {
        // The platform's own support object comes back after the test.
        CoGetClassObject(CLSID_GPCoreSupport, CLSCTX_INPROC_SERVER, nullptr, IClassFactory::iid,
                         platformSupport_.put_void());
        auto factory = ComPtr<IClassFactory>::attach(new ClassFactory<CoreSupportDouble>());
        CoRegisterPlatformClass(CLSID_GPCoreSupport, factory.get());
        // The double is made by its factory and out of the tests' reach, so it is steered and
        // counted through globals, which have to be reset here.
        g_resolved = 0;
        g_named = nullptr;
    }
    void TearDown() override
    {
        // Lets go of the object now, since a global would keep it alive beyond the fixture that
        // set it up.
        g_named = nullptr;
        CoRevokePlatformClass(CLSID_GPCoreSupport);
        // Nothing is put back if no support object was registered before the test.
        if (platformSupport_)
            CoRegisterPlatformClass(CLSID_GPCoreSupport, platformSupport_.get());
    }

    // The utilities double answers data elements, map members and datasets
    // with the objects given (none: nothing named).
    void Answer(ComPtr<IUnknown> element, ComPtr<IUnknown> member, ComPtr<IUnknown> dataset)
    {
        // The hooks capture their objects by value and so keep them alive until other hooks
        // replace them. Each counts its call before it answers.
        ScopedUtilitiesDoubles::SetDataPathHooks({
            [this, element](BSTR, IDEBrowseOptions* options, IUnknown** out) {
                ++calls_.makeDataElement;
                if (options)
                    options->get_RetrieveFullProperties(&calls_.fullProperties);
                // A missing data element is an error, while a missing member or dataset is
                // S_FALSE. The difference shows in the message when all attempts fail.
                return element ? element.copy_to(out) : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
            },
            [this, member](BSTR, IUnknown** out) {
                ++calls_.mapMember;
                return member ? member.copy_to(out) : S_FALSE;
            },
            [this, dataset](IGPValue*, IUnknown** out) {
                ++calls_.dataset;
                return dataset ? dataset.copy_to(out) : S_FALSE;
            },
        });
    }

    ScopedValueClasses classes_;
    ScopedUtilitiesDoubles utilities_;
    ComPtr<IClassFactory> platformSupport_;
    Calls calls_;
};

// ---------------------------------------------------------------------------
// The coordinate system value

TEST_F(SpatialReferenceValuesTest, CoordinateSystemReadsCodesAndWktAndPrintsWkt)
{
    // One system in several spellings: its definition as exported, with apostrophes for quotes,
    // and wrapped in quotes and parentheses. All three must give the same name.
    const std::wstring utm = Wkt(FromCode(32633).get());
    std::wstring apostrophes = utm;
    std::replace(apostrophes.begin(), apostrophes.end(), L'"', L'\'');
    struct Case {
        std::wstring text;
        const wchar_t* name;
    };
    const Case cases[] = {
        {L"4326", L"WGS 84"},
        {utm, L"WGS 84 / UTM zone 33N"},
        {apostrophes, L"WGS 84 / UTM zone 33N"},
        {L"\"(" + utm + L")\"", L"WGS 84 / UTM zone 33N"},
    };
    for (const Case& c : cases) {
        auto value = New<GPCoordinateSystem, IGPValue>();
        const Read read = ReadText(value.get(), c.text);
        EXPECT_EQ(S_OK, read.status);
        EXPECT_EQ(0, read.type);
        // The code is compared with S_OK, not left at -1, so a successful reading delivers a
        // message too.
        EXPECT_EQ(S_OK, read.code);
        EXPECT_EQ(c.name, NameOf(Held(value.get()).get()));
        // Its text reads back as an equal value.
        auto again = New<GPCoordinateSystem, IGPValue>();
        // A printed definition is itself a readable text, so nothing the comparison looks at may
        // get lost on the way.
        EXPECT_EQ(S_OK, ReadText(again.get(), TextOf(value.get())).status);
        EXPECT_TRUE(Equal(value.get(), again.get())) << TextOf(value.get());
    }
    EXPECT_EQ(0u, calls_.makeDataElement + calls_.mapMember);
    // Codes and definitions are understood on their own, without asking the support object for a
    // name.
    EXPECT_EQ(0, g_resolved.load());

    auto empty = New<GPCoordinateSystem, IGPValue>();
    // An empty text fails the call itself, unlike an unknown code or name, where the call succeeds
    // and the message carries the error.
    EXPECT_EQ(E_FAIL, ReadText(empty.get(), L"").status);
}

TEST_F(SpatialReferenceValuesTest, AnIntegerTextIsOnlyAFactoryCode)
{
    g_named = Make<RasterDataset>(FromCode(4326).get());
    // The hooks are set to succeed, so a reader that went on to names or paths after the unknown
    // code would return WGS 84 instead of nothing.
    Answer(Make<GeoDataElement>(FromCode(4326).get()), nullptr, Make<RasterDataset>(FromCode(4326).get()));
    auto value = New<GPCoordinateSystem, IGPValue>();
    const Read read = ReadText(value.get(), L"999999");
    EXPECT_EQ(S_OK, read.status);
    EXPECT_EQ(100, read.type);
    // The factory's own status reaches the message unchanged.
    EXPECT_EQ(GEOMETRY_E_UNKNOWN_CODE, read.code);
    EXPECT_TRUE(IsEmptyValue(value.get()));
    EXPECT_EQ(0, g_resolved.load());
    EXPECT_EQ(0, calls_.makeDataElement);
}

TEST_F(SpatialReferenceValuesTest, ANamedRasterComesBeforeCatalogPaths)
{
    // The named object has no spatial reference itself. It leads to the dataset, whose raster
    // properties give zone 33N, while the catalog path would give the New York system, so the name
    // found tells which way was taken.
    g_named = Make<GeoDataElement>(nullptr);
    Answer(Make<GeoDataElement>(FromCode(2263).get()), nullptr, Make<RasterDataset>(FromCode(32633).get()));
    auto value = New<GPCoordinateSystem, IGPValue>();
    const Read read = ReadText(value.get(), L"elevation");
    EXPECT_EQ(S_OK, read.status);
    EXPECT_EQ(0, read.type);
    EXPECT_EQ(L"WGS 84 / UTM zone 33N", NameOf(Held(value.get()).get()));
    EXPECT_EQ(1, g_resolved.load());
    // Name, then dataset: one call each, and the catalog path is not asked.
    EXPECT_EQ(1, calls_.dataset);
    EXPECT_EQ(0, calls_.makeDataElement);
}

TEST_F(SpatialReferenceValuesTest, ANamedDatasetWithoutRasterPropertiesGivesNothing)
{
    g_named = Make<GeoDataElement>(nullptr);
    // The dataset does have a spatial reference, but not through raster properties, so the reader
    // does not take it.
    Answer(Make<GeoDataElement>(FromCode(2263).get()), nullptr, Make<GeoDatasetMember>(FromCode(32633).get()));
    auto value = New<GPCoordinateSystem, IGPValue>();
    const Read read = ReadText(value.get(), L"roads");
    EXPECT_EQ(S_OK, read.status);
    // A name that was found but gave nothing is information, not an error.
    EXPECT_EQ(GPMessageTypeInformative, read.type);
    EXPECT_TRUE(IsEmptyValue(value.get()));
    // Finding the name settles the matter: the reader does not go on to the catalog path, which
    // would have given a result.
    EXPECT_EQ(0, calls_.makeDataElement);
}

TEST_F(SpatialReferenceValuesTest, CatalogPathsThenMapMembers)
{
    // Nothing named: the catalog path's data element decides, read with
    // full properties.
    Answer(Make<GeoDataElement>(FromCode(2263).get()), Make<GeoDatasetMember>(FromCode(32633).get()), nullptr);
    auto value = New<GPCoordinateSystem, IGPValue>();
    EXPECT_EQ(0, ReadText(value.get(), L"C:\\data\\parcels.shp").type);
    EXPECT_EQ(L"NAD83 / New York Long Island (ftUS)", NameOf(Held(value.get()).get()));
    // The name was tried before the path and gave nothing.
    EXPECT_EQ(1, g_resolved.load());
    EXPECT_EQ(1, calls_.makeDataElement);
    EXPECT_EQ(VARIANT_TRUE, calls_.fullProperties);
    // The map member was ready with another system, but the data element had already decided.
    EXPECT_EQ(0, calls_.mapMember);

    // No data element: the map member's dataset.
    Answer(nullptr, Make<GeoDatasetMember>(FromCode(32633).get()), nullptr);
    // The data element attempt now fails with file not found, and the reader moves on to the map
    // member.
    EXPECT_EQ(0, ReadText(value.get(), L"Map\\Roads").type);
    EXPECT_EQ(L"WGS 84 / UTM zone 33N", NameOf(Held(value.get()).get()));
    // The counters run on through the test. This one was 0 after the first reading, so the call
    // belongs to the second.
    EXPECT_EQ(1, calls_.mapMember);

    // Nothing at all: the last status, as an error, and an empty value.
    Answer(nullptr, nullptr, nullptr);
    const Read read = ReadText(value.get(), L"nowhere");
    EXPECT_EQ(100, read.type);
    // This is the data element hook's error. The map member's S_FALSE came later but did not
    // replace it.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), read.code);
    // The value held zone 33N until now, so a failed reading clears what was there before.
    EXPECT_TRUE(IsEmptyValue(value.get()));
}

// Stands outside the fixture because that would put a utilities double in place. Here just the
// value classes are set up.
TEST(SpatialReferenceValuesNoUtilitiesTest, WithoutAUtilitiesObjectThePathAttemptsOpenNothing)
{
    ScopedValueClasses classes;
    auto value = New<GPCoordinateSystem, IGPValue>();
    const Read read = ReadText(value.get(), L"C:\\data\\parcels.shp");
    EXPECT_EQ(S_OK, read.status);
    EXPECT_EQ(100, read.type);
    // The utilities object could not be created, and that status becomes the message's code.
    EXPECT_EQ(REGDB_E_CLASSNOTREG, read.code);
    EXPECT_TRUE(IsEmptyValue(value.get()));
}

TEST_F(SpatialReferenceValuesTest, OutArgumentsAreNulledWithoutASpatialReference)
{
    auto value = New<GPCoordinateSystem, IGPValue>();
    BString sentinel(L"left over");
    // The pointer borrows the sentinel's text, so a null afterwards proves that the call wrote it.
    // The sentinel still owns the text and frees it.
    BSTR text = sentinel.get();
    EXPECT_EQ(S_OK, value->GetAsText(&text));
    EXPECT_EQ(nullptr, text);
    // Set again, as the call before left a null that would make the next check prove nothing.
    text = sentinel.get();
    EXPECT_EQ(S_OK, QueryAs<IGPToolTip>(value.get())->get_ToolTip(&text));
    EXPECT_EQ(nullptr, text);

    // The unknown kind prints its name.
    ComPtr<ISpatialReference> unknown;
    // This object is not empty but has no system to define, so it has to be told apart from a
    // value that holds nothing.
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_UnknownCoordinateSystem, unknown));
    ASSERT_EQ(S_OK, QueryAs<IGPCoordinateSystem>(value.get())->putref_SpatialReference(unknown.get()));
    EXPECT_EQ(L"Unknown", TextOf(value.get()));
    EXPECT_EQ(L"Unknown", TextOf(QueryAs<IGPToolTip>(value.get()).get(), &IGPToolTip::get_ToolTip));
}

// ---------------------------------------------------------------------------
// The spatial reference value's text

struct Fields {
    // XY holds the two origins and then the scale; Z and M hold origin and scale. The tolerances
    // stand in the order XY, Z, M.
    double xy[3] = {};
    double z[2] = {};
    double m[2] = {};
    double tolerance[3] = {};
    VARIANT_BOOL high = VARIANT_TRUE;
};

// Statuses are not checked: a getter that writes nothing leaves the zero from the initialisation.
Fields FieldsOf(ISpatialReference* sr)
{
    Fields f;
    sr->GetXYOriginAndScale(&f.xy[0], &f.xy[1], &f.xy[2]);
    sr->GetZOriginAndScale(&f.z[0], &f.z[1]);
    sr->GetMOriginAndScale(&f.m[0], &f.m[1]);
    auto tolerance = QueryAs<ISpatialReferenceTolerance>(sr);
    tolerance->get_XYTolerance(&f.tolerance[0]);
    tolerance->get_ZTolerance(&f.tolerance[1]);
    tolerance->get_MTolerance(&f.tolerance[2]);
    QueryAs<ISpatialReferenceResolution>(sr)->get_IsHighPrecision(&f.high);
    return f;
}

TEST_F(SpatialReferenceValuesTest, PrecisionFieldsAndTheirDefaults)
{
    auto value = New<GPSpatialReference, IGPValue>();
    const std::wstring wkt = Wkt(FromCode(32633).get());
    // After the definition come XY, Z, M and the tolerances for XY, Z and M, each behind a
    // semicolon. Here XY alone is given.
    ASSERT_EQ(0, ReadText(value.get(), wkt + L";-400 -400 1000;#;#;#;#;#").type);
    const Fields f = FieldsOf(Held(value.get()).get());
    EXPECT_EQ(-400.0, f.xy[0]);
    EXPECT_EQ(-400.0, f.xy[1]);
    EXPECT_EQ(1000.0, f.xy[2]);
    EXPECT_EQ(0.0, f.z[0]);
    // An empty Z field does not leave Z without a grid: it gets origin 0 and scale 100000, and M
    // gets the same scale.
    EXPECT_EQ(100000.0, f.z[1]);
    EXPECT_EQ(100000.0, f.m[1]);

    // A text without precision fields is a code; one with them only text.
    EXPECT_EQ(100, ReadText(value.get(), L"4326;0 0 1000").type);
    // A predefined system, by code or by name, takes the grid of its kind:
    // finer than its tolerance.
    Answer(nullptr, nullptr, nullptr);
    struct Predefined {
        const wchar_t* text;
        double origin;
        double scale;
    };
    for (const Predefined p : {Predefined{L"4326", -400, 1e9}, Predefined{L"WGS 84", -400, 1e9},
                               Predefined{L"32633", -450359962737.0496, 10000}}) {
        ASSERT_EQ(0, ReadText(value.get(), p.text).type) << p.text;
        const Fields grid = FieldsOf(Held(value.get()).get());
        EXPECT_EQ(p.origin, grid.xy[0]) << p.text;
        EXPECT_EQ(p.scale, grid.xy[2]) << p.text;
        // One over the scale is the size of a grid step. For 32633 that is 1/10000 = 0.0001, which
        // must be below the XY tolerance.
        EXPECT_LT(1 / grid.xy[2], grid.tolerance[0]) << p.text;
    }
}

// Fields are trimmed and keep their positions; "#" is empty in every field
// but the XY one, so a text with "#" there is only a definition.
TEST_F(SpatialReferenceValuesTest, FieldsAreTrimmedAndHashIsEmptyOnlyBeyondXY)
{
    const std::wstring wkt = Wkt(FromCode(32633).get());
    auto value = New<GPSpatialReference, IGPValue>();
    // The two empty fields stand for Z and M and have to be counted, or 0.25 would not land in the
    // fourth field, the XY tolerance.
    ASSERT_EQ(0, ReadText(value.get(), wkt + L"; -1 -2 100 ;;;  0.25 ;#;#; IsHighPrecision").type);
    const Fields f = FieldsOf(Held(value.get()).get());
    EXPECT_EQ(-2.0, f.xy[1]);
    EXPECT_EQ(0.25, f.tolerance[0]);
    EXPECT_EQ(VARIANT_TRUE, f.high);
    // The definition is still read although the XY field is "#", and so is the precision word at
    // the end.
    ASSERT_EQ(0, ReadText(value.get(), wkt + L";#;#;#;#;#;#; IsLowPrecision ").type);
    EXPECT_EQ(VARIANT_FALSE, FieldsOf(Held(value.get()).get()).high);

    // A path with "#" in the XY field is not tried as a path.
    Answer(Make<GeoDataElement>(FromCode(2263).get()), nullptr, nullptr);
    const Read read = ReadText(value.get(), L"C:\\data\\parcels.shp;#");
    EXPECT_EQ(100, read.type);
    EXPECT_TRUE(IsEmptyValue(value.get()));
    // The hook would have given a system, so a count of 0 shows that the path was not tried at
    // all.
    EXPECT_EQ(0, calls_.makeDataElement);
    EXPECT_EQ(0, g_resolved.load());
}

TEST_F(SpatialReferenceValuesTest, PredefinedNamesAreWholeTextsThenBaseNames)
{
    Answer(nullptr, nullptr, nullptr);
    auto value = New<GPSpatialReference, IGPValue>();
    // The first two names contain a slash, so they must be looked up whole before anything is cut
    // off. The third is found by the part after its last backslash.
    for (const wchar_t* name : {L"WGS 84 / Pseudo-Mercator", L"NAD83 / New York Long Island (ftUS)",
                                L"C:\\systems\\WGS 84"}) {
        ASSERT_EQ(0, ReadText(value.get(), name).type) << name;
        const std::wstring whole(name);
        // Without a backslash the search gives npos, and npos + 1 wraps to 0, so the whole name is
        // expected. The path gives "WGS 84".
        EXPECT_EQ(whole.substr(whole.find_last_of(L'\\') + 1), NameOf(Held(value.get()).get()));
    }

    // A data element without a spatial reference decides: no name is
    // looked up, and its status is the message's.
    Answer(Make<GeoDataElement>(nullptr), nullptr, nullptr);
    // Clears the counts of the three readings above, so that the checks below concern this one
    // alone.
    calls_ = Calls();
    // This very text was understood as a name above once the path attempts found nothing. Now an
    // element answers first.
    const Read read = ReadText(value.get(), L"WGS 84");
    EXPECT_EQ(S_OK, read.status);
    EXPECT_EQ(GPMessageTypeInformative, read.type);
    // The element was found without an error, so the message is informative and its code is S_OK,
    // though the value stays empty.
    EXPECT_EQ(S_OK, read.code);
    EXPECT_TRUE(IsEmptyValue(value.get()));
    EXPECT_EQ(1, calls_.makeDataElement);
    EXPECT_EQ(0, calls_.mapMember);
}

// Printing and reading back keeps every field at its position, whichever
// parts have a precision.
TEST_F(SpatialReferenceValuesTest, PrintThenReadKeepsEveryField)
{
    struct Case {
        bool xy, z, m;
        VARIANT_BOOL high;
    };
    // All parts with a grid, Z without one, and none at all. The second and third check that a
    // missing part does not shift the fields after it.
    for (const Case c : {Case{true, true, true, VARIANT_FALSE}, Case{true, false, true, VARIANT_TRUE},
                         Case{false, false, false, VARIANT_TRUE}}) {
        const auto sr = FromCode(2263);
        if (c.xy)
            sr->SetXYOriginAndScale(-120000.5, -96000.25, 5000);
        if (c.z)
            sr->SetZOriginAndScale(-100, 250);
        if (c.m)
            sr->SetMOriginAndScale(-5, 20);
        auto tolerance = QueryAs<ISpatialReferenceTolerance>(sr.get());
        // All three tolerances are set, even for parts without a grid, so that the test can see
        // them dropped from the text.
        tolerance->put_XYTolerance(0.0125);
        tolerance->put_ZTolerance(0.5);
        tolerance->put_MTolerance(0.25);
        QueryAs<ISpatialReferenceResolution>(sr.get())->put_IsHighPrecision(c.high);

        auto value = New<GPSpatialReference, IGPValue>();
        ASSERT_EQ(S_OK, QueryAs<IGPSpatialReference>(value.get())->putref_SpatialReference(sr.get()));
        const std::wstring printed = TextOf(value.get());
        auto read = New<GPSpatialReference, IGPValue>();
        ASSERT_EQ(0, ReadText(read.get(), printed).type) << printed;
        const Fields before = FieldsOf(sr.get());
        const Fields after = FieldsOf(Held(read.get()).get());
        // A part without a grid prints no tolerance: it reads back as the
        // definition's own default.
        ComPtr<ISpatialReference> plain;
        // Read from the definition alone, without grid or tolerance, this gives the defaults a
        // part without a grid must come back with. The lambda lets one ASSERT cover the steps.
        ASSERT_EQ(S_OK, [&] {
            ComPtr<ISpatialReferenceFactory> factory;
            OxCreateInstance(CLSID_SpatialReferenceFactory, factory);
            return factory->CreateFromText(BString(Wkt(sr.get())).get(), plain.put(), nullptr);
        }());
        const Fields defaults = FieldsOf(plain.get());
        if (c.xy) {
            EXPECT_EQ(before.xy[2], after.xy[2]) << printed;
        }
        if (c.z) {
            EXPECT_EQ(before.z[0], after.z[0]) << printed;
        }
        if (c.m) {
            EXPECT_EQ(before.m[1], after.m[1]) << printed;
        }
        // With an XY grid the 0.0125 set above must survive; without one the default takes its
        // place. Z and M follow the same rule.
        EXPECT_EQ(c.xy ? 0.0125 : defaults.tolerance[0], after.tolerance[0]) << printed;
        EXPECT_EQ(c.z ? 0.5 : defaults.tolerance[1], after.tolerance[1]) << printed;
        EXPECT_EQ(c.m ? 0.25 : defaults.tolerance[2], after.tolerance[2]) << printed;
        EXPECT_EQ(c.high, after.high) << printed;
        // The word is printed for high precision and left out for low, even when no part has a
        // grid, as in the last case.
        EXPECT_EQ(printed.find(L"IsHighPrecision") != std::wstring::npos, c.high == VARIANT_TRUE);
    }
}

TEST_F(SpatialReferenceValuesTest, NumbersAreWrittenWithAFullStopUnderACommaLocale)
{
    // Run in a process of its own, so that the changed locale does not carry over into other
    // tests.
    numbertests::InFreshProcessWithLocale(0x0407, [] {
        ScopedValueClasses classes;
        auto value = New<GPSpatialReference, IGPValue>();
        const std::wstring wkt = Wkt(FromCode(32633).get());
        // The comma is read as a decimal sign under this locale, so the X origin is -400.5.
        ASSERT_EQ(0, ReadText(value.get(), wkt + L";-400,5 -400 1000").type);
        const std::wstring printed = TextOf(value.get());
        EXPECT_NE(std::wstring::npos, printed.find(L";-400.5 -400 1000;")) << printed;
        auto again = New<GPSpatialReference, IGPValue>();
        // The text now has a full stop and is read under the same comma locale, so both signs must
        // be understood.
        ASSERT_EQ(0, ReadText(again.get(), printed).type);
        EXPECT_TRUE(Equal(value.get(), again.get()));
    });
}

// ---------------------------------------------------------------------------
// Forms, copies, domains

// Print, save, load (into a new value and a used one), print: the same
// text, in the stream and the XML form, for both classes.
TEST_F(SpatialReferenceValuesTest, StoredValuesPrintAsTheyWereRead)
{
    // Takes a function that makes a new value, so that one body can run for both classes.
    const auto check = [&](auto make) {
        for (const wchar_t* code : {L"4326", L"32633", L"2263"}) {
            auto value = make();
            ASSERT_EQ(0, ReadText(value.get(), code).type);
            const std::wstring printed = TextOf(value.get());
            const Bytes saved = SavedBytes(value.get());
            const std::wstring xml = XmlOf(value.get(), L"Value");
            // The second pass loads into values that already hold 4269, where anything left over
            // from the old system would show.
            for (const bool used : {false, true}) {
                auto loaded = make();
                auto read = make();
                if (used) {
                    ASSERT_EQ(0, ReadText(loaded.get(), L"4269").type);
                    ASSERT_EQ(0, ReadText(read.get(), L"4269").type);
                }
                ASSERT_EQ(S_OK, LoadFrom(loaded.get(), saved));
                EXPECT_EQ(printed, TextOf(loaded.get())) << code << used;
                EXPECT_TRUE(EqualBothWays(value.get(), loaded.get())) << code << used;
                ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
                // The text is compared as well as the equality, as printing could differ where the
                // comparison sees none.
                EXPECT_EQ(printed, TextOf(read.get())) << code << used;
                EXPECT_TRUE(EqualBothWays(value.get(), read.get())) << code << used;
            }
        }
    };
    check([] { return New<GPCoordinateSystem, IGPValue>(); });
    check([] { return New<GPSpatialReference, IGPValue>(); });
}

// An empty value's XML read into a used value empties it, for both classes.
TEST_F(SpatialReferenceValuesTest, AnEmptyValuesXmlEmptiesAUsedValue)
{
    const auto check = [&](auto make) {
        auto empty = make();
        // Emptied explicitly, so the XML is that of a value told to be empty and not just a new
        // one.
        ASSERT_EQ(S_OK, empty->Empty());
        const std::wstring xml = XmlOf(empty.get(), L"Value");
        auto used = make();
        ASSERT_EQ(0, ReadText(used.get(), L"4269").type);
        ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), used.get()));
        // Starts as false so that the true below must have been written by the call.
        VARIANT_BOOL isEmpty = VARIANT_FALSE;
        EXPECT_EQ(S_OK, used->IsEmpty(&isEmpty));
        EXPECT_EQ(VARIANT_TRUE, isEmpty);
        EXPECT_TRUE(EqualBothWays(empty.get(), used.get()));
    };
    check([] { return New<GPCoordinateSystem, IGPValue>(); });
    check([] { return New<GPSpatialReference, IGPValue>(); });
}

TEST_F(SpatialReferenceValuesTest, StreamFormsByVersionAcceptOnlyGeometryClasses)
{
    auto value = New<GPSpatialReference, IGPValue>();
    ASSERT_EQ(0, ReadText(value.get(), L"2263").type);
    const Bytes saved = SavedBytes(value.get());
    auto loaded = New<GPSpatialReference, IGPValue>();
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), saved));
    EXPECT_TRUE(EqualBothWays(value.get(), loaded.get()));

    Bytes version2 = saved;
    // The first byte carries the version. The rest is kept, so the same content is read as an
    // older form.
    version2[0] = 2;
    // Version 2 has two more bytes at its end. The equality below shows that their content, here
    // not zero, does not alter the spatial reference.
    version2.push_back(7);
    version2.push_back(0);
    EXPECT_EQ(S_OK, LoadFrom(loaded.get(), version2));
    EXPECT_TRUE(Equal(value.get(), loaded.get()));
    // With one of the two bytes missing the load fails, so they are really read and not just
    // ignored.
    version2.resize(version2.size() - 1);
    EXPECT_EQ(E_FAIL, LoadFrom(loaded.get(), version2));
    Bytes version4 = saved;
    // A version the reader does not know is refused, although the bytes after it are well formed.
    version4[0] = 4;
    EXPECT_EQ(E_FAIL, LoadFrom(loaded.get(), version4));

    // A value saved in the spatial reference's place is refused.
    auto string = New<GPString, IGPValue>();
    Bytes foreign(saved.begin(), saved.begin() + 6); // the version and the base's part
    // The string is saved as an object of its own, with its class, so that it can take the place
    // where a spatial reference is expected.
    auto objectStream = teststreams::NewStream();
    ASSERT_EQ(S_OK, SaveObject(objectStream.get(), string.get()));
    const Bytes objectForm = teststreams::AllBytes(objectStream.get());
    foreign.insert(foreign.end(), objectForm.begin(), objectForm.end());
    EXPECT_EQ(E_FAIL, LoadFrom(New<GPCoordinateSystem, IGPValue>().get(), foreign));
}

// A used value that fails to load holds nothing after; values compare by
// their spatial references, none equal to none.
TEST_F(SpatialReferenceValuesTest, AFailedLoadEmptiesAUsedValueAndNoneEqualsNone)
{
    auto value = New<GPCoordinateSystem, IGPValue>();
    ASSERT_EQ(0, ReadText(value.get(), L"4326").type);
    Bytes cut = SavedBytes(value.get());
    // Cuts into the spatial reference itself, so the load starts well and fails on the way.
    cut.resize(cut.size() - 3);
    auto used = New<GPCoordinateSystem, IGPValue>();
    ASSERT_EQ(0, ReadText(used.get(), L"32633").type);
    EXPECT_EQ(E_FAIL, LoadFrom(used.get(), cut));
    // Neither the old 32633 nor a half-read 4326 may remain, since a caller could take either for
    // the stored value.
    EXPECT_FALSE(Held(used.get()));

    auto other = New<GPCoordinateSystem, IGPValue>();
    auto none = New<GPCoordinateSystem, IGPValue>();
    EXPECT_TRUE(EqualBothWays(other.get(), none.get()));
    // The empty value is put on each side in turn, because a comparison could mishandle a missing
    // spatial reference on just one of them.
    EXPECT_FALSE(Equal(value.get(), none.get()));
    EXPECT_FALSE(Equal(none.get(), value.get()));
    ASSERT_EQ(0, ReadText(other.get(), L"32633").type);
    EXPECT_FALSE(Equal(value.get(), other.get()));
    ASSERT_EQ(0, ReadText(other.get(), L"4326").type);
    // The two values read the code separately and hold different objects, so the comparison goes
    // by content and not by identity.
    EXPECT_TRUE(EqualBothWays(value.get(), other.get()));
}

TEST_F(SpatialReferenceValuesTest, XmlKeepsTheSpatialReferenceAndEmptiesWithoutOne)
{
    auto value = New<GPSpatialReference, IGPValue>();
    ASSERT_EQ(0, ReadText(value.get(), L"32633").type);
    const std::wstring xml = XmlOf(value.get(), L"Value");
    auto read = New<GPSpatialReference, IGPValue>();
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
    EXPECT_TRUE(EqualBothWays(value.get(), read.get()));

    // The text claims the value is not empty but holds no spatial reference. The missing element
    // wins: the load succeeds and the value, which held 32633, becomes empty.
    EXPECT_EQ(S_OK, XmlDeserializeInto(L"<Value><IsEmpty>false</IsEmpty></Value>", read.get()));
    EXPECT_TRUE(IsEmptyValue(read.get()));
    // An empty value writes no element for the spatial reference, not even an empty one.
    EXPECT_EQ(std::wstring::npos, XmlOf(read.get(), L"Value").find(L"<SpatialReference"));
}

TEST_F(SpatialReferenceValuesTest, CopiesGoThroughTheCoordinateSystemFace)
{
    auto spatial = New<GPSpatialReference, IGPValue>();
    ASSERT_EQ(0, ReadText(spatial.get(), L"4326").type);
    auto system = New<GPCoordinateSystem, IClone>();
    EXPECT_EQ(S_OK, system->Assign(QueryAs<IClone>(spatial.get()).get()));
    // The copy is a new object equal to the old, so a later change to one value's spatial
    // reference does not reach the other.
    EXPECT_FALSE(IsSameObject(Held(system.get()).get(), Held(spatial.get()).get()));
    EXPECT_TRUE(EqualBothWays(Held(system.get()).get(), Held(spatial.get()).get()));
    auto copy = New<GPSpatialReference, IClone>();
    EXPECT_EQ(S_OK, copy->Assign(QueryAs<IClone>(spatial.get()).get()));
    EXPECT_TRUE(EqualBothWays(copy.get(), spatial.get()));
    // Copying works one way between the classes: a coordinate system value takes from a spatial
    // reference value, but the reverse is refused.
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(spatial.get())->Assign(system.get()));
}

TEST_F(SpatialReferenceValuesTest, DomainSettersMakeADefaultSpatialReference)
{
    auto value = New<GPSpatialReference, IGPXYDomain>();
    ComPtr<IEnvelope> envelope;
    // No domain is not an error: the call succeeds and the envelope is null.
    EXPECT_EQ(S_OK, value->get_Envelope(envelope.put()));
    EXPECT_FALSE(envelope);
    // The order is X minimum, X maximum, Y minimum, Y maximum. The two maxima differ, so a mix-up
    // of X and Y would show in the check of yMax.
    EXPECT_EQ(S_OK, value->SetXYDomain(0, 1000, 0, 2000));
    EXPECT_FALSE(IsEmptyValue(value.get()));
    // An empty value has nothing to put the domain on, so the setter makes an unknown coordinate
    // system for it.
    EXPECT_TRUE(QueryAs<IUnknownCoordinateSystem>(Held(value.get()).get()));
    double xMin, xMax, yMin, yMax;
    EXPECT_EQ(S_OK, value->GetXYDomain(&xMin, &xMax, &yMin, &yMax));
    EXPECT_EQ(2000.0, yMax);
    // One null among the four out pointers is enough for the call to be refused.
    EXPECT_EQ(E_POINTER, value->GetXYDomain(&xMin, nullptr, &yMin, &yMax));

    // XY from a spatial reference: a copy when it has an XY precision.
    const auto withGrid = FromCode(32633);
    // Gives the source an XY grid and leaves Z without one, which the two setters below treat
    // differently.
    withGrid->SetXYOriginAndScale(0, 0, 1000);
    EXPECT_EQ(S_OK, value->putref_SpatialReference(withGrid.get()));
    EXPECT_FALSE(IsSameObject(Held(value.get()).get(), withGrid.get()));
    // The same object through the Z interface: lacking a Z precision it is not taken over, and the
    // value loses the XY reference it had. The call still succeeds.
    EXPECT_EQ(S_OK, QueryAs<IGPZDomain>(value.get())->putref_SpatialReference(withGrid.get()));
    EXPECT_TRUE(IsEmptyValue(value.get())); // no Z precision

    // Without a default spatial reference the setter says why.
    auto failing = ComPtr<IClassFactory>();
    // A factory that fails with a distinct status. The lambda captures nothing and so converts to
    // the plain function the call expects.
    ASSERT_EQ(S_OK, CreateFunctionClassFactory([](IUnknown*, REFIID, void** ppv) {
        *ppv = nullptr;
        return E_OUTOFMEMORY;
    }, failing.put()));
    ComPtr<IClassFactory> platformDefault;
    // The platform's factory is fetched before it is replaced, as it could not be found
    // afterwards.
    CoGetClassObject(CLSID_UnknownCoordinateSystem, CLSCTX_INPROC_SERVER, nullptr, IClassFactory::iid,
                     platformDefault.put_void());
    CoRegisterPlatformClass(CLSID_UnknownCoordinateSystem, failing.get());
    // The value was emptied above, so this setter needs a default object. Its creation fails and
    // that status is returned unchanged.
    EXPECT_EQ(E_OUTOFMEMORY, QueryAs<IGPZDomain>(value.get())->SetZDomain(0, 10));
    EXPECT_TRUE(IsEmptyValue(value.get()));
    // Registrations outlive the test, so later ones that need an unknown coordinate system depend
    // on this being put back.
    CoRegisterPlatformClass(CLSID_UnknownCoordinateSystem, platformDefault.get());
}

// One type object answers for the coordinate system, the spatial reference and the XY and Z
// domains.
TEST_F(SpatialReferenceValuesTest, SpatialReferenceTypeStandsForFourKinds)
{
    auto type = New<GPSpatialReferenceType, IGPDataType>();
    EXPECT_TRUE(QueryAs<IGPSpatialReferenceType>(type.get()));
    EXPECT_TRUE(QueryAs<IGPCoordinateSystemType>(type.get()));
    EXPECT_TRUE(QueryAs<IGPXYDomainType>(type.get()));
    EXPECT_TRUE(QueryAs<IGPZDomainType>(type.get()));
    ComPtr<IGPValue> created;
    // The text goes through the created value's own reader, so a code is enough to get a filled
    // value.
    ASSERT_EQ(S_OK, type->CreateValue(BString(L"4326").get(), created.put()));
    EXPECT_EQ(L"WGS 84", NameOf(Held(created.get()).get()));
}

} // namespace
