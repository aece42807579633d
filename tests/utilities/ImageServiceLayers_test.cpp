// Image service layers made for values: the layer holds the normalised
// address or the value's server connection name, and the process-wide
// raster settings are 0 and -1 while it is made and what they were
// afterwards, on the failure paths too.
#include "cloudlink/RasterServiceInfo.h"
#include "cloudlink/ServerConnections.h"
#include "com/PlatformObject.h"
#include "elemfound/DataElement.h"
#include "gridfound/RasterSettings.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "server/ClassFactory.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesObjectFixture.h"
#include "utilities/core/GPUtilities.h"
#include "veltraxis/DEUtilitiesDefaults.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace {

using namespace kavo;
using namespace kavo::testing;

using Settings = std::pair<LONG, VARIANT_BOOL>;

// Each call makes a new object, which is enough because the two values are not kept per object.
// EXPECT is used since ASSERT cannot return from a function with a result, so a failed creation is
// reported and callers must check for null.
ComPtr<IRasterSettings> RasterSettingsObject()
{
    ComPtr<IRasterSettings> settings;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_RasterSettings, settings));
    return settings;
}

Settings ReadSettings()
{
    // The start values match neither pair the tests expect, so if no object can be made the
    // comparison fails instead of passing by chance.
    Settings read{-99, 99};
    if (auto settings = RasterSettingsObject()) {
        EXPECT_EQ(S_OK, settings->get_Number(&read.first));
        EXPECT_EQ(S_OK, settings->get_Flag(&read.second));
    }
    return read;
}

void WriteSettings(Settings values)
{
    if (auto settings = RasterSettingsObject()) {
        EXPECT_EQ(S_OK, settings->put_Number(values.first));
        EXPECT_EQ(S_OK, settings->put_Flag(values.second));
    }
}

// The text becomes the catalog path of a raster dataset element, which is then handed on through
// its value interface. A null result means the element could not be made.
ComPtr<IGPValue> ImageServiceValue(const std::wstring& text)
{
    ComPtr<IDataElement> element;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_DERasterDataset, element));
    if (!element)
        return nullptr;
    EXPECT_EQ(S_OK, element->put_CatalogPath(BString(text).get()));
    return element.query<IGPValue>();
}

// What the held layer was given.
struct Held {
    std::wstring address;
    ComPtr<IName> name;
};

Held HeldBy(IUnknown* dataLayer)
{
    Held held;
    auto layer = QueryAs<IImageServiceLayerInit>(dataLayer);
    EXPECT_TRUE(layer);
    if (!layer)
        return held;
    BString address;
    EXPECT_EQ(S_OK, layer->get_ServiceURL(address.put()));
    held.address = address.str();
    // The status is left unchecked because a layer made from an address has no connection name;
    // the tests judge by whether the pointer is null.
    layer->get_ConnectedName(held.name.put());
    return held;
}

// A layer that notes the raster settings it is made and connected under,
// and answers the connection as told.
struct LayerRecord {
    // Stays empty until a RecordingLayer is constructed, which is how a test proves that no layer
    // was made.
    std::optional<Settings> made;
    // Written by both InitFromName and put_ServiceURL, so one field covers a layer given a name
    // and one given an address.
    std::optional<Settings> connected;
    HRESULT connectAnswer = S_OK;
};

// Kept outside the layer because a failing call hands no layer out, and the test still has to read
// what it saw.
LayerRecord& Record()
{
    static LayerRecord record;
    return record;
}

class RecordingLayer final : public platform::PlatformObject<IImageServiceLayerInit, IImageServiceLayerInfo> {
public:
    // Reading in the constructor catches the settings at creation, apart from the later reading
    // when the layer is connected.
    RecordingLayer() { Record().made = ReadSettings(); }
    HRESULT InitFromName(IName*) override
    {
        Record().connected = ReadSettings();
        return Record().connectAnswer;
    }
    HRESULT put_ServiceURL(BSTR) override
    {
        Record().connected = ReadSettings();
        return Record().connectAnswer;
    }
    HRESULT get_ServiceInfo(IUnknown** info) override
    {
        *info = nullptr;
        return E_FAIL;
    }

private:
    ~RecordingLayer() override = default;
};

