// The extent value: every road of its text reader with counting doubles of
// the utilities object, datasets and the document-model repository; the
// kind-3 rules of SetExtent; copies, comparisons and both persisted forms;
// and one extent used on two threads.
#include "values/GPExtent.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "docmodel/Repository.h"
#include "elemfound/DataElementInterfaces.h"
#include "gridfound/RasterProperties.h"
#include "elemfound/XmlSerialize.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "toolrunner/GPMessage.h"
#include "values/GPEnvelope.h"
#include "viewfound/MapEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <thread>

namespace {

using namespace kavo::testing;
using kavo::GPExtent;
using kavo::GPExtentType;
using Box = std::array<double, 4>;

// A null spatial reference is passed on as it is. The sides are not checked here, so a test can
// build an inverted box such as 10 0 0 10 on purpose.
ComPtr<IEnvelope> NewEnvelope(const Box& box, ISpatialReference* sr = nullptr)
{
    ComPtr<IEnvelope> envelope;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_Envelope, envelope));
    EXPECT_EQ(S_OK, envelope->PutCoords(box[0], box[1], box[2], box[3]));
    EXPECT_EQ(S_OK, envelope->putref_SpatialReference(sr));
    return envelope;
}

Box CoordsOf(IEnvelope* envelope)
{
    Box box{};
    EXPECT_EQ(S_OK, envelope->QueryCoords(&box[0], &box[1], &box[2], &box[3]));
    return box;
}

ComPtr<ISpatialReference> Epsg(LONG code)
{
    ComPtr<ISpatialReferenceFactory> factory;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_SpatialReferenceFactory, factory));
    ComPtr<ISpatialReference> sr;
    EXPECT_EQ(S_OK, factory->CreateFromCode(code, sr.put()));
    return sr;
}

// The variant carries its own reference, hence the AddRef, and object must not be null. This lets
// callers pass NewEnvelope(...).get(): the temporary pointer goes at the end of the full
// expression while the variant still holds the object.
Variant Holding(IUnknown* object)
{
    Variant v;
    v.get().vt = VT_UNKNOWN;
    v.get().punkVal = object;
    object->AddRef();
    return v;
}

// A raster dataset's data element: its extent and its cell size.
class RasterElement final : public platform::PlatformObject<IDEGeoDataset, IRasterProperties> {
public:
    RasterElement(Box extent, double cellSize) : extent_(extent), cellSize_(cellSize) {}

    // Each call makes a new envelope, and detach hands its reference to the caller, so a change to
    // the result does not reach extent_.
    HRESULT get_Extent(IEnvelope** extent) override
    {
        *extent = NewEnvelope(extent_).detach();
        return S_OK;
    }
    HRESULT putref_Extent(IEnvelope*) override { return E_NOTIMPL; }
    HRESULT get_SpatialReference(ISpatialReference** sr) override
    {
        *sr = nullptr;
        return S_OK;
    }
    HRESULT putref_SpatialReference(ISpatialReference*) override { return E_NOTIMPL; }
    // The cell size travels as a point whose x and y are both cellSize_, so the cells are square.
    HRESULT get_MeanCellSize(IPnt** size) override
    {
        ComPtr<IPnt> point;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_Point, point));
        point->PutCoords(cellSize_, cellSize_);
        *size = point.detach();
        return S_OK;
    }

private:
    ~RasterElement() override = default;
    Box extent_;
    double cellSize_;
};

class MapDefinition final : public platform::PlatformObject<ICIMMapDefinition> {
public:
    explicit MapDefinition(ISpatialReference* sr) : sr_(sr) {}
    HRESULT get_SpatialReference(ISpatialReference** sr) override { return sr_.copy_to(sr); }
    HRESULT get_GeoTransformations(IGeoTransformationOperationSet** set) override { return *set = nullptr, S_OK; }

private:
    ~MapDefinition() override = default;
    ComPtr<ISpatialReference> sr_;
};

