// The foundation library's file stream class, its temporary names, and the
// physical memory setting of the geoprocessing core library.
#include "com/files.h"
#include "com/loader.h"
#include "com/registry.h"
#include "oxbase/BString.h"
#include "oxbase/FileStream.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/PhysicalMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(FileStreamClassTest, CreatesPrivatelyAndAnswersAsAStream)
{
    String path;
    // GetTempName also creates the file, so the Open with kavoFileStreamCreate below meets a file
    // that already exists.
    ASSERT_EQ(S_OK, GetTempName(L"ff", L"adf", path));
    ComPtr<IFileStream> file;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_FileStream, file));
    ComPtr<IStream> stream = file.query<IStream>();
    ULONG done = 0;
    char bytes[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(E_UNEXPECTED, stream->Write(bytes, 4, &done)); // not open yet
    // The refused mode leaves the object unopened, so the next Open can succeed. Once it is open,
    // a further Open is refused.
    EXPECT_EQ(E_INVALIDARG, file->Open(BString(path.view()).get(), 1));
    ASSERT_EQ(S_OK, file->Open(BString(path.view()).get(), kavoFileStreamCreate));
    EXPECT_EQ(E_UNEXPECTED, file->Open(BString(path.view()).get(), kavoFileStreamCreate));

    ASSERT_EQ(S_OK, file.query<ISequentialStream>()->Write(bytes, 4, &done));
    // The interfaces share one position, which stands at 4 after the write; without the seek the
    // read would start at the end.
    LARGE_INTEGER start{};
    ASSERT_EQ(S_OK, stream->Seek(start, STREAM_SEEK_SET, nullptr));
    char read[4] = {};
    ASSERT_EQ(S_OK, stream->Read(read, 4, &done));
    EXPECT_EQ(std::string(read, 4), "abcd");

    // lstat looks at the entry itself and would not follow a link. 0600 lets the owner alone read
    // and write.
    struct stat info {};
    ASSERT_EQ(0, ::lstat(fs::path(path.view()).c_str(), &info));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Both pointers hold the same object, so the stream goes away when the second is reset. The
    // delete that then succeeds shows that closing the stream leaves the file in place.
    file.reset();
    stream.reset();
    EXPECT_TRUE(DeleteFileW(path.c_str()));
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(FileStreamClassTest, ALinkAtThePathIsNotFollowed)
{
    const fs::path folder = fs::temp_directory_path() / ("filestream-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path target = folder / "target";
    const fs::path link = folder / "link.adf";
    { std::FILE* made = std::fopen(target.c_str(), "w"); std::fputs("keep", made); std::fclose(made); }
    fs::create_symlink(target, link);
    ComPtr<IFileStream> file;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_FileStream, file));
    EXPECT_TRUE(FAILED(file->Open(BString(link.wstring()).get(), kavoFileStreamCreate)));
    // Still the four bytes of "keep": the refused Open did not empty the target through the link.
    EXPECT_EQ(fs::file_size(target), 4u);
    fs::remove_all(folder);
}

TEST(FileStreamClassTest, TemporaryNamesAreNewFilesOfThePrivateFolder)
{
    std::wstring folder;
    ASSERT_EQ(S_OK, OxPrivateFolder(folder));
    std::set<std::wstring> names;
    for (int i = 0; i < 20; ++i) {
        String path;
        ASSERT_EQ(S_OK, GetTempName(L"ff", L"adf", path));
        const fs::path made(path.view());
        EXPECT_EQ(made.parent_path(), fs::path(folder));
        // rfind with start 0 can match at the beginning alone, so this tests the prefix.
        EXPECT_EQ(made.filename().wstring().rfind(L"ff", 0), 0u);
        EXPECT_EQ(made.extension(), ".adf");
        EXPECT_TRUE(fs::is_regular_file(made));
        names.insert(made.wstring());
        // The file is gone before the next name is made, so the 20 different names do not come
        // from avoiding files that exist.
        fs::remove(made);
    }
    EXPECT_EQ(names.size(), 20u);
}

TEST(PhysicalMemoryTest, TheSettingStandsInForTheMachine)
{
    // A setting left by an earlier run would answer here in place of the machine.
    RegDeleteTreeW(HKEY_CURRENT_USER, kMemorySettingsPath);
    EXPECT_GT(GetPhysicalMemory(), 0.0);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kMemorySettingsPath, 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    // Too large for 32 bits, whose limit is 4294967295, so it needs a REG_QWORD. A double holds it
    // exactly, which lets the check below compare for equality.
    const std::uint64_t large = 6'000'000'000;
    RegSetValueExW(key, L"PhysicalBytes", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&large), sizeof(large));
    EXPECT_EQ(GetPhysicalMemory(), 6e9);
    const DWORD small = 750;
    // Replaces the same value with one of another type and size: the reader has to take both
    // REG_DWORD and REG_QWORD.
    RegSetValueExW(key, L"PhysicalBytes", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&small), sizeof(small));
    EXPECT_EQ(GetPhysicalMemory(), 750.0);
    RegCloseKey(key);
    // Removes the setting so that later tests get the machine's own memory again.
    RegDeleteTreeW(HKEY_CURRENT_USER, kMemorySettingsPath);
}

} // namespace
