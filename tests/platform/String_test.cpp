#include "oxbase/String.h"

#include "oxbase/BString.h"
#include "oxbase/BStringStream.h"
#include "platform/TestStreams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace teststreams;

namespace {

TEST(String, StreamFormIsCountThenUtf16LittleEndian)
{
    struct Case {
        std::wstring text;
        Bytes bytes;
    };
    const Case cases[] = {
        {L"ab", {0x02, 0x00, 0x00, 0x00, 0x61, 0x00, 0x62, 0x00}},
        {L"", {0x00, 0x00, 0x00, 0x00}},
        {L"\u00E4\u20AC", {0x02, 0x00, 0x00, 0x00, 0xE4, 0x00, 0xAC, 0x20}},
        // Outside the basic plane: one character, two code units.
        {std::wstring(1, wchar_t(0x1F600)), {0x02, 0x00, 0x00, 0x00, 0x3D, 0xD8, 0x00, 0xDE}},
        // An embedded zero is kept.
        {std::wstring(L"a\0b", 3), {0x03, 0x00, 0x00, 0x00, 0x61, 0x00, 0x00, 0x00, 0x62, 0x00}},
    };
    for (const Case& c : cases) {
        ComPtr<IStream> stream = NewStream();
        ASSERT_EQ(String(c.text).Write(stream.get()), S_OK);
        EXPECT_EQ(AllBytes(stream.get()), c.bytes);

        Rewind(stream.get());
        String read(L"old");
        ASSERT_EQ(read.Read(stream.get()), S_OK);
        EXPECT_EQ(read.str(), c.text);
    }
}

TEST(String, ReadKeepsALoneSurrogate)
{
    ComPtr<IStream> stream = StreamOn({0x02, 0x00, 0x00, 0x00, 0x00, 0xD8, 0x41, 0x00});
    String read;
    ASSERT_EQ(read.Read(stream.get()), S_OK);
    ASSERT_EQ(read.length(), 2u);
    EXPECT_EQ(static_cast<std::uint32_t>(read[0]), 0xD800u);

    ComPtr<IStream> again = NewStream();
    ASSERT_EQ(read.Write(again.get()), S_OK);
    EXPECT_EQ(AllBytes(again.get()), (Bytes{0x02, 0x00, 0x00, 0x00, 0x00, 0xD8, 0x41, 0x00}));
}

TEST(String, ReadRefusesACountBeyondTheStream)
{
    // Three units announced, two present.
    const Bytes shortText = {0x03, 0x00, 0x00, 0x00, 0x61, 0x00, 0x62, 0x00};
    // A count near four billion with nothing behind it.
    const Bytes wild = {0xFF, 0xFF, 0xFF, 0xFF, 0x61, 0x00};
    for (const Bytes& bytes : {shortText, wild, Bytes{0x01, 0x00}}) {
        ComPtr<IStream> stream = StreamOn(bytes);
        String read(L"kept");
        EXPECT_EQ(read.Read(stream.get()), E_FAIL);
        EXPECT_EQ(read, L"kept");
    }
    // A stream that cannot tell its size fails at its end instead.
    ComPtr<BareStream> bare = NewBareStream(wild);
    bare->tellsSize_ = false;
    String read(L"kept");
    EXPECT_EQ(read.Read(bare.get()), E_FAIL);
    EXPECT_EQ(read, L"kept");
}

// Texts around the length that moves the conversion off the stack, with
// characters outside the basic plane at the start, the middle and the end
// (in the text of 8189, the middle one's units straddle units 4095 and
// 4096).
std::vector<std::wstring> LongTexts()
{
    std::vector<std::wstring> texts;
    for (const std::size_t length : {3u, 119u, 120u, 121u, 4096u, 8189u, 100000u}) {
        std::wstring text(length, L'\0');
        for (std::size_t i = 0; i < length; ++i)
            text[i] = static_cast<wchar_t>(i % 3 == 0 ? 0x4E00 + i % 500 : L'a' + i % 26);
        for (const std::size_t at : {std::size_t{0}, length / 2, length - 1})
            text[at] = static_cast<wchar_t>(0x1F600 + at % 64);
        texts.push_back(std::move(text));
    }
    return texts;
}

// Each text goes in one write and comes back in one read after its count,
// as a String and as a BSTR, also from a stream that cannot tell its size
// (read a chunk at a time, a surrogate pair across the chunks' edge).
TEST(String, LongTextsRoundTripInOneCallEach)
{
    for (const std::wstring& text : LongTexts()) {
        ComPtr<BareStream> stream = NewBareStream();
        ASSERT_EQ(String(text).Write(stream.get()), S_OK);
        EXPECT_EQ(stream->writes_, 1) << text.size();
        const Bytes stored = stream->data_;
        const std::uint32_t units = stored[0] | stored[1] << 8 | stored[2] << 16 | stored[3] << 24;
        EXPECT_EQ(units, text.size() + 3);
        EXPECT_EQ(stored.size(), 4 + 2 * std::size_t{units});

        stream->position_ = 0;
        stream->reads_ = 0;
        String read;
        ASSERT_EQ(read.Read(stream.get()), S_OK);
        EXPECT_EQ(stream->reads_, 2);
        EXPECT_EQ(read.str(), text);

        stream->position_ = 0;
        BString asBstr;
        ASSERT_EQ(ReadString(stream.get(), asBstr), S_OK);
        EXPECT_EQ(asBstr.view(), text);
        EXPECT_EQ(asBstr.length(), text.size());

        ComPtr<BareStream> bare = NewBareStream(stored);
        bare->tellsSize_ = false;
        String chunked;
        ASSERT_EQ(chunked.Read(bare.get()), S_OK);
        EXPECT_EQ(chunked.str(), text);
    }
}

// Units next to and inside the surrogate range, characters outside the
// basic plane and values that are no character, at every position of a text
// long enough to be converted in several pieces.
TEST(String, EveryPositionOfALongTextConverts)
{
    constexpr std::size_t kLength = 150;
    const auto unitsOf = [](const Bytes& stored) {
        std::vector<std::uint32_t> units;
        for (std::size_t at = 4; at + 1 < stored.size(); at += 2)
            units.push_back(stored[at] | stored[at + 1] << 8);
        return units;
    };
    struct Case {
        std::uint32_t character;
        std::vector<std::uint32_t> units; // what it is stored as
    };
    const Case cases[] = {
        {0xD7FF, {0xD7FF}},  {0xE000, {0xE000}},         {0xFFFF, {0xFFFF}},
        {0x10000, {0xD800, 0xDC00}}, {0x10FFFF, {0xDBFF, 0xDFFF}}, {0x110000, {0xFFFD}},
    };
    for (const Case& c : cases)
        for (std::size_t at = 0; at < kLength; ++at) {
            std::wstring text(kLength, L'a');
            text[at] = static_cast<wchar_t>(c.character);
            ComPtr<IStream> stream = NewStream();
            ASSERT_EQ(String(text).Write(stream.get()), S_OK);
            const auto units = unitsOf(AllBytes(stream.get()));
            ASSERT_EQ(units.size(), kLength - 1 + c.units.size());
            EXPECT_TRUE(std::equal(c.units.begin(), c.units.end(), units.begin() + at)) << at;

            if (c.character > 0x10FFFF)
                text[at] = L'\uFFFD';
            Rewind(stream.get());
            String read;
            ASSERT_EQ(read.Read(stream.get()), S_OK);
            EXPECT_EQ(read.str(), text) << std::hex << c.character << " at " << std::dec << at;
            Rewind(stream.get());
            BString asBstr;
            ASSERT_EQ(ReadString(stream.get(), asBstr), S_OK);
            EXPECT_EQ(asBstr.view(), text) << at;
        }

    // Stored units: a lone surrogate at any position stays a character of
    // its own; a high surrogate before a low one makes one character.
    struct Stored {
        std::uint32_t unit;
        std::uint32_t next; // the unit after it
        std::uint32_t character;
    };
    const Stored storedCases[] = {
        {0xD800, 'b', 0xD800}, {0xDBFF, 'b', 0xDBFF}, {0xDC00, 'b', 0xDC00}, {0xDFFF, 0xDC00, 0xDFFF},
        {0xD800, 0xDC01, 0x10001}, {0xDBFF, 0xDFFF, 0x10FFFF},
    };
    for (const Stored& c : storedCases)
        for (std::size_t at = 0; at < kLength; ++at) {
            Bytes stored = {kLength, 0, 0, 0};
            for (std::size_t k = 0; k < kLength; ++k) {
                const std::uint32_t unit = k == at ? c.unit : k == at + 1 ? c.next : 'b';
                stored.push_back(static_cast<unsigned char>(unit));
                stored.push_back(static_cast<unsigned char>(unit >> 8));
            }
            // At the end the unit has nothing to pair with.
            const bool pair = c.character > 0xFFFF && at + 1 < kLength;
            String read;
            ASSERT_EQ(read.Read(StreamOn(stored).get()), S_OK);
            ASSERT_EQ(read.length(), pair ? kLength - 1 : kLength) << at;
            EXPECT_EQ(static_cast<std::uint32_t>(read[at]), pair ? c.character : c.unit) << at;
        }
}

TEST(String, WriteFailsWhenTheStreamIsFull)
{
    ComPtr<BareStream> bare = NewBareStream();
    bare->capacity_ = 5;
    EXPECT_EQ(String(L"ab").Write(bare.get()), E_FAIL);
    EXPECT_EQ(String(L"ab").Write(nullptr), E_POINTER);
}

TEST(String, Comparisons)
{
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int exact;
        int noCase;
    };
    const Case cases[] = {
        {L"abc", L"abc", 0, 0},   {L"abc", L"ABC", 1, 0},     {L"\u00C4bc", L"\u00E4BC", -1, 0},
        {L"ab", L"abc", -1, -1},  {L"abd", L"ABC", 1, 1},     {L"", L"", 0, 0},
        {L"\u03A3", L"\u03C3", -1, 0}, // Greek sigma folds too
    };
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(String(c.a).Compare(c.b)), c.exact) << String(c.a).c_str();
        EXPECT_EQ(sign(String(c.a).CompareNoCase(c.b)), c.noCase) << String(c.a).c_str();
    }
    EXPECT_TRUE(String(L"Value").EqualsNoCase(L"VALUE"));
    EXPECT_EQ(String(L"xABcAB").FindNoCase(L"ab", 2), 4u);
    EXPECT_EQ(String(L"xABcAB").Find(L"ab"), String::npos);
}

