/*
 * Checks a named block of bytes through its clone, stream and XML forms. Each test builds an
 * object with a helper, sends it through one form and asks the object itself, by IClone::IsEqual,
 * whether the result matches. Malformed XML and streams are then loaded into one object that must
 * come out unchanged.
 */
#include "elemfound/WexData.h"

#include "com/com.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "platform/TestStreams.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Uses EXPECT throughout because an ASSERT returns without a value and so does not compile in a
// function that returns one.
ComPtr<IWexData> NewData(const wchar_t* name, std::vector<BYTE> bytes)
{
    ComPtr<IWexData> data;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_WexData, data));
    BString text(name);
    EXPECT_EQ(S_OK, data->put_Name(text.get()));
    EXPECT_EQ(S_OK, data->SetBytes(static_cast<ULONG>(bytes.size()), bytes.data()));
    return data;
}

bool Same(IUnknown* a, IUnknown* b)
{
    VARIANT_BOOL equal = VARIANT_FALSE;
    EXPECT_EQ(S_OK, QueryAs<IClone>(a)->IsEqual(QueryAs<IClone>(b).get(), &equal));
    return equal != VARIANT_FALSE;
}

TEST(WexData, CopiesAndComparesItsNameAndBytes)
{
    auto data = NewData(L"parcels.gdb", {0x00, 0xFF, 0x10});
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(data.get())->Clone(copy.put()));
    EXPECT_TRUE(Same(data.get(), copy.get()));
    // One byte fewer, then a name that differs in case alone: either makes the objects unequal.
    EXPECT_FALSE(Same(data.get(), NewData(L"parcels.gdb", {0x00, 0xFF}).get()));
    EXPECT_FALSE(Same(data.get(), NewData(L"Parcels.gdb", {0x00, 0xFF, 0x10}).get()));

    std::vector<BYTE> room(2);
    // The object holds three bytes, so a buffer for two is refused instead of being filled with a
    // part.
    EXPECT_EQ(E_INVALIDARG, data->GetBytes(2, room.data()));
    // The buffer has only two bytes, so the limit must be checked before any byte is read from it.
    EXPECT_EQ(E_INVALIDARG, data->SetBytes(kWexDataMaxBytes + 1, room.data()));
    EXPECT_EQ(E_INVALIDARG, data->SetBytes(1, nullptr));
}

TEST(WexData, StreamAndXmlFormsReadBack)
{
    auto data = NewData(L"n\u00E4me", {0x01, 0xAB});
    ComPtr<IStream> stream;
    ASSERT_EQ(S_OK, CreateMemoryStream(stream.put()));
    ASSERT_EQ(S_OK, SaveObject(stream.get(), data.get()));
    // Saving leaves the position behind the last byte written; loading reads from the current
    // position.
    ASSERT_EQ(S_OK, stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr));
    ComPtr<IWexData> loaded;
    ASSERT_EQ(S_OK, LoadObject(stream.get(), {CLSID_WexData}, loaded));
    EXPECT_TRUE(Same(data.get(), loaded.get()));

    BString xml;
    ASSERT_EQ(S_OK, XmlSerializeObject(data.get(), L"Data", xml.put()));
    EXPECT_NE(std::wstring::npos, xml.str().find(L"xsi:type=\"typens:WexData\""));
    // Two lower-case digits per byte, leading zero kept: 0x01 and 0xAB give "01ab".
    EXPECT_NE(std::wstring::npos, xml.str().find(L"<Data>01ab</Data>"));
    ComPtr<IWexData> read;
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), nullptr, IWexData::iid, read.put_void()));
    EXPECT_TRUE(Same(data.get(), read.get()));

    // Odd or non-hexadecimal digits, a count beyond the payload's limit or
    // beyond the stream, a newer version.
    auto kept = NewData(L"kept", {0x07});
    for (const wchar_t* bad : {L"<D><Data>0</Data></D>", L"<D><Data>0G</Data></D>"})
        EXPECT_EQ(E_FAIL, XmlDeserializeInto(bad, kept.get())) << bad;
    auto persist = QueryAs<IPersistStream>(kept.get());
    // Read low byte first, the last four bytes make the count 0x01000001, which must be refused
    // before room is made for it.
    const teststreams::Bytes tooLong{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01};
    // Here the count is 5, within the limit, but one byte is left in the stream.
    const teststreams::Bytes beyond{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(E_FAIL, persist->Load(teststreams::StreamOn(tooLong).get()));
    EXPECT_EQ(E_FAIL, persist->Load(teststreams::StreamOn(beyond).get()));
    EXPECT_EQ(E_FAIL, persist->Load(teststreams::StreamOn({0x02, 0x00}).get()));
    // All five refused inputs went into the same object, so nothing may be stored until an input
    // has been read and checked in full.
    EXPECT_TRUE(Same(kept.get(), NewData(L"kept", {0x07}).get()));
}

} // namespace
