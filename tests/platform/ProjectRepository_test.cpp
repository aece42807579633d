// The project repository: a project file listed by item kind, the files and
// paths it refuses, and the host's one project.
#include "docmodel/ProjectRepository.h"

#include "com/activation.h"
#include "com/com_ptr.h"
#include "com/utf8.h"
#include "oxbase/BString.h"
#include "support/ProjectFiles.h"
#include "toolrunner/LayerMapHelper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// Made through its class identifier, as a client would, so the class has to be known to
// CoCreateInstance before a test can get a repository.
ComPtr<ICIMProjectRepository> NewRepository()
{
    ComPtr<ICIMProjectRepository> repository;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_CIMRepository, nullptr, CLSCTX_INPROC_SERVER, ICIMProjectRepository::iid,
                                     repository.put_void()));
    return repository;
}

// Hands the status back unchecked, because the tests need refusals as well as successes.
HRESULT Open(ICIMProjectRepository* repository, const std::wstring& path)
{
    return repository->OpenProject(BString(path).get(), 0);
}

// The names of the items of a kind, read twice over a reset.
std::vector<std::wstring> NamesOf(IUnknown* repository, LONG kind)
{
    ComPtr<IEnumCIMProjectItem> items;
    EXPECT_EQ(S_OK, QueryAs<IVirtualCIMRepository>(repository)->GetItems(kind, items.put()));
    std::vector<std::wstring> names;
    // The list is emptied at the start of each pass, so the result is what the second pass read. A
    // Reset that did not return to the start would leave it empty. A missing enumerator skips the
    // loop, after the failed check above has been noted.
    for (int pass = 0; pass < 2 && items; ++pass) {
        EXPECT_EQ(S_OK, items->Reset());
        names.clear();
        ComPtr<ICIMProjectItem> item;
        // Each Next writes into the same pointer. Past the last item it must also leave that
        // pointer null, which the check after the loop relies on.
        while (items->Next(item.put()) == S_OK) {
            BString name;
            EXPECT_EQ(S_OK, item->get_Name(name.put()));
            names.push_back(name.str());
        }
        EXPECT_FALSE(item);
    }
    return names;
}

TEST(ProjectRepositoryTest, ListsEachKindInTheFilesOrder)
{
    ScopedProjectFolder folder;
    const std::wstring path = folder.WriteCity();
    auto repository = NewRepository();
    ASSERT_EQ(S_OK, Open(repository.get(), path));
    BString opened;
    ASSERT_EQ(S_OK, repository->get_Path(opened.put()));
    EXPECT_EQ(path, opened.str());

    std::vector<std::wstring> maps;
    // The expected names come from the table in its own order, so the comparison covers the order
    // as well as the names.
    for (const ProjectMapRow& row : kCityMaps)
        maps.push_back(row.name);
    EXPECT_EQ(maps, NamesOf(repository.get(), kCIMItemKindMap));
    EXPECT_EQ(std::vector<std::wstring>{kCityLayout}, NamesOf(repository.get(), kCIMItemKindLayout));
    EXPECT_EQ(std::vector<std::wstring>{kCityReport}, NamesOf(repository.get(), kCIMItemKindReport));
    // A kind without items is no error: NamesOf still expects S_OK and an enumerator that ends at
    // once.
    EXPECT_TRUE(NamesOf(repository.get(), 1).empty());

    // The virtual part's own identifier gives the same face.
    ComPtr<IUnknown> face, virtualPart;
    ASSERT_EQ(S_OK, repository->QueryInterface(ICIMRepository::iid, face.put_void()));
    ASSERT_EQ(S_OK, repository->QueryInterface(IVirtualCIMRepositoryIdentity::iid, virtualPart.put_void()));
    EXPECT_EQ(face.get(), virtualPart.get());

    // Each map carries its path, type, mode and code; one without a code -1.
    ComPtr<IEnumCIMProjectItem> items;
    // A fresh enumerator stands at the first item, so the loop below can walk rows and items in
    // step.
    ASSERT_EQ(S_OK, QueryAs<IVirtualCIMRepository>(repository.get())->GetItems(kCIMItemKindMap, items.put()));
    for (const ProjectMapRow& row : kCityMaps) {
        ComPtr<ICIMProjectItem> item;
        ASSERT_EQ(S_OK, items->Next(item.put()));
        BString itemPath;
        // The start values differ from what an untouched variable should pass for: a map without a
        // code is expected to give -1, so `code` starts at 0 and the call has to write the -1.
        LONG type = -1, mode = -1, code = 0;
        EXPECT_EQ(S_OK, item->get_Path(itemPath.put()));
        EXPECT_EQ(S_OK, item->get_MapType(&type));
        EXPECT_EQ(S_OK, item->get_ViewingMode(&mode));
        EXPECT_EQ(S_OK, item->get_DefinitionCode(&code));
        EXPECT_EQ(row.path, itemPath.str());
        EXPECT_EQ(row.type, type) << row.name;
        EXPECT_EQ(row.mode, mode) << row.name;
        EXPECT_EQ(row.code, code) << row.name;
    }
}

