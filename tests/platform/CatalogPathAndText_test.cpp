/*
 * Checks that paths, objects and shapes keep their meaning when turned into text or bytes. Catalog
 * paths go through one helper and are compared with their lexical normal form. Field sets and data
 * connections are written as XML, and connections also go through a memory stream; what is read
 * back is compared with the original through IClone, mostly in both directions. The polygon and
 * polyline tests ask for the export size first, then fill a buffer of that size. The absolute path
 * cases depend on the working directory of the process.
 */
#include "docmodel/DataConnection.h"
#include "elemfound/XmlSerialize.h"
#include "geometry/Geometry.h"
#include "geometry/ShapeExport.h"
#include "com/stream.h"
#include "com/utf8.h"
#include "oxbase/Clone.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "storefound/IField.h"
#include "storefound/WorkspaceVersioning.h"
#include "toolrunner/StandardizeCatalogPath.h"
#include "viewfound/Tavrin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Returns the normal form of a path and expects success, so the case that must fail calls the
// utility directly. With absolute set, a relative path is completed from the working directory.
std::wstring Standard(const wchar_t* path, bool absolute)
{
    BString standard;
    EXPECT_EQ(S_OK, GeoprocessingUtil::StandardizeCatalogPath(BString(path).get(), standard.put(), absolute));
    return standard.str();
}

TEST(StandardizeCatalogPathTest, PathsBecomeLexicallyNormalAndAbsolute)
{
    // The "." goes, "x" and the ".." after it cancel, and the double slash becomes one, which
    // leaves /data/city.gdb/roads. Nothing here needs to exist on disk.
    EXPECT_EQ(L"/data/city.gdb/roads", Standard(L"/data/./x/../city.gdb//roads", true));
    EXPECT_EQ(L"a/c", Standard(L"a/b/../c", false));
    // Backslashes must become separators before the path is normalised. Otherwise the whole front
    // part would be one name and its ".." would cancel nothing.
    EXPECT_EQ(L"/data/city.gdb/roads", Standard(L"\\data\\x\\..\\city.gdb/roads", true));
    EXPECT_EQ((std::filesystem::current_path() / L"a").wstring(), Standard(L"./a", true));
    // An empty path stays empty even when an absolute one is asked for; it does not turn into the
    // working directory.
    EXPECT_EQ(L"", Standard(L"", true));
    EXPECT_EQ(L"/data/St\u00e4dte & Orte.gpkg/points", Standard(L"/data/x/../St\u00e4dte & Orte.gpkg/./points", true));
    EXPECT_EQ(E_POINTER, GeoprocessingUtil::StandardizeCatalogPath(nullptr, nullptr, true));
}

