// Compound files that libgsf writes, read through their streams; the
// object stream that creates only the classes its caller accepted; stored
// layers and tables loaded from their text; tool runs, results and ".rltx"
// result files.
#include "toolrunner/ResultFile.h"

#include "com/activation.h"
#include "com/com_ptr.h"
#include "com/storage.h"
#include "com/stream.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/LayerDocument.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStreamObject.h"
#include "oxbase/StreamHelpers.h"
#include "support/CompoundFiles.h"
#include "support/TemporaryFolders.h"
#include "toolrunner/GPFunctionBase.h"
#include "toolrunner/GeoProcessorResult.h"
#include "viewfound/MapEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace kavo::testing;

// Reads from the stream's current position in pieces of up to 64 bytes. Only the count reported by
// Read is appended, so a short last piece adds no stale buffer bytes. A failing read ends the loop
// like the end of the stream does, and the bytes read so far are returned.
std::string ReadAll(IStream* stream)
{
    std::string bytes;
    char buffer[64];
    ULONG read = 0;
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0)
        bytes.append(buffer, read);
    return bytes;
}

TEST(CompoundStorageTest, OpensFilesLibgsfWritesAndHandsOutTheirStreams)
{
    const ScopedFolder scratch;
    const fs::path file = scratch.path() / "r.rlt";
    // One stream with content and one of zero bytes: an empty stream must open and read as
    // nothing, unlike a missing one, which is refused.
    WriteCompoundFile(file, {{"Toolbox", TextBytes(L"a.tbx")}, {"Empty", ""}});
    std::ofstream(scratch.path() / "plain.rlt") << "no compound file at all";
    fs::create_directory(scratch.path() / "folder.rlt");

    struct OpenCase {
        fs::path path;
        DWORD mode;
        HRESULT expected;
    };
    // Storages open for reading only, so either write flag is refused although the file is good. A
    // file that exists but is no compound file gives STG_E_FILEALREADYEXISTS, which keeps it apart
    // from a missing one.
    const OpenCase opens[] = {
        {file, STGM_TRANSACTED, S_OK},
        {file, STGM_TRANSACTED | STGM_READWRITE, STG_E_ACCESSDENIED},
        {file, STGM_WRITE, STG_E_ACCESSDENIED},
        {scratch.path() / "none.rlt", STGM_TRANSACTED, STG_E_FILENOTFOUND},
        {scratch.path() / "plain.rlt", STGM_TRANSACTED, STG_E_FILEALREADYEXISTS},
        {scratch.path() / "folder.rlt", STGM_TRANSACTED, STG_E_ACCESSDENIED},
    };
    for (const OpenCase& c : opens) {
        // Declared inside the loop so that each case starts empty; a storage left from an earlier
        // success would hide a failure that hands one out.
        ComPtr<IStorage> storage;
        EXPECT_EQ(c.expected, StgOpenStorage(c.path.wstring().c_str(), nullptr, c.mode, nullptr, 0, storage.put()))
            << c.path;
        EXPECT_EQ(c.expected == S_OK, static_cast<bool>(storage));
    }

    ComPtr<IStorage> storage;
    ASSERT_EQ(S_OK, StgOpenStorage(file.wstring().c_str(), nullptr, STGM_TRANSACTED, nullptr, 0, storage.put()));
    struct StreamCase {
        const wchar_t* name;
        DWORD mode;
        HRESULT expected;
        std::string bytes;
    };
    // A stream must be opened with exclusive sharing. STGM_READ is zero and names no sharing mode,
    // so the last case fails for its flags before its name can matter.
    const StreamCase streams[] = {
        {L"Toolbox", STGM_SHARE_EXCLUSIVE, S_OK, TextBytes(L"a.tbx")},
        {L"Empty", STGM_SHARE_EXCLUSIVE, S_OK, ""},
        {L"Process", STGM_SHARE_EXCLUSIVE, STG_E_FILENOTFOUND, ""},
        {L"Toolbox", STGM_SHARE_EXCLUSIVE | STGM_WRITE, STG_E_ACCESSDENIED, ""},
        {L"Toolbox", STGM_READ, STG_E_INVALIDFLAG, ""},
    };
    for (const StreamCase& c : streams) {
        ComPtr<IStream> stream;
        EXPECT_EQ(c.expected, storage->OpenStream(c.name, nullptr, c.mode, 0, stream.put())) << c.name;
        if (stream) {
            EXPECT_EQ(c.bytes, ReadAll(stream.get())) << c.name;
        }
    }
    // A stream read twice starts at its beginning each time.
    ComPtr<IStream> again;
    // The loop above has already read "Toolbox" to its end from this same storage, so a position
    // shared between openings would give an empty text here.
    ASSERT_EQ(S_OK, storage->OpenStream(L"Toolbox", nullptr, STGM_SHARE_EXCLUSIVE, 0, again.put()));
    EXPECT_EQ(TextBytes(L"a.tbx"), ReadAll(again.get()));
}