class EngineLayer final : public platform::PlatformObject<IMELayer> {
public:
    explicit EngineLayer(ComPtr<IEnvelope> extent) : extent_(std::move(extent)) {}
    HRESULT get_Definition(ICIMDefinition** definition) override { return *definition = nullptr, S_OK; }
    HRESULT get_LayerPath(BSTR* path) override { return CopyToBstr(L"", path); }
    HRESULT get_LayerID(LONG* id) override { return *id = 0, S_OK; }
    HRESULT get_Extent(IEnvelope** extent) override { return extent_.copy_to(extent); }

private:
    ~EngineLayer() override = default;
    ComPtr<IEnvelope> extent_;
};

// The project's repository: the map at "CIMPATH=map/map.json" and its layer
// "parcels".
class Repository final : public platform::PlatformObject<ICIMRepository> {
public:
    Repository(ISpatialReference* mapSr, ComPtr<IEnvelope> layerExtent)
        : map_(ComPtr<MapDefinition>::attach(new MapDefinition(mapSr))),
          layer_(ComPtr<EngineLayer>::attach(new EngineLayer(std::move(layerExtent))))
    {
    }
    // An unknown path gives S_FALSE with a null output. S_FALSE is a success code, so a caller has
    // to test the object or compare with S_OK. GetMapEngineObject follows the same rule.
    HRESULT GetDefinition(BSTR path, IUnknown** definition) override
    {
        *definition = nullptr;
        if (BstrView(path) != L"CIMPATH=map/map.json")
            return S_FALSE;
        *definition = static_cast<ICIMMapDefinition*>(map_.get());
        (*definition)->AddRef();
        return S_OK;
    }
    HRESULT GetMapEngineObject(BSTR path, IUnknown** object) override
    {
        *object = nullptr;
        if (BstrView(path) != L"parcels")
            return S_FALSE;
        *object = static_cast<IMELayer*>(layer_.get());
        (*object)->AddRef();
        return S_OK;
    }

private:
    ~Repository() override = default;
    ComPtr<MapDefinition> map_;
    ComPtr<EngineLayer> layer_;
};

