// The record set value over real tables: records handed over become an
// in-memory table, copies into a GeoPackage get unique names, stored forms
// and ".dat" files read back, and the JSON descriptions.
#include "tables/GPRecordSet.h"

#include "tables/ListTestClasses.h"

#include "com/stream.h"
#include "docmodel/DataConnection.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/Variant.h"
#include "storefound/INames.h"
#include "storefound/IRecordSet.h"
#include "storefound/IWorkspace.h"
#include "storefound/RecordSetJSON.h"
#include "support/TlsTestServer.h"
#include "support/ScopedDocumentService.h"
#include "support/TemporaryFolders.h"
#include "support/UtilitiesDoubles.h"
#include "toolrunner/Download.h"
#include "support/ValueProbes.h"
#include "values/GPLong.h"
#include "oxbase/StreamHelpers.h"

#include <gdal.h>
#include <ogr_api.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace kavo::testing {
namespace {

// Builds one column definition through the edit interface and hands back its read interface. Only
// string fields get a length, 50 characters; the other types keep what the new object starts with.
// The checks are EXPECT, not ASSERT, because ASSERT can only be used in a function that returns
// void.
ComPtr<IField> NewField(const wchar_t* name, LONG type)
{
    auto field = Create<IFieldEdit>(CLSID_Field);
    EXPECT_EQ(S_OK, field->put_Name(BString(name).get()));
    EXPECT_EQ(S_OK, field->put_Type(type));
    if (type == kavoFieldTypeString) {
        EXPECT_EQ(S_OK, field->put_Length(50));
    }
    return field.query<IField>();
}

// A record set of two rows: an object id, a name and a count.
ComPtr<IRecordSet> TwoRows()
{
    // One object plays two parts: the CLSID_RecordSet instance first makes the table through
    // IRecordSetBuilder, and at the end the same instance is queried for IRecordSet. The rows
    // stored through the table are the rows that the tests later count in the record set.
    auto fields = Create<IFieldsEdit>(CLSID_Fields);
    fields->AddField(NewField(L"OBJECTID", kavoFieldTypeOID).get());
    fields->AddField(NewField(L"Name", kavoFieldTypeString).get());
    fields->AddField(NewField(L"Count", kavoFieldTypeInteger).get());
    auto builder = Create<IRecordSetBuilder>(CLSID_RecordSet);
    ComPtr<ITable> table;
    EXPECT_EQ(S_OK, builder->CreateTable(fields.query<IFields>().get(), table.put()));
    // Each turn creates a row, fills Name and Count and then stores it. The object id is left
    // unset, so a test must not count on particular ids. Other tests rely on there being exactly 2
    // rows and on the text "alpha".
    for (auto [name, count] : {std::pair{L"alpha", 1}, std::pair{L"beta", 2}}) {
        ComPtr<IRow> row;
        EXPECT_EQ(S_OK, table->CreateRow(row.put()));
        // The positions are looked up by name in the finished table, so the code does not depend
        // on the order of the AddField calls above.
        LONG nameIndex = -1, countIndex = -1;
        table->FindField(BString(L"Name").get(), &nameIndex);
        table->FindField(BString(L"Count").get(), &countIndex);
        EXPECT_EQ(S_OK, row->put_Value(nameIndex, Variant::FromString(name).get()));
        EXPECT_EQ(S_OK, row->put_Value(countIndex, Variant::FromI4(count).get()));
        EXPECT_EQ(S_OK, row->Store());
    }
    return builder.query<IRecordSet>();
}



// Gives each test its own folder, a document service and the class registrations. The services and
// registrations are members, so they exist before SetUp and outlast TearDown, while the folder
// lives only from SetUp to TearDown.
class GPRecordSetTest : public ::testing::Test {
protected:
    // Copies are offered to the host's map.
    ScopedDocumentService documents_;

    void SetUp() override
    {
        folder_ = NewTemporaryFolder("veltraxis-recordset-");
    }
    // Runs after the test body has returned, when the body's own pointers to streams, tables and
    // workspaces have been released. This form of remove_all throws if the folder cannot be
    // deleted.
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // A new GeoPackage in the test's folder, opened.
    ComPtr<IWorkspace> NewGeoPackage()
    {
        // Making and opening are two steps: Create takes the folder and the file name apart and
        // yields only a workspace name, then OpenFromFile takes the full path. The file name is
        // fixed, which works because each test has a folder of its own.
        auto factory = Create<IWorkspaceFactory>(CLSID_SqlWorkspaceFactory);
        ComPtr<IWorkspaceName> made;
        EXPECT_EQ(S_OK, factory->Create(BString(folder_.wstring()).get(), BString(L"out.gpkg").get(), nullptr, 0,
                                        made.put()));
        ComPtr<IWorkspace> workspace;
        EXPECT_EQ(S_OK,
                  factory->OpenFromFile(BString((folder_ / "out.gpkg").wstring()).get(), 0, workspace.put()));
        return workspace;
    }

    // Every call makes a new value over new records. A value remembers the workspace it was copied
    // into, so tests that need one without such a past call this again instead of reusing an
    // earlier one.
    ComPtr<IGPRecordSet2> Held()
    {
        auto value = Create<IGPRecordSet2>(CLSID_GPRecordSet);
        EXPECT_EQ(S_OK, value->putref_RecordSet(TwoRows().get()));
        return value;
    }

