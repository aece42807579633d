// Service paths: scene service addresses and paths below server connection
// files turned into name objects without connecting, image service
// addresses normalised, and the data-layer records appended to all five
// lists.
#include "cloudlink/ServerConnections.h"
#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/LongArray.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "support/TemporaryFolders.h"
#include "support/UtilitiesObjectFixture.h"
#include "storefound/ITable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace kavo;
using namespace kavo::testing;
namespace fs = std::filesystem;

// The service name and the server address of a resolved name object.
struct ResolvedName {
    std::wstring service;
    std::wstring type;
    std::wstring address;
    // Stays empty when the name gives no connection or no properties. Read reports no failure for
    // that, so a test notices it by comparing this field.
    std::wstring server;
};

// Copies the parts of a name object into plain strings. It checks with EXPECT and returns early,
// because the ASSERT macros need a function that returns void. After a failure the fields not yet
// read stay empty.
ResolvedName Read(IName* name)
{
    ResolvedName read;
    auto object = QueryAs<IServerObjectName>(name);
    EXPECT_TRUE(object);
    if (!object)
        return read;
    BString service, type, address;
    EXPECT_EQ(S_OK, object->get_Name(service.put()));
    EXPECT_EQ(S_OK, object->get_Type(type.put()));
    EXPECT_EQ(S_OK, object->get_URL(address.put()));
    read.service = service.str();
    read.type = type.str();
    read.address = address.str();
    ComPtr<IRudServerConnectionName> connection;
    ComPtr<IPropertySet> properties;
    // Both the status and the pointer are tested, as a success code such as S_FALSE need not come
    // with an object.
    if (SUCCEEDED(object->get_ServerConnectionName(connection.put())) && connection &&
        SUCCEEDED(connection->get_ConnectionProperties(properties.put())))
        read.server = TextProperty(properties.get(), L"URL");
    return read;
}

// Writes the smallest connection file these tests use, with the URL as its one property. The
// address goes into the XML as it is, so it must hold no characters that need escaping, such as an
// ampersand. The temporary stream closes at the end of the statement, so the file is complete when
// the function returns.
void WriteConnectionFile(const fs::path& file, const char* url)
{
    std::ofstream(file) << "<ServerConnection><Properties><Property name=\"URL\">" << url
                        << "</Property></Properties></ServerConnection>";
}

class ServicePathsTest : public UtilitiesObjectTest {
protected:
    // The temporary BString lives until the end of the full expression, so the text stays valid
    // for the whole call.
    HRESULT Resolve(const std::wstring& text, ComPtr<IName>& name)
    {
        return Object()->ResolveServicePath(BString(text).get(), name.put());
    }

    ScopedFolder folder_;
};

// The service name is what lies between "/services/" and "/SceneServer", here "Hosted/Buildings".
// The "/rest" part is dropped from the address, and the server is the same address cut off just
// after "/services/".
TEST_F(ServicePathsTest, SceneServiceAddressSplitsAtServicesWithoutRest)
{
    ComPtr<IName> name;
    ASSERT_EQ(S_OK, Resolve(L"https://h/server/rest/services/Hosted/Buildings/SceneServer", name));
    const ResolvedName read = Read(name.get());
    EXPECT_EQ(L"Hosted/Buildings", read.service);
    EXPECT_EQ(L"SceneServer", read.type);
    EXPECT_EQ(L"https://h/server/services/Hosted/Buildings/SceneServer", read.address);
    EXPECT_EQ(L"https://h/server/services/", read.server);
}

// Separates the three kinds of refusal: a null text is E_INVALIDARG, a null result pointer is
// E_POINTER even with a text given, and a text that does not have the expected form is E_FAIL.
TEST_F(ServicePathsTest, TextsThatNameNoSceneServiceFail)
{
    ComPtr<IName> name;
    EXPECT_EQ(E_INVALIDARG, Object()->ResolveServicePath(nullptr, name.put()));
    EXPECT_EQ(E_POINTER, Object()->ResolveServicePath(BString(L"x").get(), nullptr));
    for (const wchar_t* text : {
             L"https://h/server/rest/services/Hosted/Buildings",           // no "/SceneServer"
             L"https://h/server/rest/Hosted/Buildings/SceneServer",        // no "/services/"
             L"https://h/server/services//SceneServer",                    // no service name
             L"https://h/server/rest/services/SceneServer",                // nothing after "/services/"
         }) {
        EXPECT_EQ(E_FAIL, Resolve(text, name)) << text;
        // One name object serves the whole loop, so a row that handed out an object would show up
        // here.
        EXPECT_EQ(nullptr, name.get()) << text;
    }
}

// A connection file beside the path is not even looked at without
// "/SceneServer" in the text.
TEST_F(ServicePathsTest, ConnectionFilePathWithoutSceneServerFailsFirst)
{
    // The file would match the "server" part of the path below, so the missing "/SceneServer" is
    // what makes the call fail.
    WriteConnectionFile(folder_.path() / "server.rud", "https://gis.test/server");
    ComPtr<IName> name;
    EXPECT_EQ(E_FAIL, Resolve((folder_.path() / "server" / "Roads.MapServer").wstring(), name));
}

