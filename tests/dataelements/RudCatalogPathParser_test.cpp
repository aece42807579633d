// The server connection path parser over ".rud" files the tests write: the
// path split, the names of connections and services, and the elements of
// connections (with their services as children) and of services.
#include "dataelements/parsers/RudCatalogPathParser.h"

#include "DEUtilitiesFixture.h"

#include "cloudlink/RasterServiceInfo.h"
#include "cloudlink/ServerConnections.h"
#include "com/PlatformObject.h"
#include "com/activation.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/ServiceElements.h"
#include "gridfound/RasterProperties.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "storefound/RasterWorkspace.h"
#include "support/GeoTiff.h"
#include "support/ScopedClass.h"
#include "support/ValueProbes.h"
#include "toolrunner/GeoprocessingEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace kavo;
using namespace kavo::testing;

// The services directly below Catalog are compared by position in the expansion test, so their
// order matters. Earth, Parcels and Data have no url, and the tests expect an empty URL for Earth
// and Data. The folder's service carries the folder in its own name, "Transport/Roads". The text
// must start with the XML declaration, with no blank or line break before it.
constexpr char kServer[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<ServerConnection>
  <Properties>
    <Property name="URL">https://gis.test/server</Property>
    <Property name="CONNECTIONTYPE" type="long">1</Property>
  </Properties>
  <Catalog>
    <Service name="Roads" type="MapServer" url="https://gis.test/server/rest/services/Roads/MapServer"/>
    <Service name="Route" type="GPServer" url="https://gis.test/server/rest/services/Route/GPServer"/>
    <Service name="Earth" type="GlobeServer"/>
    <Service name="Parcels" type="FeatureServer"/>
    <Service name="Data" type="GeoDataServer"/>
    <Folder name="Transport">
      <Service name="Transport/Roads" type="MapServer" url="https://gis.test/server/rest/services/Transport/Roads/MapServer"/>
    </Folder>
  </Catalog>
</ServerConnection>
)";

// Binary mode writes the bytes as they are, without changing line ends. The stream is a temporary,
// so the file is closed when the statement ends and can be parsed at once.
void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::wstring Text(const std::filesystem::path& path) { return path.wstring(); }

// Each test gets its own folder with a server of several services, a server without a catalog, and
// one whose only service is an image service. Tests add further files or folders beside these
// where they need them.
class RudCatalogPathParserTest : public DEUtilitiesTest {
protected:
    RudCatalogPathParserTest()
    {
        WriteText(folder_.path() / "server.rud", kServer);
        WriteText(folder_.path() / "empty.rud", "<ServerConnection><Properties/></ServerConnection>");
        WriteText(folder_.path() / "images.rud",
                  "<ServerConnection><Catalog><Service name=\"Scene\" type=\"ImageServer\"/></Catalog>"
                  "</ServerConnection>");
    }

    // Makes a new parser for each call, so nothing carries over from one parse to the next, and a
    // switch such as revert parsing is already set when the parser is made.
    ComPtr<IParseNameString> Parser() const { return New<RudCatalogPathParser, IParseNameString>(); }
    // The text is appended as it is, so it has to bring its own separator. The tests use "/"
    // before the connection file and "\" below it.
    std::wstring Path(const std::wstring& below) const { return Text(folder_.path()) + below; }

    HRESULT Parse(const std::wstring& path, ComPtr<IName>& name) const
    {
        return Parser()->Parse(BString(path).get(), name.put());
    }

    // Asks for the element of a name, with the kind as the expansion level and metadata requested.
    // The status is checked here, so a caller that expects a failure passes the code and checks
    // only that no element came. It uses EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    static ComPtr<IDataElement> Element(IUnknown* name, LONG kind, HRESULT expected = S_OK)
    {
        ComPtr<IDEBrowseOptions> options;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_DERetrievalOptions, options));
        options->put_ExpandLevel(kind);
        options->put_RetrieveMetadata(VARIANT_TRUE);
        auto elements = New<RudCatalogPathParser, IWorkspaceDataElements>();
        ComPtr<IDataElement> element;
        EXPECT_EQ(expected, elements->GetDataElements(name, options.get(), element.put()));
        return element;
    }

    ScopedFolder folder_;
    // Keeps the parser's class registered for as long as the fixture lives.
    ScopedClass installed_{CLSID_RudCatalogPathParser, ScopedClass::Plain<RudCatalogPathParser>()};
};