    ScopedListClasses classes_;
    ScopedClass recordSet_{CLSID_GPRecordSet, ScopedClass::Plain<GPRecordSet>()};
    ScopedClass recordSetType_{CLSID_GPRecordSetType, ScopedClass::Plain<GPRecordSetType>()};
    std::filesystem::path folder_;
};

TEST_F(GPRecordSetTest, RecordsHandedOverBecomeAnInMemoryTable)
{
    auto value = Held();
    BString oid;
    EXPECT_EQ(S_OK, value->get_OIDFieldName(oid.put()));
    EXPECT_EQ(L"OBJECTID", oid.view());
    BString text;
    // The table name behind the prefix is made by the value, so only the prefix is checked here.
    // The catalog path below must then give the very same text.
    ASSERT_EQ(S_OK, value.query<IGPValue>()->GetAsText(text.put()));
    EXPECT_TRUE(text.view().starts_with(L"in_memory\\")) << std::wstring(text.view());
    BString path;
    ASSERT_EQ(S_OK, value.query<IDataElement>()->get_CatalogPath(path.put()));
    EXPECT_EQ(text.view(), path.view());
    // Starts as the opposite of the expected answer, so a call that returns S_OK without writing
    // its result fails the check. The other flags in these tests are preset in the same way where
    // it matters.
    VARIANT_BOOL empty = VARIANT_TRUE;
    EXPECT_EQ(S_OK, value.query<IGPValue>()->IsEmpty(&empty));
    EXPECT_FALSE(empty);

    // Non-service text, a table's path included, empties the value.
    ComPtr<IGPMessage> message;
    // The text handed in is the value's own path from above. Even that is not resolved back to the
    // table: the call succeeds, and the records held before are gone.
    EXPECT_EQ(S_OK, value.query<IGPValue>()->SetAsText(path.get(), message.put()));
    EXPECT_EQ(S_OK, value.query<IGPValue>()->IsEmpty(&empty));
    EXPECT_TRUE(empty);
}

TEST_F(GPRecordSetTest, CopiesIntoAGeoPackageTakeUniqueNames)
{
    auto workspace = NewGeoPackage();
    ASSERT_TRUE(workspace);
    auto features = workspace.query<IFeatureWorkspace>();
    auto fields = Create<IFieldsEdit>(CLSID_Fields);
    fields->AddField(NewField(L"OBJECTID", kavoFieldTypeOID).get());
    // Both the cleaned name and its first numbered form are occupied. In "My Table (1)" the blank
    // and each parenthesis become one underscore, which gives My_Table__1_. That is taken, and so
    // is My_Table__1_1, so the copy must land in My_Table__1_2, the name opened below.
    for (const wchar_t* taken : {L"My_Table__1_", L"My_Table__1_1"}) {
        ComPtr<ITable> table;
        ASSERT_EQ(S_OK, features->CreateTable(BString(taken).get(), fields.query<IFields>().get(), table.put()));
    }

    auto value = Held();
    BString text;
    // Asking for the text gives the value a table in another workspace first. The copy must still
    // be made, so the S_FALSE further down comes from having copied into this workspace and not
    // from owning some table already.
    ASSERT_EQ(S_OK, value.query<IGPValue>()->GetAsText(text.put())); // an earlier in-memory table
    auto impl = value.query<IGPRecordSetImpl>();
    BString added;
    ASSERT_EQ(S_OK, impl->CopyToWorkspace(workspace.get(), BString(L"My Table (1)").get(), added.put()));
    // The map's name of the copy.
    EXPECT_TRUE(added.view().starts_with(L"CIMPATH=map/member")) << std::wstring(added.view());
    ComPtr<ITable> copy;
    ASSERT_EQ(S_OK, features->OpenTable(BString(L"My_Table__1_2").get(), copy.put()));
    LONG rows = 0;
    EXPECT_EQ(S_OK, copy->RowCount(nullptr, &rows));
    EXPECT_EQ(2, rows);
    // Copied once into this workspace: a second copy does nothing.
    EXPECT_EQ(S_FALSE, impl->CopyToWorkspace(workspace.get(), BString(L"My Table (1)").get(), added.put()));
    // A new value is used because the one above already counts as copied into this workspace and
    // could answer S_FALSE before its name is looked at. A semicolon or a path to a parent folder
    // is refused outright, unlike blanks and parentheses, which are replaced.
    auto fresh = Held();
    EXPECT_EQ(E_INVALIDARG,
              fresh.query<IGPRecordSetImpl>()->CopyToWorkspace(workspace.get(), BString(L"a;b").get(), added.put()));
    EXPECT_EQ(E_INVALIDARG, fresh.query<IGPRecordSetImpl>()->CopyToWorkspace(workspace.get(),
                                                                             BString(L"..\\up").get(), added.put()));
    // A caller that wants no added text still has the copy offered.
    EXPECT_EQ(S_OK, Held().query<IGPRecordSetImpl>()->CopyToWorkspace(workspace.get(), BString(L"untold").get(),
                                                                       nullptr));
}

TEST_F(GPRecordSetTest, CopiesAreOfferedToTheMapAsTheirDataConnection)
{
    // The real utilities object makes the table elements; the double
    // stands in for a host with a map.
    auto real = Create<IGPUtilities4>(CLSID_GPUtilities);
    // Comes after the real utilities object has been created, so that the object kept in "real" is
    // not itself one of the doubles.
    ScopedUtilitiesDoubles doubles;
    DataPathHooks paths;
    // The lambda holds its own reference to the real object, which therefore lives as long as the
    // hook does.
    paths.getDataElementFromName = [real](IName* name, IDataElement** element) {
        return real->GetDataElementFromName(name, element);
    };
    ScopedUtilitiesDoubles::SetDataPathHooks(std::move(paths));
    auto workspace = NewGeoPackage();
    ASSERT_TRUE(workspace);
    BString workspacePath;
    ASSERT_EQ(S_OK, workspace->get_PathName(workspacePath.put()));
    ComPtr<IXmlTextSerializer> serializer;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_XmlTextSerializer, serializer));

    // One row for each kind of answer the map can give. "name" is what the caller asks for and
    // "table" the cleaned name expected on disk, so "Refused (2)" becomes Refused__2_. Both
    // failure codes of the map come out of CopyToWorkspace as the same E_FAIL.
    struct Case {
        const wchar_t* name;
        const wchar_t* table;
        HRESULT answer; // the map's
        const wchar_t* added;
        HRESULT expected;
    };
    const Case cases[] = {
        {L"Added Table", L"Added_Table", S_OK, L"map member of the copy", S_OK},
        {L"Refused (2)", L"Refused__2_", E_ACCESSDENIED, L"", E_FAIL},
        {L"No Map", L"No_Map", E_NOTIMPL, L"", E_FAIL},
    };
    for (const Case& c : cases) {
        std::wstring handed;
        // Preset to a text the hook would not deliver, so the check for an empty second argument
        // also fails if the hook was never called.
        std::wstring second = L"unset";
        ProjectHooks project;
        // Captures this turn's locals by reference, so it may only run within the turn. The next
        // turn installs a new hook before it makes its own copy.
        project.addDataToMap = [&](BSTR connection, BSTR name, BSTR* added) {
            handed = BstrView(connection);
            second = BstrView(name);
            // Writes the result only for the row that has a text. In the other rows the caller's
            // string stays untouched and must come out empty. The string is allocated with
            // SysAllocString because the receiver of a BSTR result has to free it.
            if (added && *c.added)
                *added = SysAllocString(c.added);
            return c.answer;
        };
        ScopedUtilitiesDoubles::SetProjectHooks(std::move(project));

        BString added;
        EXPECT_EQ(c.expected, Held().query<IGPRecordSetImpl>()->CopyToWorkspace(workspace.get(),
                                                                                BString(c.name).get(), added.put()))
            << c.name;
        EXPECT_EQ(c.added, added.view()) << c.name;
        EXPECT_EQ(L"", second) << c.name;
        // The text handed over names the copy, which stays on disk whatever
        // the map answered.
        ComPtr<IUnknown> object;
        // The text is read back into an object and its properties are compared, so the test does
        // not depend on how the XML is laid out. An ASSERT is needed, since the lines below use
        // the object.
        ASSERT_EQ(S_OK, serializer->ReadFromText(BString(handed).get(), 0, 0, object.put())) << handed;
        auto connection = QueryAs<ICIMDataConnection>(object.get());
        ASSERT_TRUE(connection);
        BString path, dataset;
        EXPECT_EQ(S_OK, connection->get_WorkspacePath(path.put()));
        EXPECT_EQ(S_OK, connection->get_Dataset(dataset.put()));
        EXPECT_EQ(workspacePath.view(), path.view());
        EXPECT_EQ(c.table, dataset.view());
        ComPtr<ITable> copy;
        // The table is opened in all three rows, also where CopyToWorkspace returned E_FAIL. A
        // caller that gets E_FAIL can therefore not conclude that nothing was written.
        EXPECT_EQ(S_OK, workspace.query<IFeatureWorkspace>()->OpenTable(dataset.get(), copy.put())) << c.name;
    }
}

