#include "com/files.h"

#include "com/loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(CurrentDirectoryTest, AnswersTheRoomNeededWhenTheBufferIsShort)
{
    const std::wstring current = fs::current_path().wstring();
    const auto length = static_cast<DWORD>(current.size());
    EXPECT_EQ(GetCurrentDirectoryW(0, nullptr), length + 1);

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
    const fs::path before = fs::current_path();
    SetLastError(0);
    EXPECT_EQ(SetCurrentDirectoryW(L"/no/such/folder/anywhere"), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(SetCurrentDirectoryW(L""), FALSE);
    EXPECT_EQ(SetCurrentDirectoryW(nullptr), FALSE);
    EXPECT_EQ(fs::current_path(), before);
}

} // namespace