// Each test gets its own datasets, answered by name through Hooks, and can add a project with
// OpenProject. The hooks capture this, so they may be called only while the fixture object lives.
class GPExtentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // dem covers (0, 0)-(300, 300) in cells of 30; roads (10, 10)-(20, 20).
        datasets_[L"dem"] = ComPtr<RasterElement>::attach(new RasterElement({0, 0, 300, 300}, 30));
        datasets_[L"roads"] = ComPtr<RasterElement>::attach(new RasterElement({10, 10, 20, 20}, 1));
        // The minimum 5 lies beyond the maximum 1 on both axes, which makes this the dataset
        // without a valid extent.
        datasets_[L"hollow"] = ComPtr<RasterElement>::attach(new RasterElement({5, 5, 1, 1}, 1));
        ScopedUtilitiesDoubles::SetDataPathHooks(Hooks());
    }

    // Data elements for the datasets' names.
    DataPathHooks Hooks()
    {
        DataPathHooks hooks;
        // Names missing from datasets_ give S_FALSE, which leaves the reader free to give a token
        // another meaning, such as 4326 as a coordinate system or parcels as a layer.
        hooks.makeDataElement = [this](BSTR path, IDEBrowseOptions*, IUnknown** element) -> HRESULT {
            const auto found = datasets_.find(std::wstring(BstrView(path)));
            if (found == datasets_.end())
                return S_FALSE;
            *element = static_cast<IDEGeoDataset*>(found->second.get());
            (*element)->AddRef();
            return S_OK;
        };
        return hooks;
    }

    // Puts the project with its map and its layer in place.
    void OpenProject(bool layerHasSpatialReference = true)
    {
        // The map is in 3857 and the layer in 4326, so the layer's box of 10 50 11 51 is in
        // degrees and has to be projected to fit the map.
        mapSr_ = Epsg(3857);
        const auto layerSr = layerHasSpatialReference ? Epsg(4326) : ComPtr<ISpatialReference>();
        repository_ = ComPtr<Repository>::attach(new Repository(mapSr_.get(), NewEnvelope({10, 50, 11, 51}, layerSr.get())));
        ProjectHooks hooks;
        // Capturing this means the hook reads repository_ at the time of the call, not when it is
        // installed. The AddRef gives the caller a reference of its own.
        hooks.getRepository = [this](IUnknown** repository) {
            *repository = static_cast<ICIMRepository*>(repository_.get());
            (*repository)->AddRef();
            return S_OK;
        };
        // This path has to equal the one Repository::GetDefinition compares with, or the context
        // map is not found.
        hooks.getContextPath = [](BSTR* path) { return CopyToBstr(L"CIMPATH=map/map.json", path); };
        ScopedUtilitiesDoubles::SetProjectHooks(hooks);
    }

    // Gathers what one SetAsText call gave: its result, whether a message came and was an error,
    // and the kind and envelope that GetExtent reports afterwards.
    struct Read {
        HRESULT hr;
        bool message;
        bool error;
        LONG kind;
        ComPtr<IEnvelope> envelope;
    };
    static Read ReadText(IGPValue* value, const wchar_t* text)
    {
        ComPtr<IGPMessage> message;
        // Braced initialisers are evaluated from left to right, so SetAsText has filled message
        // before bool(message) looks at it. Were the message flag placed before hr in Read, it
        // would be false each time.
        Read read{value->SetAsText(BString(text).get(), message.put()), bool(message), false, -1, {}};
        if (message) {
            VARIANT_BOOL error = VARIANT_FALSE;
            EXPECT_EQ(S_OK, message->IsError(&error));
            read.error = error == VARIANT_TRUE;
        }
        EXPECT_EQ(S_OK, QueryAs<IGPExtent>(value)->GetExtent(&read.kind, read.envelope.put()));
        return read;
    }

    // Members are destroyed in reverse order, so the repository and the datasets are let go before
    // utilities_ ends and, last, classes_.
    ScopedValueClasses classes_;
    ScopedUtilitiesDoubles utilities_;
    std::map<std::wstring, ComPtr<RasterElement>> datasets_;
    ComPtr<ISpatialReference> mapSr_;
    ComPtr<Repository> repository_;
};

TEST_F(GPExtentTest, KeywordsInAnyCase)
{
    struct Case {
        const wchar_t* text;
        LONG kind;
        bool empty;
        const wchar_t* printed;
    };
    // DEFAULT is kind 0, MAXOF 1 and MINOF 2. Tokens after DEFAULT are ignored, and DISPLAY falls
    // back to the default when no host supplies an extent.
    const Case cases[] = {
        {L"DEFAULT", 0, true, L"DEFAULT"},
        {L"default", 0, true, L"DEFAULT"},
        {L"Default 5 6", 0, true, L"DEFAULT"},
        {L"maxof", 1, false, L"MAXOF"},
        {L"MinOf", 2, false, L"MINOF"},
        {L"DISPLAY", 0, true, L"DEFAULT"}, // no host user interface
    };
    for (const Case& c : cases) {
        auto value = New<GPExtent, IGPValue>();
        const Read read = ReadText(value.get(), c.text);
        EXPECT_EQ(S_OK, read.hr) << c.text;
        EXPECT_TRUE(read.message && !read.error) << c.text;
        EXPECT_EQ(c.kind, read.kind) << c.text;
        EXPECT_FALSE(read.envelope) << c.text;
        // MAXOF and MINOF count as set although they hold no envelope, so a null envelope does not
        // by itself mean an empty value.
        EXPECT_EQ(c.empty, IsEmptyValue(value.get())) << c.text;
        EXPECT_EQ(c.printed, TextOf(value.get())) << c.text;
    }
}