TEST_F(GPRecordSetTest, StoredFormsAndRecordSetFilesReadBack)
{
    auto value = Held();
    ComPtr<IStream> stream;
    ASSERT_EQ(S_OK, CreateMemoryStream(stream.put()));
    ASSERT_EQ(S_OK, SaveObject(stream.get(), value.get()));
    // Saving leaves the stream positioned behind the last byte written. Without the move back to
    // the start, the load would begin at the end and find nothing.
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ComPtr<IGPRecordSet2> loaded;
    ASSERT_EQ(S_OK, LoadObject(stream.get(), {CLSID_GPRecordSet}, loaded));
    VARIANT_BOOL equal = VARIANT_FALSE;
    EXPECT_EQ(S_OK, value.query<IClone>()->IsEqual(loaded.query<IClone>().get(), &equal));
    EXPECT_TRUE(equal);

    // The same bytes as a ".dat" file; read on first need, left in place.
    const std::filesystem::path file = folder_ / "records.DAT";
    {
        // The stream lives in a scope of its own so that the file is released before the value
        // below reads it. The later blocks that write files do the same.
        ComPtr<IStream> out;
        ASSERT_EQ(S_OK, CreateFileStream(file.wstring().c_str(), "w", out.put()));
        ASSERT_EQ(S_OK, SaveObject(out.get(), value.get()));
    }
    auto fromFile = Create<IGPRecordSetImpl>(CLSID_GPRecordSet);
    // Setting the path does not judge the file: the file of another class further down is accepted
    // at this point too and fails only when its content is needed. The ending is recognised in
    // capitals here and in small letters below.
    ASSERT_EQ(S_OK, fromFile->put_SourcePath(BString(file.wstring()).get()));
    ComPtr<IRecordSet> records;
    ASSERT_EQ(S_OK, fromFile.query<IGPRecordSet2>()->get_RecordSet(records.put()));
    ASSERT_TRUE(records);
    BString source;
    // Once the records have been read, the path is dropped and the value stands on the records
    // alone. It no longer depends on the file, although the file still exists.
    EXPECT_EQ(S_OK, fromFile->get_SourcePath(source.put()));
    EXPECT_TRUE(source.view().empty());
    EXPECT_TRUE(std::filesystem::exists(file));

    // A file of another class is refused, and the failure is passed on.
    const std::filesystem::path other = folder_ / "long.dat";
    {
        // A stored long is a complete object stream, so the file is readable as such. What makes
        // it unfit is the class of the object inside.
        auto number = Create<IGPValue>(CLSID_GPLong);
        ComPtr<IStream> out;
        ASSERT_EQ(S_OK, CreateFileStream(other.wstring().c_str(), "w", out.put()));
        ASSERT_EQ(S_OK, SaveObject(out.get(), number.get()));
    }
    auto refused = Create<IGPRecordSetImpl>(CLSID_GPRecordSet);
    ASSERT_EQ(S_OK, refused->put_SourcePath(BString(other.wstring()).get()));
    EXPECT_TRUE(FAILED(refused.query<IGPRecordSet2>()->get_RecordSet(records.put())));
    BString text;
    // The same value is asked again by way of another method. It has to report a failure once more
    // and must not pass for an empty value after the first attempt.
    EXPECT_TRUE(FAILED(refused.query<IGPValue>()->GetAsText(text.put())));

    // A file of a service value whose service cannot be reached: the copy
    // fails and leaves nothing of the service behind.
    const std::filesystem::path service = folder_ / "service.dat";
    {
        // The value is filled from XML, which brings the layer definition along, so it can be
        // stored without any connection. The service is needed only when the records are asked
        // for, and that is the step that fails below.
        auto stored = Create<IGPValue>(CLSID_GPRecordSet);
        const std::wstring xml =
            L"<Value xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xsi:type='typens:GPRecordSet' "
            L"xmlns:typens='http://www.kavo.com/schemas/Terrix/3.7'><IsEmpty>false</IsEmpty>"
            L"<URL>https://127.0.0.1:9/rest/services/A/FeatureServer/0</URL>"
            L"<LayerDefinition>{\"name\":\"A\"}</LayerDefinition></Value>";
        ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), stored.get()));
        ComPtr<IStream> out;
        ASSERT_EQ(S_OK, CreateFileStream(service.wstring().c_str(), "w", out.put()));
        ASSERT_EQ(S_OK, SaveObject(out.get(), stored.get()));
    }
    auto unreachable = Create<IGPRecordSetImpl>(CLSID_GPRecordSet);
    ASSERT_EQ(S_OK, unreachable->put_SourcePath(BString(service.wstring()).get()));
    // The file itself reads well here; the failure comes from the service named inside it. The
    // address must not stay behind in the value, which is why HasURL is asked afterwards.
    EXPECT_TRUE(FAILED(unreachable.query<IGPRecordSet2>()->get_RecordSet(records.put())));
    VARIANT_BOOL hasURL = VARIANT_TRUE;
    unreachable.query<IGPRecordSet2>()->get_HasURL(&hasURL);
    EXPECT_FALSE(hasURL);

    // A text file that exists is no record-set file: S_FALSE, still empty.
    const std::filesystem::path notes = folder_ / "notes.txt";
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before its path is given to the value.
    std::ofstream(notes) << "text";
    auto plain = Create<IGPRecordSetImpl>(CLSID_GPRecordSet);
    ASSERT_EQ(S_OK, plain->put_SourcePath(BString(notes.wstring()).get()));
    VARIANT_BOOL empty = VARIANT_FALSE;
    EXPECT_EQ(S_OK, plain.query<IGPValue>()->IsEmpty(&empty));
    EXPECT_TRUE(empty);
}

