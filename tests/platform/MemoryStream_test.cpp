/*
 * Exercises the in-memory stream through its COM interfaces: reading, seeking, writing, resizing,
 * cloning and copying. The helpers build a stream over given bytes, move its position and collect
 * its whole content. Reads, writes and copies all start at one current position that they also
 * advance, so the tests set or query it between steps. The stream also carries a document version,
 * reached through a second interface of the same object.
 */
#include "com/com.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Callers pass a temporary vector that is gone by the time they read the stream, so the tests rely
// on the stream keeping its own copy of the bytes.
ComPtr<IStream> On(const Bytes& bytes)
{
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateMemoryStreamOnBytes(bytes.data(), static_cast<ULONG>(bytes.size()), stream.put()), S_OK);
    return stream;
}

// For seeks that must succeed; a refused one is tested by calling the stream directly. Moving by 0
// from STREAM_SEEK_CUR just reports the position.
ULONGLONG Seek(IStream* stream, LONGLONG move, DWORD origin)
{
    ULARGE_INTEGER position{};
    EXPECT_EQ(stream->Seek(LARGE_INTEGER{move}, origin, &position), S_OK);
    return position.QuadPart;
}

// Rewinds first and leaves the position at the end, so a test that cares about the position has to
// check it before calling this.
Bytes ReadAll(IStream* stream)
{
    Seek(stream, 0, STREAM_SEEK_SET);
    Bytes bytes;
    unsigned char chunk[7];
    ULONG got = 0;
    do {
        stream->Read(chunk, sizeof(chunk), &got);
        bytes.insert(bytes.end(), chunk, chunk + got);
    } while (got == sizeof(chunk));
    return bytes;
}

TEST(MemoryStream, ReadsFromItsStartAndShortReadsGiveFalse)
{
    const ComPtr<IStream> stream = On({1, 2, 3, 4, 5});
    unsigned char buffer[8] = {};
    ULONG got = 99;
    EXPECT_EQ(stream->Read(buffer, 2, &got), S_OK);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(buffer[1], 2);
    // Three of the five bytes are left. They are delivered and counted, and S_FALSE says only that
    // fewer came than were asked for.
    EXPECT_EQ(stream->Read(buffer, 8, &got), S_FALSE);
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(buffer[0], 3);
    EXPECT_EQ(stream->Read(buffer, 1, &got), S_FALSE);
    EXPECT_EQ(got, 0u);
    // A read of 0 bytes succeeds even at the end, and the count pointer may be null.
    EXPECT_EQ(stream->Read(buffer, 0, nullptr), S_OK);
    EXPECT_EQ(stream->Read(nullptr, 1, &got), STG_E_INVALIDPOINTER);
}

TEST(MemoryStream, SeeksFromEachOrigin)
{
    const ComPtr<IStream> stream = On({1, 2, 3, 4, 5});
    EXPECT_EQ(Seek(stream.get(), 3, STREAM_SEEK_SET), 3u);
    EXPECT_EQ(Seek(stream.get(), -1, STREAM_SEEK_CUR), 2u);
    EXPECT_EQ(Seek(stream.get(), -2, STREAM_SEEK_END), 3u);
    EXPECT_EQ(Seek(stream.get(), 10, STREAM_SEEK_END), 15u) << "past the end is allowed";
    ULARGE_INTEGER position{};
    // Five bytes less 16 would land at -11, before the start. The next call is refused because 7
    // is not a seek origin.
    EXPECT_EQ(stream->Seek(LARGE_INTEGER{-16}, STREAM_SEEK_END, &position), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(stream->Seek(LARGE_INTEGER{0}, 7, &position), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(Seek(stream.get(), 0, STREAM_SEEK_CUR), 15u) << "a refused seek keeps the position";
}

TEST(MemoryStream, WritingPastTheEndFillsTheGapWithZeros)
{
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateMemoryStream(stream.put()), S_OK);
    const unsigned char data[] = {7, 8};
    ULONG written = 0;
    ASSERT_EQ(stream->Write(data, 2, &written), S_OK);
    EXPECT_EQ(written, 2u);
    // The stream holds two bytes, so position 4 leaves a gap at 2 and 3. Moving there changes
    // nothing yet; the write fills the gap and brings the size to 6.
    Seek(stream.get(), 4, STREAM_SEEK_SET);
    ASSERT_EQ(stream->Write(data, 2, nullptr), S_OK);
    EXPECT_EQ(ReadAll(stream.get()), (Bytes{7, 8, 0, 0, 7, 8}));
    STATSTG stat{};
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 6u);
    EXPECT_EQ(stat.type, STGTY_STREAM);
    EXPECT_EQ(stat.pwcsName, nullptr);
}

