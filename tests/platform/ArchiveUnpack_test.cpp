// Archives unpacked into private folders: plain files and folders only,
// nothing written outside the folder, and nothing left of a refused archive.
#include "support/Archives.h"
#include "support/GeoTiff.h"

#include "com/utf8.h"
#include "toolrunner/ArchiveUnpack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace kavo {
namespace {

using testing::ArchiveEntry;
using Kind = ArchiveEntry::Kind;

// The unpacker names paths in wide strings, while the streams, stat and std::filesystem calls here
// work on the system's own form.
std::filesystem::path SystemPath(std::wstring_view path)
{
    return platform::SystemPathFromWide(path);
}

// A file that cannot be opened gives an empty text, so a match with a non-empty expected text also
// shows that the file exists. Binary mode keeps line ends as they were written.
std::string ContentOf(std::wstring_view path)
{
    std::ifstream file(SystemPath(path), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The folder itself has to survive a refusal, so a missing one counts as a failure here. Testing
// is_directory first also matters because is_empty throws on a path that does not exist.
bool IsEmptyFolder(const std::filesystem::path& folder)
{
    return std::filesystem::is_directory(folder) && std::filesystem::is_empty(folder);
}

TEST(ArchiveUnpackTest, PrivateFoldersAreTheOwnersAloneAndGoWithTheirObject)
{
    std::wstring made;
    {
        // The closing brace of this block destroys both folder objects, and the check after it
        // relies on that.
        ArchiveUnpack::PrivateFolder folder;
        ASSERT_EQ(folder.Create(), S_OK);
        // The path is copied out now because folder gives it up in the move and no object is left
        // to ask once the block ends.
        made = folder.path();
        struct stat info {};
        ASSERT_EQ(::stat(SystemPath(made).c_str(), &info), 0);
        // The mask drops the file type bits that stat puts in the same field. 0700 leaves read,
        // write and search to the owner and nothing to group or others.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        // With a file inside, the folder cannot go by a plain rmdir, so its removal has to take
        // the contents along. The temporary stream closes the file at the end of this statement.
        std::ofstream(SystemPath(made) / "x.txt") << "x";
        ArchiveUnpack::PrivateFolder moved(std::move(folder));
        EXPECT_TRUE(folder.empty());
        EXPECT_EQ(moved.path(), made);
    }
    EXPECT_FALSE(std::filesystem::exists(SystemPath(made)));
}

TEST(ArchiveUnpackTest, WritesPlainFilesAndFoldersInTheArchivesOrder)
{
    for (const auto form : {testing::ArchiveForm::Zip, testing::ArchiveForm::Tar}) {
        const testing::ScopedFolder scratch;
        // Both forms are stored under the same .zip name, so the tar has to be recognised by its
        // content.
        const auto archive = scratch.path() / "package.zip";
        // No entry announces deep/er, so the unpacker has to create missing parent folders itself.
        // The leading "./" of the second file must vanish from the reported path.
        testing::WriteArchive(archive,
                              {{"data/", "", Kind::Folder},
                               {"data/one.gpkg", "first"},
                               {"./two.gpkg", "second"},
                               {"deep/er/städte.csv", "a,b\n"}},
                              form);
        ArchiveUnpack::PrivateFolder folder;
        ASSERT_EQ(folder.Create(), S_OK);
        std::vector<std::wstring> files;
        ASSERT_EQ(ArchiveUnpack::UnpackFile(archive.wstring(), folder.path(), files), S_OK);
        // Only files are reported, not the data/ folder entry, and they come in archive order with
        // full paths.
        const std::vector<std::wstring> expected = {folder.path() + L"/data/one.gpkg", folder.path() + L"/two.gpkg",
                                                    folder.path() + L"/deep/er/st\u00e4dte.csv"};
        EXPECT_EQ(files, expected);
        EXPECT_EQ(ContentOf(expected[0]), "first");
        EXPECT_EQ(ContentOf(expected[2]), "a,b\n");
    }
}

TEST(ArchiveUnpackTest, RefusesTheWholeArchiveForAnUnsafeEntryAndLeavesNothing)
{
    struct Case {
        const char* what;
        ArchiveEntry entry;
    };
    const Case cases[] = {
        {"parent step", {"../escaped.txt", "x"}},
        {"parent step inside", {"a/../../escaped.txt", "x"}},
        {"backslash parent step", {"a\\..\\..\\escaped.txt", "x"}},
        {"absolute", {"/tmp/escaped.txt", "x"}},
        {"symbolic link", {"link", "/etc/passwd", Kind::SymbolicLink}},
        {"hard link", {"hard", "first.txt", Kind::HardLink}},
        {"device", {"dev", "", Kind::Device}},
        {"pipe", {"fifo", "", Kind::Pipe}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The target lies one level below the scratch folder, so "../escaped.txt" would land in
        // scratch, where the test can look for it.
        const testing::ScopedFolder scratch;
        const auto folder = scratch.path() / "inside";
        std::filesystem::create_directory(folder);
        // A harmless entry comes first, so something may already be written when the bad one is
        // met, and it has to be taken back. It also gives the hard link an existing target.
        const auto bytes =
            testing::ArchiveBytes({{"first.txt", "kept?"}, c.entry}, testing::ArchiveForm::Tar);
        // The stale name shows that a refused archive clears the caller's list.
        std::vector<std::wstring> files = {L"old"};
        EXPECT_EQ(ArchiveUnpack::UnpackBytes(bytes, folder.wstring(), files), ArchiveUnpack::kUnsafeEntry);
        EXPECT_TRUE(files.empty());
        EXPECT_TRUE(IsEmptyFolder(folder));
        EXPECT_FALSE(std::filesystem::exists(scratch.path() / "escaped.txt"));
    }
}

TEST(ArchiveUnpackTest, CapsEntriesAndBytesAndRefusesWhatIsNoArchive)
{
    const testing::ScopedFolder scratch;
    std::vector<std::wstring> files;
    // Three entries of 4 + 4 + 1 = 9 bytes. A cap of 2 entries or 8 bytes is one too small, while
    // 3 and 9 are met exactly and pass, so the caps are inclusive.
    const auto three = testing::ArchiveBytes({{"a", "1234"}, {"b", "5678"}, {"c", "9"}});
    EXPECT_EQ(ArchiveUnpack::UnpackBytes(three, scratch.path().wstring(), files, {.maxEntries = 2}), ArchiveUnpack::kTooLarge);
    EXPECT_TRUE(IsEmptyFolder(scratch.path()));
    EXPECT_EQ(ArchiveUnpack::UnpackBytes(three, scratch.path().wstring(), files, {.maxBytes = 8}), ArchiveUnpack::kTooLarge);
    EXPECT_TRUE(IsEmptyFolder(scratch.path()));
    EXPECT_EQ(ArchiveUnpack::UnpackBytes(three, scratch.path().wstring(), files, {.maxEntries = 3, .maxBytes = 9}), S_OK);
    EXPECT_EQ(files.size(), 3u);

    const testing::ScopedFolder other;
    const std::string text = "this is plain text, no archive";
    EXPECT_EQ(ArchiveUnpack::UnpackBytes(std::as_bytes(std::span(text)), other.path().wstring(), files), E_FAIL);
    auto broken = testing::ArchiveBytes({{"long.txt", std::string(4000, 'x')}}, testing::ArchiveForm::Tar);
    // The 4000 characters cannot fit in 2048 bytes, so the archive breaks off inside the file's
    // content and the part already read must not stay behind.
    broken.resize(2048);
    EXPECT_EQ(ArchiveUnpack::UnpackBytes(broken, other.path().wstring(), files), E_FAIL);
    EXPECT_TRUE(IsEmptyFolder(other.path()));
    EXPECT_EQ(ArchiveUnpack::UnpackFile((other.path() / "missing.zip").wstring(), other.path().wstring(), files), E_FAIL);
    // The target folder must exist beforehand: a missing one is a bad argument, told apart from a
    // bad archive, and is not created.
    EXPECT_EQ(ArchiveUnpack::UnpackBytes(three, (other.path() / "no folder").wstring(), files), E_INVALIDARG);
}

TEST(ArchiveUnpackTest, AnEntryNamedTwiceDoesNotReplaceTheFirst)
{
    const testing::ScopedFolder scratch;
    std::vector<std::wstring> files;
    // The second entry fails and the whole unpacking is undone, so not even the first file
    // remains.
    const auto twice = testing::ArchiveBytes({{"same.txt", "first"}, {"same.txt", "second"}}, testing::ArchiveForm::Tar);
    EXPECT_EQ(ArchiveUnpack::UnpackBytes(twice, scratch.path().wstring(), files), E_FAIL);
    EXPECT_TRUE(IsEmptyFolder(scratch.path()));
}

} // namespace
} // namespace kavo