TEST(String, BstrConversionsKeepTheLength)
{
    const std::wstring text(L"a\0b", 3);
    BString b = BString::attach(String(text).AllocSysString());
    ASSERT_NE(b.get(), nullptr);
    EXPECT_EQ(b.length(), 3u);
    EXPECT_EQ(String::FromBSTR(b.get()).str(), text);
    EXPECT_TRUE(String::FromBSTR(nullptr).empty());

    BSTR out = nullptr;
    EXPECT_EQ(String(L"x").CopyTo(&out), S_OK);
    EXPECT_EQ(BString::attach(out).str(), L"x");
    EXPECT_EQ(String(L"x").CopyTo(nullptr), E_POINTER);
}

TEST(String, CaseTrimAndFormat)
{
    String s(L" \t Stra\u00DFe \n");
    s.TrimLeft();
    s.TrimRight();
    EXPECT_EQ(s, L"Stra\u00DFe");
    s.MakeUpper();
    EXPECT_EQ(s, L"STRA\u00DFE"); // simple mapping: sharp s stays
    s.MakeLower();
    EXPECT_EQ(s, L"stra\u00DFe");

    String f;
    EXPECT_TRUE(f.Format(L"%ls %d", L"five", 5));
    EXPECT_EQ(f, L"five 5");
    EXPECT_TRUE(f.Format(L"%ls", std::wstring(1000, L'x').c_str()));
    EXPECT_EQ(f.length(), 1000u);
}