// The image service's information as a server would give it: three bands,
// two raster objects, a description and a "ClientXADef" value.
class ImageInfoDouble final
    : public platform::PlatformObject<IImageServiceInfoText, IRasterBandCollection, IRasterProperties> {
public:
    // A name other than "ClientXADef" gives an empty text and still succeeds.
    HRESULT GetInfoProperty(BSTR name, BSTR* value) override
    {
        return CopyToBstr(BstrView(name) == L"ClientXADef" ? L"xa-definition" : L"", value);
    }
    HRESULT get_InfoDescription(BSTR* text) override { return CopyToBstr(L"Scene imagery", text); }
    // This count is what the element is expected to report as its number of bands.
    HRESULT get_Count(LONG* count) override
    {
        *count = 3;
        return S_OK;
    }
    HRESULT Item(LONG, IUnknown**) override { return E_NOTIMPL; }
    // Extent and spatial reference fail through these raster calls, so the objects the test finds
    // in the element must come from get_InfoExtent and get_InfoSpatialReference below.
    HRESULT get_Extent(IEnvelope**) override { return E_NOTIMPL; }
    HRESULT get_SpatialReference(ISpatialReference**) override { return E_NOTIMPL; }
    HRESULT get_MeanCellSize(IPnt**) override { return E_NOTIMPL; }
    HRESULT get_InfoSpatialReference(IUnknown** object) override { return Hand(spatialReference_, object); }
    HRESULT get_InfoExtent(IUnknown** object) override { return Hand(extent_, object); }

    // Plain property sets are enough, because the test only compares object identity and never
    // reads a value from them. They are public so that the test can fill them.
    ComPtr<IPropertySet> extent_, spatialReference_;

private:
    // Private, so the object cannot live on the stack or be deleted directly; it goes away through
    // its reference count.
    ~ImageInfoDouble() override = default;
    // The temporary pointer adds a reference and detach passes it to the caller, so the held
    // object keeps its own. If nothing is held, the caller gets null and S_OK.
    static HRESULT Hand(const ComPtr<IPropertySet>& held, IUnknown** object)
    {
        *object = ComPtr<IUnknown>(held.get()).detach();
        return S_OK;
    }
};

// Accepts a name that is not null and hands out the information object the test placed in Info().
// It does not look at the name, so one information object serves whatever service is asked for.
class ImageLayerDouble final : public platform::PlatformObject<IImageServiceLayerInit, IImageServiceLayerInfo> {
public:
    HRESULT InitFromName(IName* name) override { return name ? S_OK : E_POINTER; }
    HRESULT get_ServiceInfo(IUnknown** info) override
    {
        *info = static_cast<IImageServiceInfoText*>(ComPtr<ImageInfoDouble>(info_).detach());
        return S_OK;
    }

    // A shared slot is needed because the layer is created through its class id, where the test
    // cannot pass an argument.
    static ComPtr<ImageInfoDouble>& Info()
    {
        static ComPtr<ImageInfoDouble> info;
        return info;
    }

private:
    ~ImageLayerDouble() override = default;
    // Copied when the layer is made, so the slot has to be filled before that. Emptying the slot
    // later does not affect a layer that already exists.
    ComPtr<ImageInfoDouble> info_ = Info();
};

// The property has to exist, or the test fails here. A value that is not a string gives an empty
// text.
std::wstring TextOf(IPropertySet* properties, const wchar_t* name)
{
    Variant value;
    EXPECT_EQ(S_OK, properties->GetProperty(BString(name).get(), value.put()));
    return value.vt() == VT_BSTR ? std::wstring(BstrView(value.get().bstrVal)) : std::wstring();
}

// Gives null for a name that is not a server connection, so callers check the result before they
// read from it.
ComPtr<IPropertySet> PropertiesOf(IName* name)
{
    ComPtr<IPropertySet> properties;
    if (auto connection = QueryAs<IRudServerConnectionName>(name))
        connection->get_ConnectionProperties(properties.put());
    return properties;
}