// A stored value's own source path is not followed: neither a file that
// names itself nor one that names another record-set file is read further.
TEST_F(GPRecordSetTest, RecordSetFilesDoNotChain)
{
    const std::filesystem::path held = folder_ / "held.dat";
    const std::filesystem::path self = folder_ / "self.dat";
    const std::filesystem::path next = folder_ / "next.dat";
    // Writes one object to a file. The stream is released when the lambda returns, so each file is
    // complete before another value reads it. The ASSERTs are allowed because the lambda returns
    // nothing.
    const auto store = [](const std::filesystem::path& file, IUnknown* value) {
        ComPtr<IStream> out;
        ASSERT_EQ(S_OK, CreateFileStream(file.wstring().c_str(), "w", out.put()));
        ASSERT_EQ(S_OK, SaveObject(out.get(), value));
    };
    // Returns a value that knows a path but has not read it yet. It serves both to make the files
    // that name other files and to read them back in the loop.
    const auto naming = [](const std::filesystem::path& file) {
        auto value = Create<IGPRecordSetImpl>(CLSID_GPRecordSet);
        EXPECT_EQ(S_OK, value->put_SourcePath(BString(file.wstring()).get()));
        return value;
    };
    // This file is written first and really holds two rows. If the path stored in "next" were
    // followed, records would turn up, so their absence below cannot be put down to a missing
    // target.
    store(held, Held().get());
    store(self, naming(self).get());
    store(next, naming(held).get());
    for (const auto& file : {self, next}) {
        auto value = naming(file);
        ComPtr<IRecordSet> records;
        // The call succeeds and yields no records: the outer file is read, and the path stored in
        // it is dropped with the result left empty. Following the path in "self" would lead back
        // to the same file again and again.
        EXPECT_EQ(S_OK, value.query<IGPRecordSet2>()->get_RecordSet(records.put())) << file;
        EXPECT_FALSE(records) << file;
        BString source;
        EXPECT_EQ(S_OK, value->get_SourcePath(source.put()));
        EXPECT_TRUE(source.view().empty()) << file;
    }
}

TEST_F(GPRecordSetTest, RecordSetFilesFromHttpsAddresses)
{
    std::map<std::string, TlsTestServer::Response> answers;
    answers["/records.DAT"] = {200, SavedObjectBytes(Held().get()), {}, false};
    answers["/long.dat"] = {200, SavedObjectBytes(Create<IGPValue>(CLSID_GPLong).get()), {}, false};
    // The body is 200000 bytes long, twice the first limit handed to AllowDownloads below, so this
    // download has to be cut off.
    answers["/big.dat"] = {200, std::string(200000, 'x'), {}, false};
    answers["/stall.dat"] = {200, {}, {}, true};
    // The handler reads the map by reference. The map is declared before the server, so it is
    // destroyed after it and stays valid for as long as the server can answer.
    TlsTestServer server([&](const TlsTestServer::Request& request) {
        // Cuts the target at the question mark, so "/records.DAT?x=.json" is looked up as
        // "/records.DAT". Without a question mark, find returns npos and substr keeps the whole
        // target. Paths that are not in the map get a 404, which the "missing" case relies on.
        const std::string path = request.target.substr(0, request.target.find('?'));
        const auto found = answers.find(path);
        return found == answers.end() ? TlsTestServer::Response{404, {}, {}, false} : found->second;
    });
    ASSERT_TRUE(server.ready());
    server.AllowDownloads(100000, 2);
    // Taken before the first fetch, so the later checks compare with what was already there and do
    // not demand zero files.
    const std::size_t before = DownloadFilesLeft();

    auto fromServer = [&](const std::wstring& address) {
        auto value = Create<IGPRecordSetImpl>(CLSID_GPRecordSet);
        EXPECT_EQ(S_OK, value->put_SourcePath(BString(address).get()));
        return value;
    };
    // The address part ends in ".dat"; a query part may follow.
    auto loaded = fromServer(server.Url("/records.DAT?x=.json"));
    ComPtr<IRecordSet> records;
    // The query ends in ".json" on purpose: it must play no part in deciding whether the address
    // names a record-set file.
    ASSERT_EQ(S_OK, loaded.query<IGPRecordSet2>()->get_RecordSet(records.put()));
    ASSERT_TRUE(records);
    LONG rows = 0;
    records->get_RowCount(&rows);
    EXPECT_EQ(2, rows);
    BString source;
    loaded->get_SourcePath(source.put());
    EXPECT_TRUE(source.view().empty());

    // An address whose address part is no ".dat" is not fetched.
    const int connections = server.connections();
    // The reverse of the address above, with ".dat" only in the query. This is not a failure: the
    // value answers S_OK and is empty, and the connection count does not move.
    auto ignored = fromServer(server.Url("/records.json?f=.dat"));
    VARIANT_BOOL empty = VARIANT_FALSE;
    EXPECT_EQ(S_OK, ignored.query<IGPValue>()->IsEmpty(&empty));
    EXPECT_TRUE(empty);
    EXPECT_EQ(connections, server.connections());

    // Refused before connecting, refused by the caps, or of another class:
    // the failure is passed on, nothing is fetched again, no file is left.
    struct Case {
        const char* what;
        std::wstring address;
        // Tells whether the attempt reaches the server at all. Only the plain http address is
        // turned away before a connection is made.
        bool connects;
    };
    const Case failures[] = {
        {"plain http", server.Url("/records.DAT", "http"), false},
        {"oversized", server.Url("/big.dat"), true},
        {"stalled", server.Url("/stall.dat"), true},
        {"another class", server.Url("/long.dat"), true},
        {"missing", server.Url("/gone.dat"), true},
    };
    for (const Case& c : failures) {
        // Read anew in each turn, because the earlier failures have already added their own
        // connections to the server's total.
        const int made = server.connections();
        auto value = fromServer(c.address);
        ComPtr<IRecordSet> none;
        EXPECT_TRUE(FAILED(value.query<IGPRecordSet2>()->get_RecordSet(none.put()))) << c.what;
        EXPECT_FALSE(none) << c.what;
        BString text;
        EXPECT_TRUE(FAILED(value.query<IGPValue>()->GetAsText(text.put()))) << c.what;
        // Two calls were made on the value, get_RecordSet and GetAsText, but at most one
        // connection may be counted, so the first failure has to be remembered. If the count was 5
        // before, it must be 6 after the oversized file and still 5 after the plain http address.
        EXPECT_EQ(made + (c.connects ? 1 : 0), server.connections()) << c.what;
        // Downloads that were cut off or turned out unusable must be removed again, so the count
        // returns to the one taken before the first fetch.
        EXPECT_EQ(before, DownloadFilesLeft()) << c.what;
    }
}

