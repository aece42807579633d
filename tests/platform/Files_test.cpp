/*
 * Checks file and address functions of the Windows interface on the host system: the current
 * directory, the form of an address, and the attributes of a path. The tests look at the returned
 * value and, for several failures, at the last error, which they set to 0 beforehand so that an
 * old code cannot pass for a new one.
 */
#include "com/files.h"

#include "com/loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(CurrentDirectoryTest, AnswersTheRoomNeededWhenTheBufferIsShort)
{
    const std::wstring current = fs::current_path().wstring();
    const auto length = static_cast<DWORD>(current.size());
    // The room needed counts the ending null, while the length returned on success does not: for
    // "/tmp" that is 5 and then 4.
    EXPECT_EQ(GetCurrentDirectoryW(0, nullptr), length + 1);

    // One character short, for the ending null. The buffer keeps its "#" marks, so a short buffer
    // is not filled in part.
    std::wstring buffer(length, L'#');
    EXPECT_EQ(GetCurrentDirectoryW(length, buffer.data()), length + 1);
    EXPECT_EQ(buffer, std::wstring(length, L'#'));

    buffer.assign(length + 1, L'#');
    EXPECT_EQ(GetCurrentDirectoryW(length + 1, buffer.data()), length);
    EXPECT_EQ(buffer.substr(0, length), current);
    EXPECT_EQ(buffer[length], L'\0');
}

TEST(CurrentDirectoryTest, RefusesMissingAndEmptyFolders)
{
    // The current directory belongs to the whole process, so a refused change must leave it as it
    // was for the tests that follow.
    const fs::path before = fs::current_path();
    SetLastError(0);
    EXPECT_EQ(SetCurrentDirectoryW(L"/no/such/folder/anywhere"), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(SetCurrentDirectoryW(L""), FALSE);
    EXPECT_EQ(SetCurrentDirectoryW(nullptr), FALSE);
    EXPECT_EQ(fs::current_path(), before);
}

} // namespace

namespace {

TEST(IsValidURL, TellsAddressesByTheirText)
{
    struct Case {
        const wchar_t* text;
        HRESULT status;
    };
    // The scheme starts with a letter in either case and may hold "+". https needs "//" and a
    // host, while mailto needs neither and file may leave the host empty. Blanks and tabs are
    // refused, and a drive such as "C:" does not count as a scheme.
    constexpr Case cases[] = {
        {L"https://h.example/a?b=c", S_OK},
        {L"HTTP://h", S_OK},
        {L"ftp://h/file", S_OK},
        {L"mailto:a@h", S_OK},
        {L"file:///data/a.txt", S_OK},
        {L"svn+ssh://h/r", S_OK},
        {L"https://", S_FALSE},
        {L"https:/h", S_FALSE},
        {L"https:///path", S_FALSE},
        {L"https://h/a b", S_FALSE},
        {L"https://h/\ta", S_FALSE},
        {L"1http://h", S_FALSE},
        {L"://h", S_FALSE},
        {L"h/path", S_FALSE},
        {L"C:", S_FALSE},
        {L"C:\\data\\a.txt", S_FALSE},
        {L"", S_FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.status, IsValidURL(nullptr, c.text, 0)) << c.text;
    EXPECT_EQ(E_INVALIDARG, IsValidURL(nullptr, nullptr, 0));
    // The last argument must be 0, even for a valid address.
    EXPECT_EQ(E_INVALIDARG, IsValidURL(nullptr, L"https://h", 1));
}

} // namespace

namespace {

namespace fs = std::filesystem;

TEST(FileAttributesTest, TellFoldersFromFilesAndRefuseNetworkPaths)
{
    const fs::path folder = fs::temp_directory_path() / "attributes test";
    fs::create_directories(folder);
    { std::ofstream(folder / "a.csv") << "x\n"; }
    struct Case {
        std::wstring path;
        DWORD attributes;
        DWORD error;
    };
    // An empty path counts as not found. A path that starts with two separators of either kind is
    // a network path and gets an error of its own, so callers can tell it from a missing file.
    const Case cases[] = {
        {folder.wstring(), FILE_ATTRIBUTE_DIRECTORY, 0},
        {(folder / "a.csv").wstring(), FILE_ATTRIBUTE_NORMAL, 0},
        {(folder / "missing.csv").wstring(), INVALID_FILE_ATTRIBUTES, static_cast<DWORD>(ERROR_FILE_NOT_FOUND)},
        {L"", INVALID_FILE_ATTRIBUTES, static_cast<DWORD>(ERROR_FILE_NOT_FOUND)},
        {L"\\\\server\\share\\a.csv", INVALID_FILE_ATTRIBUTES, static_cast<DWORD>(ERROR_BAD_NETPATH)},
        {L"//server/share", INVALID_FILE_ATTRIBUTES, static_cast<DWORD>(ERROR_BAD_NETPATH)},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(c.attributes, GetFileAttributesW(c.path.c_str())) << fs::path(c.path);
        // The last error is compared for the failing rows alone; a success promises nothing about
        // it.
        if (c.error) {
            EXPECT_EQ(c.error, GetLastError()) << fs::path(c.path);
        }
    }
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(nullptr));
    fs::remove_all(folder);
}

} // namespace
