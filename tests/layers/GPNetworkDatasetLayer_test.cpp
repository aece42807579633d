// The network dataset layer as a value of a network folder GDAL wrote, and
// the network data source type: its accepted types, values and filters,
// addresses made into elements, and the messages of addresses checked
// against a loopback https server.
#include "layers/GPNetworkDatasetLayer.h"

#include "com/utf8.h"
#include "elemfound/DataElement.h"
#include "netanalysis/NetworkDataset.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/UID.h"
#include "support/ElementDoubles.h"
#include "support/NetworkFixtures.h"
#include "support/ScopedClassList.h"
#include "support/TlsTestServer.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "toolrunner/GPMessage.h"
#include "utilities/core/GPUtilities.h"
#include "values/GPString.h"
#include "veltraxis/IGxFilterInfo.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace kavo;
using namespace kavo::testing;

const ListedClass kClasses[] = {
    Listed<GPUtilities>(false),
    Listed<GPNetworkDatasetLayer>(),
    Listed<GPNetworkDatasetLayerType>(),
    Listed<GPNetworkDataSourceType>(),
};

// Members are built in declaration order and destroyed in reverse, so both class lists are in
// place before source_ and layerType_ are created and outlive them. Moving the two types above the
// lists would create them before the classes are registered.
class NetworkLayers : public ::testing::Test {
    ScopedValueClasses values_;
    ScopedClassList classes_{kClasses};

protected:
    ComPtr<IGPDataType> source_ = New<GPNetworkDataSourceType, IGPDataType>();
    ComPtr<IGPDataType> layerType_ = New<GPNetworkDatasetLayerType, IGPDataType>();
};

// The defaults describe a failure. If ValidateValue hands back no message, error stays true and
// code stays -1, so a test that expects a valid value fails instead of passing on a missing
// answer.
struct Message {
    HRESULT status = E_FAIL;
    LONG code = -1;
    bool error = true;
    std::wstring text;
};

// The call's HRESULT and the message's verdict are kept apart, because an invalid value is
// reported as S_OK with an error message. Tests therefore check status and error separately.
Message Validate(IGPDataType* type, IGPValue* value)
{
    Message seen;
    ComPtr<IGPMessage> message;
    seen.status = type->ValidateValue(value, nullptr, message.put());
    if (!message)
        return seen;
    // Starting from true means an IsError call that fails without writing its result still counts
    // as an error.
    VARIANT_BOOL error = VARIANT_TRUE;
    message->IsError(&error);
    seen.error = error != VARIANT_FALSE;
    message->get_ErrorCode(&seen.code);
    seen.text = TextOf(message.get(), &IGPMessage::get_Description);
    return seen;
}

// Wraps the text in a string value without going through a data type's CreateValue, so the type
// under test gets the bare address and not an element made from it.
ComPtr<IGPValue> StringValue(const std::wstring& text)
{
    ComPtr<IGPValue> value;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPString, value));
    ComPtr<IGPMessage> message;
    EXPECT_EQ(S_OK, value->SetAsText(BString(text).get(), message.put()));
    return value;
}

// False covers three cases: the element lacks the interface, the call fails, or the flag is off.
bool IsService(IUnknown* element)
{
    VARIANT_BOOL flag = VARIANT_FALSE;
    auto service = QueryAs<IDENetworkServiceFlag>(element);
    return service && SUCCEEDED(service->get_IsService(&flag)) && flag != VARIANT_FALSE;
}

// Returns -1 when the element has no network interface or refuses its modes, and 0 only when it
// hands over an empty array. The check of the unreachable service relies on that difference.
LONG ModeCount(IUnknown* element)
{
    ComPtr<IArray> modes;
    LONG count = -1;
    if (auto network = QueryAs<IDENetworkDataset>(element); network && SUCCEEDED(network->get_TravelModes(modes.put())))
        modes->get_Count(&count);
    return count;
}