TEST_F(GPExtentTest, TheHostsDisplayExtentIsHeldAsItIs)
{
    auto shown = NewEnvelope({1, 2, 3, 4});
    ProjectHooks hooks;
    // The lambda captures shown by reference, so shown must outlive the reads that call it. The
    // AddRef pays for the reference the caller receives.
    hooks.hostDisplayExtent = [&](IUnknown** envelope) {
        *envelope = shown.get();
        shown->AddRef();
    };
    ScopedUtilitiesDoubles::SetProjectHooks(hooks);
    auto value = New<GPExtent, IGPValue>();
    const Read read = ReadText(value.get(), L"display");
    EXPECT_EQ(S_OK, read.hr);
    EXPECT_EQ(3, read.kind);
    // Pointer equality shows that the host's own envelope is held and not a copy, so a later
    // change to it would show in the value.
    EXPECT_EQ(shown.get(), read.envelope.get());
    EXPECT_EQ(1, ScopedUtilitiesDoubles::Calls("ForwardToHostUI40"));
}

TEST_F(GPExtentTest, FourCoordinatesTakeTheContextMapsSpatialReference)
{
    OpenProject();
    for (const wchar_t* text : {L"0 0 100 50", L"VALUE 0 0 100 50"}) {
        auto value = New<GPExtent, IGPValue>();
        const Read read = ReadText(value.get(), text);
        EXPECT_EQ(S_OK, read.hr) << text;
        EXPECT_TRUE(read.message && !read.error) << text;
        EXPECT_EQ(3, read.kind) << text;
        ASSERT_TRUE(read.envelope) << text;
        EXPECT_EQ((Box{0, 0, 100, 50}), CoordsOf(read.envelope.get()));
        ComPtr<ISpatialReference> sr;
        ASSERT_EQ(S_OK, read.envelope->get_SpatialReference(sr.put()));
        // Pointers are compared, not codes: the envelope must refer to the map's own spatial
        // reference object.
        EXPECT_EQ(mapSr_.get(), sr.get()) << text;
        // The text ends in the coordinate system's, unquoted.
        const std::wstring printed = TextOf(value.get());
        EXPECT_TRUE(printed.starts_with(L"0 0 100 50 PROJCS[\"WGS 84 / Pseudo-Mercator\"")) << printed;
    }
    EXPECT_EQ(2, ScopedUtilitiesDoubles::Calls("GetRepository"));
}

TEST_F(GPExtentTest, FourCoordinatesWithoutAProjectPrintBack)
{
    auto value = New<GPExtent, IGPValue>();
    // No project hooks are set in this test, so nothing supplies a spatial reference and the
    // printed text ends after the fourth number.
    const Read read = ReadText(value.get(), L"0 0 100 50");
    EXPECT_EQ(S_OK, read.hr);
    EXPECT_EQ(L"0 0 100 50", TextOf(value.get()));

    // A fifth token that names no dataset is a coordinate system.
    const Read withSystem = ReadText(value.get(), L"0 0 100 50 4326");
    EXPECT_EQ(S_OK, withSystem.hr);
    ASSERT_TRUE(withSystem.envelope);
    ComPtr<ISpatialReference> sr;
    ASSERT_EQ(S_OK, withSystem.envelope->get_SpatialReference(sr.put()));
    ASSERT_TRUE(sr);
    BString name;
    ASSERT_EQ(S_OK, sr->get_Name(name.put()));
    EXPECT_EQ(L"WGS 84", name.view());
}