// What is no project file of a reader's own is refused, and the repository
// keeps the project it held.
TEST(ProjectRepositoryTest, RefusesWhatIsNoLocalProjectFileAndKeepsWhatItHeld)
{
    ScopedProjectFolder folder;
    const std::wstring city = folder.WriteCity(L"city.vmnd");
    struct Case {
        const char* what;
        std::wstring path;
    };
    // Created empty and then stretched to one byte over the limit, which gives the size without
    // composing that much text.
    const std::wstring big = folder.Write(L"big.vmnd", "");
    std::filesystem::resize_file(std::filesystem::path(Utf8FromWide(big)), kMaxProjectFileBytes + 1);
    // Several rows are sound JSON and fail on a project rule instead: an empty name or path, a NUL
    // written as an escape, a type word that is not known. The path rule is tried on layouts and
    // the NUL on reports, so the rules are not the maps' alone. 4294967296 is 2^32, one more than
    // 32 bits hold. In the last row the byte C3 opens a two-byte UTF-8 sequence, but a quote
    // follows; that row is an ordinary literal because a raw one would not turn the escape into a
    // byte.
    const Case cases[] = {
        {"a URL", L"https://example.invalid/city.vmnd"},
        {"a virtual path", L"/vsicurl/http://example.invalid/city.vmnd"},
        {"an empty path", L""},
        {"no file", folder.Folder().wstring() + L"/missing.vmnd"},
        {"a folder", folder.Folder().wstring()},
        {"a file over the limit", big},
        {"no JSON", folder.Write(L"text.vmnd", "maps: City")},
        {"no object", folder.Write(L"array.vmnd", "[]")},
        {"an unknown type word", folder.Write(L"word.vmnd", R"({"maps": [{"name": "A", "path": "p", "type": "Atlas"}]})")},
        {"a map without a path", folder.Write(L"nopath.vmnd", R"({"maps": [{"name": "A"}]})")},
        {"an empty name", folder.Write(L"noname.vmnd", R"({"maps": [{"name": "", "path": "p"}]})")},
        {"an empty path", folder.Write(L"emptypath.vmnd", R"({"layouts": [{"name": "L", "path": ""}]})")},
        {"a NUL in a name", folder.Write(L"nul.vmnd", R"({"reports": [{"name": "R\u0000x", "path": "p"}]})")},
        {"a code beyond 32 bits", folder.Write(L"code.vmnd", R"({"maps": [{"name": "A", "path": "p", "definitionCode": 4294967296}]})")},
        {"a fraction for a code", folder.Write(L"frac.vmnd", R"({"maps": [{"name": "A", "path": "p", "definitionCode": 1.5}]})")},
        {"maps that are no list", folder.Write(L"list.vmnd", R"({"maps": {"name": "A", "path": "p"}})")},
        {"no UTF-8", folder.Write(L"bytes.vmnd", "{\"maps\": [{\"name\": \"\xC3\", \"path\": \"p\"}]}")},
    };
    auto repository = NewRepository();
    // The city is opened once, before the loop, so each refusal is tried on a repository that
    // already holds a project.
    ASSERT_EQ(S_OK, Open(repository.get(), city));
    for (const Case& c : cases) {
        // Any failure status will do; the rows do not fix which one.
        EXPECT_TRUE(FAILED(Open(repository.get(), c.path))) << c.what;
        // Read after every refusal, so a row that disturbed the held project is named by its own
        // message.
        EXPECT_EQ(kCityMaps[0].name, NamesOf(repository.get(), kCIMItemKindMap).front()) << c.what;
    }
    // Members of other names, however deep, are passed over.
    const std::wstring extra = folder.Write(
        L"extra.vmnd", R"({"version": [1, {"a": null}], "maps": [{"x": {"y": [true]}, "name": "A", "path": "p"}]})");
    // A project that opens replaces the one before it: the list below holds "A" alone and none of
    // the city's maps.
    EXPECT_EQ(S_OK, Open(repository.get(), extra));
    EXPECT_EQ(std::vector<std::wstring>{L"A"}, NamesOf(repository.get(), kCIMItemKindMap));
}