// Paths at the edge of being normal already: each keeps or loses exactly
// what a lexical normal form does.
TEST(StandardizeCatalogPathTest, NearlyNormalPathsTakeTheirNormalForm)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* standard;
    };
    // A trailing slash stays, and "a/." keeps one because it names a directory. "a/.." leaves
    // nothing, which is written as ".". Names that merely start with dots, such as ".hidden" and
    // "...", are ordinary names and must not be taken for "." or "..".
    const Case cases[] = {
        {L"a/b/", L"a/b/"},    {L"/", L"/"},         {L"//a", L"/a"},          {L"a//b", L"a/b"},
        {L"a/.", L"a/"},       {L"a/..", L"."},      {L"C:\\d\\x.mdb\\n1", L"C:/d/x.mdb/n1"},
        {L".hidden/a", L".hidden/a"}, {L"a/...", L"a/..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.standard, Standard(c.path, false)) << c.path;
    const std::wstring here = WideFromUtf8(std::filesystem::current_path().string());
    // A drive letter is no root on this platform. "C:" counts as an ordinary directory name, so
    // the path is relative and lands below the working directory.
    EXPECT_EQ(here + L"/C:/d/x.mdb/n1", Standard(L"C:\\d\\x.mdb\\n1", true));
    EXPECT_EQ(here + L"/b", Standard(L"a/../b", true));
}

TEST(XmlTextSerializerTest, WritesAnObjectAsOneElementWithoutDeclaration)
{
    ComPtr<IFieldsEdit> fields;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_Fields, fields));
    ComPtr<IFieldEdit> field;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_Field, field));
    // The ampersand is there to be escaped: the text must hold A&amp;B, as checked below.
    ASSERT_EQ(S_OK, field->put_Name(BString(L"A&B").get()));
    ASSERT_EQ(S_OK, fields->AddField(QueryAs<IField>(field.get()).get()));

    ComPtr<IXmlTextSerializer> serializer;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_XmlTextSerializer, serializer));
    BString text;
    ASSERT_EQ(S_OK, serializer->WriteToText(QueryAs<IXMLSerialize>(fields.get()).get(), nullptr, nullptr, text.put()));
    // Finding the element at position 0 shows that no XML declaration or white space comes before
    // it. The blank after the name shows that the name ends there.
    EXPECT_EQ(0u, text.view().find(L"<Fields ")) << text.str();
    EXPECT_NE(std::wstring::npos, text.view().find(L"A&amp;B")) << text.str();
    ComPtr<IXMLSerializeData> parsed;
    // Reading the text with the XML reader shows that it is well formed, which the two searches
    // above can't show.
    EXPECT_EQ(S_OK, CreateXmlReader(text.c_str(), parsed.put()));
    EXPECT_EQ(E_POINTER, serializer->WriteToText(nullptr, nullptr, nullptr, text.put()));
}

TEST(XmlTextSerializerTest, ADataConnectionsTextReadsBackAsThatConnection)
{
    ComPtr<ICIMDataConnection> connection;
    // Both texts hold markup characters, so the comparison at the end fails if either one is
    // escaped or unescaped wrongly.
    ASSERT_EQ(S_OK, CreateDataConnection(BString(L"/data/a&b.gpkg").get(), BString(L"roads <main>").get(),
                                         connection.put()));
    ComPtr<IXmlTextSerializer> serializer;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_XmlTextSerializer, serializer));
    BString text;
    ASSERT_EQ(S_OK, serializer->WriteToText(QueryAs<IXMLSerialize>(connection.get()).get(), nullptr, nullptr,
                                            text.put()));
    EXPECT_EQ(0u, text.view().find(L"<DataConnection")) << text.str();
    ComPtr<IUnknown> object;
    // The caller names no class and gets a bare IUnknown, so the text alone has to tell the reader
    // which object to make. The query below confirms that it was a connection.
    ASSERT_EQ(S_OK, serializer->ReadFromText(text.get(), 0, 0, object.put())) << text.str();
    auto read = QueryAs<ICIMDataConnection>(object.get());
    ASSERT_TRUE(read);
    BString path, dataset;
    EXPECT_EQ(S_OK, read->get_WorkspacePath(path.put()));
    EXPECT_EQ(S_OK, read->get_Dataset(dataset.put()));
    EXPECT_EQ(L"/data/a&b.gpkg", path.view());
    EXPECT_EQ(L"roads <main>", dataset.view());

    // A connection needs both texts. Each pair leaves out one of them, and the refused call must
    // hand out no object.
    for (auto [workspace, name] : {std::pair{L"", L"roads"}, std::pair{L"/data", L""}}) {
        ComPtr<ICIMDataConnection> refused;
        EXPECT_EQ(E_INVALIDARG, CreateDataConnection(BString(workspace).get(), BString(name).get(), refused.put()));
        EXPECT_FALSE(refused);
    }
    // The pointer still held the connection made above. After the failed call it must be empty, so
    // that a caller can't mistake the old object for a result.
    EXPECT_EQ(E_POINTER, Tavrin::GetDataConnectionFromTable(nullptr, connection.put()));
    EXPECT_FALSE(connection);
}

