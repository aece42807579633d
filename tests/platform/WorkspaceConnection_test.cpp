// The document model's workspace connection: its text form through the
// text reader and writer, read into a used connection, copies compared both
// ways; the workspaces it opens from local GDAL data and the kinds and
// paths it refuses.
#include "support/DataFixtures.h"

#include "com/com_ptr.h"
#include "com/utf8.h"
#include "docmodel/DataConnection.h"
#include "docmodel/WorkspaceConnection.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/IXMLSerialize.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IWorkspace.h"
#include "viewfound/Tavrin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kavo::testing;

// Sets all three parts through the property setters, so a kind the setter refuses already fails
// here. Without a companion argument that part is set to an empty text.
ComPtr<ICIMWorkspaceConnection> Connection(const std::wstring& text, LONG kind, const std::wstring& companion = {})
{
    ComPtr<ICIMWorkspaceConnection> made;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_CIMWorkspaceConnection, made));
    EXPECT_EQ(S_OK, made->put_WorkspaceConnectionString(BString(text).get()));
    EXPECT_EQ(S_OK, made->put_WorkspaceFactory(kind));
    EXPECT_EQ(S_OK, made->put_FactoryCompanion(BString(companion).get()));
    return made;
}

// Goes through the general text serializer, which sees the connection only as IXMLSerialize, so
// the type's own Serialize supplies the content.
std::wstring TextOf(ICIMWorkspaceConnection* connection)
{
    ComPtr<IXmlTextSerializer> writer;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_XmlTextSerializer, writer));
    BString text;
    EXPECT_EQ(S_OK, writer->WriteToText(QueryAs<IXMLSerialize>(connection).get(), nullptr, nullptr, text.put()));
    return text.str();
}

HRESULT Read(const std::wstring& text, ComPtr<ICIMWorkspaceConnection>& connection)
{
    ComPtr<IXmlTextSerializer> reader;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_XmlTextSerializer, reader));
    ComPtr<IUnknown> object;
    const HRESULT status = reader->ReadFromText(BString(text).get(), 0, 0, object.put());
    // Assigned whatever the status was, so after a refused text the caller's pointer reflects this
    // call and not an earlier one.
    connection = object.query<ICIMWorkspaceConnection>();
    return status;
}

// Asks a about b, in that direction only; the tests swap the arguments to check that both answers
// agree. Comparing with VARIANT_TRUE also fails an answer that is non-zero but not the proper true
// value.
bool Equal(IUnknown* a, IUnknown* b)
{
    VARIANT_BOOL equal = VARIANT_FALSE;
    EXPECT_EQ(S_OK, QueryAs<IClone>(a)->IsEqual(QueryAs<IClone>(b).get(), &equal));
    return equal == VARIANT_TRUE;
}

TEST(WorkspaceConnectionTest, ReadsBackItsTextForm)
{
    // The umlaut, the ampersand and the less-than sign would break the text or change in it if the
    // writer did not encode and escape them.
    const auto written = Connection(L"DATABASE=/d/St\u00e4dte & Orte.gdb", 1, L"x<y");
    const std::wstring text = TextOf(written.get());
    // Position 0 means that the root element opens the text, with no XML declaration before it.
    EXPECT_EQ(0u, text.find(L"<WorkspaceConnection")) << Utf8FromWide(text);
    ComPtr<ICIMWorkspaceConnection> read;
    ASSERT_EQ(S_OK, Read(text, read));
    ASSERT_TRUE(read);
    EXPECT_TRUE(Equal(read.get(), written.get()));
    EXPECT_TRUE(Equal(written.get(), read.get()));

    // A kind of its own differs either way; a copy is equal and its own.
    read->put_WorkspaceFactory(8);
    EXPECT_FALSE(Equal(read.get(), written.get()));
    EXPECT_FALSE(Equal(written.get(), read.get()));
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(written.get())->Clone(copy.put()));
    EXPECT_TRUE(Equal(copy.get(), written.get()));
    // Assign overwrites a used object: the kind set to 8 above has to become 1 again.
    EXPECT_EQ(S_OK, QueryAs<IClone>(read.get())->Assign(copy.get()));
    EXPECT_TRUE(Equal(read.get(), written.get()));
    EXPECT_EQ(E_INVALIDARG, written->put_WorkspaceFactory(-2));
}

// An element read into a used connection leaves nothing of the old parts
// where it names none; a refused element leaves them all.
TEST(WorkspaceConnectionTest, ReadsIntoAUsedConnection)
{
    const auto used = Connection(L"DATABASE=/d/a.gpkg", 8, L"kept");
    ComPtr<IXMLSerializeData> data;
    // Names the kind alone, so the old connection string and companion must be emptied rather than
    // kept.
    ASSERT_EQ(S_OK, CreateXmlReader(BString(L"<WorkspaceConnection><WorkspaceFactory>1</WorkspaceFactory>"
                                            L"</WorkspaceConnection>")
                                        .get(),
                                    data.put()));
    ASSERT_EQ(S_OK, QueryAs<IXMLSerialize>(used.get())->Deserialize(data.get()));
    // Equal to a new connection of kind 1 with empty texts, which shows that neither "kept" nor
    // the old path is left.
    EXPECT_TRUE(Equal(used.get(), Connection(L"", 1).get()));

    const auto kept = Connection(L"DATABASE=/d/a.gpkg", 8, L"kept");
    data.reset();
    // The valid string stands before the kind that is out of range. A reader that stored each part
    // as it came would already have replaced the path when it reached -7, so all parts must be
    // checked before the first is stored.
    ASSERT_EQ(S_OK, CreateXmlReader(BString(L"<WorkspaceConnection><WorkspaceConnectionString>x"
                                            L"</WorkspaceConnectionString><WorkspaceFactory>-7</WorkspaceFactory>"
                                            L"</WorkspaceConnection>")
                                        .get(),
                                    data.put()));
    EXPECT_EQ(E_INVALIDARG, QueryAs<IXMLSerialize>(kept.get())->Deserialize(data.get()));
    EXPECT_TRUE(Equal(kept.get(), Connection(L"DATABASE=/d/a.gpkg", 8, L"kept").get()));
}

