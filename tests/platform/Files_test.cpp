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

namespace {

TEST(IsValidURL, TellsAddressesByTheirText)
{
    struct Case {
        const wchar_t* text;
        HRESULT status;
    };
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
    EXPECT_EQ(E_INVALIDARG, IsValidURL(nullptr, L"https://h", 1));
}

} // namespace