// A connection read back from its stream form and from its XML form.
void StoredCopies(ICIMDataConnection* connection, ComPtr<ICIMDataConnection>& fromStream,
                  ComPtr<ICIMDataConnection>& fromXml)
{
    ComPtr<IStream> stream;
    ASSERT_EQ(S_OK, CreateMemoryStream(stream.put()));
    ASSERT_EQ(S_OK, SaveObject(stream.get(), connection));
    // Saving leaves the stream position behind the written data. Without going back to the start,
    // the load would find nothing to read.
    ASSERT_EQ(S_OK, stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr));
    ASSERT_EQ(S_OK, LoadObject(stream.get(), {CLSID_CIMDataConnection}, fromStream));
    BString xml;
    ASSERT_EQ(S_OK, XmlSerializeObject(connection, L"Item", xml.put()));
    // The element is written as "Item" but read as a DataConnection, so the element's name and the
    // name of the type are independent of each other.
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), L"DataConnection", ICIMDataConnection::iid,
                                         fromXml.put_void()));
}

// A connection persists, copies and compares by its two texts; one made by
// class identifier names neither, and a stored form that names only one
// is refused.
TEST(DataConnectionTest, ItTravelsThroughStreamAndXmlAndComparesByItsTexts)
{
    ComPtr<ICIMDataConnection> connection;
    ASSERT_EQ(S_OK, CreateDataConnection(BString(L"/data/Städte.gpkg").get(), BString(L"roads").get(),
                                         connection.put()));
    auto equal = [](IUnknown* a, IUnknown* b) {
        VARIANT_BOOL same = VARIANT_FALSE;
        EXPECT_EQ(S_OK, QueryAs<IClone>(a)->IsEqual(QueryAs<IClone>(b).get(), &same));
        return same == VARIANT_TRUE;
    };
    ComPtr<ICIMDataConnection> fromStream;
    ComPtr<ICIMDataConnection> fromXml;
    // A failed ASSERT inside StoredCopies only leaves that function. This wrapper ends the test as
    // well, before the loop below uses pointers that were never filled.
    ASSERT_NO_FATAL_FAILURE(StoredCopies(connection.get(), fromStream, fromXml));
    for (IUnknown* copy : {static_cast<IUnknown*>(fromStream.get()), static_cast<IUnknown*>(fromXml.get())}) {
        EXPECT_TRUE(equal(copy, connection.get()));
        EXPECT_TRUE(equal(connection.get(), copy));
    }

    ComPtr<ICIMDataConnection> blank;
    // Creating by class identifier is the way to a connection without texts, since
    // CreateDataConnection refuses empty ones. Assign then has to supply both.
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_CIMDataConnection, blank));
    EXPECT_FALSE(equal(blank.get(), connection.get()));
    ASSERT_EQ(S_OK, QueryAs<IClone>(blank.get())->Assign(QueryAs<IClone>(connection.get()).get()));
    EXPECT_TRUE(equal(blank.get(), connection.get()));
    // The stored form has a workspace path but no dataset. The read must fail as a whole: the next
    // check shows that the connection did not take the new path before the error was found.
    EXPECT_EQ(E_INVALIDARG, XmlDeserializeInto(L"<Item><WorkspacePath>/data</WorkspacePath></Item>", blank.get()));
    EXPECT_TRUE(equal(blank.get(), connection.get()));
}

