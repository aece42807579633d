// The memory blob: bytes from and to a VARIANT, and the stream over them,
// whose writes the blob's memory shows.
#include "oxbase/MemoryBlob.h"

#include "com/stream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "oxbase/VariantBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

ComPtr<IMemoryBlob> NewBlob()
{
    ComPtr<IMemoryBlob> blob;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_MemoryBlob, blob));
    return blob;
}

Variant BytesVariant(std::vector<BYTE> bytes)
{
    ComPtr<IStream> stream;
    EXPECT_EQ(S_OK, CreateMemoryStreamOnBytes(bytes.data(), static_cast<ULONG>(bytes.size()), stream.put()));
    Variant out;
    EXPECT_EQ(S_OK, OxVariantFromStream(stream.get(), out.put()));
    return out;
}

std::vector<BYTE> MemoryOf(IMemoryBlob* blob)
{
    BYTE* data = nullptr;
    ULONG size = 0;
    EXPECT_EQ(S_OK, blob->get_Memory(&data, &size));
    return std::vector<BYTE>(data, data + size);
}

TEST(MemoryBlobTest, BytesTravelThroughAVariantAndTheStream)
{
    auto blob = NewBlob();
    auto face = QueryAs<IMemoryBlobVariant>(blob.get());
    ASSERT_TRUE(face);
    ASSERT_EQ(S_OK, face->ImportFromVariant(BytesVariant({1, 2, 3}).get()));
    EXPECT_EQ((std::vector<BYTE>{1, 2, 3}), MemoryOf(blob.get()));

    // The stream starts at the first byte; what it writes the blob holds.
    auto stream = QueryAs<IStream>(blob.get());
    ASSERT_TRUE(stream);
    BYTE first = 0;
    ULONG read = 0;
    EXPECT_EQ(S_OK, stream->Read(&first, 1, &read));
    EXPECT_EQ(1, first);
    const BYTE more[] = {9, 9, 9};
    EXPECT_EQ(S_OK, stream->Write(more, 3, nullptr));
    EXPECT_EQ((std::vector<BYTE>{1, 9, 9, 9}), MemoryOf(blob.get()));
    // Reading the memory leaves the stream where it was.
    EXPECT_EQ(S_OK, stream->Write(more, 1, nullptr));

    Variant exported;
    EXPECT_EQ(S_OK, face->ExportToVariant(exported.put()));
    std::vector<BYTE> bytes;
    ASSERT_TRUE(OxVariantBytes(exported.get(), bytes));
    EXPECT_EQ((std::vector<BYTE>{1, 9, 9, 9, 9}), bytes);

    // A new fill starts the stream over the new bytes.
    ASSERT_EQ(S_OK, face->ImportFromVariant(BytesVariant({7}).get()));
    EXPECT_EQ(S_OK, stream->Read(&first, 1, &read));
    EXPECT_EQ(7, first);
}

TEST(MemoryBlobTest, AVariantWithoutBytesIsRefusedAndChangesNothing)
{
    auto blob = NewBlob();
    auto face = QueryAs<IMemoryBlobVariant>(blob.get());
    ASSERT_EQ(S_OK, face->ImportFromVariant(BytesVariant({5}).get()));
    Variant text = Variant::FromString(L"bytes");
    EXPECT_EQ(E_INVALIDARG, face->ImportFromVariant(text.get()));
    EXPECT_EQ(E_INVALIDARG, face->ImportFromVariant(Variant().get()));
    EXPECT_EQ((std::vector<BYTE>{5}), MemoryOf(blob.get()));
    EXPECT_EQ(E_POINTER, face->ExportToVariant(nullptr));
    // An empty byte array empties the blob.
    ASSERT_EQ(S_OK, face->ImportFromVariant(BytesVariant({}).get()));
    EXPECT_TRUE(MemoryOf(blob.get()).empty());
}

} // namespace
