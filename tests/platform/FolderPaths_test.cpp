// The foundation library's folder helpers, the file deletion and the
// geoprocessing core's path helpers over a real folder tree: "\" separates
// folders at every system boundary, hidden entries are passed over, and only
// a regular file is ever deleted.
#include "com/files.h"
#include "com/loader.h"
#include "oxbase/DirectoryCursor.h"
#include "oxbase/File.h"
#include "oxbase/FileSystemPath.h"
#include "storefound/ParquetFileUtil.h"
#include "toolrunner/GeoprocessingEnvironment.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Builds a small tree for each test: a folder within a folder, files with extensions in both
// cases, hidden entries and a link to a file. The fixture is made anew each time, so a test may
// delete from the tree, and the process number in the root's name keeps parallel runs apart.
class FolderPathsTest : public ::testing::Test {
protected:
    FolderPathsTest() : root_(fs::temp_directory_path() / ("folder-paths-" + std::to_string(::getpid())))
    {
        fs::create_directories(root_ / "Desktop10" / "Zentory");
        fs::create_directories(root_ / ".hidden");
        std::ofstream(root_ / "a.txt") << "a";
        std::ofstream(root_ / "B.TXT") << "b";
        std::ofstream(root_ / ".profile") << "p";
        fs::create_symlink(root_ / "a.txt", root_ / "link.txt");
    }
    ~FolderPathsTest() override { fs::remove_all(root_); }
    // The path in the Windows form, every separator a "\".
    std::wstring Backslashed(const fs::path& path) const
    {
        std::wstring text = path.wstring();
        std::replace(text.begin(), text.end(), L'/', L'\\');
        return text;
    }

    fs::path root_;
};

// The file system gives entries in no fixed order, so they are sorted. Capitals sort before small
// letters, which puts "B.TXT" and "Desktop10" ahead of "a.txt" in the expected lists.
std::vector<std::wstring> Entries(const std::wstring& folder, const wchar_t* pattern)
{
    std::vector<std::wstring> names;
    DirectoryCursor cursor(folder, pattern);
    for (std::wstring name; cursor.Next(name);)
        names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FolderPathsTest, DirectoryCursorPassesOverDotAndHiddenEntries)
{
    const std::vector<std::wstring> all = {L"B.TXT", L"Desktop10", L"a.txt", L"link.txt"};
    EXPECT_EQ(all, Entries(root_.wstring(), L"*"));
    // "*.*" takes the same entries as "*", even "Desktop10", which has no dot.
    EXPECT_EQ(all, Entries(Backslashed(root_), L"*.*"));
    EXPECT_EQ((std::vector<std::wstring>{L"B.TXT", L"a.txt", L"link.txt"}), Entries(root_.wstring(), L"*.txt"));
    // Patterns ignore case, and "?" stands for the "t" of "Desktop10".
    EXPECT_EQ((std::vector<std::wstring>{L"Desktop10"}), Entries(root_.wstring(), L"desk?op*"));
    // A missing folder and an empty path give no entries, the same as an empty folder would.
    EXPECT_TRUE(Entries((root_ / "missing").wstring(), L"*").empty());
    EXPECT_TRUE(Entries(L"", L"*").empty());
}

TEST_F(FolderPathsTest, FileSystemPathTakesPathsApartAndAsksTheFileSystem)
{
    struct Row {
        std::wstring path, folder, file, appended;
    };
    // AppendFile goes on with the separator the path already uses, takes "\" when there is none,
    // and adds no second one after "/d/". GetPath drops the separator at the end.
    const Row rows[] = {
        {L"C:\\d\\t.shp", L"C:\\d", L"t.shp", L"C:\\d\\t.shp\\x"},
        {L"/d/t.shp", L"/d", L"t.shp", L"/d/t.shp/x"},
        {L"t.shp", L"", L"t.shp", L"t.shp\\x"},
        {L"/d/", L"/d", L"", L"/d/x"},
    };
    for (const Row& row : rows) {
        const FileSystemPath path(row.path);
        EXPECT_EQ(row.folder, path.GetPath()) << row.path;
        EXPECT_EQ(row.file, path.GetFile()) << row.path;
        EXPECT_EQ(row.appended, path.AppendFile(L"x")) << row.path;
    }
    // These paths go in with "\" although the system separates with "/", so they must be
    // translated before the file system is asked.
    const FileSystemPath folder(Backslashed(root_ / "Desktop10"));
    EXPECT_TRUE(folder.Exists());
    EXPECT_TRUE(folder.IsDirectory());
    EXPECT_FALSE(folder.IsFile());
    const FileSystemPath file(Backslashed(root_ / "a.txt"));
    EXPECT_TRUE(file.IsFile());
    EXPECT_FALSE(file.IsDirectory());
    EXPECT_FALSE(FileSystemPath(Backslashed(root_ / "none")).Exists());
    EXPECT_FALSE(FileSystemPath(L"").Exists());
    EXPECT_TRUE(File(Backslashed(root_ / "a.txt")).Exists());
}