// A network folder's path makes a layer of its network dataset, which both
// types take; the element itself goes to the layer type's rules.
TEST_F(NetworkLayers, APathMakesALayerOfTheNetworkFolder)
{
    const std::wstring path = WriteNetwork(NetworkFolder(), "streets_net", ThreeModes());
    ASSERT_FALSE(path.empty());
    for (IGPDataType* type : {layerType_.get(), source_.get()}) {
        ComPtr<IGPValue> value;
        ASSERT_EQ(S_OK, type->CreateValue(BString(path).get(), value.put()));
        ASSERT_TRUE(QueryAs<IGPNetworkDatasetLayer>(value.get()));
        ComPtr<IDataElement> element;
        ASSERT_EQ(S_OK, QueryAs<IGPLayer>(value.get())->get_DataElement(element.put()));
        EXPECT_EQ(3, ModeCount(element.get()));
        EXPECT_EQ(path, TextOf(element.get(), &IDataElement::get_CatalogPath));
        EXPECT_FALSE(Validate(source_.get(), value.get()).error);
        // The data element is offered directly, without its layer, and the data source type must
        // accept it too.
        const Message ofElement = Validate(source_.get(), QueryAs<IGPValue>(element.get()).get());
        EXPECT_EQ(S_OK, ofElement.status);
        EXPECT_FALSE(ofElement.error);
    }
}

TEST_F(NetworkLayers, TheDataSourceTakesStringAndNetworkLayerTypesOnly)
{
    // A refused type still gives S_OK, so the verdict is read from the message. A missing message
    // or a failing IsError counts as refused.
    auto validType = [&](IGPDataType* other) {
        ComPtr<IGPMessage> message;
        EXPECT_EQ(S_OK, source_->ValidateDataType(other, message.put()));
        VARIANT_BOOL error = VARIANT_TRUE;
        return message && SUCCEEDED(message->IsError(&error)) && !error;
    };
    EXPECT_TRUE(validType(New<GPStringType, IGPDataType>().get()));
    EXPECT_TRUE(validType(layerType_.get()));
    // Answering for a general layer type or for a network dataset type is not enough, although the
    // layer type just above is accepted.
    EXPECT_FALSE(validType(TypeAnswering({IDELayerType::iid}).get()));
    EXPECT_FALSE(validType(TypeAnswering({IDENetworkDatasetType::iid}).get()));
    EXPECT_FALSE(validType(nullptr));
    EXPECT_EQ(L"GPNetworkDataSource", TextOf(source_.get(), &IGPDataType::get_Name));
    EXPECT_EQ(L"Network Data Source", TextOf(source_.get(), &IGPDataType::get_DisplayName));

    // The layer type's control and filters.
    ComPtr<IUID> control, layerControl;
    ASSERT_EQ(S_OK, source_->get_ControlCLSID(control.put()));
    ASSERT_EQ(S_OK, layerType_->get_ControlCLSID(layerControl.put()));
    // Preset to false so that a Compare that writes nothing cannot pass the check below.
    VARIANT_BOOL same = VARIANT_FALSE;
    ASSERT_TRUE(control && layerControl);
    EXPECT_EQ(S_OK, control->Compare(layerControl.get(), &same));
    EXPECT_EQ(VARIANT_TRUE, same);
    ComPtr<IArray> filters;
    ASSERT_EQ(S_OK, QueryAs<IGxFilterInfo>(source_.get())->get_SaveGxObjectFilters(filters.put()));
    LONG count = 0;
    ASSERT_TRUE(filters);
    EXPECT_EQ(S_OK, filters->get_Count(&count));
    EXPECT_EQ(2, count);
}

// The service's answers by path: a network service, an address that is
// none, and one that describes itself once and then fails.
class NetworkService : public NetworkLayers {
protected:
    NetworkService()
        : server_([this](const TlsTestServer::Request& request) {
              TlsTestServer::Response response;
              // The target is compared first, so only requests for /Flaky advance the counter. The
              // first one sees 0 and gets the description; the second sees 1 and falls through to
              // status 500, as /Missing does at once.
              const bool described = request.target == "/NAServer?f=json" ||
                                     (request.target == "/Flaky?f=json" && flaky_++ == 0);
              if (described)
                  response.body = R"({"networkDataset": {"name": "Served", "travelModes": [{"name": "Fast", "units": "time"}]}})";
              else if (request.target == "/Page?f=json")
                  response.body = "<html>no service</html>";
              else
                  response.status = 500;
              return response;
          })
    {
        server_.AllowDownloads();
    }
    // The download settings changed by AllowDownloads outlast the server object, so they are reset
    // here to keep them from reaching later tests.
    ~NetworkService() override { ResetDownloadSettings(); }