TEST_F(ServicePathsTest, PathsBelowConnectionFilesNameTheirServices)
{
    // The folder is called SceneServer so that every path below it holds "/SceneServer" and gets
    // past the check that fails in the test before. With another folder name no row would reach
    // the connection file.
    const fs::path root = folder_.path() / "SceneServer";
    fs::create_directories(root);
    WriteConnectionFile(root / "server.rud", "https://gis.test/server");
    struct Case {
        fs::path path;
        const wchar_t* service;
        const wchar_t* address;
    };
    const Case cases[] = {
        {root / "server" / "Roads.MapServer", L"Roads", L"https://gis.test/server/Roads/MapServer"},
        {root / "server" / "Transport" / "Roads.MapServer", L"Transport/Roads",
         L"https://gis.test/server/Transport/Roads/MapServer"},
        // The connection file itself names no service: its server's
        // address alone.
        {root / "server", L"", L"https://gis.test/server"},
        {root / "server.rud", L"", L"https://gis.test/server"},
    };
    for (const Case& c : cases) {
        ComPtr<IName> name;
        ASSERT_EQ(S_OK, Resolve(c.path.wstring(), name)) << c.path;
        const ResolvedName read = Read(name.get());
        EXPECT_EQ(c.service, read.service) << c.path;
        // The type does not follow the extension: rows ending in ".MapServer" and rows without a
        // service both read as ImageServer.
        EXPECT_EQ(L"ImageServer", read.type) << c.path;
        EXPECT_EQ(c.address, read.address) << c.path;
        // The server is the URL just as the file stores it, with no "/services/" added, unlike the
        // server of a web address.
        EXPECT_EQ(L"https://gis.test/server", read.server) << c.path;
    }

    // No file, an extension of no service, an existing folder: nothing.
    fs::create_directories(root / "folder");
    // All three paths lie below the SceneServer folder, so they fail for their own reasons: there
    // is no other.rud, ".txt" is not a service extension, and "folder" exists but has no
    // connection file beside it.
    for (const fs::path& path :
         {root / "other" / "Roads.MapServer", root / "server" / "Roads.txt", root / "folder"}) {
        ComPtr<IName> name;
        EXPECT_EQ(E_FAIL, Resolve(path.wstring(), name)) << path;
    }
}

// The address and the path have the same form as in the test above, where they resolve, so the
// CONNECTIONTYPE property of 3 is what rules this file out.
TEST_F(ServicePathsTest, ConnectionFileOfAnotherConnectionTypeIsNotUsed)
{
    const fs::path root = folder_.path() / "SceneServer";
    fs::create_directories(root);
    // Written by hand because WriteConnectionFile stores a URL and nothing else.
    std::ofstream(root / "portal.rud")
        << "<ServerConnection><Properties><Property name=\"URL\">https://gis.test/server</Property>"
           "<Property name=\"CONNECTIONTYPE\" type=\"long\">3</Property></Properties></ServerConnection>";
    ComPtr<IName> name;
    EXPECT_EQ(E_FAIL, Resolve((root / "portal" / "Roads.MapServer").wstring(), name));
}

TEST_F(ServicePathsTest, ImageServiceAddressesLoseLeadingBlanksAndRest)
{
    struct Case {
        const wchar_t* text;
        bool accepted;
        const wchar_t* address;
    };
    const Case cases[] = {
        {L"   https://h/site/rest/services/dem/ImageServer", true, L"https://h/site/services/dem/ImageServer"},
        {L"HTTP://h/services/dem/imageserver", true, L"HTTP://h/services/dem/imageserver"},
        {L"http:/ImageServer", false, L""},         // "/ImageServer" before the eighth character
        {L"ftp://h/services/dem/ImageServer", false, L""},
        {L"https://h/services/dem/MapServer", false, L""},
    };
    for (const Case& c : cases) {
        // A new string for each row, so that the refused rows show that nothing was written to it.
        std::wstring address;
        EXPECT_EQ(c.accepted, GPUtilities::NormalizedImageServiceAddress(c.text, address)) << c.text;
        EXPECT_EQ(c.address, address) << c.text;
    }

    ComPtr<IUnknown> layer;
    EXPECT_EQ(E_FAIL, Object()->NormalizeImageServiceURL(nullptr, layer.put()));
    // The missing result pointer is reported before the missing layer, which alone gives E_FAIL in
    // the line above.
    EXPECT_EQ(E_POINTER, Object()->NormalizeImageServiceURL(nullptr, nullptr));
}