// Names the server of an element whose catalog path is not empty, as a
// server object name of that path.
class ServerNaming final : public Unknown, public IDEUtilitiesDefaults, public IDEUtilitiesImplDefaults {
    KAVO_INTERFACES(ServerNaming, IDEUtilities, IDEUtilitiesImpl)

public:
    explicit ServerNaming(IUnknown* outer) : Unknown(outer) {}

    // Null elements, unreadable paths and empty paths give S_FALSE with a null name. S_FALSE
    // passes a SUCCEEDED check, so a caller has to look at the name as well.
    HRESULT GetServerConnectionName(IDataElement* element, IName** name) override
    {
        *name = nullptr;
        BString path;
        if (!element || FAILED(element->get_CatalogPath(path.put())) || path.view().empty())
            return S_FALSE;
        ComPtr<IServerObjectName> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_ServerObjectName, made));
        RETURN_IF_FAILED(made->put_URL(path.get()));
        return made.query<IName>().copy_to(name);
    }

private:
    ~ServerNaming() override = default;
};

// Differs from kWhileMaking in both halves, 7 against 0 and false against true, so a half that is
// not set or not put back shows up.
constexpr Settings kCallersSettings{7, VARIANT_FALSE};
constexpr Settings kWhileMaking{0, VARIANT_TRUE};

class ImageServiceLayersTest : public UtilitiesObjectTest {
protected:
    void SetUp() override
    {
        UtilitiesObjectTest::SetUp();
        Record() = {};
        saved_ = ReadSettings();
        // Must follow the reading into saved_, or the test's own values would be what TearDown
        // puts back.
        WriteSettings(kCallersSettings);
    }
    void TearDown() override
    {
        ReleaseThreadUtilities();
        // The settings outlive the test, so they are put back here, which also runs after an
        // ASSERT has ended the test body early.
        WriteSettings(saved_);
    }

    static IClassFactory* Recording()
    {
        return ScopedClass::Making([] { return ComPtr<IImageServiceLayerInit>::attach(new RecordingLayer); });
    }

    Settings saved_{};
    // As a member it is constructed before SetUp and destroyed after TearDown, so the naming class
    // is in place for both.
    ScopedClass naming_{CLSID_DEUtilities, new SingletonClassFactory<ServerNaming>()};
};

TEST_F(ImageServiceLayersTest, TheLayerHoldsTheNormalisedAddress)
{
    // The first text loses its leading blanks and its "/rest" part. The second shows that letter
    // case and a closing slash are accepted and kept as they are.
    const struct {
        const wchar_t* text;
        const wchar_t* address;
    } cases[] = {
        {L" \t https://h/site/rest/services/dem/ImageServer", L"https://h/site/services/dem/ImageServer"},
        {L"HTTP://h/services/dem/imageserver/", L"HTTP://h/services/dem/imageserver/"},
    };
    for (const auto& c : cases) {
        ComPtr<IUnknown> layer;
        ASSERT_EQ(S_OK, Object()->NormalizeImageServiceURL(ImageServiceValue(c.text).get(), layer.put())) << c.text;
        EXPECT_TRUE(QueryAs<IImageServiceLayerInfo>(layer.get())) << c.text;
        const Held held = HeldBy(layer.get());
        EXPECT_EQ(c.address, held.address) << c.text;
        EXPECT_FALSE(held.name) << c.text;
        EXPECT_EQ(kCallersSettings, ReadSettings()) << c.text;
    }
}

TEST_F(ImageServiceLayersTest, AnAddressThatNamesNoImageServiceFailsAndMakesNoLayer)
{
    ScopedClass layers(CLSID_ImageServiceLayer, Recording());
    // Each text breaks one thing: nothing at all, only blanks, another scheme, another service
    // type, a single slash after the scheme, and a file path that merely ends in the right word.
    for (const wchar_t* text : {L"", L"   ", L"ftp://h/services/dem/ImageServer", L"https://h/services/dem/MapServer",
                                L"http:/ImageServer", L"C:\\data\\dem.ImageServer"}) {
        ComPtr<IUnknown> layer;
        EXPECT_EQ(E_FAIL, Object()->NormalizeImageServiceURL(ImageServiceValue(text).get(), layer.put())) << text;
        EXPECT_FALSE(layer) << text;
    }
    ComPtr<IUnknown> layer;
    EXPECT_EQ(E_FAIL, Object()->NormalizeImageServiceURL(nullptr, layer.put()));
    // The record is not reset inside this test, so one check covers all the calls above, the null
    // value included.
    EXPECT_FALSE(Record().made);
    EXPECT_EQ(kCallersSettings, ReadSettings());
}