// Takes the getter as a pointer to a member, so one helper reads the name, the type and the URL
// and checks the status of each.
std::wstring Read(IServerObjectName* name, HRESULT (IServerObjectName::*read)(BSTR*))
{
    BString text;
    EXPECT_EQ(S_OK, (name->*read)(text.put()));
    return text.str();
}

TEST_F(RudCatalogPathParserTest, SplitsConnectionsAndServices)
{
    // Has the same content as server.rud, so only the letter case of its extension can make the
    // split refuse it.
    WriteText(folder_.path() / "upper.RUD", kServer);
    // "server.rud\Transport\Roads.MapServer" splits at the file, then at the last dot: the service
    // path becomes "Transport/Roads" with a forward slash, and the type "MapServer". "/server"
    // without an extension works because server.rud exists, while none.rud does not and is
    // refused. Addresses and connection strings are connections without a file.
    const struct {
        std::wstring path;
        bool recognised;
        std::wstring file, servicePath, type;
        bool isConnection;
    } cases[] = {
        {Path(L"/server.rud"), true, Path(L"/server.rud"), L"", L"", true},
        {Path(L"/server"), true, Path(L"/server.rud"), L"", L"", true},
        {Path(L"/server.rud\\Roads.MapServer"), true, Path(L"/server.rud"), L"Roads", L"MapServer", false},
        {Path(L"/server.rud\\Transport\\Roads.MapServer"), true, Path(L"/server.rud"), L"Transport/Roads",
         L"MapServer", false},
        // "GPServer" anywhere names a connection before the folder is tried.
        {Path(L"/server.rud\\Transport\\Route.GPServer"), true, L"", L"", L"GPServer", true},
        // Only a lower-case extension is a connection file's.
        {Path(L"/upper.RUD"), false, L"", L"", L"", false},
        {Path(L"/server.rud\\Roads.Unknown"), false, L"", L"", L"", false},
        {Path(L"/none.rud\\Roads.MapServer"), false, L"", L"", L"", false},
        {L"URL=https://gis.test/server", true, L"", L"", L"", true},
        {L"https://gis.test/server/rest/services/Route/GPServer", true, L"", L"", L"", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(::testing::Message() << std::string(row.path.begin(), row.path.end()));
        // New for each row, so the empty texts expected of a refused path show that the split
        // leaves nothing half filled.
        ServerConnectionPath parts;
        ASSERT_EQ(row.recognised, SplitServerConnectionPath(row.path, parts));
        EXPECT_EQ(row.file, parts.connectionFile);
        EXPECT_EQ(row.servicePath, parts.servicePath);
        EXPECT_EQ(row.type, parts.serviceType);
        EXPECT_EQ(row.isConnection, parts.isConnection);
    }
}

TEST_F(RudCatalogPathParserTest, AcceptsWhatTheSplitRecognisesButNoExistingFolder)
{
    // Now "/server" can mean this folder or server.rud. The split alone would take the file, as
    // the test above shows; the parser gives way to the folder.
    std::filesystem::create_directory(folder_.path() / "server");
    const struct {
        std::wstring path;
        bool accepted;
    } cases[] = {
        {Path(L"/server.rud\\Roads.MapServer"), true},
        {Path(L"/server.rud"), true},
        {Path(L"/server"), false}, // an existing folder beside server.rud
        {Path(L"/server.RUD"), false},
        {Path(L"/nothing"), false},
    };
    auto parser = Parser();
    for (const auto& row : cases) {
        // Starts as true, so a refusal counts only if CanParse really writes false. Refusing a
        // path is not an error: the status is S_OK either way.
        VARIANT_BOOL accepted = VARIANT_TRUE;
        EXPECT_EQ(S_OK, parser->CanParse(BString(row.path).get(), &accepted));
        EXPECT_EQ(row.accepted ? VARIANT_TRUE : VARIANT_FALSE, accepted);
    }
    EXPECT_EQ(E_POINTER, parser->CanParse(BString(Path(L"/server.rud")).get(), nullptr));

    // With revert parsing the folder's path is split, and server.rud beside
    // it is its connection.
    GeoprocessingUtil::SetRevertParsing(true);
    // A parser made after the switch; the one above was created before it.
    auto reverted = Parser();
    VARIANT_BOOL accepted = VARIANT_FALSE;
    EXPECT_EQ(S_OK, reverted->CanParse(BString(Path(L"/server")).get(), &accepted));
    EXPECT_EQ(VARIANT_TRUE, accepted);
    ComPtr<IName> name;
    // The helper makes its own parser, also after the switch, so CanParse and Parse are shown to
    // agree on this path.
    EXPECT_EQ(S_OK, Parse(Path(L"/server"), name));
    EXPECT_TRUE(QueryAs<IRudServerConnectionName>(name.get()));
}

TEST_F(RudCatalogPathParserTest, ParsesConnectionsByFileAddressAndConnectionString)
{
    ComPtr<IName> name;
    ASSERT_EQ(S_OK, Parse(Path(L"/server.rud"), name));
    auto properties = PropertiesOf(name.get());
    ASSERT_TRUE(properties);
    // "ConnectionFile" is not among the properties written in the file, so the parser adds it to
    // those it read. The URL below comes from the file.
    EXPECT_EQ(Path(L"/server.rud"), TextOf(properties.get(), L"ConnectionFile"));
    EXPECT_EQ(L"https://gis.test/server", TextOf(properties.get(), L"URL"));

    // A geoprocessing service in a folder is a connection of its own address.
    const std::wstring route = Path(L"/server.rud\\Transport\\Route.GPServer");
    // server.rud has Route at its root and not below Transport, yet this succeeds: the path is not
    // looked up in the file but becomes the URL as a whole.
    ASSERT_EQ(S_OK, Parse(route, name));
    properties = PropertiesOf(name.get());
    ASSERT_TRUE(properties);
    EXPECT_EQ(route, TextOf(properties.get(), L"URL"));
    Variant type;
    EXPECT_EQ(S_OK, properties->GetProperty(BString(L"CONNECTIONTYPE").get(), type.put()));
    // The value is 2, stored as a long, while server.rud itself says 1, so it was not taken from
    // the file.
    EXPECT_EQ(VT_I4, type.vt());
    EXPECT_EQ(2, type.get().lVal);

    // The text is cut at ";" and each piece becomes a property of its own.
    ASSERT_EQ(S_OK, Parse(L"MACHINE=gis.test;INSTANCE=server", name));
    properties = PropertiesOf(name.get());
    ASSERT_TRUE(properties);
    EXPECT_EQ(L"gis.test", TextOf(properties.get(), L"MACHINE"));
    EXPECT_EQ(L"server", TextOf(properties.get(), L"INSTANCE"));
    ASSERT_EQ(S_OK, Parse(L"URL=https://gis.test/server", name));
    EXPECT_EQ(L"https://gis.test/server", TextOf(PropertiesOf(name.get()).get(), L"URL"));
}

TEST_F(RudCatalogPathParserTest, ParsesServicesOfTheRootAndOfFolders)
{
    // Name and type are matched without regard to case, but the name object keeps them as typed,
    // while the URL comes from the file: "roads.mapserver" gives "roads" with the address of
    // Roads. Folder and type must both fit: Earth exists only as a GlobeServer, and Roads stands
    // at the root and in Transport but not in Other, so those rows fail.
    const struct {
        std::wstring path;
        HRESULT status;
        std::wstring name, type, url;
    } cases[] = {
        {L"/server.rud\\Roads.MapServer", S_OK, L"Roads", L"MapServer",
         L"https://gis.test/server/rest/services/Roads/MapServer"},
        {L"/server.rud\\roads.mapserver", S_OK, L"roads", L"mapserver",
         L"https://gis.test/server/rest/services/Roads/MapServer"},
        {L"/server.rud\\Transport\\Roads.MapServer", S_OK, L"Transport/Roads", L"MapServer",
         L"https://gis.test/server/rest/services/Transport/Roads/MapServer"},
        // No type: the walk looks for a geodata service.
        {L"/server.rud\\Data", S_OK, L"Data", L"GeoDataServer", L""},
        // A type the lookup does not take is found by the walk.
        {L"/server.rud\\Earth.GlobeServer", S_OK, L"Earth", L"GlobeServer", L""},
        {L"/server.rud\\Missing.MapServer", E_FAIL, L"", L"", L""},
        {L"/server.rud\\Earth.MapServer", E_FAIL, L"", L"", L""},
        {L"/server.rud\\Other\\Roads.MapServer", E_FAIL, L"", L"", L""},
        {L"/none.rud\\Roads.MapServer", E_FAIL, L"", L"", L""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(::testing::Message() << std::string(row.path.begin(), row.path.end()));
        ComPtr<IName> name;
        ASSERT_EQ(row.status, Parse(Path(row.path), name));
        if (FAILED(row.status)) {
            // A failed parse must leave the caller without a name.
            EXPECT_FALSE(name);
            continue;
        }
        auto service = QueryAs<IServerObjectName>(name.get());
        ASSERT_TRUE(service);
        EXPECT_EQ(row.name, Read(service.get(), &IServerObjectName::get_Name));
        EXPECT_EQ(row.type, Read(service.get(), &IServerObjectName::get_Type));
        EXPECT_EQ(row.url, Read(service.get(), &IServerObjectName::get_URL));
        ComPtr<IRudServerConnectionName> connection;
        // The name of a service carries the connection it was found through; the element test
        // below shows that a service name without one is refused.
        EXPECT_EQ(S_OK, service->get_ServerConnectionName(connection.put()));
        EXPECT_TRUE(connection);
    }
    ComPtr<IName> name;
    EXPECT_EQ(E_POINTER, Parser()->Parse(BString(Path(L"/server.rud")).get(), nullptr));
    // Parse refuses the upper-case extension by itself, without a call to CanParse before it.
    EXPECT_EQ(E_FAIL, Parse(Path(L"/server.RUD"), name));
}

TEST_F(RudCatalogPathParserTest, BuildsTheConnectionElementAtEachExpansionKind)
{
    ComPtr<IName> name;
    ASSERT_EQ(S_OK, Parse(Path(L"/server.rud"), name));

    auto flat = Element(name.get(), 0);
    ASSERT_TRUE(flat);
    BString text;
    EXPECT_EQ(S_OK, flat->get_CatalogPath(text.put()));
    EXPECT_EQ(Path(L"/server.rud"), text.str());
    EXPECT_EQ(S_OK, flat->get_Name(text.put()));
    // The element's name is the file name without its extension, while the catalog path keeps it.
    EXPECT_EQ(L"server", text.str());
    // Starts as true so that the false expected next has to be written by the call. The metadata
    // mark is true even without expansion, because the helper asks for metadata.
    VARIANT_BOOL mark = VARIANT_TRUE;
    EXPECT_EQ(S_OK, flat->get_ChildrenExpanded(&mark));
    EXPECT_EQ(VARIANT_FALSE, mark);
    EXPECT_EQ(S_OK, flat->get_MetadataRetrieved(&mark));
    EXPECT_EQ(VARIANT_TRUE, mark);
    ComPtr<IArray> children;
    flat->get_Children(children.put());
    EXPECT_FALSE(children);

    // Every root service becomes a child of its type's class.
    const struct {
        const wchar_t* path;
        const IID* ownFace;
    } expected[] = {
        {L"/server.rud\\Roads.MapServer", &IDEMapServer::iid},
        {L"/server.rud\\Route.GPServer", &IDEGPServer::iid},
        {L"/server.rud\\Earth.GlobeServer", &IDEGlobeServer::iid},
        {L"/server.rud\\Parcels.FeatureServer", &IDEGeodataServer::iid},
        {L"/server.rud\\Data.GeoDataServer", &IDEGeodataServer::iid},
    };
    // Both levels give the same children: the second does not go down into folders.
    for (LONG kind : {1, 2}) {
        auto expanded = Element(name.get(), kind);
        ASSERT_TRUE(expanded);
        EXPECT_EQ(S_OK, expanded->get_ChildrenExpanded(&mark));
        EXPECT_EQ(VARIANT_TRUE, mark);
        ASSERT_EQ(S_OK, expanded->get_Children(children.put()));
        LONG count = 0;
        ASSERT_EQ(S_OK, children->get_Count(&count));
        // Has to hold before the loop, which uses the same index for the children and for the
        // table.
        ASSERT_EQ(static_cast<LONG>(std::size(expected)), count);
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> child;
            ASSERT_EQ(S_OK, children->get_Element(i, child.put()));
            ComPtr<IUnknown> own;
            // Asks for the interface of the expected class, so a child built as another kind of
            // service fails even if its path is right.
            EXPECT_EQ(S_OK, child->QueryInterface(*expected[i].ownFace, own.put_void()));
            auto element = QueryAs<IDataElement>(child.get());
            ASSERT_TRUE(element);
            EXPECT_EQ(S_OK, element->get_CatalogPath(text.put()));
            // The path of a child is put together from the connection file, a "\", and the
            // service's name and type joined by a dot, which is the form Parse accepts.
            EXPECT_EQ(Path(expected[i].path), text.str());
            EXPECT_EQ(S_OK, element->get_MetadataRetrieved(&mark));
            // Metadata was requested for the connection, but its children are not marked as having
            // it.
            EXPECT_EQ(VARIANT_FALSE, mark);
        }
    }

    // A server that lists no services still expands, without children.
    ASSERT_EQ(S_OK, Parse(Path(L"/empty.rud"), name));
    auto empty = Element(name.get(), 1);
    ASSERT_TRUE(empty);
    EXPECT_EQ(S_OK, empty->get_ChildrenExpanded(&mark));
    EXPECT_EQ(VARIANT_TRUE, mark);
    // The pointer still holds the list from the loop above, so the check below also shows that the
    // old children are gone after the call.
    empty->get_Children(children.put());
    EXPECT_FALSE(children);

    // An image service has no information here: the expansion stops there.
    ASSERT_EQ(S_OK, Parse(Path(L"/images.rud"), name));
    // One such service fails the whole element; it is not just left out of the children. The next
    // test registers the layer class that supplies the information, which this one does not.
    EXPECT_FALSE(Element(name.get(), 1, E_INVALIDARG));
}

TEST_F(RudCatalogPathParserTest, FillsAnImageServiceFromItsInformation)
{
    // attach takes over the reference that comes with new, so the count stays right. The local
    // pointer keeps the object alive for the comparisons after the shared slot is emptied.
    auto info = ComPtr<ImageInfoDouble>::attach(new ImageInfoDouble);
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_PropertySet, info->extent_));
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_PropertySet, info->spatialReference_));
    // Must come before the element is built, because the layer copies the slot at the moment it is
    // created.
    ImageLayerDouble::Info() = info;
    // Creates a new layer for each request, and only while this test runs.
    ScopedClass layer(CLSID_ImageServiceLayer, ScopedClass::Making([] {
        return ComPtr<IImageServiceLayerInit>::attach(new ImageLayerDouble);
    }));

    ComPtr<IName> name;
    ASSERT_EQ(S_OK, Parse(Path(L"/images.rud\\Scene.ImageServer"), name));
    auto element = Element(name.get(), 0);
    // Emptied before the checks on the element, so that an ASSERT that leaves the test early does
    // not keep the information in the slot for later tests.
    ImageLayerDouble::Info().reset();
    ASSERT_TRUE(element);
    auto image = QueryAs<IDEImageServer>(element.get());
    ASSERT_TRUE(image);
    LONG bands = 0;
    EXPECT_EQ(S_OK, image->get_BandCount(&bands));
    EXPECT_EQ(3, bands);
    ComPtr<IUnknown> held;
    EXPECT_EQ(S_OK, image->get_RasterExtent(held.put()));
    // The element holds the same object the service gave, not a copy.
    EXPECT_TRUE(IsSameObject(held.get(), info->extent_.get()));
    EXPECT_EQ(S_OK, image->get_RasterSpatialReference(held.put()));
    EXPECT_TRUE(IsSameObject(held.get(), info->spatialReference_.get()));
    BString text;
    EXPECT_EQ(S_OK, image->get_Description(text.put()));
    EXPECT_EQ(L"Scene imagery", text.str());
    EXPECT_EQ(S_OK, image->get_ClientXADef(text.put()));
    EXPECT_EQ(L"xa-definition", text.str());
    EXPECT_EQ(S_OK, element->get_CatalogPath(text.put()));
    // The path is the one that was parsed, although the service has no url in images.rud.
    EXPECT_EQ(Path(L"/images.rud\\Scene.ImageServer"), text.str());
}