TEST_F(GPExtentTest, UnreadableTextsHandOutTheInvalidValueMessageAndLeaveTheDefaultKind)
{
    struct Case {
        const wchar_t* text;
        HRESULT hr;
    };
    // The result and the message are separate signals. Three of these five texts return S_OK and
    // still hand out an error message, so a caller that tests the HRESULT alone would miss them.
    const Case cases[] = {
        {L"", S_OK},
        {L"0 0 100", E_FAIL},         // three numbers naming nothing
        {L"nowhere", E_FAIL},         // one name that is no dataset
        {L"0 0 a b", S_OK},           // four tokens that are not all numbers
        {L"roads nowhere", S_OK},     // a second name that is no dataset
    };
    for (const Case& c : cases) {
        auto value = New<GPExtent, IGPValue>();
        const Read read = ReadText(value.get(), c.text);
        EXPECT_EQ(c.hr, read.hr) << c.text;
        EXPECT_TRUE(read.message && read.error) << c.text;
        EXPECT_EQ(0, read.kind) << c.text;
        EXPECT_FALSE(read.envelope) << c.text;
        EXPECT_TRUE(IsEmptyValue(value.get())) << c.text;
    }
}

TEST_F(GPExtentTest, DatasetsGiveTheirExtentAndSnapToARastersGrid)
{
    struct Case {
        const wchar_t* text;
        Box envelope;
    };
    // Snapping widens the box outwards to whole cells of dem, which start at 0 and are 30 wide.
    // For 5 5 65 35 both minimums drop to 0; 65 / 30 is 2.17, so the right side moves to the third
    // cell edge, 90; 35 / 30 is 1.17, so the top moves to the second, 60. The extent of roads on
    // its own is not snapped.
    const Case cases[] = {
        {L"roads", {10, 10, 20, 20}},
        {L"roads dem", {0, 0, 30, 30}},
        {L"0 0 100 50 dem", {0, 0, 120, 60}},
        {L"5 5 65 35 dem", {0, 0, 90, 60}},
    };
    for (const Case& c : cases) {
        auto value = New<GPExtent, IGPValue>();
        const Read read = ReadText(value.get(), c.text);
        EXPECT_EQ(S_OK, read.hr) << c.text;
        EXPECT_EQ(3, read.kind) << c.text;
        ASSERT_TRUE(read.envelope) << c.text;
        EXPECT_EQ(c.envelope, CoordsOf(read.envelope.get())) << c.text;
    }
    // A dataset whose extent is no valid extent leaves the default kind.
    auto value = New<GPExtent, IGPValue>();
    const Read read = ReadText(value.get(), L"hollow");
    EXPECT_EQ(0, read.kind);
    EXPECT_TRUE(IsEmptyValue(value.get()));
}

TEST_F(GPExtentTest, ALayerOfTheContextMapIsProjectedIntoTheMapsSpatialReference)
{
    OpenProject();
    auto value = New<GPExtent, IGPValue>();
    const Read read = ReadText(value.get(), L"parcels");
    EXPECT_EQ(S_OK, read.hr);
    // Keywords and coordinates hand out a message that is no error, but a layer succeeds with
    // none, so a caller must accept a null message beside S_OK.
    EXPECT_FALSE(read.message);
    EXPECT_EQ(3, read.kind);
    ASSERT_TRUE(read.envelope);
    const Box box = CoordsOf(read.envelope.get());
    // In 3857 a degree of longitude is about 111319.49 metres, so the left side at 10 degrees
    // lands at 1113194.9. box[3] is the top at latitude 51, and the tolerance is one metre.
    EXPECT_NEAR(1113194.9, box[0], 1);
    EXPECT_NEAR(6621293.7, box[3], 1);
}

// A layer extent that cannot be projected into the map's spatial reference
// (here one without a spatial reference) is taken as the layer has it.
TEST_F(GPExtentTest, ALayerThatCannotBeProjectedKeepsItsOwnExtent)
{
    OpenProject(false);
    auto value = New<GPExtent, IGPValue>();
    const Read read = ReadText(value.get(), L"parcels");
    EXPECT_EQ(S_OK, read.hr);
    EXPECT_FALSE(read.message);
    EXPECT_EQ(3, read.kind);
    ASSERT_TRUE(read.envelope);
    // This is the box OpenProject gives the layer, unchanged and without an error to tell that
    // projecting failed.
    EXPECT_EQ((Box{10, 50, 11, 51}), CoordsOf(read.envelope.get()));
}