TEST_F(ImageServiceLayersTest, TheLayerHoldsTheValuesServerConnectionName)
{
    ComPtr<IUnknown> layer;
    ASSERT_EQ(S_OK, Object()->GetImageServiceDataElement(ImageServiceValue(L"https://h/services/dem/ImageServer").get(),
                                                         layer.put()));
    EXPECT_TRUE(QueryAs<IImageServiceLayerInfo>(layer.get()));
    const Held held = HeldBy(layer.get());
    EXPECT_TRUE(held.address.empty());
    // The name comes from ServerNaming, which used the element's catalog path as the URL, so
    // reading the URL back shows that the name belongs to this value.
    auto name = QueryAs<IServerObjectName>(held.name.get());
    ASSERT_TRUE(name);
    BString address;
    EXPECT_EQ(S_OK, name->get_URL(address.put()));
    EXPECT_EQ(L"https://h/services/dem/ImageServer", address.view());
    EXPECT_EQ(kCallersSettings, ReadSettings());

    // A value without a server connection name makes no layer.
    EXPECT_EQ(E_FAIL, Object()->GetImageServiceDataElement(ImageServiceValue(L"").get(), layer.put()));
    // The pointer held the first call's layer until now; the failed call leaves it null.
    EXPECT_FALSE(layer);
    EXPECT_EQ(E_FAIL, Object()->GetImageServiceDataElement(nullptr, layer.put()));
}

TEST_F(ImageServiceLayersTest, SettingsAreHeldWhileTheLayerIsMadeAndRestoredOnEveryPath)
{
    ScopedClass layers(CLSID_ImageServiceLayer, Recording());
    const auto value = ImageServiceValue(L"https://h/services/dem/ImageServer");
    for (const HRESULT answer : {S_OK, S_FALSE, E_ACCESSDENIED}) {
        // Clears what the previous answer recorded, which would otherwise satisfy the checks
        // below. The answer is set afterwards because this also resets it to S_OK.
        Record() = {};
        Record().connectAnswer = answer;
        ComPtr<IUnknown> layer;
        const HRESULT status = Object()->GetImageServiceDataElement(value.get(), layer.put());
        // Only S_OK counts as connected here: S_FALSE, though a success code, and E_ACCESSDENIED
        // both come back as E_FAIL.
        EXPECT_EQ(answer == S_OK ? S_OK : E_FAIL, status) << answer;
        EXPECT_EQ(answer == S_OK, static_cast<bool>(layer)) << answer;
        // A missing reading becomes 0 and false, which differs from kWhileMaking in the flag, so a
        // layer that was never made fails this check.
        EXPECT_EQ(kWhileMaking, Record().made.value_or(Settings{})) << answer;
        EXPECT_EQ(kWhileMaking, Record().connected.value_or(Settings{})) << answer;
        EXPECT_EQ(kCallersSettings, ReadSettings()) << answer;
    }

    // An address the layer refuses is that failure, with nothing handed out.
    Record() = {};
    Record().connectAnswer = E_ACCESSDENIED;
    ComPtr<IUnknown> layer;
    EXPECT_EQ(E_ACCESSDENIED, Object()->NormalizeImageServiceURL(value.get(), layer.put()));
    EXPECT_FALSE(layer);
    EXPECT_EQ(kWhileMaking, Record().connected.value_or(Settings{}));
    EXPECT_EQ(kCallersSettings, ReadSettings());
}

TEST(RasterSettings, EveryObjectOnEveryThreadSharesTheTwoValues)
{
    // There is no fixture here to save the settings, so the test keeps them itself and writes them
    // back at the end.
    const Settings before = ReadSettings();
    WriteSettings({42, VARIANT_TRUE});
    Settings seen{};
    // Joining at once makes the write to seen complete before it is compared.
    std::thread([&seen] { seen = ReadSettings(); }).join();
    // The extra parentheses keep the macro from splitting the braces at their comma.
    EXPECT_EQ((Settings{42, VARIANT_TRUE}), seen);
    // The writing thread and its object are gone before the values are read back, so neither can
    // be what holds them.
    std::thread([] { WriteSettings({-5, VARIANT_FALSE}); }).join();
    EXPECT_EQ((Settings{-5, VARIANT_FALSE}), ReadSettings());
    WriteSettings(before);
}

} // namespace