// Puts the bytes in a memory stream and an object stream on top of it, with no class accepted yet;
// the caller has to call AcceptClass before LoadObject can succeed. The local stream reference
// ends on return, so later loads depend on the one the object stream holds.
ComPtr<IObjectStream> ObjectStreamOver(const std::string& bytes)
{
    ComPtr<IStream> stream;
    EXPECT_EQ(S_OK, CreateMemoryStreamOnBytes(bytes.data(), static_cast<ULONG>(bytes.size()), stream.put()));
    ComPtr<IObjectStream> objects;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_ObjectStream, nullptr, CLSCTX_INPROC_SERVER, IObjectStream::iid,
                                     objects.put_void()));
    EXPECT_EQ(S_OK, objects->putref_Stream(stream.get()));
    return objects;
}

// Two layers and one table inside a group, so that a count of 2 shows the table was left out and a
// count of 3 would show it was not.
constexpr wchar_t kGroupText[] =
    L"{\"name\": \"Transport\", \"kind\": \"group\", \"layers\": [{\"name\": \"Roads\"}, {\"name\": \"Rails\"}],"
    L" \"tables\": [{\"name\": \"Owners\"}]}";

TEST(ObjectStreamTest, CreatesOnlyTheAcceptedClassesAndLoadsStoredMembers)
{
    // Nothing is accepted before the caller says so.
    auto objects = ObjectStreamOver(TextObjectBytes(CLSID_StoredLayer, kGroupText));
    ComPtr<IUnknown> loaded;
    EXPECT_EQ(E_ACCESSDENIED, objects->LoadObject(ILegacyLayer::iid, nullptr, loaded.put()));
    EXPECT_FALSE(loaded);

    // Two objects back to back. Only the class of the first is accepted, so the second load tests
    // the refusal with the stream standing at a later object.
    objects = ObjectStreamOver(TextObjectBytes(CLSID_StoredLayer, kGroupText) +
                               TextObjectBytes(CLSID_MdProcess, L"Buffer"));
    ASSERT_EQ(S_OK, objects->AcceptClass(CLSID_StoredLayer));
    // An outer object is refused without using up the stored one: the next call, with no outer
    // object, still loads the group.
    EXPECT_EQ(CLASS_E_NOAGGREGATION, objects->LoadObject(ILegacyLayer::iid, objects.get(), loaded.put()));
    ASSERT_EQ(S_OK, objects->LoadObject(ILegacyLayer::iid, nullptr, loaded.put()));
    ASSERT_TRUE(QueryAs<IStoredGroupLayer>(loaded.get()));
    auto children = QueryAs<IStoredGroupChildren>(loaded.get());
    ASSERT_TRUE(children);
    LONG count = 0;
    ASSERT_EQ(S_OK, children->get_Count(&count));
    EXPECT_EQ(2, count) << "a stored group holds its layers only";
    ComPtr<IUnknown> child;
    // Index 1 is "Rails", the last of the two. It has no kind in the text and comes out as a plain
    // layer, not as a group.
    ASSERT_EQ(S_OK, children->get_Layer(1, child.put()));
    EXPECT_TRUE(QueryAs<ILegacyLayer>(child.get()));
    EXPECT_FALSE(QueryAs<IStoredGroupLayer>(child.get()));
    EXPECT_EQ(E_INVALIDARG, children->get_Layer(2, child.put()));
    // The next object is of a class not accepted: refused before it is made.
    EXPECT_EQ(E_ACCESSDENIED, objects->LoadObject(IMdProcess::iid, nullptr, loaded.put()));

    // A stored class takes its own kind only; a table is loaded as one.
    struct Case {
        GUID clsid;
        std::wstring text;
        HRESULT expected;
    };
    // A text without a kind fits the class that reads it, as the first row shows. A kind that
    // contradicts the class fails, and so does text that cannot be parsed.
    const Case cases[] = {
        {CLSID_StoredTable, L"{\"name\": \"Owners\"}", S_OK},
        {CLSID_StoredTable, L"{\"name\": \"Roads\", \"kind\": \"layer\"}", E_FAIL},
        {CLSID_StoredLayer, L"{\"name\": \"Owners\", \"kind\": \"table\"}", E_FAIL},
        {CLSID_StoredLayer, L"not json", E_FAIL},
    };
    for (const Case& c : cases) {
        objects = ObjectStreamOver(TextObjectBytes(c.clsid, c.text));
        // Both classes are accepted in every case, and IUnknown is asked for, so a failure can
        // come only from the stored text.
        ASSERT_EQ(S_OK, objects->AcceptClass(CLSID_StoredLayer));
        ASSERT_EQ(S_OK, objects->AcceptClass(CLSID_StoredTable));
        EXPECT_EQ(c.expected, objects->LoadObject(IUnknown::iid, nullptr, loaded.put())) << c.text;
        // The pointer is carried from case to case. After the first row it holds a table, so the
        // later rows also show that a refused load does not leave that table behind.
        EXPECT_EQ(c.expected == S_OK, static_cast<bool>(QueryAs<ILegacyStandaloneTable>(loaded.get()))) << c.text;
    }
}