TEST(MemoryStream, SetSizeTruncatesAndExtendsWithoutMoving)
{
    const ComPtr<IStream> stream = On({1, 2, 3, 4});
    Seek(stream.get(), 3, STREAM_SEEK_SET);
    // The position stays at 3 although only 2 bytes remain. Growing to 3 afterwards gives a zero,
    // not the old 3, so the cut bytes do not come back.
    ASSERT_EQ(stream->SetSize(ULARGE_INTEGER{2}), S_OK);
    EXPECT_EQ(Seek(stream.get(), 0, STREAM_SEEK_CUR), 3u);
    ASSERT_EQ(stream->SetSize(ULARGE_INTEGER{3}), S_OK);
    EXPECT_EQ(ReadAll(stream.get()), (Bytes{1, 2, 0}));
}

TEST(MemoryStream, CloneSharesTheBytesButNotThePosition)
{
    const ComPtr<IStream> stream = On({1, 2, 3});
    Seek(stream.get(), 1, STREAM_SEEK_SET);
    ASSERT_EQ(QueryAs<IDocumentVersion>(stream.get())->put_DocumentVersion(42), S_OK);
    ComPtr<IStream> clone;
    ASSERT_EQ(stream->Clone(clone.put()), S_OK);
    // The clone starts at the position the original had, and from then on each moves by itself.
    // The write takes the clone to 2 while the original stays at 1 but sees the new byte.
    EXPECT_EQ(Seek(clone.get(), 0, STREAM_SEEK_CUR), 1u);
    const unsigned char nine = 9;
    ASSERT_EQ(clone->Write(&nine, 1, nullptr), S_OK);
    EXPECT_EQ(Seek(stream.get(), 0, STREAM_SEEK_CUR), 1u);
    EXPECT_EQ(ReadAll(stream.get()), (Bytes{1, 9, 3}));
    LONG version = 0;
    ASSERT_EQ(QueryAs<IDocumentVersion>(clone.get())->get_DocumentVersion(&version), S_OK);
    // The version set before cloning goes along with the clone.
    EXPECT_EQ(version, 42);
}

TEST(MemoryStream, CopyToMovesTheBytesFromThePosition)
{
    const ComPtr<IStream> source = On({1, 2, 3, 4, 5});
    Seek(source.get(), 1, STREAM_SEEK_SET);
    ComPtr<IStream> target;
    ASSERT_EQ(CreateMemoryStream(target.put()), S_OK);
    ULARGE_INTEGER read{}, written{};
    // Asking for more than is left is no error: from position 1 of five bytes, 4 are copied and
    // both counts say so.
    ASSERT_EQ(source->CopyTo(target.get(), ULARGE_INTEGER{100}, &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 4u);
    EXPECT_EQ(written.QuadPart, 4u);
    EXPECT_EQ(Seek(source.get(), 0, STREAM_SEEK_CUR), 5u);
    EXPECT_EQ(ReadAll(target.get()), (Bytes{2, 3, 4, 5}));
    EXPECT_EQ(source->CopyTo(nullptr, ULARGE_INTEGER{1}, nullptr, nullptr), STG_E_INVALIDPOINTER);
}

TEST(MemoryStream, AnswersItsInterfacesAndTheCurrentVersionUntilTold)
{
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateMemoryStream(stream.put()), S_OK);
    EXPECT_TRUE(QueryAs<ISequentialStream>(stream.get()));
    const ComPtr<IDocumentVersion> version = QueryAs<IDocumentVersion>(stream.get());
    ASSERT_TRUE(version);
    // Both interfaces have to lead to the same COM identity, so the version belongs to the stream
    // and not to a helper object beside it.
    EXPECT_TRUE(IsSameObject(version.get(), stream.get()));
    LONG value = 0;
    ASSERT_EQ(version->get_DocumentVersion(&value), S_OK);
    EXPECT_EQ(value, kCurrentDocumentVersion);
    ASSERT_EQ(version->put_DocumentVersion(105), S_OK);
    ASSERT_EQ(version->get_DocumentVersion(&value), S_OK);
    EXPECT_EQ(value, 105);
    EXPECT_FALSE(QueryAs<IPersistStream>(stream.get()));
}

TEST(MemoryStream, CreationChecksItsArguments)
{
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateMemoryStreamOnBytes(nullptr, 3, stream.put()), E_INVALIDARG);
    // A null pointer is accepted only together with a length of 0, which makes an empty stream.
    EXPECT_EQ(CreateMemoryStreamOnBytes(nullptr, 0, stream.put()), S_OK);
    EXPECT_EQ(CreateMemoryStream(nullptr), E_POINTER);
}

} // namespace