TEST(GPExtentNoSupportTest, WithoutItsSupportObjectTheReaderFailsWithoutAMessage)
{
    ScopedValueClasses classes;
    ComPtr<IClassFactory> platformSupport;
    // The factory is fetched before the class is revoked, since it could not be looked up
    // afterwards, and is registered again at the end. The checks in between are EXPECTs, which do
    // not leave the test early and so cannot skip that last step.
    CoGetClassObject(CLSID_GPCoreSupport, CLSCTX_INPROC_SERVER, nullptr, IClassFactory::iid,
                     platformSupport.put_void());
    CoRevokePlatformClass(CLSID_GPCoreSupport);
    auto value = New<GPExtent, IGPValue>();
    ComPtr<IGPMessage> message;
    EXPECT_EQ(E_FAIL, value->SetAsText(BString(L"MAXOF").get(), message.put()));
    EXPECT_FALSE(message);
    EXPECT_TRUE(IsEmptyValue(value.get()));
    if (platformSupport) {
        CoRegisterPlatformClass(CLSID_GPCoreSupport, platformSupport.get());
    }
}

TEST_F(GPExtentTest, SetExtentOfKindThree)
{
    auto value = New<GPExtent, IGPExtent>();
    // An envelope that is no valid extent: S_FALSE, and nothing held.
    Variant invalid = Holding(NewEnvelope({10, 0, 0, 10}).get());
    // XMin 10 lies beyond XMax 0. An invalid box gives S_FALSE, a success code, whereas a missing
    // or wrong object gives E_FAIL, so SUCCEEDED does not prove that the envelope was taken.
    EXPECT_EQ(S_FALSE, value->SetExtent(3, &invalid.get(), nullptr));
    LONG kind = -1;
    ComPtr<IEnvelope> held;
    ASSERT_EQ(S_OK, value->GetExtent(&kind, held.put()));
    EXPECT_EQ(0, kind);
    EXPECT_FALSE(held);

    // No object, or an object of another kind; a snap that is no dataset.
    Variant none;
    EXPECT_EQ(E_FAIL, value->SetExtent(3, &none.get(), nullptr));
    Variant message = Holding(New<GPExtent, IUnknown>().get());
    EXPECT_EQ(E_FAIL, value->SetExtent(3, &message.get(), nullptr));
    auto given = NewEnvelope({5, 5, 65, 35});
    Variant holder = Holding(given.get());
    Variant notARaster = Holding(NewEnvelope({0, 0, 1, 1}).get());
    EXPECT_EQ(E_FAIL, value->SetExtent(3, &holder.get(), &notARaster.get()));
    // Kinds run from 0 to 3, so 4 is the first one out of range.
    EXPECT_EQ(E_INVALIDARG, value->SetExtent(4, nullptr, nullptr));

    // Snapping works on a copy: the caller's envelope keeps its sides.
    Variant dem = Holding(static_cast<IDEGeoDataset*>(datasets_[L"dem"].get()));
    ASSERT_EQ(S_OK, value->SetExtent(3, &holder.get(), &dem.get()));
    EXPECT_EQ((Box{5, 5, 65, 35}), CoordsOf(given.get()));
    ASSERT_EQ(S_OK, value->GetExtent(&kind, held.put()));
    EXPECT_EQ((Box{0, 0, 90, 60}), CoordsOf(held.get()));
    EXPECT_NE(given.get(), held.get());

    // A copy holds its own copy of the envelope.
    auto copy = New<GPExtent, IGPExtent>();
    ASSERT_EQ(S_OK, QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(value.get()).get()));
    EXPECT_TRUE(Equal(copy.get(), value.get()));
    ComPtr<IEnvelope> copied;
    ASSERT_EQ(S_OK, copy->GetExtent(&kind, copied.put()));
    EXPECT_NE(held.get(), copied.get());
    // An envelope value is an extent too.
    auto envelopeValue = New<kavo::GPEnvelope, IGPEnvelope>();
    ASSERT_EQ(S_OK, envelopeValue->PutCoords(0, 0, 90, 60));
    // An extent and an envelope value with the same sides are equal although their classes differ.
    EXPECT_TRUE(Equal(copy.get(), envelopeValue.get()));
}