// The host's project is the one the map opener finds maps in by name; a
// project file's map is found by its path, letter case aside.
TEST(ProjectRepositoryTest, TheMapOpenerReadsTheHostProjectAndProjectFiles)
{
    ScopedProjectFolder folder;
    const std::wstring city = folder.WriteCity();
    // `text` is what OpenMap is given, `opened` its expected status, and the other two what the
    // getters should yield afterwards.
    struct Case {
        std::wstring text;
        HRESULT opened;
        LONG type;
        LONG mode;
    };
    // With no host project a bare name finds nothing, and S_FALSE reports that, not a failure. A
    // file path followed by a map path does find one, with either slash between them: "/TOPO"
    // gives type 2 and mode 3. The file's path alone names no map.
    const Case withoutProject[] = {
        {L"globe", S_FALSE, 0, 0},
        {city + L"\\globe", S_OK, 1, 2},
        {city + L"/TOPO", S_OK, 2, 3},
        {city + L"\\Poster", S_FALSE, 0, 0},
        {city, S_FALSE, 0, 0},
        {folder.Folder().wstring() + L"/city.json\\Globe", S_FALSE, 0, 0},
    };
    // The same "globe" that gave S_FALSE above now gives S_OK with type 1 and mode 2, because the
    // host's project supplies the name.
    const Case withProject[] = {
        {L"globe", S_OK, 1, 2},
        {L"Scene2", S_OK, 1, 1},
        {L"Poster", S_FALSE, 0, 0},
    };
    // Each row gets its own helper, so no map stays open from one to the next. The getters answer
    // E_UNEXPECTED whenever no map is open: after a lookup that found nothing, and again after
    // CloseMap. CloseMap itself succeeds in both cases.
    auto run = [](const Case& c) {
        LayerMapHelperClass helper;
        EXPECT_EQ(c.opened, helper.OpenMap(BString(c.text).get())) << Utf8FromWide(c.text);
        kavoCIMMapType type = kavoCIMMapTypeMap;
        kavoCIMMapViewingMode mode = kavoCIMMapViewingModeMap;
        EXPECT_EQ(c.opened == S_OK ? S_OK : E_UNEXPECTED, helper.GetMapType(&type));
        EXPECT_EQ(c.opened == S_OK ? S_OK : E_UNEXPECTED, helper.GetMapViewingMode(&mode));
        EXPECT_EQ(c.type, type) << Utf8FromWide(c.text);
        EXPECT_EQ(c.mode, mode) << Utf8FromWide(c.text);
        EXPECT_EQ(S_OK, helper.CloseMap(370));
        EXPECT_EQ(E_UNEXPECTED, helper.GetMapType(&type));
    };
    // These rows must run before the host project below exists, or "globe" would be found.
    for (const Case& c : withoutProject)
        run(c);
    // Lives to the end of the test, so the host has its project for all the rows that follow.
    ScopedHostProject project(city);
    for (const Case& c : withProject)
        run(c);
}

} // namespace
