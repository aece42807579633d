#include "oxbase/StreamHelpers.h"

#include "platform/TestStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

using namespace teststreams;

namespace {

TEST(StreamHelpers, FixedValuesAreLittleEndianAndReadBack)
{
    ComPtr<IStream> stream = NewStream();
    ASSERT_EQ(OxStreamWrite(stream.get(), SHORT(-2)), S_OK);
    ASSERT_EQ(OxStreamWrite(stream.get(), LONG(0x01020304)), S_OK);
    ASSERT_EQ(OxStreamWrite(stream.get(), LONGLONG(-1)), S_OK);
    ASSERT_EQ(OxStreamWrite(stream.get(), 1.0), S_OK);
    EXPECT_EQ(AllBytes(stream.get()), (Bytes{0xFE, 0xFF,                                          //
                                             0x04, 0x03, 0x02, 0x01,                              //
                                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,      //
                                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}));

    Rewind(stream.get());
    SHORT s = 0;
    LONG l = 0;
    LONGLONG ll = 0;
    double d = 0;
    EXPECT_EQ(OxStreamRead(stream.get(), s), S_OK);
    EXPECT_EQ(OxStreamRead(stream.get(), l), S_OK);
    EXPECT_EQ(OxStreamRead(stream.get(), ll), S_OK);
    EXPECT_EQ(OxStreamRead(stream.get(), d), S_OK);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(l, 0x01020304);
    EXPECT_EQ(ll, -1);
    EXPECT_EQ(d, 1.0);
}

TEST(StreamHelpers, ShortReadFailsAndLeavesTheValue)
{
    ComPtr<IStream> stream = StreamOn({0x01, 0x02, 0x03});
    LONG value = 7;
    EXPECT_EQ(OxStreamRead(stream.get(), value), E_FAIL);
    EXPECT_EQ(value, 7);

    Rewind(stream.get());
    unsigned char raw[4] = {};
    EXPECT_EQ(OxStreamRead(stream.get(), raw, 4), E_FAIL);
    EXPECT_EQ(OxStreamRead(nullptr, raw, 4), E_POINTER);
}

TEST(StreamHelpers, ShortWriteFails)
{
    ComPtr<BareStream> stream = NewBareStream();
    stream->capacity_ = 3;
    EXPECT_EQ(OxStreamWrite(stream.get(), LONG(1)), E_FAIL);
    stream->capacity_ = 100;
    EXPECT_EQ(OxStreamWrite(stream.get(), LONG(1)), S_OK);
}

// Types whose width is not the stored form's are refused at compile time.
static_assert(oxstream_detail::FixedValue<SHORT> && oxstream_detail::FixedValue<double>);
static_assert(!oxstream_detail::FixedValue<bool> && !oxstream_detail::FixedValue<wchar_t>);

TEST(StreamHelpers, GuidHasItsLayout)
{
    constexpr GUID g = MakeGuid("{00112233-4455-6677-8899-AABBCCDDEEFF}");
    ComPtr<IStream> stream = NewStream();
    ASSERT_EQ(OxStreamWrite(stream.get(), g), S_OK);
    EXPECT_EQ(AllBytes(stream.get()), (Bytes{0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA,
                                             0xBB, 0xCC, 0xDD, 0xEE, 0xFF}));
    Rewind(stream.get());
    GUID read{};
    EXPECT_EQ(OxStreamRead(stream.get(), read), S_OK);
    EXPECT_EQ(read, g);
}

TEST(DocumentVersions, ListsAreOrderedAndTheNewestIsCurrent)
{
    EXPECT_TRUE(std::is_sorted(std::begin(kDesktopDocumentVersions), std::end(kDesktopDocumentVersions)));
    EXPECT_TRUE(std::is_sorted(std::begin(kVynDocumentVersions), std::end(kVynDocumentVersions)));
    EXPECT_LT(std::end(kDesktopDocumentVersions)[-1], kavoTerrixVersionVynFirst);
    EXPECT_EQ(kVynDocumentVersions[0], kavoTerrixVersionVynFirst);
    EXPECT_EQ(std::end(kVynDocumentVersions)[-1], kavoTerrixVersionCurrent);
    // Every version a threshold of the library names is listed.
    for (kavoTerrixVersion named : {0, 2, 4, 5, 7, 10, 11, 100, 101, 102, 103, 202, 205, 330, 370}) {
        const std::span<const kavoTerrixVersion> list =
            OxIsVynDocumentVersion(named) ? std::span<const kavoTerrixVersion>(kVynDocumentVersions)
                                          : std::span<const kavoTerrixVersion>(kDesktopDocumentVersions);
        EXPECT_NE(std::find(list.begin(), list.end(), named), list.end()) << named;
    }
}

TEST(DocumentVersions, Positions)
{
    struct Case {
        kavoTerrixVersion version;
        int position;
        int linePosition;
    };
    const Case cases[] = {
        {0, 0, 0},     {4, 4, 4},     {20, 20, 20},  {99, 20, 20},  // past the older line's end
        {-5, 0, 0},    {100, 21, 0},  {103, 24, 3},  {150, 24, 3},  // unlisted: the newest below
        {202, 25, 4},  {369, 27, 6},  {370, 28, 7},  {9999, 28, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OxDocumentVersionPosition(c.version), c.position) << c.version;
        EXPECT_EQ(OxDocumentVersionLinePosition(c.version), c.linePosition) << c.version;
    }
}

TEST(DocumentVersions, SaveTableTakesThePositionInAllVersions)
{
    constexpr SaveVersionEntry encrypted[] = {-1, -1, -1, -1, 1, 2};
    struct Case {
        kavoTerrixVersion doc;
        SaveVersionEntry expected;
    };
    for (const Case& c : {Case{0, -1}, Case{3, -1}, Case{4, 1}, Case{5, 2}, Case{20, 2}, Case{370, 2}})
        EXPECT_EQ(OxStreamGetSaveVersion(c.doc, encrypted), c.expected) << c.doc;

    // The count bounds the table even when the array is longer.
    EXPECT_EQ(OxStreamGetSaveVersion(370, 5, encrypted), 1);
    EXPECT_EQ(OxStreamGetSaveVersion(370, 0, encrypted), -1);
    EXPECT_EQ(OxStreamGetSaveVersion(370, 3, nullptr), -1);
}

TEST(DocumentVersions, VynSaveTablesTakeThePositionInTheDocumentsLine)
{
    // A table of 17 ones and then 2 for the older line, ten ones for the newer.
    SaveVersionEntry older[18];
    std::fill(std::begin(older), std::end(older), SaveVersionEntry(1));
    older[17] = 2;
    constexpr SaveVersionEntry newer[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    constexpr SaveVersionEntry fieldMapping[] = {1, 1, 1, 2};
    constexpr SaveVersionEntry desktopOnly[] = {1};
    // Twenty ones and then 2: only the newest version of the older line takes 2.
    SaveVersionEntry coded[21];
    std::fill(std::begin(coded), std::end(coded), SaveVersionEntry(1));
    coded[20] = 2;
    constexpr SaveVersionEntry codedNewer[] = {1};
    struct Case {
        kavoTerrixVersion doc;
        SaveVersionEntry number, mapping, desktop, codedValue;
    };
    const Case cases[] = {
        {0, 1, 1, 1, 1},    {16, 1, 1, 1, 1},   {17, 2, 2, 1, 1},   {19, 2, 2, 1, 1},
        {20, 2, 2, 1, 2},   {99, 2, 2, 1, 2},   {100, 1, 1, -1, 1}, {102, 1, 1, -1, 1},
        {103, 1, 2, -1, 1}, {370, 1, 2, -1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OxStreamGetVynSaveVersion(c.doc, older, newer), c.number) << c.doc;
        EXPECT_EQ(OxStreamGetVynSaveVersion(c.doc, older, fieldMapping), c.mapping) << c.doc;
        EXPECT_EQ(OxStreamGetVynSaveVersion(c.doc, 1, desktopOnly, 0, nullptr), c.desktop) << c.doc;
        EXPECT_EQ(OxStreamGetVynSaveVersion(c.doc, coded, codedNewer), c.codedValue) << c.doc;
    }
}

TEST(DocumentVersions, StreamAnswersWhatItWasToldElseCurrent)
{
    ComPtr<IStream> stream = NewStream();
    EXPECT_EQ(OxStreamGetDocumentVersion(stream.get()), kavoTerrixVersionCurrent);
    ASSERT_EQ(OxStreamSetDocumentVersion(stream.get(), 4), S_OK);
    EXPECT_EQ(OxStreamGetDocumentVersion(stream.get()), 4);

    ComPtr<BareStream> bare = NewBareStream();
    EXPECT_EQ(OxStreamGetDocumentVersion(bare.get()), kavoTerrixVersionCurrent);
    EXPECT_EQ(OxStreamSetDocumentVersion(bare.get(), 4), E_NOINTERFACE);
    EXPECT_EQ(OxStreamGetDocumentVersion(nullptr), kavoTerrixVersionCurrent);
}

} // namespace