TEST(WorkspaceConnectionTest, RefusesDeclarationsAndEntities)
{
    ComPtr<ICIMWorkspaceConnection> read;
    // The document is refused for its declaration, before the entity could be looked up; the file
    // it names must not end up in the connection string.
    EXPECT_EQ(E_INVALIDARG, Read(L"<!DOCTYPE w [<!ENTITY p SYSTEM \"file:///etc/passwd\">]><WorkspaceConnection>"
                                 L"<WorkspaceConnectionString>&p;</WorkspaceConnectionString></WorkspaceConnection>",
                                 read));
    EXPECT_FALSE(read);
    // An element that is not closed is refused in the same way, with no object made from its
    // beginning.
    EXPECT_EQ(E_INVALIDARG, Read(L"<WorkspaceConnection>", read));
    EXPECT_FALSE(read);
}

TEST(WorkspaceConnectionTest, FactoryKindsByText)
{
    // The numbers are the kinds a connection stores: 1 is the kind that opens a file geodatabase
    // below and 8 the one that opens a GeoPackage. -1 means no match, and an empty text and a null
    // pointer get it as well as an unknown name, so callers need no null check of their own.
    const struct {
        const wchar_t* text;
        LONG kind;
    } cases[] = {{L"FileGDB", 1}, {L"sql", 8}, {L"Raster", 2}, {L"FeatureService", 14}, {L"Shapefile", -1}, {L"", -1}};
    for (const auto& row : cases)
        EXPECT_EQ(row.kind, Tavrin::StringTokavoCIMWorkspaceFactory(row.text)) << Utf8FromWide(row.text);
    EXPECT_EQ(-1, Tavrin::StringTokavoCIMWorkspaceFactory(nullptr));
}

// Local GeoPackages and file geodatabases open by their factory's kind;
// other kinds, and paths that are not local, are refused before any
// factory is asked.
TEST(WorkspaceConnectionTest, OpensLocalWorkspacesOnly)
{
    // The factories are found through these registrations, so this comes before the first open. If
    // it fails, the test stops here and has nothing to undo.
    ASSERT_EQ(S_OK, StorefoundRegisterClasses());
    const std::wstring gpkg = CityGeoPackage();
    // The text is either a list of KEY=value parts, of which DATABASE gives the path, or a bare
    // path. E_INVALIDARG covers what cannot name a local workspace: a relative path, a web
    // address, a GDAL virtual path, a server without a database, an empty text. The file-not-found
    // error is for an absolute local path with nothing there to open, and /dev/null counts as
    // such. Kinds 0 and 14 are refused with the very path that opens as kind 8.
    const struct {
        std::wstring text;
        LONG kind;
        HRESULT status;
    } cases[] = {
        {L"DATABASE=" + gpkg + L";PASSWORD=p", 8, S_OK},
        {gpkg, 8, S_OK},
        {L"DATABASE=" + Samples().fileGdb, 1, S_OK},
        {L"DATABASE=" + gpkg, 0, E_INVALIDARG},
        {L"DATABASE=" + gpkg, 14, E_INVALIDARG},
        {L"DATABASE=d/a.gpkg", 8, E_INVALIDARG},
        {L"DATABASE=https://h.test/a.gpkg", 8, E_INVALIDARG},
        {L"/vsicurl/https://h.test/a.gpkg", 8, E_INVALIDARG},
        {L"SERVER=db;USER=u", 8, E_INVALIDARG},
        {L"DATABASE=/dev/null", 8, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {L"DATABASE=" + gpkg + L".missing", 8, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {L"", 8, E_INVALIDARG},
    };
    for (const auto& row : cases) {
        // Declared inside the loop, so each workspace is released before the next row and before
        // the classes are unregistered.
        ComPtr<IWorkspace> workspace;
        EXPECT_EQ(row.status, Tavrin::GetWorkspaceFromWorkspaceConn(Connection(row.text, row.kind).get(),
                                                                    workspace.put()))
            << Utf8FromWide(row.text);
        // The output is set exactly when the call succeeds; a refused row must leave it null.
        EXPECT_EQ(SUCCEEDED(row.status), static_cast<bool>(workspace)) << Utf8FromWide(row.text);
    }
    ComPtr<IWorkspace> workspace;
    EXPECT_EQ(E_POINTER, Tavrin::GetWorkspaceFromWorkspaceConn(nullptr, workspace.put()));
    // The rows use EXPECT, so a failing row does not skip this and leave the classes registered
    // for later tests.
    StorefoundUnregisterClasses();
}

} // namespace