// The parts a connection was given travel with it through stream, XML and
// copies; a stored form without them, read into a connection that had
// some, leaves it none; a connection without parts keeps its first stream
// version.
TEST(DataConnectionTest, ItsPartsTravelWithItAndCountInComparisons)
{
    ComPtr<ICIMDataConnection> connection;
    ASSERT_EQ(S_OK, CreateDataConnection(BString(L"/data/roads.gdb").get(), BString(L"roads").get(),
                                         connection.put()));
    auto parts = QueryAs<ICIMDataConnectionParts>(connection.get());
    ASSERT_TRUE(parts);
    ASSERT_EQ(S_OK, parts->put_WorkspaceFactoryType(BString(L"File Geodatabase").get(), BString(L"gdb").get()));
    ASSERT_EQ(S_OK, parts->put_WorkspaceConnectionString(BString(L"DATABASE=/data/roads.gdb").get()));
    ASSERT_EQ(S_OK, parts->put_ParentDatasetName(BString(L"Transport").get()));
    // The number is set here so that the standard connection can be asked for it near the end of
    // the test.
    ASSERT_EQ(S_OK, parts->put_DatasetType(5));
    auto equal = [](IUnknown* a, IUnknown* b) {
        VARIANT_BOOL same = VARIANT_FALSE;
        EXPECT_EQ(S_OK, QueryAs<IClone>(a)->IsEqual(QueryAs<IClone>(b).get(), &same));
        return same == VARIANT_TRUE;
    };

    ComPtr<ICIMDataConnection> plain;
    // Workspace and dataset match the first connection exactly, so the parts alone make the
    // difference. Both directions are asked because either side could be the one that overlooks
    // them.
    ASSERT_EQ(S_OK, CreateDataConnection(BString(L"/data/roads.gdb").get(), BString(L"roads").get(), plain.put()));
    EXPECT_FALSE(equal(plain.get(), connection.get()));
    EXPECT_FALSE(equal(connection.get(), plain.get()));

    ComPtr<ICIMDataConnection> fromStream;
    ComPtr<ICIMDataConnection> fromXml;
    ASSERT_NO_FATAL_FAILURE(StoredCopies(connection.get(), fromStream, fromXml));
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(connection.get())->Clone(copy.put()));
    for (IUnknown* other : {static_cast<IUnknown*>(fromStream.get()), static_cast<IUnknown*>(fromXml.get()),
                            static_cast<IUnknown*>(copy.get())}) {
        EXPECT_TRUE(equal(other, connection.get()));
        EXPECT_TRUE(equal(connection.get(), other));
    }
    // Reading the values back shows that they really arrived; a comparison that overlooked one of
    // the parts would not notice its loss.
    BString type, companion;
    ASSERT_EQ(S_OK, QueryAs<ICIMDataConnectionParts>(fromXml.get())->get_WorkspaceFactoryType(type.put(),
                                                                                             companion.put()));
    EXPECT_EQ(L"File Geodatabase", type.str());
    EXPECT_EQ(L"gdb", companion.str());

    // Read into the used connection: the plain form takes its parts away.
    BString plainXml;
    ASSERT_EQ(S_OK, XmlSerializeObject(plain.get(), L"Item", plainXml.put()));
    ASSERT_EQ(S_OK, XmlDeserializeInto(plainXml.c_str(), fromXml.get()));
    EXPECT_TRUE(equal(fromXml.get(), plain.get()));
    ComPtr<IStream> plainStream;
    ASSERT_EQ(S_OK, CreateMemoryStream(plainStream.put()));
    // The object saves itself directly, not through SaveObject, so its version number is the first
    // thing in the stream and can be read on its own.
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(plain.get())->Save(plainStream.get(), FALSE));
    ASSERT_EQ(S_OK, plainStream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr));
    SHORT version = 0;
    ASSERT_EQ(S_OK, OxStreamRead(plainStream.get(), version));
    EXPECT_EQ(1, version);
    // Reading the version moved the position forward. Load needs the stream from the beginning,
    // version included.
    ASSERT_EQ(S_OK, plainStream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr));
    // The target came from a stream with parts, so a load of the form without them has to clear
    // them, not just leave them alone.
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(fromStream.get())->Load(plainStream.get()));
    EXPECT_TRUE(equal(fromStream.get(), plain.get()));

    // The standard view tells the dataset type the parts hold.
    ComPtr<IUnknown> standard;
    ASSERT_EQ(S_OK, QueryAs<ICIMStandardConnectionSource>(connection.get())->get_StandardConnection(standard.put()));
    // Starts at -1 so that a call which succeeded without writing its result could not pass for
    // the expected 5.
    LONG datasetType = -1;
    ASSERT_EQ(S_OK, QueryAs<IStandardDataConnection>(standard.get())->get_DatasetType(&datasetType));
    EXPECT_EQ(5, datasetType);
    // Path and dataset are valid here and only the negative type is wrong. The check after it
    // shows that neither "/a" nor "b" was taken over before the refusal.
    EXPECT_EQ(E_INVALIDARG,
              XmlDeserializeInto(L"<Item><WorkspacePath>/a</WorkspacePath><Dataset>b</Dataset>"
                                 L"<DatasetType>-7</DatasetType></Item>",
                                 connection.get()));
    EXPECT_TRUE(equal(connection.get(), copy.get()));
}