// A feature service layer of two roads on the loopback server.
TlsTestServer::Response RoadsService(const TlsTestServer::Request& request)
{
    // One field list goes into both answers, so the layer definition and the query result describe
    // the same columns.
    constexpr char kFields[] =
        R"("fields":[{"name":"OBJECTID","type":"OID"},{"name":"Name","type":"String","length":50}])";
    const std::string layer = "/rest/services/Roads/FeatureServer/0";
    // The whole target is compared, query included, so the handler also fixes the exact requests
    // the value has to send; anything else gets a 404. The definition carries a "capabilities"
    // entry that the test expects to be missing from the value's own definition.
    if (request.target == layer + "?f=json")
        return {200,
                std::string(R"({"name":"Roads","geometryType":"kavoGeometryPolyline","objectIdField":"OBJECTID",)") +
                    kFields + R"(,"capabilities":"Query"})",
                {},
                false};
    if (request.target == layer + "/query?where=1%3D1&outFields=*&f=json")
        return {200,
                std::string("{") + kFields + R"(,"records":[{"OBJECTID":1,"Name":"Main"},{"OBJECTID":2,"Name":"High"}]})",
                {},
                false};
    return {404, {}, {}, false};
}

TEST_F(GPRecordSetTest, ServiceLayerIsFetchedOnFirstNeedOnly)
{
    TlsTestServer server(&RoadsService);
    ASSERT_TRUE(server.ready());
    server.AllowDownloads();
    const std::wstring url = server.Url("/rest/services/Roads/FeatureServer/0");

    auto value = Create<IGPRecordSet2>(CLSID_GPRecordSet);
    // The definition is loaded within this call, the records are not. The token is given here once
    // and must then accompany the later request for the records as well.
    ASSERT_EQ(S_OK, value->SetURL(BString(url).get(), BString(L"tok3n").get(), nullptr));
    EXPECT_EQ(1, server.connections()); // the definition only
    auto describe = value.query<IGPDescribe>();
    Variant shape, path;
    // Answered from the layer definition: the "kavoGeometryPolyline" sent by the server comes out
    // as "Polyline", without its prefix.
    ASSERT_EQ(S_OK, describe->Describe(BString(L"shapeType").get(), shape.put()));
    EXPECT_EQ(std::wstring(L"Polyline"), shape.get().bstrVal);
    ASSERT_EQ(S_OK, describe->Describe(BString(L"catalogpath").get(), path.put()));
    EXPECT_EQ(url, path.get().bstrVal);
    BString definition;
    ASSERT_EQ(S_OK, value.query<IGPRecordSetImpl>()->get_LayerDefinition(definition.put()));
    // The value does not keep the server's answer word for word. The layer's name survives, while
    // the "capabilities" entry is left out.
    EXPECT_NE(std::wstring::npos, definition.view().find(L"\"Roads\""));
    EXPECT_EQ(std::wstring::npos, definition.view().find(L"capabilities"));
    BString oid;
    value->get_OIDFieldName(oid.put());
    EXPECT_EQ(L"OBJECTID", oid.view());

    ComPtr<IRecordSet> records;
    ASSERT_EQ(S_OK, value->get_RecordSet(records.put()));
    LONG rows = 0;
    records->get_RowCount(&rows);
    EXPECT_EQ(2, rows);
    // One connection for the definition and one for the records. The descriptions, the layer
    // definition and the object id name asked for in between must therefore have cost none.
    EXPECT_EQ(2, server.connections());
    // The token travels in a header, never in an address.
    for (const auto& request : server.requests()) {
        EXPECT_EQ("Bearer tok3n", request.headers.at("authorization"));
        EXPECT_EQ(std::string::npos, request.target.find("tok3n"));
    }

    // Stored and read back, in the stream and in XML: the definition is
    // applied without a connection; the records are fetched again on need.
    auto loaded = Create<IGPRecordSet2>(CLSID_GPRecordSet);
    // LoadFrom and XmlDeserializeInto each fill an existing empty value, one from the binary
    // stream and one from XML. The loop below holds both to the same expectations.
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), kavo::testing::SavedBytes(value.get())));
    auto read = Create<IGPRecordSet2>(CLSID_GPRecordSet);
    ASSERT_EQ(S_OK, XmlDeserializeInto(XmlOf(value.get(), L"Value").c_str(), read.get()));
    EXPECT_EQ(2, server.connections());
    for (auto& copy : {loaded, read}) {
        BString text, token;
        ASSERT_EQ(S_OK, copy.query<IGPValue>()->GetAsText(text.put()));
        EXPECT_EQ(url, text.view());
        ASSERT_EQ(S_OK, copy->GetURL(text.put(), token.put(), nullptr));
        EXPECT_EQ(nullptr, token.get()); // never stored
        copy->get_OIDFieldName(oid.put());
        EXPECT_EQ(L"OBJECTID", oid.view());
        VARIANT_BOOL equal = VARIANT_FALSE;
        // The original still has its token and the copy has none, yet they count as equal: the
        // token takes no part in the comparison.
        EXPECT_EQ(S_OK, value.query<IClone>()->IsEqual(copy.query<IClone>().get(), &equal));
        EXPECT_TRUE(equal);
    }
    EXPECT_EQ(2, server.connections());
    ComPtr<IRecordSet> fetched;
    ASSERT_EQ(S_OK, loaded->get_RecordSet(fetched.put()));
    // The count goes from 2 to 4, so the first fetch of a loaded value takes two connections
    // although it already has a definition. The copy has no token, and the handler answers it all
    // the same because it looks only at the target.
    EXPECT_EQ(4, server.connections());

    // The same address again, in other letter case, changes nothing.
    ComPtr<IGPMessage> message;
    // The whole address is put in capitals, path included. The handler compares targets exactly
    // and would answer such a path with 404, so S_OK and an unchanged count show that nothing was
    // requested.
    std::wstring upper = url;
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(std::towupper(c));
    EXPECT_EQ(S_OK, loaded.query<IGPValue>()->SetAsText(BString(upper).get(), message.put()));
    EXPECT_EQ(4, server.connections());

    // A service address over plain http is refused without a connection:
    // error 823, and the value is left empty.
    auto plain = Create<IGPValue>(CLSID_GPRecordSet);
    // Cleared so that the error code read below belongs to this refusal and not to the SetAsText
    // call above.
    message.reset();
    const HRESULT refused =
        plain->SetAsText(BString(server.Url("/rest/services/Roads/FeatureServer/0", "http")).get(), message.put());
    EXPECT_EQ(Download::kRefused, refused);
    LONG code = 0;
    message->get_ErrorCode(&code);
    EXPECT_EQ(kMessageServiceNotLoaded, code);
    VARIANT_BOOL hasURL = VARIANT_TRUE;
    plain.query<IGPRecordSet2>()->get_HasURL(&hasURL);
    EXPECT_FALSE(hasURL);
    EXPECT_EQ(4, server.connections());
}