TEST_F(GPExtentTest, StoredForms)
{
    auto value = New<GPExtent, IGPValue>();
    ASSERT_EQ(S_OK, ReadText(value.get(), L"0 0 100 50").hr);
    auto bytes = SavedBytes(value.get());
    auto loaded = New<GPExtent, IGPValue>();
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), bytes));
    EXPECT_TRUE(Equal(value.get(), loaded.get()));

    // Version 2, a kind beyond 3, and kind 3 without an envelope are
    // refused, each leaving the default kind.
    const std::size_t kindAt = 2 + 4;
    // target first reads MAXOF, so printing DEFAULT afterwards proves that the failed load reset
    // it and did not just leave it alone. The bytes are taken by value, so the caller's buffer
    // stays as it was.
    auto refused = [&](teststreams::Bytes changed) {
        auto target = New<GPExtent, IGPValue>();
        ASSERT_EQ(S_OK, ReadText(target.get(), L"MAXOF").hr);
        EXPECT_EQ(E_FAIL, LoadFrom(target.get(), changed));
        EXPECT_EQ(L"DEFAULT", TextOf(target.get()));
    };
    auto version2 = bytes;
    version2[0] = 2;
    refused(version2);
    auto kind7 = bytes;
    // kindAt is 6, after two version bytes and four of the base part; 7 written there makes a kind
    // beyond 3.
    kind7[kindAt] = 7;
    refused(kind7);
    auto noEnvelope = teststreams::Bytes(bytes.begin(), bytes.begin() + kindAt + 4);
    // The part kept is 10 bytes: 2 of version, 4 of the base part and 4 of the kind. Sixteen zero
    // bytes follow in the envelope's place, which makes 26.
    noEnvelope.resize(noEnvelope.size() + 16, 0); // the null object
    refused(noEnvelope);

    // XML: "maxof" reads as kind 1; "VALUE" needs its envelope; a keyword
    // that is none is refused.
    const std::wstring head = L"<V xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xsi:type='GPExtent'>"
                              L"<IsEmpty>false</IsEmpty><ExtentType>";
    struct Case {
        const wchar_t* keyword;
        HRESULT hr;
        const wchar_t* printed;
    };
    // MAXOF stands alone, but VALUE calls for an envelope that this XML does not contain, so it
    // fails just as the unknown SOME does.
    const Case cases[] = {{L"maxof", S_OK, L"MAXOF"}, {L"VALUE", E_FAIL, L"DEFAULT"}, {L"SOME", E_FAIL, L"DEFAULT"}};
    for (const Case& c : cases) {
        auto read = New<GPExtent, IGPValue>();
        EXPECT_EQ(c.hr, XmlDeserializeInto((head + c.keyword + L"</ExtentType></V>").c_str(), read.get())) << c.keyword;
        EXPECT_EQ(c.printed, TextOf(read.get())) << c.keyword;
    }
    auto read = New<GPExtent, IGPValue>();
    ASSERT_EQ(S_OK, XmlDeserializeInto(XmlOf(value.get(), L"Value").c_str(), read.get()));
    EXPECT_TRUE(Equal(value.get(), read.get()));
    EXPECT_TRUE(Equal(read.get(), value.get()));

    // Read into a used extent: a keyword releases the envelope it held,
    // and the two forms give what a new extent gives.
    for (const wchar_t* text : {L"MAXOF", L"MINOF", L"0 0 100 50"}) {
        auto source = New<GPExtent, IGPValue>();
        ASSERT_EQ(S_OK, ReadText(source.get(), text).hr);
        auto fresh = New<GPExtent, IGPValue>();
        ASSERT_EQ(S_OK, LoadFrom(fresh.get(), SavedBytes(source.get())));
        for (const bool stream : {true, false}) {
            auto used = New<GPExtent, IGPValue>();
            // used starts with kind 3 and an envelope of its own, so a load that left old state
            // behind would make it differ from source.
            ASSERT_EQ(S_OK, ReadText(used.get(), L"5 5 60 60").hr);
            if (stream) {
                ASSERT_EQ(S_OK, LoadFrom(used.get(), SavedBytes(source.get())));
            } else {
                ASSERT_EQ(S_OK, XmlDeserializeInto(XmlOf(source.get(), L"Value").c_str(), used.get()));
            }
            EXPECT_TRUE(Equal(used.get(), source.get())) << text << stream;
            EXPECT_TRUE(Equal(source.get(), used.get())) << text << stream;
            // The saved bytes are compared as well, with those of an extent that was new before
            // its load, so state that Equal does not look at would still show.
            EXPECT_EQ(SavedBytes(fresh.get()), SavedBytes(used.get())) << text << stream;
        }
    }
    // A keyword's XML read into a used extent holds no envelope.
    auto used = New<GPExtent, IGPValue>();
    ASSERT_EQ(S_OK, ReadText(used.get(), L"5 5 60 60").hr);
    ASSERT_EQ(S_OK, XmlDeserializeInto((head + L"DEFAULT</ExtentType></V>").c_str(), used.get()));
    LONG kind = -1;
    ComPtr<IEnvelope> held;
    ASSERT_EQ(S_OK, QueryAs<IGPExtent>(used.get())->GetExtent(&kind, held.put()));
    EXPECT_EQ(0, kind);
    EXPECT_EQ(L"DEFAULT", TextOf(used.get()));
    EXPECT_FALSE(held);
}