// Gives an empty text when the member has no ICIMDefinition or its name cannot be read, so a
// comparison with the expected name fails instead of crashing.
std::wstring NameOf(IUnknown* member)
{
    BString name;
    if (auto named = QueryAs<ICIMDefinition>(member))
        (void)named->get_Name(name.put());
    return std::wstring(name.view());
}

TEST(ObjectStreamTest, ARunReadIntoAUsedRunKeepsNothingOfItsOldState)
{
    // Two runs of the same class: one is filled and saved, the other is given a state of its own
    // first and then loads what was saved.
    ComPtr<IMdProcess> saved;
    ComPtr<IMdProcess> used;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_MdProcess, nullptr, CLSCTX_INPROC_SERVER, IMdProcess::iid, saved.put_void()));
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_MdProcess, nullptr, CLSCTX_INPROC_SERVER, IMdProcess::iid, used.put_void()));
    ComPtr<IStream> stream;
    ASSERT_EQ(S_OK, CreateMemoryStream(stream.put()));
    // The saved run takes its tool's name from a stream text.
    ComPtr<IStream> named;
    // A stream holding nothing but a tool's name is enough for Load, which is how the run gets its
    // name here without a setter.
    ASSERT_EQ(S_OK, CreateMemoryStream(named.put()));
    ASSERT_EQ(S_OK, OxStreamWriteText(named.get(), L"Clip"));
    ASSERT_EQ(S_OK, named->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr));
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(saved.get())->Load(named.get()));
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(saved.get())->Save(stream.get(), TRUE));
    // Writing leaves the position behind the saved bytes; without going back to the start, Load
    // would find nothing to read.
    ASSERT_EQ(S_OK, stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr));

    // The saved run never had a text. If Load only overwrote what the stream carries, this one
    // would survive, so the empty text expected below is the real check.
    ASSERT_EQ(S_OK, QueryAs<IMdProcessText>(used.get())->put_Text(BString(L"old text").get()));
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(used.get())->Load(stream.get()));
    BString name;
    BString text;
    ASSERT_EQ(S_OK, QueryAs<IGPProcessDetails>(used.get())->get_Name(name.put()));
    ASSERT_EQ(S_OK, QueryAs<IMdProcessText>(used.get())->get_Text(text.put()));
    EXPECT_EQ(L"Clip", name.view());
    EXPECT_EQ(L"", text.view());
}