// A table "roads" of two rows (name, lanes) written by GDAL into a new
// GeoPackage.
void WriteGeoPackage(const std::filesystem::path& path)
{
    // The drivers have to be registered before GDALGetDriverByName can find one. Calling this more
    // than once does no harm.
    GDALAllRegister();
    // Width, height and band count of zero with an unknown data type make a data set without
    // raster content, to hold only tables.
    GDALDatasetH dataset =
        GDALCreate(GDALGetDriverByName("GPKG"), path.string().c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(nullptr, dataset);
    // wkbNone makes the layer a plain table with no geometry column.
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "roads", nullptr, wkbNone, nullptr);
    for (auto [name, type] : {std::pair{"name", OFTString}, std::pair{"lanes", OFTInteger}}) {
        OGRFieldDefnH field = OGR_Fld_Create(name, type);
        ASSERT_EQ(OGRERR_NONE, OGR_L_CreateField(layer, field, TRUE));
        // The layer has made its own copy of the definition, so this one still belongs to the
        // caller and must be destroyed here. The same holds for the features in the loop below.
        OGR_Fld_Destroy(field);
    }
    for (auto [name, lanes] : {std::pair{"Main", 2}, std::pair{"High", 4}}) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        // Indexes 0 and 1 follow the order in which the fields were created above, name and then
        // lanes. The row's own id is not counted among them.
        OGR_F_SetFieldString(feature, 0, name);
        OGR_F_SetFieldInteger(feature, 1, lanes);
        ASSERT_EQ(OGRERR_NONE, OGR_L_CreateFeature(layer, feature));
        OGR_F_Destroy(feature);
    }
    // Closing writes out what is still buffered and frees the data set. Until then the file may be
    // incomplete for another reader.
    GDALClose(dataset);
}

ComPtr<ITable> OpenTable(REFCLSID factoryClass, const std::filesystem::path& workspacePath, const wchar_t* table)
{
    auto factory = Create<IWorkspaceFactory>(factoryClass);
    ComPtr<IWorkspace> workspace;
    EXPECT_EQ(S_OK, factory->OpenFromFile(BString(workspacePath.wstring()).get(), 0, workspace.put()));
    ComPtr<ITable> opened;
    // If the workspace did not open, the failure has been recorded and a null table is returned
    // instead of querying a null pointer. Callers therefore test the result before they use it.
    if (workspace) {
        EXPECT_EQ(S_OK, workspace.query<IFeatureWorkspace>()->OpenTable(BString(table).get(), opened.put()));
    }
    return opened;
}

TEST_F(GPRecordSetTest, TablesOfTextFilesAndGeoPackagesBecomeRecordSets)
{
    // The same names and numbers as WriteGeoPackage puts into its table, so one set of checks fits
    // both sources. The first line gives the column names. For text files the folder is the
    // workspace and the file is the table; for the GeoPackage the file is the workspace.
    std::ofstream(folder_ / "roads.csv") << "name,lanes\nMain,2\nHigh,4\n";
    WriteGeoPackage(folder_ / "data.gpkg");
    struct Source {
        const char* what;
        ComPtr<ITable> table;
    };
    const Source sources[] = {
        {"csv", OpenTable(CLSID_TextFileWorkspaceFactory, folder_, L"roads.csv")},
        {"geopackage", OpenTable(CLSID_SqlWorkspaceFactory, folder_ / "data.gpkg", L"roads")},
    };
    for (const Source& source : sources) {
        ASSERT_TRUE(source.table) << source.what;
        auto builder = Create<IRecordSetBuilder>(CLSID_RecordSet);
        // Here the record set is laid over an existing table, whereas TwoRows has the builder
        // create a new one.
        ASSERT_EQ(S_OK, builder->SetSourceTable(source.table.get(), nullptr)) << source.what;
        auto value = Create<IGPRecordSet2>(CLSID_GPRecordSet);
        ASSERT_EQ(S_OK, value->putref_RecordSet(builder.query<IRecordSet>().get())) << source.what;
        ComPtr<IRecordSet> records;
        ASSERT_EQ(S_OK, value->get_RecordSet(records.put()));
        LONG rows = 0;
        records->get_RowCount(&rows);
        EXPECT_EQ(2, rows) << source.what;
        Variant json;
        ASSERT_EQ(S_OK, value.query<IGPDescribe>()->Describe(BString(L"JSON").get(), json.put())) << source.what;
        const std::wstring text(json.get().bstrVal);
        // The search text has no blank after the colon, so it relies on the compact form that
        // "JSON" returns.
        EXPECT_NE(std::wstring::npos, text.find(L"\"name\":\"High\"")) << source.what;
        // Aliases are left out of the description.
        EXPECT_EQ(std::wstring::npos, text.find(L"\"alias\"")) << source.what;
        // The stored value keeps the rows themselves, not the file.
        auto loaded = Create<IGPRecordSet2>(CLSID_GPRecordSet);
        ASSERT_EQ(S_OK, LoadFrom(loaded.get(), kavo::testing::SavedBytes(value.get()))) << source.what;
        ComPtr<IRecordSet> reread;
        ASSERT_EQ(S_OK, loaded->get_RecordSet(reread.put()));
        reread->get_RowCount(&rows);
        EXPECT_EQ(2, rows) << source.what;
    }
}