// Image service, map service and plain file path all get the same answer: S_FALSE and no dataset.
// S_FALSE counts as success, so callers have to look at the pointer and not just at SUCCEEDED.
TEST_F(ServicePathsTest, ServiceAddressesOpenNothing)
{
    ComPtr<IDataset> dataset;
    for (const wchar_t* address : {L"http://h/arcgis/rest/services/dem/ImageServer",
                                   L"https://h/arcgis/rest/services/dem/ImageServer",
                                   L"https://h/arcgis/rest/services/roads/MapServer", L"C:\\data\\dem.tif"}) {
        EXPECT_EQ(S_FALSE, Object()->GetServiceDataConnection(BString(address).get(), dataset.put())) << address;
        EXPECT_EQ(nullptr, dataset.get());
    }
    EXPECT_EQ(E_POINTER, Object()->GetServiceDataConnection(BString(L"https://h").get(), nullptr));
}

TEST_F(ServicePathsTest, AFilePathValueHasNoServiceAndIsNotEditedThroughOne)
{
    ComPtr<IUnknown> raster;
    EXPECT_EQ(E_INVALIDARG, Object()->GetServiceURLOfValue(nullptr, raster.put()));
    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DERasterDataset, element));
    // The path is set as text only; the test creates no such file.
    ASSERT_EQ(S_OK, element->put_CatalogPath(BString(L"/data/dem.tif").get()));
    EXPECT_EQ(S_FALSE, Object()->GetServiceURLOfValue(element.get(), raster.put()));
    EXPECT_EQ(nullptr, raster.get());
    // A file is edited through no service.
    EXPECT_FALSE(Object()->IsLayerValueEditable(element.get()));
}

// Four of the lists hold objects and start at kDataLayerArrays; the fifth, numberList, holds one
// number for each record. Every call must append to all five, or the same index would no longer
// mean the same record in each list.
TEST_F(ServicePathsTest, DataLayerRecordsGoToAllFiveListsAsCopies)
{
    auto object = Object();
    ComPtr<IArray> first, second;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, first));
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, second));
    ComPtr<IArray> layer;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, layer));
    // The list gets one element so that a copy, which keeps a count of 1, can be told from the
    // original once that has been emptied.
    ASSERT_EQ(S_OK, first->Add(layer.get()));

    // The refused calls must append nothing: the counts of 2 below come from the two successful
    // calls alone.
    EXPECT_EQ(E_POINTER, object->AddObjectToArray(nullptr, first.get(), nullptr, nullptr));
    EXPECT_EQ(E_POINTER, object->AddObjectToArray(layer.get(), nullptr, nullptr, nullptr));
    ASSERT_EQ(S_OK, object->AddObjectToArray(layer.get(), first.get(), nullptr, nullptr));
    // The last argument, -1, reads back from the number list as 1 at index 1.
    ASSERT_EQ(S_OK, object->AddToObjectArray(layer.get(), first.get(), layer.get(), second.get(), -1));
    // Changing the caller's list afterwards leaves the records' copies.
    ASSERT_EQ(S_OK, first->RemoveAll());

    const auto& arrays = object->State().arrays;
    const int at = UtilitiesState::kDataLayerArrays;
    for (int i = at; i < at + 4; ++i) {
        LONG count = 0;
        ASSERT_EQ(S_OK, arrays[i]->get_Count(&count));
        EXPECT_EQ(2, count) << i;
    }
    ComPtr<IUnknown> copy;
    // Index 0 is the record of the first call. Its list still counts 1, although the caller's list
    // is empty by now.
    ASSERT_EQ(S_OK, arrays[at + 1]->get_Element(0, copy.put()));
    LONG copied = 0;
    ASSERT_EQ(S_OK, QueryAs<IArray>(copy.get())->get_Count(&copied));
    EXPECT_EQ(1, copied);
    ComPtr<IUnknown> none;
    // The first call passed no second list, so a null element holds its place and keeps the
    // indexes of the lists in step.
    ASSERT_EQ(S_OK, arrays[at + 3]->get_Element(0, none.put()));
    EXPECT_EQ(nullptr, none.get());
    ComPtr<IUnknown> kept;
    ASSERT_EQ(S_OK, arrays[at + 3]->get_Element(1, kept.put()));
    EXPECT_NE(nullptr, kept.get());
    // The stored list has to be another object than the caller's; the same pointer would mean that
    // no copy was made.
    EXPECT_NE(static_cast<IUnknown*>(second.get()), kept.get());

    auto flags = object->State().numberList.query<ILongArray>();
    // The flag starts at a value the list would not give, so an untouched result is noticed.
    LONG count = 0, flag = -5;
    ASSERT_EQ(S_OK, flags->get_Count(&count));
    EXPECT_EQ(2, count);
    ASSERT_EQ(S_OK, flags->get_Element(1, &flag));
    EXPECT_EQ(1, flag);

    // The pointers are borrowed from the layer and carry no reference of their own. They start
    // non-null so that the test can see the failing call clear both.
    IUnknown* outs[2] = {layer.get(), layer.get()};
    EXPECT_EQ(E_FAIL, object->ReservedArrayCall(nullptr, nullptr, nullptr, &outs[0], &outs[1]));
    EXPECT_EQ(nullptr, outs[0]);
    EXPECT_EQ(nullptr, outs[1]);
    EXPECT_EQ(E_POINTER, object->ReservedArrayCall(nullptr, nullptr, nullptr, &outs[0], nullptr));
}

} // namespace