// A copy and its original share their texts until one changes: a change
// through either one, by a part's setter or by reading a stored form into
// it, leaves the other as it was.
TEST(DataConnectionTest, AChangeThroughOneCopyLeavesTheOtherAsItWas)
{
    // The XML text serves as a snapshot of everything a connection stores, so one string
    // comparison notices a change in any stored value.
    const auto saved = [](IUnknown* connection) {
        BString xml;
        EXPECT_EQ(S_OK, XmlSerializeObject(connection, L"Item", xml.put()));
        return xml.str();
    };
    ComPtr<ICIMDataConnection> other;
    ASSERT_EQ(S_OK, CreateDataConnection(BString(L"/elsewhere/b.gpkg").get(), BString(L"b").get(), other.put()));
    using Change = std::function<HRESULT(IUnknown*)>;
    const auto parts = [](IUnknown* connection) { return QueryAs<ICIMDataConnectionParts>(connection); };
    // Each entry takes the connection as an argument, so the same change can be applied to the
    // original or to the copy. The list covers the four setters, Assign from another connection,
    // and reading XML into an existing one.
    const Change changes[] = {
        [&](IUnknown* c) { return parts(c)->put_WorkspaceFactoryType(BString(L"Sql").get(), BString(L"x").get()); },
        [&](IUnknown* c) { return parts(c)->put_WorkspaceConnectionString(BString(L"DATABASE=/x").get()); },
        [&](IUnknown* c) { return parts(c)->put_ParentDatasetName(BString(L"Parent").get()); },
        [&](IUnknown* c) { return parts(c)->put_DatasetType(7); },
        [&](IUnknown* c) { return QueryAs<IClone>(c)->Assign(QueryAs<IClone>(other.get()).get()); },
        [&](IUnknown* c) { return XmlDeserializeInto(saved(other.get()).c_str(), c); },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        // Makes a fresh pair for each direction, so no earlier change affects the next one.
        // Sharing could be undone properly on one side and not on the other.
        for (const bool throughCopy : {true, false}) {
            ComPtr<ICIMDataConnection> original;
            ASSERT_EQ(S_OK, CreateDataConnection(BString(L"/data/a.gpkg").get(), BString(L"a").get(),
                                                 original.put()));
            // Set before cloning, so the copy starts with the same 5. The setter in the list then
            // writes 7, which is a real change.
            ASSERT_EQ(S_OK, parts(original.get())->put_DatasetType(5));
            ComPtr<IClone> copy;
            ASSERT_EQ(S_OK, QueryAs<IClone>(original.get())->Clone(copy.put()));
            // The two pointers have unrelated interface types, so one is cast to give the
            // conditional a common type.
            IUnknown* changed = throughCopy ? static_cast<IUnknown*>(copy.get()) : original.get();
            IUnknown* kept = throughCopy ? original.get() : static_cast<IUnknown*>(copy.get());
            const std::wstring before = saved(kept);
            ASSERT_EQ(S_OK, changes[i](changed)) << i;
            // Shows that the change took effect. Without this, a change that did nothing would let
            // the next check pass for no reason.
            EXPECT_NE(before, saved(changed)) << i << throughCopy;
            EXPECT_EQ(before, saved(kept)) << i << throughCopy;
        }
    }
}

