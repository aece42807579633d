/*
 * Checks the byte layout of values written to a stream and the choice of a save version from a
 * document version. The stream tests write through the helpers, compare raw bytes, then rewind and
 * read back; streams with limited capacity or fewer interfaces provoke the failures. The version
 * tests rest on two ordered lists, an older line and a newer one starting at
 * kavoTerrixVersionVynFirst. A document version becomes a position within its line, and that
 * position picks an entry from a save table.
 */
#include "oxbase/StreamHelpers.h"

#include "platform/TestStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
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
    // Lowest byte first: the SHORT -2 is 0xFFFE and is stored as FE FF, and the double 1.0 has the
    // bits 0x3FF0000000000000, so its last two bytes are F0 3F. No padding stands between the
    // values.
    EXPECT_EQ(AllBytes(stream.get()), (Bytes{0xFE, 0xFF,                                          //
                                             0x04, 0x03, 0x02, 0x01,                              //
                                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,      //
                                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}));

    // Reading must follow the order of writing, since nothing in the bytes marks where a value
    // starts or what type it has.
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
    // Three bytes cannot fill a four-byte LONG. The read must fail without storing the part it
    // got, so the caller's 7 survives.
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
    // Room for three of the four bytes: a partly accepted write has to be reported as a failure.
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
    // The first three GUID fields are stored as little-endian numbers, so 00112233 becomes 33 22
    // 11 00, while the last eight bytes keep their written order.
    EXPECT_EQ(AllBytes(stream.get()), (Bytes{0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA,
                                             0xBB, 0xCC, 0xDD, 0xEE, 0xFF}));
    Rewind(stream.get());
    GUID read{};
    EXPECT_EQ(OxStreamRead(stream.get(), read), S_OK);
    EXPECT_EQ(read, g);
}

// A host's stream fills the whole record in the Windows layout.
static_assert(offsetof(STATSTG, type) == 8 && offsetof(STATSTG, cbSize) == 16 && offsetof(STATSTG, mtime) == 24 &&
              offsetof(STATSTG, ctime) == 32 && offsetof(STATSTG, atime) == 40 && offsetof(STATSTG, grfMode) == 48 &&
              offsetof(STATSTG, grfLocksSupported) == 52 && offsetof(STATSTG, clsid) == 56 &&
              offsetof(STATSTG, grfStateBits) == 72 && offsetof(STATSTG, reserved) == 76 && sizeof(STATSTG) == 80);

TEST(StreamHelpers, SizeAndTextFromAStreamThatFillsTheWholeStatRecord)
{
    ComPtr<IStream> text = NewStream();
    ASSERT_EQ(OxStreamWriteText(text.get(), L"abc"), S_OK);
    ComPtr<BareStream> host = NewBareStream(AllBytes(text.get()));
    ULONGLONG remaining = 0;
    ASSERT_TRUE(OxStreamRemaining(host.get(), &remaining));
    // Four bytes of count and three UTF-16 units of two bytes each: 4 + 3 * 2 = 10.
    EXPECT_EQ(remaining, 10u);
    std::wstring read;
    ASSERT_EQ(OxStreamReadText(host.get(), read), S_OK);
    EXPECT_EQ(read, L"abc");
}

TEST(DocumentVersions, ListsAreOrderedAndTheNewestIsCurrent)
{
    EXPECT_TRUE(std::is_sorted(std::begin(kDesktopDocumentVersions), std::end(kDesktopDocumentVersions)));
    EXPECT_TRUE(std::is_sorted(std::begin(kVynDocumentVersions), std::end(kVynDocumentVersions)));
    // The two lines must not overlap: the last older version lies below the first newer one, so a
    // version number alone tells its line.
    EXPECT_LT(std::end(kDesktopDocumentVersions)[-1], kavoTerrixVersionVynFirst);
    EXPECT_EQ(kVynDocumentVersions[0], kavoTerrixVersionVynFirst);
    EXPECT_EQ(std::end(kVynDocumentVersions)[-1], kavoTerrixVersionCurrent);
    // As long as the longest first table of any class (21 entries).
    EXPECT_GE(std::size(kVynDocumentVersions), 21u);
    // Every version a threshold of the library names is listed.
    for (kavoTerrixVersion named : {0, 2, 4, 5, 7, 10, 11, 100, 101, 102, 103, 202, 205, 330, 370}) {
        const std::span<const kavoTerrixVersion> list =
            OxIsVynDocumentVersion(named) ? std::span<const kavoTerrixVersion>(kVynDocumentVersions)
                                          : std::span<const kavoTerrixVersion>(kDesktopDocumentVersions);
        EXPECT_NE(std::find(list.begin(), list.end(), named), list.end()) << named;
    }
}

TEST(DocumentVersions, PositionsWithinTheirLine)
{
    struct Case {
        kavoTerrixVersion version;
        int position;
    };
    // Positions count from zero within each line, so 0 and 100 both give 0. Between listed
    // versions the newest one below counts, and numbers outside a line's range are held at its
    // ends: -5 gives 0, 99 gives 20 and 9999 gives 22.
    const Case cases[] = {
        {0, 0},   {4, 4},   {20, 20},  {99, 20},  // past the older line's end
        {-5, 0},  {100, 0}, {103, 3},  {150, 4},  // unlisted: the newest below
        {202, 7}, {369, 21}, {370, 22}, {9999, 22},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OxDocumentVersionLinePosition(c.version), c.position) << c.version;
}