TEST_F(GPRecordSetTest, CopiesIntoNewWorkspacesOfEveryKindReopen)
{
    // The shapefile workspace is just a folder and has no Create step below, so it must exist
    // before the factory opens it.
    std::filesystem::create_directories(folder_ / "shapes");
    struct Target {
        const char* what;
        const CLSID* factory;
        const wchar_t* file; // made by the factory; none for a folder
        std::filesystem::path path;
    };
    const Target targets[] = {
        {"file geodatabase", &CLSID_FileGDBWorkspaceFactory, L"out.gdb", folder_ / "out.gdb"},
        {"geopackage", &CLSID_SqlWorkspaceFactory, L"out.gpkg", folder_ / "out.gpkg"},
        {"shapefile folder", &CLSID_ShapefileWorkspaceFactory, nullptr, folder_ / "shapes"},
    };
    for (const Target& target : targets) {
        auto factory = Create<IWorkspaceFactory>(*target.factory);
        if (target.file) {
            ComPtr<IWorkspaceName> made;
            ASSERT_EQ(S_OK, factory->Create(BString(folder_.wstring()).get(), BString(target.file).get(), nullptr, 0,
                                            made.put()))
                << target.what;
        }
        ComPtr<IWorkspace> workspace;
        ASSERT_EQ(S_OK, factory->OpenFromFile(BString(target.path.wstring()).get(), 0, workspace.put()))
            << target.what;
        // The first free name: blanks and parentheses become "_", then a
        // number is added.
        auto fields = Create<IFieldsEdit>(CLSID_Fields);
        fields->AddField(NewField(L"OBJECTID", kavoFieldTypeOID).get());
        fields->AddField(NewField(L"Name", kavoFieldTypeString).get());
        ComPtr<ITable> taken;
        // Only the cleaned name is taken here, so the copy gets the first number, My_Table__1_1.
        // The earlier test also occupies that one and ends at My_Table__1_2.
        ASSERT_EQ(S_OK, workspace.query<IFeatureWorkspace>()->CreateTable(
                            BString(L"My_Table__1_").get(), fields.query<IFields>().get(), taken.put()))
            << target.what;
        // The pointer returned by Held is a temporary, so this is the test's only reference to the
        // value and resetting it below lets the value go.
        auto impl = Held().query<IGPRecordSetImpl>();
        BString added;
        ASSERT_EQ(S_OK, impl->CopyToWorkspace(workspace.get(), BString(L"My Table (1)").get(), added.put()))
            << target.what;
        BString path;
        // After the copy, the value's catalog path names the table in the target workspace and no
        // longer one in memory.
        ASSERT_EQ(S_OK, impl.query<IDataElement>()->get_CatalogPath(path.put()));
        EXPECT_NE(std::wstring::npos, path.view().find(L"My_Table__1_1")) << target.what;
        // Reopened once the value and the workspace let the copy go.
        impl.reset();
        taken.reset();
        workspace.reset();
        // The table is looked up again from its path through another factory object, after the
        // test has dropped its pointers to the value, the first table and the workspace. The two
        // rows must be found this way too.
        auto reopened = OpenTable(*target.factory, target.path, L"My_Table__1_1");
        ASSERT_TRUE(reopened) << target.what;
        LONG rows = 0;
        EXPECT_EQ(S_OK, reopened->RowCount(nullptr, &rows));
        EXPECT_EQ(2, rows) << target.what;
    }
}

TEST_F(GPRecordSetTest, StreamVersionsFollowTheDocument)
{
    // A service value read from XML (no connection is made).
    auto service = Create<IGPValue>(CLSID_GPRecordSet);
    ASSERT_EQ(S_OK, XmlDeserializeInto(
                        L"<Value xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xsi:type='typens:GPRecordSet' "
                        L"xmlns:typens='http://www.kavo.com/schemas/Terrix/3.7'><IsEmpty>false</IsEmpty>"
                        L"<URL>https://127.0.0.1:9/rest/services/A/FeatureServer/0</URL>"
                        L"<LayerDefinition>{\"name\":\"A\"}</LayerDefinition></Value>",
                        service.get()));
    // "document" is the version saved for, "version" the number expected at the head of the
    // stream, and "keepsURL" whether the service address survives. The border runs between
    // Desktop6 and Desktop7: version 2 without the address before it, version 3 with the address
    // from there on.
    struct Case {
        kavoTerrixVersion document;
        SHORT version;
        bool keepsURL;
    };
    const Case cases[] = {
        {kavoTerrixVersionDesktop0, 2, false},
        {kavoTerrixVersionDesktop6, 2, false},
        {kavoTerrixVersionDesktop7, 3, true},
        {kavoTerrixVersionVyn100, 3, true},
    };
    const auto held = Held();
    for (const Case& c : cases) {
        // Both kinds of value are saved for every document version. The number written depends on
        // the document alone, and a value with real records stays filled even in the older form.
        for (IUnknown* value : {static_cast<IUnknown*>(service.get()), static_cast<IUnknown*>(held.get())}) {
            teststreams::Bytes bytes;
            ASSERT_EQ(S_OK, SaveFor(c.document, value, bytes)) << c.document;
            ASSERT_GE(bytes.size(), 2u);
            // The version is the first two bytes, low byte first: bytes 3 and 0 give 3 | (0 << 8)
            // = 3. The ASSERT above makes sure that both bytes are there to be read.
            EXPECT_EQ(c.version, static_cast<SHORT>(bytes[0] | (bytes[1] << 8))) << c.document;
            auto loaded = Create<IGPRecordSet2>(CLSID_GPRecordSet);
            ASSERT_EQ(S_OK, LoadFrom(loaded.get(), bytes)) << c.document;
            VARIANT_BOOL hasURL = VARIANT_FALSE, empty = VARIANT_FALSE;
            loaded->get_HasURL(&hasURL);
            loaded.query<IGPValue>()->IsEmpty(&empty);
            if (value == service.get()) {
                // An older document has no place for the address: the value
                // reads back empty.
                EXPECT_EQ(c.keepsURL, hasURL != VARIANT_FALSE) << c.document;
                EXPECT_EQ(!c.keepsURL, empty != VARIANT_FALSE) << c.document;
            } else {
                EXPECT_FALSE(empty) << c.document;
            }
        }
    }
    // A version this class never wrote is refused.
    teststreams::Bytes bytes = kavo::testing::SavedBytes(Held().get());
    // Changes the low byte of the version to 4 and leaves the rest of the stream as it was saved,
    // so the refusal can only be due to the version.
    bytes[0] = 4;
    EXPECT_EQ(E_FAIL, LoadFrom(Create<IGPRecordSet2>(CLSID_GPRecordSet).get(), bytes));
}

TEST_F(GPRecordSetTest, NamedValueStoresItsNameAsSourcePath)
{
    auto value = Held();
    // The cast to the concrete class reaches put_Name. It is valid because the fixture ties
    // CLSID_GPRecordSet to GPRecordSet; a different class behind that id would make it undefined.
    ASSERT_EQ(S_OK, static_cast<GPRecordSet*>(value.query<IGPRecordSetImpl>().get())->put_Name(BString(L"Roads").get()));
    ComPtr<IStream> stream;
    ASSERT_EQ(S_OK, CreateMemoryStream(stream.put()));
    ASSERT_EQ(S_OK, SaveObject(stream.get(), value.get()));
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ComPtr<IGPRecordSetImpl> loaded;
    ASSERT_EQ(S_OK, LoadObject(stream.get(), {CLSID_GPRecordSet}, loaded));
    Variant name;
    // The loaded value was never given a name itself, so the answer must have come through the
    // stream.
    ASSERT_EQ(S_OK, loaded.query<IGPDescribe>()->Describe(BString(L"Name").get(), name.put()));
    EXPECT_EQ(std::wstring(L"Roads"), name.get().bstrVal);
}

