// Renaming the data of values on data GDAL writes: a shapefile with every
// member file, text files with their metadata, folders, datasets the
// platform names otherwise, locators, the refused toolbox renames, and
// targets that would replace a file or leave the folder.
#include "dataelements/DEUtilitiesFixture.h"
#include "dataelements/DataDeletion.h"
#include "dataelements/DataDeletionDoubles.h"
#include "support/GdalLayers.h"
#include "support/GeoTiff.h"
#include "support/ScopedClass.h"

#include "com/errors.h"
#include "com/utf8.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "toolrunner/Toolbox.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;
namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string and no error, so comparing with nonempty
// content also proves that the file exists.
std::string Read(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DataRenamingTest : public DataOperationsTest {
protected:
    // Wraps the new name in a value that lives until the call returns. A test that needs to look
    // at the target afterwards has to call RenameDataElement itself.
    HRESULT Rename(IGPValue* source, const std::wstring& target)
    {
        return face_->RenameDataElement(source, ValueOf({.text = target}).get());
    }
};

TEST_F(DataRenamingTest, AShapefileIsRenamedWithEveryMemberFile)
{
    WriteLayers("ESRI Shapefile", (folder_.path() / "roads.shp").string(),
                {{"roads", wkbLineString, {{"name", OFTString}}, {"LINESTRING (0 0,1 1)"}}});
    // The metadata file keeps .shp inside its own name, so it has to become streets.shp.xml and
    // not streets.xml.
    Touch(folder_.path() / "roads.shp.xml");
    EXPECT_EQ(S_OK, Rename(Element(In("roads.shp")).get(), In("streets.shp")));
    // Compares the complete folder listing, so a member left behind as roads is caught as well as
    // a missing one.
    EXPECT_EQ((std::set<std::string>{"streets.dbf", "streets.prj", "streets.shp", "streets.shp.xml", "streets.shx"}),
              FilesIn(folder_.path()));
    // The renamed table opens under its new name.
    EXPECT_TRUE(Element(In("streets.shp")));
}

TEST_F(DataRenamingTest, FilesAndFoldersAreRenamedInPlaceWithTheirMetadata)
{
    Touch(folder_.path() / "notes.txt", "n");
    Touch(folder_.path() / "notes.txt.xml", "m");
    Touch(folder_.path() / "report.pdf", "r");
    fs::create_directories(folder_.path() / "folder" / "inner");
    // The IDEFile marker makes the value count as a file. The locator test further down uses
    // IDELocator in the same place.
    const auto file = [&](const char* name) { return ValueOf({.text = In(name), .markers = {IDEFile::iid}}); };

    // A target without an extension takes that of the source, so memo becomes memo.txt, and the
    // metadata follows as memo.txt.xml.
    EXPECT_EQ(S_OK, Rename(file("notes.txt").get(), L"memo"));
    EXPECT_EQ("n", Read(folder_.path() / "memo.txt"));
    EXPECT_EQ("m", Read(folder_.path() / "memo.txt.xml"));
    // A full path in the same folder is accepted as well as a bare name. Its extension is kept, so
    // the .pdf becomes a .doc.
    EXPECT_EQ(S_OK, Rename(file("report.pdf").get(), In("final.doc")));
    EXPECT_TRUE(fs::exists(folder_.path() / "final.doc"));
    // The folder is renamed through the path-level call with no value involved. Its content comes
    // along, as the inner folder shows.
    EXPECT_EQ(S_OK, object()->RenamePathOnDisk(In("folder"), L"moved"));
    EXPECT_TRUE(fs::exists(folder_.path() / "moved" / "inner"));
    EXPECT_EQ((std::set<std::string>{"final.doc", "memo.txt", "memo.txt.xml", "moved"}), FilesIn(folder_.path()));
}

TEST_F(DataRenamingTest, NothingIsReplacedAndNoTargetLeavesTheFolder)
{
    // Each file holds its own short text, so reading it back later tells which file is at a path
    // and not just that one is there.
    Touch(folder_.path() / "a.txt", "a");
    Touch(folder_.path() / "a.txt.xml", "ax");
    Touch(folder_.path() / "b.txt", "b");
    Touch(folder_.path() / "c.txt", "c");
    Touch(folder_.path() / "d.txt.xml", "dx");
    fs::create_directories(folder_.path() / "sub");
    // A folder with a file-like name, so that a target taken by a folder is tested too.
    fs::create_directories(folder_.path() / "e.txt");
    const auto file = [&](const char* name) { return ValueOf({.text = In(name), .markers = {IDEFile::iid}}); };

    // E_INVALIDARG marks targets that are no plain name in the source's folder: empty, "..", with
    // a separator, or a path into sub. E_FAIL marks valid names that are taken. The bare b is
    // completed to b.txt first and then found to exist.
    const struct {
        const char* source;
        std::wstring target;
        HRESULT status;
    } cases[] = {
        {"a.txt", L"b.txt", E_FAIL},
        {"a.txt", L"b", E_FAIL},
        {"a.txt", L"../x", E_INVALIDARG},
        {"a.txt", L"a/b", E_INVALIDARG},
        {"a.txt", L"..", E_INVALIDARG},
        {"a.txt", L"", E_INVALIDARG},
        {"a.txt", In("sub/x.txt"), E_INVALIDARG},
        {"a.txt", L"e.txt", E_FAIL},
    };
    for (const auto& row : cases)
        EXPECT_EQ(row.status, Rename(file(row.source).get(), row.target)) << Utf8FromWide(row.target);
    // After eight refused renames the source, its metadata and the occupied target all have their
    // first content.
    EXPECT_EQ("a", Read(folder_.path() / "a.txt"));
    EXPECT_EQ("b", Read(folder_.path() / "b.txt"));
    EXPECT_EQ("ax", Read(folder_.path() / "a.txt.xml"));

    // The file moves; its metadata does not replace another's.
    EXPECT_EQ(S_OK, Rename(file("c.txt").get(), L"d"));
    EXPECT_EQ("c", Read(folder_.path() / "d.txt"));
    EXPECT_EQ("dx", Read(folder_.path() / "d.txt.xml"));
    EXPECT_EQ(E_POINTER, face_->RenameDataElement(nullptr, file("a.txt").get()));
    EXPECT_EQ(E_FAIL, Rename(ValueOf({.text = In("none/x.shp")}).get(), L"y"));
}

TEST_F(DataRenamingTest, DatasetsTakeTheNameThePlatformGivesThem)
{
    // A row gives the target text, the name the dataset reports back and the status of its rename,
    // then the name it must be asked for and the path the target must end with. For streets.shp
    // the dataset is asked for streets, without the extension. When streets_1 is reported for
    // Streets, the target becomes the streets_1 path in g.gdb. An empty report leaves the target
    // as it was.
    const struct {
        std::wstring target;
        std::wstring chosen;
        bool reports;
        std::vector<HRESULT> renames;
        std::vector<HRESULT> sideFiles;
        HRESULT status;
        std::wstring asked;
        std::wstring targetPath;
    } cases[] = {
        {L"streets.shp", L"", false, {S_OK}, {}, S_OK, L"streets", L"streets.shp"},
        {L"Streets", L"streets_1", true, {S_OK}, {}, S_OK, L"Streets", In("g.gdb/") + L"streets_1"},
        {L"Streets", L"", true, {S_OK}, {}, S_OK, L"Streets", L"Streets"},
        {L"Streets", L"", false, {E_ACCESSDENIED}, {}, E_ACCESSDENIED, L"Streets", L"Streets"},
    };
    for (const auto& row : cases) {
        // A new log for each row, shared with the dataset made below, so the calls of one row
        // cannot count in the next.
        auto log = std::make_shared<DatasetLog>();
        DatasetParts parts{.name = L"roads", .renames = row.renames, .chosenName = row.chosen,
                         .reportsRenames = row.reports};
        const auto source = ValueOf({.text = In("g.gdb/roads"), .fullName = DatasetNameOf(parts, log)});
        const auto target = ValueOf({.text = row.target});
        // Called without the helper, because the target value may be rewritten by the call and its
        // path is read afterwards.
        EXPECT_EQ(row.status, face_->RenameDataElement(source.get(), target.get())) << Utf8FromWide(row.target);
        // Comparing with a one-element list also proves that the dataset was asked exactly once,
        // even when it denied the rename.
        EXPECT_EQ(std::vector<std::wstring>{row.asked}, log->renames);
        BString path;
        QueryAs<IDataElement>(target.get())->get_CatalogPath(path.put());
        EXPECT_EQ(row.targetPath, path.str());
    }
    // A member of a type-22 dataset keeps its name.
    auto log = std::make_shared<DatasetLog>();
    // The group lists the member as ROADS while the dataset is called roads, so membership is
    // matched without regard to case.
    DatasetParts member{.name = L"roads", .workspace = WorkspaceWithGroups({{L"ROADS"}})};
    const auto source = ValueOf({.text = In("g.gdb/roads"), .fullName = DatasetNameOf(member, log)});
    // The cast is needed because this hex literal is unsigned while HRESULT is signed. The empty
    // log below shows that the dataset was never asked to rename.
    EXPECT_EQ(static_cast<HRESULT>(0x80040309), Rename(source.get(), L"streets"));
    EXPECT_TRUE(log->renames.empty());
}

TEST_F(DataRenamingTest, ALocatorIsRenamedBetweenTheHostsCalls)
{
    Touch(folder_.path() / "loc" / "streets.loc", "l");
    Touch(folder_.path() / "loc" / "streets.loc.xml");
    Touch(folder_.path() / "loc" / "streets.lox");
    // Occupies one possible target. Its content is read back at the end to show that the refused
    // rename did not replace it.
    Touch(folder_.path() / "loc" / "taken.loc", "t");
    // Stands in for the host's utilities while in scope and records the calls made to it, which
    // Recorded() returns.
    ScopedClass utilities(CLSID_GPUtilities, ScopedClass::Plain<RecordingUtilities>());
    const auto locator = [&](const wchar_t* name) {
        return ValueOf({.text = In("loc/") + name + L".loc", .name = name, .folder = In("loc"),
                        .markers = {IDELocator::iid}});
    };
    // The target has no extension, yet it collides with taken.loc, so the name is completed before
    // the check. The locator is still there for the second rename.
    EXPECT_EQ(E_FAIL, Rename(locator(L"streets").get(), L"taken"));
    EXPECT_EQ(S_OK, Rename(locator(L"streets").get(), L"roads"));
    EXPECT_EQ((std::set<std::string>{"roads.loc", "roads.loc.xml", "roads.lox", "taken.loc"}),
              FilesIn(folder_.path() / "loc"));
    EXPECT_EQ("t", Read(folder_.path() / "loc" / "taken.loc"));
    // The two renames together leave two pairs of calls, both looking up streets, so the locator
    // is asked for under its old name.
    EXPECT_EQ((std::vector<std::string>{"GetLocatorFromPath streets", "ForwardLocatorList -1",
                                        "GetLocatorFromPath streets", "ForwardLocatorList -1"}),
              Recorded().calls);
}

TEST_F(DataRenamingTest, ToolboxesKeepTheirFormatWithANumberedMessage)
{
    Touch(folder_.path() / "x.pyt");
    Touch(folder_.path() / "tools.tbx");
    ScopedClass utilities(CLSID_GPUtilities, ScopedClass::Plain<RecordingUtilities>());
    const auto file = [&](const char* name) { return ValueOf({.text = In(name), .markers = {IDEFile::iid}}); };
    // The number depends on the source's format: 3631 when a .pyt would become something else,
    // 3632 for a .tbx. The message carries the path of the source, not of the target.
    EXPECT_EQ(E_FAIL, Rename(file("x.pyt").get(), L"y.tbx"));
    EXPECT_EQ(E_FAIL, Rename(file("tools.tbx").get(), L"tools.pyt"));
    EXPECT_EQ((std::vector<std::string>{"MessageRequest16 100 3631 " + Utf8FromWide(In("x.pyt")),
                                        "MessageRequest16 100 3632 " + Utf8FromWide(In("tools.tbx"))}),
              Recorded().calls);
    // Within its format a toolbox is renamed as a file.
    EXPECT_EQ(S_OK, Rename(file("tools.tbx").get(), L"other.tbx"));
    // The refused .pyt is still under its old name, and the toolbox that kept its extension has
    // moved.
    EXPECT_EQ((std::set<std::string>{"other.tbx", "x.pyt"}), FilesIn(folder_.path()));
}

TEST_F(DataRenamingTest, AnEmptyToolboxMovesToTheOtherFormatAndAFullOneKeepsItsOwn)
{
    // Binary mode writes the text unchanged, with no line ending translation.
    const auto write = [&](const char* name, const std::string& text) {
        std::ofstream(folder_.path() / name, std::ios::binary) << text;
    };
    // The empty tools list is what allows the change of format. The toolbox named full.tbx differs
    // by having one tool, and that is enough to refuse it.
    write("empty.tbx", R"({"format": "tbx", "alias": "E", "tools": []})");
    write("empty.tbx.xml", "<metadata/>");
    write("full.tbx", R"({"format": "tbx", "alias": "F", "tools": [{"name": "Buffer", "function": "Buffer"}]})");
    write("spare.quvt", R"({"format": "quvt", "alias": "S", "tools": []})");
    write("taken.tbx", "kept");
    ScopedClass utilities(CLSID_GPUtilities, ScopedClass::Plain<RecordingUtilities>());
    const auto file = [&](const char* name) { return ValueOf({.text = In(name), .markers = {IDEFile::iid}}); };

    EXPECT_EQ(S_OK, Rename(file("empty.tbx").get(), L"moved.quvt"));
    EXPECT_TRUE(GeoprocessingUtil::IsToolboxEmpty(In("moved.quvt")));
    // The format is also written inside the file, so a conversion has to rewrite the content and
    // not just change the extension.
    EXPECT_NE(std::string::npos, Read(folder_.path() / "moved.quvt").find("\"quvt\""));
    EXPECT_EQ("<metadata/>", Read(folder_.path() / "moved.quvt.xml"));

    EXPECT_EQ(E_FAIL, Rename(file("full.tbx").get(), L"full.quvt"));
    // One message in all: the refused toolbox reports itself, while the successful conversion
    // before it left none.
    EXPECT_EQ((std::vector<std::string>{"MessageRequest16 100 3632 " + Utf8FromWide(In("full.tbx"))}),
              Recorded().calls);
    // A conversion never replaces what is there.
    EXPECT_EQ(E_FAIL, Rename(file("spare.quvt").get(), L"taken.tbx"));
    EXPECT_EQ("kept", Read(folder_.path() / "taken.tbx"));
    // The converted toolbox and its metadata have left their old names, while the two refused
    // sources remain where they were.
    EXPECT_EQ((std::set<std::string>{"full.tbx", "moved.quvt", "moved.quvt.xml", "spare.quvt", "taken.tbx"}),
              FilesIn(folder_.path()));
}

} // namespace