    // Declared before server_ because the request handler uses it: it exists before the server can
    // answer and is destroyed after the server is gone. It is atomic so that the handler may run
    // on a thread other than the test's.
    std::atomic<int> flaky_{0};
    TlsTestServer server_;
};

TEST_F(NetworkService, AddressesAreCheckedThroughTheService)
{
    ASSERT_TRUE(server_.ready());
    const std::wstring folder = WideFromUtf8(NetworkFolder() + "/some folder");
    struct Case {
        std::wstring text;
        LONG code; // -1: valid
        std::wstring argument;
    };
    // Each code marks a different stage. Text that is a folder path gives 229, an address that
    // never describes a service gives 2982, and one that describes itself and then fails gives
    // 2983. For the first two the message must contain the text itself, for the last a fixed
    // phrase.
    const Case cases[] = {
        {folder, 229, folder},
        {server_.Url("/Page"), 2982, server_.Url("/Page")},
        {server_.Url("/Missing"), 2982, server_.Url("/Missing")},
        {server_.Url("/Flaky"), 2983, L"the service could not be reached"},
        {server_.Url("/NAServer"), -1, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8FromWide(c.text));
        const Message seen = Validate(source_.get(), StringValue(c.text).get());
        EXPECT_EQ(S_OK, seen.status);
        EXPECT_EQ(c.code != -1, seen.error);
        if (c.code != -1) {
            EXPECT_EQ(c.code, seen.code);
            EXPECT_NE(std::wstring::npos, seen.text.find(c.argument)) << Utf8FromWide(seen.text);
        }
    }
}

// A reachable service's element carries its modes; an unreachable one's is
// flagged, keeps the address, and is checked again when validated.
TEST_F(NetworkService, AddressesMakeServiceElements)
{
    ASSERT_TRUE(server_.ready());
    ComPtr<IGPValue> served;
    ASSERT_EQ(S_OK, source_->CreateValue(BString(server_.Url("/NAServer")).get(), served.put()));
    EXPECT_TRUE(IsService(served.get()));
    // The one mode is "Fast" from the server's JSON.
    EXPECT_EQ(1, ModeCount(served.get()));
    EXPECT_EQ(server_.Url("/NAServer"), TextOf(served.get()));
    EXPECT_FALSE(Validate(source_.get(), served.get()).error);

    ComPtr<IGPValue> unreachable;
    ASSERT_EQ(S_OK, source_->CreateValue(BString(server_.Url("/Missing")).get(), unreachable.put()));
    EXPECT_TRUE(IsService(unreachable.get()));
    // Zero and not -1: the flagged element still hands over a mode array, which is empty.
    EXPECT_EQ(0, ModeCount(unreachable.get()));
    EXPECT_EQ(server_.Url("/Missing"), TextOf(QueryAs<IDataElement>(unreachable.get()).get(), &IDataElement::get_CatalogPath));
    // The count is taken after CreateValue has made its own attempt. A higher count afterwards
    // shows that Validate contacted the server again and did not answer from the stored flag.
    const int before = server_.connections();
    EXPECT_EQ(2982, Validate(source_.get(), unreachable.get()).code);
    EXPECT_GT(server_.connections(), before);
}

// Plain http is refused before any connection is made: the element is
// flagged, and its check fails without reaching the server.
TEST_F(NetworkService, PlainHttpIsRefusedWithoutAConnection)
{
    ASSERT_TRUE(server_.ready());
    const std::wstring address = server_.Url("/NAServer", "http");
    ComPtr<IGPValue> value;
    ASSERT_EQ(S_OK, source_->CreateValue(BString(address).get(), value.put()));
    EXPECT_TRUE(IsService(value.get()));
    EXPECT_EQ(2982, Validate(source_.get(), value.get()).code);
    // The same address as plain text gets the same code as the element made from it.
    EXPECT_EQ(2982, Validate(source_.get(), StringValue(address).get()).code);
    // The count covers the whole test, so neither CreateValue nor either of the two checks opened
    // a connection.
    EXPECT_EQ(0, server_.connections());
}

} // namespace