TEST_F(FolderPathsTest, DeleteFileRemovesOnlyARegularFile)
{
    // Must come before "a.txt" is deleted below, while the link still has a regular file as its
    // target: the refusal is then due to the link itself.
    EXPECT_FALSE(DeleteFileW(Backslashed(root_ / "link.txt").c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    EXPECT_TRUE(fs::is_symlink(root_ / "link.txt"));
    EXPECT_FALSE(DeleteFileW(Backslashed(root_ / "Desktop10").c_str()));
    EXPECT_TRUE(fs::is_directory(root_ / "Desktop10"));
    EXPECT_FALSE(DeleteFileW(Backslashed(root_ / "none").c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_TRUE(DeleteFileW(Backslashed(root_ / "a.txt").c_str()));
    EXPECT_FALSE(fs::exists(root_ / "a.txt"));
    EXPECT_FALSE(DeleteFileW(nullptr));
}

// A step counts when a whole part between separators of either kind is "..". Dots inside a longer
// part, as in "a..b", "..." or ".. b", do not lead out of the folder.
TEST(FileSystemPathTest, FindsTheStepOutOfAFolderInAnyPart)
{
    const struct {
        const wchar_t* path;
        bool leaves;
    } cases[] = {
        {L"..", true},          {L"a\\..\\b", true}, {L"a/b/..", true}, {L"../a", true},
        {L"a..b\\c", false},    {L"...", false},     {L".", false},     {L"", false},
        {L"a\\.. b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.leaves, HasParentStep(c.path)) << std::wstring(c.path).size();
}

TEST(GeoprocessingPathsTest, UnqualifiedPathsAndParquetSideFiles)
{
    struct Row {
        const wchar_t* path;
        const wchar_t* unqualified;
    };
    // The last part alone is shortened: "db.owner.Parcels" becomes "Parcels". The single dot of
    // "roads.shp" is kept as an extension, and dots in folder names such as "d.x.y" do not count.
    const Row rows[] = {
        {L"C:\\d\\x.sde\\db.owner.Parcels", L"C:\\d\\x.sde\\Parcels"},
        {L"db.owner.t", L"t"},
        {L"C:\\d\\roads.shp", L"C:\\d\\roads.shp"},
        {L"C:\\d.x.y\\roads", L"C:\\d.x.y\\roads"},
        {L"", L""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.unqualified, GeoprocessingUtil::GetUnqualifiedPath(row.path)) << row.path;
    // With true, ".sqlite" is added to the full name; with false, it replaces the extension, or is
    // added where there is none. The dot in the folder "d.x" is not taken for the start of an
    // extension.
    EXPECT_EQ(L"C:\\d\\t.parquet.sqlite", ParquetFileUtil::CreateSQLiteFilename(L"C:\\d\\t.parquet", true));
    EXPECT_EQ(L"C:\\d\\t.sqlite", ParquetFileUtil::CreateSQLiteFilename(L"C:\\d\\t.parquet", false));
    EXPECT_EQ(L"C:\\d.x\\t.sqlite", ParquetFileUtil::CreateSQLiteFilename(L"C:\\d.x\\t", false));
    EXPECT_FALSE(GeoprocessingUtil::GetRevertParsing());
    GeoprocessingUtil::SetRevertParsing(true);
    EXPECT_TRUE(GeoprocessingUtil::GetRevertParsing());
    // The flag is static and outlives the test, so it is set back to false, the value the first
    // check on it expects.
    GeoprocessingUtil::SetRevertParsing(false);
    EXPECT_EQ(L"", GeoprocessingUtil::GetMestrelDataPath());
}

} // namespace