TEST(BStringStream, SameFormAsString)
{
    ComPtr<IStream> stream = NewStream();
    BString b(L"ab");
    ASSERT_EQ(WriteString(stream.get(), b), S_OK);
    ASSERT_EQ(WriteString(stream.get(), static_cast<BSTR>(nullptr)), S_OK);
    EXPECT_EQ(AllBytes(stream.get()),
              (Bytes{0x02, 0x00, 0x00, 0x00, 0x61, 0x00, 0x62, 0x00, 0x00, 0x00, 0x00, 0x00}));

    Rewind(stream.get());
    String s;
    ASSERT_EQ(s.Read(stream.get()), S_OK);
    EXPECT_EQ(s, L"ab");
    BSTR empty = nullptr;
    ASSERT_EQ(ReadString(stream.get(), &empty), S_OK);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);

    BSTR none = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(ReadString(stream.get(), &none), E_FAIL); // at the end
    EXPECT_EQ(none, nullptr);

    ComPtr<IStream> oversize = StreamOn({0x09, 0x00, 0x00, 0x00, 0x61, 0x00});
    BString kept(L"kept");
    EXPECT_EQ(ReadString(oversize.get(), kept), E_FAIL);
    EXPECT_EQ(kept.str(), L"kept");
}

} // namespace

TEST(CaseFoldTest, OneComparisonWithoutRegardToCase)
{
    EXPECT_EQ(0, kavo::CompareNoCase(L"Alpha", L"aLPHA"));
    EXPECT_LT(kavo::CompareNoCase(L"Al", L"alpha"), 0);
    EXPECT_GT(kavo::CompareNoCase(L"b", L"A"), 0);
    // Unicode simple folding, beyond ASCII: the Kelvin sign is "k", long s is "s".
    EXPECT_TRUE(kavo::EqualsNoCase(L"\u00C4rger", L"\u00E4RGER"));
    EXPECT_TRUE(kavo::EqualsNoCase(L"\u212Aey", L"KEY"));
    EXPECT_TRUE(kavo::StartsWithNoCase(L"SOFTWARE\\Kavo\\x", L"software\\KAVO"));
    EXPECT_FALSE(kavo::StartsWithNoCase(L"SOFT", L"software"));
    // A unit that is no code point compares as it is.
    const wchar_t beyond[] = {static_cast<wchar_t>(0x110041), L'\0'};
    EXPECT_EQ(static_cast<wchar_t>(0x110041), kavo::FoldCase(beyond[0]));
    EXPECT_NE(0, kavo::CompareNoCase(beyond, L"a"));
}