TEST(ResultFileTest, ReadsTheRunsLayersAndTablesOfANewerResultFile)
{
    // The unknown "note" entry must be skipped rather than refused. The group stands second among
    // the layers, and its child "Rails" is not counted with them, so the layer count is 2.
    const std::string text = R"({"format": "rltx", "note": "passed over",
        "runs": [{"tool": "Buffer"}, {"tool": "Clip"}],
        "layers": [{"name": "Roads", "dataConnection": {"workspace": "/d/city.gpkg", "dataset": "roads"}},
                   {"name": "Transport", "kind": "group", "layers": [{"name": "Rails"}]}],
        "tables": [{"name": "Owners"}]})";
    ComPtr<IArray> runs, layers, tables;
    // The three bytes in front are a UTF-8 byte order mark, which the reader has to pass over
    // before the text.
    ASSERT_EQ(S_OK, GeoprocessingUtil::UnpackGeoprocessingResultBytes("\xEF\xBB\xBF" + text, runs.put(), layers.put(),
                                                                       tables.put()));
    LONG count = 0;
    ASSERT_EQ(S_OK, runs->get_Count(&count));
    ASSERT_EQ(2, count);
    ComPtr<IUnknown> run;
    ASSERT_EQ(S_OK, runs->get_Element(1, run.put()));
    auto details = QueryAs<IGPProcessDetails>(run.get());
    ASSERT_TRUE(details && QueryAs<IMdProcess>(run.get()));
    BString name;
    ASSERT_EQ(S_OK, details->get_Name(name.put()));
    EXPECT_EQ(L"Clip", name.view());

    ASSERT_EQ(S_OK, layers->get_Count(&count));
    ASSERT_EQ(2, count);
    ComPtr<IUnknown> layer, table;
    ASSERT_EQ(S_OK, layers->get_Element(0, layer.put()));
    EXPECT_TRUE(QueryAs<IMELayer>(layer.get()));
    EXPECT_EQ(L"Roads", NameOf(layer.get()));
    ASSERT_EQ(S_OK, layers->get_Element(1, layer.put()));
    auto group = QueryAs<IMELayerContainer>(layer.get());
    ASSERT_TRUE(group);
    ComPtr<IUnknown> found;
    // The search ignores case but stays within the group: "RAILS" finds "Rails", while "Roads"
    // stands beside the group, not in it, and gives S_FALSE, which is a success code and so has to
    // be compared exactly.
    EXPECT_EQ(S_OK, group->FindLayer(BString(L"RAILS").get(), 0, found.put()));
    EXPECT_EQ(L"Rails", NameOf(found.get()));
    EXPECT_EQ(S_FALSE, group->FindLayer(BString(L"Roads").get(), 0, found.put()));
    ASSERT_EQ(S_OK, tables->get_Element(0, table.put()));
    EXPECT_TRUE(QueryAs<IMEStandaloneTable>(table.get()));

    // The result the run fills names the run's process.
    ComPtr<IGeoProcessorResult> result;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_GeoProcessorResult, nullptr, CLSCTX_INPROC_SERVER,
                                     IGeoProcessorResult::iid, result.put_void()));
    EXPECT_FALSE(QueryAs<IMdProcess>(layer.get()));
    // The run taken from the file is handed over as the process, and the result then answers with
    // that run's tool name.
    ASSERT_EQ(S_OK, GeoprocessingUtil::PopulateGPResult(nullptr, result.get(), QueryAs<IMdProcess>(run.get()).get(),
                                                        S_OK));
    ASSERT_EQ(S_OK, result->get_Name(name.put()));
    EXPECT_EQ(L"Clip", name.view());

    // Each text breaks one rule: no text at all, not an object, the format missing or different, a
    // run whose tool is missing or empty, layers that are not a list, or a member of the wrong
    // kind. A single bad entry refuses the whole file.
    const char* const refused[] = {
        "", "[]", R"({"runs": []})", R"({"format": "rlt"})", R"({"format": "rltx", "runs": [{}]})",
        R"({"format": "rltx", "runs": [{"tool": ""}]})", R"({"format": "rltx", "layers": {}})",
        R"({"format": "rltx", "layers": [{"name": "Owners", "kind": "table"}]})",
        R"({"format": "rltx", "tables": [{"name": "Roads", "kind": "layer"}]})",
    };
    for (const char* bytes : refused) {
        EXPECT_EQ(E_FAIL, GeoprocessingUtil::UnpackGeoprocessingResultBytes(bytes, runs.put(), layers.put(),
                                                                           tables.put()))
            << bytes;
        // Before the loop these pointers held the arrays of the accepted text, so this also shows
        // that a refusal leaves no earlier result in them.
        EXPECT_FALSE(runs || layers || tables);
    }
    // A path with GDAL's prefix for remote files is refused as an argument, with a different code
    // from the E_FAIL that bad content gives.
    EXPECT_EQ(E_INVALIDARG,
              GeoprocessingUtil::UnpackGeoprocessingResult(L"/vsicurl/http://x/r.rltx", runs.put(), layers.put(),
                                                           tables.put()));
}

} // namespace