TEST_F(RudCatalogPathParserTest, BuildsAServiceElementWithItsPathTypeAndURL)
{
    ComPtr<IName> name;
    ASSERT_EQ(S_OK, Parse(Path(L"/server.rud\\Transport\\Roads.MapServer"), name));
    // A service has no services below it, so the expansion level does not stop its element from
    // being built.
    auto element = Element(name.get(), 1);
    ASSERT_TRUE(element);
    BString text;
    EXPECT_EQ(S_OK, element->get_CatalogPath(text.put()));
    EXPECT_EQ(Path(L"/server.rud\\Transport\\Roads.MapServer"), text.str());
    EXPECT_EQ(S_OK, element->get_Name(text.put()));
    // The name uses "/" between folder and service, while the catalog path above uses "\".
    EXPECT_EQ(L"Transport/Roads", text.str());
    auto service = QueryAs<IDEService>(element.get());
    ASSERT_TRUE(service);
    EXPECT_EQ(S_OK, service->get_ServiceType(text.put()));
    EXPECT_EQ(L"MapServer", text.str());
    EXPECT_EQ(S_OK, service->get_URL(text.put()));
    EXPECT_EQ(L"https://gis.test/server/rest/services/Transport/Roads/MapServer", text.str());

    // Names of other kinds, opened connections and services without a name.
    EXPECT_FALSE(Element(nullptr, 0, E_INVALIDARG));
    ComPtr<IUnknown> opened;
    ComPtr<IName> connection;
    ASSERT_EQ(S_OK, Parse(Path(L"/server.rud"), connection));
    // Opening the name gives the connection object, and that is refused although its name is
    // accepted: the elements are built from names.
    ASSERT_EQ(S_OK, connection->Open(opened.put()));
    EXPECT_FALSE(Element(opened.get(), 0, E_INVALIDARG));
    ComPtr<IPropertySet> unrelated;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_PropertySet, unrelated));
    EXPECT_FALSE(Element(unrelated.get(), 0, E_INVALIDARG));
    ComPtr<IServerObjectName> bare;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ServerObjectName, bare));
    // Refused first while it has neither name nor type, then again below with both set, so these
    // two alone do not make a service name usable.
    EXPECT_FALSE(Element(bare.get(), 0, E_INVALIDARG));
    bare->put_Name(BString(L"Roads").get());
    bare->put_Type(BString(L"MapServer").get());
    EXPECT_FALSE(Element(bare.get(), 0, E_INVALIDARG)) << "a service without a connection";
}

TEST_F(RudCatalogPathParserTest, RefusesConnectionFilesOfAnotherForm)
{
    // The files exist and end in ".rud", so it is their content that is refused: a document type
    // declaration, another root element, elements left open, and too many bytes. The large file is
    // well formed; its blanks alone reach the limit and the two tags put it over by 37 bytes.
    const struct {
        const char* file;
        std::string text;
    } cases[] = {
        {"dtd.rud", "<!DOCTYPE x [<!ENTITY a \"b\">]><ServerConnection/>"},
        {"other.rud", "<Other/>"},
        {"broken.rud", "<ServerConnection><Catalog>"},
        {"large.rud", "<ServerConnection>" + std::string(kMaxConnectionFileBytes, ' ') + "</ServerConnection>"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.file);
        WriteText(folder_.path() / row.file, row.text);
        ComPtr<IName> name;
        // Only a failure is required, not a certain code, so the parser may report these cases
        // differently.
        EXPECT_TRUE(FAILED(Parse(Text(folder_.path() / row.file), name)));
        EXPECT_FALSE(name);
    }
}

} // namespace