TEST_F(GPExtentTest, EachThreadReadsThroughItsOwnUtilitiesObject)
{
    auto value = New<GPExtent, IGPValue>();
    ASSERT_EQ(S_OK, ReadText(value.get(), L"roads").hr);
    const void* first = ScopedUtilitiesDoubles::LastAnsweringDouble();
    std::thread([&] {
        EXPECT_EQ(S_OK, ReadText(value.get(), L"dem").hr);
        // The utilities objects belong to the thread that made them, so they are released on that
        // thread, before it ends.
        ScopedUtilitiesDoubles::ReleaseThreadInstances();
    }).join();
    const void* second = ScopedUtilitiesDoubles::LastAnsweringDouble();
    EXPECT_NE(first, second);
    // One read on each of two threads makes two objects in all. The join comes before these
    // checks, and the first read is over before the thread starts, so value is never read by both
    // at once.
    EXPECT_EQ(2, ScopedUtilitiesDoubles::UtilitiesCreated());
}

TEST_F(GPExtentTest, TheTypeTakesExtentsEnvelopesAndGeodatasets)
{
    auto type = New<GPExtentType, IGPDataType>();
    BString help;
    ASSERT_EQ(S_OK, type->get_HelpFile(help.put()));
    EXPECT_EQ(L"SpatialDataTypes", help.view());
    for (auto other : {New<GPExtentType, IGPDataType>(), New<kavo::GPEnvelopeType, IGPDataType>()}) {
        ComPtr<IGPMessage> message;
        ASSERT_EQ(S_OK, type->ValidateDataType(other.get(), message.put()));
        // error starts as true, so an IsError that wrote nothing would fail the check below.
        VARIANT_BOOL error = VARIANT_TRUE;
        ASSERT_EQ(S_OK, message->IsError(&error));
        EXPECT_FALSE(error);
    }
}

} // namespace
