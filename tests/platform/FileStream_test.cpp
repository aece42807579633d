/*
 * Runs CreateFileStream against real files: writing and reading back, the refusals of a read-only
 * stream, failures to open, and clones. The fixture makes a new folder for each test and removes
 * it afterwards, so tests share no files. Where a file is written first and read later, the
 * writing stream lives in an inner block and is released before the file is opened again.
 */
#include "com/com.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be an array of its own
        // and not a pointer to a literal, and folder_ is set after the call. If the call fails,
        // folder_ stays empty and TearDown removes nothing.
        char pattern[] = "/tmp/veltraxis-filestream-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // The folder's name is ASCII, so it widens character by character.
    std::wstring Folder() const
    {
        const std::string narrow = folder_.string();
        return std::wstring(narrow.begin(), narrow.end());
    }
    std::wstring PathOf(const std::wstring& name) const { return Folder() + L"/" + name; }

    std::filesystem::path folder_;
};

TEST_F(FileStreamTest, WritesThenReadsBackThroughANewStream)
{
    // The name holds a character outside ASCII, U+00E9. In UTF-8 it is the two bytes C3 A9, which
    // the check on the folder looks for.
    const std::wstring path = PathOf(L"data\u00e9.bin");
    {
        ComPtr<IStream> stream;
        ASSERT_EQ(CreateFileStream(path.c_str(), "w", stream.put()), S_OK);
        const char text[] = "abcdef";
        ULONG written = 0;
        ASSERT_EQ(stream->Write(text, 6, &written), S_OK);
        EXPECT_EQ(written, 6u);
    }
    EXPECT_TRUE(std::filesystem::exists(folder_ / "data\xC3\xA9.bin")) << "the name reaches the system as UTF-8";
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateFileStream(path.c_str(), "r", stream.put()), S_OK);
    char buffer[8] = {};
    ULONG got = 0;
    ASSERT_EQ(stream->Seek(LARGE_INTEGER{2}, STREAM_SEEK_SET, nullptr), S_OK);
    // From position 2 of six bytes, four are left. Asking for eight gives S_FALSE, yet the four
    // bytes are delivered and counted.
    EXPECT_EQ(stream->Read(buffer, 8, &got), S_FALSE);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(std::string(buffer, got), "cdef");

    STATSTG stat{};
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 6u);
    ASSERT_NE(stat.pwcsName, nullptr);
    EXPECT_EQ(std::wstring(stat.pwcsName), path);
    // STATFLAG_DEFAULT asks for the name as well, and the caller must free it.
    CoTaskMemFree(stat.pwcsName);
}

TEST_F(FileStreamTest, ReadOnlyStreamRefusesWrites)
{
    const std::wstring path = PathOf(L"ro.bin");
    {
        // Opening with "w" and writing nothing is enough to leave an empty file that can be read.
        ComPtr<IStream> created;
        ASSERT_EQ(CreateFileStream(path.c_str(), "w", created.put()), S_OK);
    }
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateFileStream(path.c_str(), "r", stream.put()), S_OK);
    const char byte = 'x';
    EXPECT_EQ(stream->Write(&byte, 1, nullptr), STG_E_ACCESSDENIED);
    // Changing the size would change the file, so it is refused like a write.
    EXPECT_EQ(stream->SetSize(ULARGE_INTEGER{4}), STG_E_ACCESSDENIED);
}

TEST_F(FileStreamTest, OpeningFailuresAreReported)
{
    // One pointer serves all four failures, and the last check shows that none of them left a
    // stream in it.
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateFileStream(PathOf(L"missing.bin").c_str(), "r", stream.put()),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(CreateFileStream(PathOf(L"x").c_str(), "a", stream.put()), E_INVALIDARG);
    // The folder exists, so the answer is denied access and not a missing file.
    EXPECT_EQ(CreateFileStream(Folder().c_str(), "r", stream.put()), STG_E_ACCESSDENIED);
    EXPECT_EQ(CreateFileStream(L"", "r", stream.put()), E_INVALIDARG);
    EXPECT_FALSE(stream);
}

TEST_F(FileStreamTest, ClonesKeepTheirOwnPositionAndTheVersion)
{
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateFileStream(PathOf(L"clone.bin").c_str(), "w", stream.put()), S_OK);
    ASSERT_EQ(stream->Write("12345", 5, nullptr), S_OK);
    // Set before the clone is made, since the clone is expected to carry the version over.
    ASSERT_EQ(QueryAs<IDocumentVersion>(stream.get())->put_DocumentVersion(7), S_OK);
    ComPtr<IStream> clone;
    ASSERT_EQ(stream->Clone(clone.put()), S_OK);
    // The clone is moved to the start and reads two bytes. The first stream must still stand at 5,
    // where its write ended.
    ASSERT_EQ(clone->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr), S_OK);
    char buffer[2] = {};
    ASSERT_EQ(clone->Read(buffer, 2, nullptr), S_OK);
    EXPECT_EQ(std::string(buffer, 2), "12");
    ULARGE_INTEGER position{};
    ASSERT_EQ(stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_CUR, &position), S_OK);
    EXPECT_EQ(position.QuadPart, 5u);
    LONG version = 0;
    ASSERT_EQ(QueryAs<IDocumentVersion>(clone.get())->get_DocumentVersion(&version), S_OK);
    EXPECT_EQ(version, 7);
}

} // namespace