TEST(ShapeExportTest, APolygonExportsOnePartOfItsVertices)
{
    ComPtr<IPointCollection> polygon;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_Polygon, polygon));
    auto shape = QueryAs<IShapeExport>(polygon.get());
    ASSERT_TRUE(shape);
    LONG size = 0;
    ASSERT_EQ(S_OK, shape->get_ExportSize(kShapeExportFlags, &size));
    EXPECT_EQ(8, size); // empty: no part, no point
    ASSERT_EQ(S_OK, polygon->AddPointCoords(1, 2));
    ASSERT_EQ(S_OK, polygon->AddPointCoords(3, -4.5));
    ASSERT_EQ(S_OK, shape->get_ExportSize(kShapeExportFlags, &size));
    // Eight bytes for the two counts, four for the start of the one part, and two points of two
    // eight-byte doubles each: 44 in all.
    ASSERT_EQ(8 + 4 + 32, size);
    std::vector<BYTE> bytes(static_cast<std::size_t>(size));
    // A buffer one byte too small is refused, and so are flags other than the expected ones, even
    // when the size is right.
    EXPECT_EQ(E_INVALIDARG, shape->ExportShape(kShapeExportFlags, size - 1, bytes.data(), nullptr));
    EXPECT_EQ(E_INVALIDARG, shape->ExportShape(1, size, bytes.data(), nullptr));
    ASSERT_EQ(S_OK, shape->ExportShape(kShapeExportFlags, size, bytes.data(), nullptr));
    // One part, two points, and the first part starting at vertex 0, each as a four-byte number
    // with its lowest byte first.
    const std::vector<BYTE> head = {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(head, std::vector<BYTE>(bytes.begin(), bytes.begin() + 12));
    double y = 0;
    // The points start at byte 12. The first x, the first y and the second x take 24 bytes, so the
    // second y, -4.5, is at byte 36.
    std::memcpy(&y, bytes.data() + 12 + 24, sizeof(y)); // this machine is little-endian too
    EXPECT_EQ(-4.5, y);
}

// The sampler reads x and y pairs: a polyline whose vertices carry Z and M
// exports the same bytes as one of x and y alone.
TEST(ShapeExportTest, ZAndMStayOutOfTheExportedShape)
{
    ComPtr<IPointCollectionZM> measured;
    ComPtr<IPointCollection> flat;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_Polyline, measured));
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_Polyline, flat));
    ASSERT_EQ(S_OK, QueryAs<IZAware>(measured.get())->put_ZAware(VARIANT_TRUE));
    ASSERT_EQ(S_OK, QueryAs<IMAware>(measured.get())->put_MAware(VARIANT_TRUE));
    // The Z and M values differ from every x and y, so any of them slipping into the export would
    // show in the bytes.
    ASSERT_EQ(S_OK, measured->AddPointCoordsZM(1, 2, 30, 4));
    ASSERT_EQ(S_OK, measured->AddPointCoordsZM(5, 6, 70, 8));
    ASSERT_EQ(S_OK, flat->AddPointCoords(1, 2));
    ASSERT_EQ(S_OK, flat->AddPointCoords(5, 6));
    std::vector<std::vector<BYTE>> exported;
    for (IUnknown* shape : {static_cast<IUnknown*>(measured.get()), static_cast<IUnknown*>(flat.get())}) {
        auto exporter = QueryAs<IShapeExport>(shape);
        ASSERT_TRUE(exporter);
        LONG size = 0;
        ASSERT_EQ(S_OK, exporter->get_ExportSize(kShapeExportFlags, &size));
        // The size matches that of two flat points, 44 bytes; Z and M add nothing to it.
        EXPECT_EQ(8 + 4 + 32, size);
        std::vector<BYTE> bytes(static_cast<std::size_t>(size));
        LONG written = 0;
        ASSERT_EQ(S_OK, exporter->ExportShape(kShapeExportFlags, size, bytes.data(), &written));
        EXPECT_EQ(size, written);
        exported.push_back(std::move(bytes));
    }
    EXPECT_EQ(exported[0], exported[1]);
}

} // namespace