TEST_F(GPRecordSetTest, JsonDescriptionsDifferOnlyInIndentation)
{
    auto value = Held();
    auto describe = value.query<IGPDescribe>();
    Variant compact, pretty;
    ASSERT_EQ(S_OK, describe->Describe(BString(L"JSON").get(), compact.put()));
    ASSERT_EQ(S_OK, describe->Describe(BString(L"pjson").get(), pretty.put()));
    std::wstring a(compact.get().bstrVal), b(pretty.get().bstrVal);
    // Shows that the two keys really give different texts. Without this, the equality at the end
    // would also hold if both returned the same form.
    EXPECT_NE(a, b);
    EXPECT_NE(std::wstring::npos, a.find(L"\"alpha\""));
    // Blanks are removed from both texts, because removing them from the indented one alone would
    // also take any blank inside a name or value and make the two differ. Only line feeds and
    // blanks are dropped, so indentation by tabs would fail the comparison.
    std::erase_if(b, [](wchar_t c) { return c == L'\n' || c == L' '; });
    std::erase_if(a, [](wchar_t c) { return c == L' '; });
    EXPECT_EQ(a, b);
}

TEST_F(GPRecordSetTest, CopyAndComparison)
{
    auto value = Held();
    auto clone = value.query<IClone>();
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, clone->Clone(copy.put()));
    ComPtr<IRecordSet> a, b;
    // Both calls must yield the same object, so pointers are compared and not contents. Whoever
    // changes the records through one of the values changes them for the other too.
    value->get_RecordSet(a.put());
    copy.query<IGPRecordSet2>()->get_RecordSet(b.put());
    EXPECT_EQ(a.get(), b.get()); // shared, not copied

    // The object-id name is compared without regard to case.
    copy.query<IGPRecordSet2>()->put_OIDFieldName(BString(L"objectid").get());
    VARIANT_BOOL equal = VARIANT_FALSE;
    EXPECT_EQ(S_OK, clone->IsEqual(copy.get(), &equal));
    EXPECT_TRUE(equal);

    // Something that is no record set is refused.
    auto number = Create<IClone>(CLSID_GPLong);
    // The two methods treat a foreign object differently: Assign refuses it with an error, while
    // IsEqual succeeds and answers false. The flag is still true from the check above, so IsEqual
    // must really have written it.
    EXPECT_EQ(E_INVALIDARG, clone->Assign(number.get()));
    EXPECT_EQ(S_OK, clone->IsEqual(number.get(), &equal));
    EXPECT_FALSE(equal);

    BString url;
    // The address pointer is required and the other two results are optional. With the first alone
    // the call succeeds, even though this value has no service address.
    EXPECT_EQ(E_POINTER, value->GetURL(nullptr, nullptr, nullptr));
    EXPECT_EQ(S_OK, value->GetURL(url.put(), nullptr, nullptr));
}

// Records whose object-id field the in-memory table renames ("OBJECT;ID"
// holds a character it does not take) keep their own name through the table,
// a save and a load into a new and into a used value.
TEST_F(GPRecordSetTest, ObjectIdNameTheTableRenamesSurvivesTheStream)
{
    auto converter = Create<IRecordSetJSONConverter>(CLSID_RecordSetJSONConverter);
    ComPtr<IRecordSet> records;
    // The pieces join into one JSON text with a single row. That row gives only Name and leaves
    // the object id out.
    ASSERT_EQ(S_OK, converter->ReadRecordSet(BString(LR"({"fields":[{"name":"OBJECT;ID","type":"OID"},)"
                                                     LR"({"name":"Name","type":"String","length":20}],)"
                                                     LR"("records":[{"Name":"old"}]})")
                                                 .get(),
                                             records.put()));
    auto value = Create<IGPRecordSet2>(CLSID_GPRecordSet);
    ASSERT_EQ(S_OK, value->putref_RecordSet(records.get()));
    BString text;
    // Asking for the text makes the in-memory table, and that is where the field gets another
    // name. The object id name is asked for only afterwards, so it must not be taken from the
    // table.
    ASSERT_EQ(S_OK, value.query<IGPValue>()->GetAsText(text.put()));
    BString oid;
    ASSERT_EQ(S_OK, value->get_OIDFieldName(oid.put()));
    EXPECT_EQ(L"OBJECT;ID", oid.view());

    const teststreams::Bytes bytes = kavo::testing::SavedBytes(value.get());
    // The second value comes from Held and already has records whose object id field is OBJECTID.
    // Loading has to replace that name as well and not only fill an empty value.
    for (auto loaded : {Create<IGPRecordSet2>(CLSID_GPRecordSet), Held()}) {
        ASSERT_EQ(S_OK, LoadFrom(loaded.get(), bytes));
        BString loadedOid;
        ASSERT_EQ(S_OK, loaded->get_OIDFieldName(loadedOid.put()));
        EXPECT_EQ(L"OBJECT;ID", loadedOid.view());
        VARIANT_BOOL there = VARIANT_FALSE, back = VARIANT_FALSE;
        // Compared from both sides, since each call runs on a different object and one answer does
        // not vouch for the other. A value that kept the table's changed name on one side would
        // show up here.
        ASSERT_EQ(S_OK, value.query<IClone>()->IsEqual(loaded.query<IClone>().get(), &there));
        ASSERT_EQ(S_OK, loaded.query<IClone>()->IsEqual(value.query<IClone>().get(), &back));
        EXPECT_TRUE(there);
        EXPECT_TRUE(back);
    }
}

TEST_F(GPRecordSetTest, TypeAcceptsRecordSetsAndTables)
{
    auto type = Create<IGPDataType>(CLSID_GPRecordSetType);
    ComPtr<IGPMessage> message;
    // Acceptance is judged by the message as well as by the return code. For the long value below
    // only the message is checked, so that is where a caller should look for the verdict.
    EXPECT_EQ(S_OK, type->ValidateValue(Held().query<IGPValue>().get(), nullptr, message.put()));
    VARIANT_BOOL error = VARIANT_TRUE;
    message->IsError(&error);
    EXPECT_FALSE(error);
    auto number = Create<IGPValue>(CLSID_GPLong);
    // Releases the first message, so the flag read next comes from the second validation.
    message.reset();
    type->ValidateValue(number.get(), nullptr, message.put());
    message->IsError(&error);
    EXPECT_TRUE(error);
}

} // namespace
} // namespace kavo::testing