TEST(DocumentVersions, OneTableServesTheOlderLineByPositionAndTheNewerByItsLastEntry)
{
    // Indexed by older-line position; -1 stands where there is no save version. Document 4 takes
    // entry 4, which is 1, and document 5 takes entry 5, which is 2. Document 20 lies past the end
    // and gets the last entry, as do newer-line documents such as 100.
    constexpr SaveVersionEntry encrypted[] = {-1, -1, -1, -1, 1, 2};
    struct Case {
        kavoTerrixVersion doc;
        SaveVersionEntry expected;
    };
    for (const Case& c : {Case{0, -1}, Case{3, -1}, Case{4, 1}, Case{5, 2}, Case{20, 2}, Case{100, 2},
                          Case{370, 2}})
        EXPECT_EQ(OxStreamGetSaveVersion(c.doc, encrypted), c.expected) << c.doc;

    // The count bounds the table even when the array is longer.
    EXPECT_EQ(OxStreamGetSaveVersion(100, 5, encrypted), 1);
    // With a count of 5 the last usable entry is index 4, so position 5 falls back to it and gives
    // 1 instead of 2.
    EXPECT_EQ(OxStreamGetSaveVersion(5, 5, encrypted), 1);
    // An empty or null table has no last entry to fall back on, so the answer is -1.
    EXPECT_EQ(OxStreamGetSaveVersion(370, 0, encrypted), -1);
    EXPECT_EQ(OxStreamGetSaveVersion(370, 3, nullptr), -1);
}

TEST(DocumentVersions, VynSaveTablesServeTheNewerLineFirstEachByItsOwnPosition)
{
    // The long number: 17 ones and then 2 for the newer line, ten ones for
    // the older.
    SaveVersionEntry number[18];
    std::fill(std::begin(number), std::end(number), SaveVersionEntry(1));
    // Only index 17 holds 2, so the result changes between documents 310 and 320. Later positions,
    // such as 22 for version 370, run past the table and keep its last entry.
    number[17] = 2;
    constexpr SaveVersionEntry numberOlder[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // The coded-value domain: twenty ones and then 2, against one 1.
    SaveVersionEntry coded[21];
    std::fill(std::begin(coded), std::end(coded), SaveVersionEntry(1));
    coded[20] = 2;
    constexpr SaveVersionEntry codedOlder[] = {1};
    // A form of the newer line alone, and an older-line table of four.
    constexpr SaveVersionEntry newerOnly[] = {1};
    constexpr SaveVersionEntry mappingNewer[] = {5};
    // Documents 0 and 2 get 1, document 3 reaches the last entry, 2, and later older-line
    // documents stay there. Newer documents use the other table and get 5.
    constexpr SaveVersionEntry mappingOlder[] = {1, 1, 1, 2};
    struct Case {
        kavoTerrixVersion doc;
        SaveVersionEntry number, codedValue, newer, mapping;
    };
    const Case cases[] = {
        {0, 1, 1, -1, 1},   {2, 1, 1, -1, 1},   {3, 1, 1, -1, 2},   {20, 1, 1, -1, 2},
        {99, 1, 1, -1, 2},  {100, 1, 1, 1, 5},  {310, 1, 1, 1, 5},  {320, 2, 1, 1, 5},
        {340, 2, 1, 1, 5},  {350, 2, 2, 1, 5},  {370, 2, 2, 1, 5},  {9999, 2, 2, 1, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OxStreamGetVynSaveVersion(c.doc, number, numberOlder), c.number) << c.doc;
        EXPECT_EQ(OxStreamGetVynSaveVersion(c.doc, coded, codedOlder), c.codedValue) << c.doc;
        // A zero count and null table for the older line mean the form cannot be saved there:
        // document 99 gives -1, document 100 gives 1.
        EXPECT_EQ(OxStreamGetVynSaveVersion(c.doc, 1, newerOnly, 0, nullptr), c.newer) << c.doc;
        EXPECT_EQ(OxStreamGetVynSaveVersion(c.doc, mappingNewer, mappingOlder), c.mapping) << c.doc;
    }
}

TEST(DocumentVersions, StreamAnswersWhatItWasToldElseCurrent)
{
    ComPtr<IStream> stream = NewStream();
    EXPECT_EQ(OxStreamGetDocumentVersion(stream.get()), kavoTerrixVersionCurrent);
    ASSERT_EQ(OxStreamSetDocumentVersion(stream.get(), 4), S_OK);
    EXPECT_EQ(OxStreamGetDocumentVersion(stream.get()), 4);

    // This stream has no place to keep a version, so setting one fails with E_NOINTERFACE. Asking
    // still answers the current version, as it does for a null stream, so callers cannot tell from
    // the answer whether a version was set.
    ComPtr<BareStream> bare = NewBareStream();
    EXPECT_EQ(OxStreamGetDocumentVersion(bare.get()), kavoTerrixVersionCurrent);
    EXPECT_EQ(OxStreamSetDocumentVersion(bare.get(), 4), E_NOINTERFACE);
    EXPECT_EQ(OxStreamGetDocumentVersion(nullptr), kavoTerrixVersionCurrent);
}

} // namespace
