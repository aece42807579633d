// The one codec between wide text and bytes, strict, lenient and the
// system's text, on one table of byte sequences and one of wide texts.
#include "com/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One byte sequence with the results of three decoders. A row whose fault is None has no strict
// text of its own, because the test then expects strict decoding to give the lenient text.
struct BytesCase {
    const char* what;
    std::string bytes;
    Utf8Fault fault; // strict: None when it decodes
    // Index of the byte where the bad sequence starts, not of the byte that shows it to be bad:
    // "a\xE2\x82" gives 1, although the input runs out at 3.
    std::size_t offset;
    // A sequence cut short becomes one U+FFFD (E2 82 gives one), while an over-long, surrogate or
    // too large one becomes one U+FFFD per byte (E0 80 AF gives three).
    std::wstring lenient;
    // A byte that does not decode becomes 0xDC00 plus its value, so 0xE9 turns into U+DCE9 and can
    // be turned back into the same byte.
    std::wstring system;
};

const std::wstring kR = L"\xFFFD";

TEST(Utf8Test, DecodesEachByteSequenceStrictlyLenientlyAndAsSystemText)
{
    // A hex escape takes in as many hex digits as follow it, so a literal is split where the next
    // letter is one, as in "\xE2\x82" "A".
    const BytesCase cases[] = {
        {"ASCII", "Abc", Utf8Fault::None, 0, L"Abc", L"Abc"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", Utf8Fault::None, 0,
         L"\xE9\x20AC\x1F600", L"\xE9\x20AC\x1F600"},
        {"the last character", "\xF4\x8F\xBF\xBF", Utf8Fault::None, 0, L"\x10FFFF", L"\x10FFFF"},
        {"a lone continuation byte", "a\x80z", Utf8Fault::NoLead, 1, L"a" + kR + L"z", L"a\xDC80z"},
        {"a byte that starts nothing", "\xFF", Utf8Fault::NoLead, 0, kR, L"\xDCFF"},
        {"cut off by the end", "a\xE2\x82", Utf8Fault::CutOffByEnd, 1, L"a" + kR, L"a\xDCE2\xDC82"},
        {"cut off by a byte", "\xE2\x82" "A", Utf8Fault::CutOffByByte, 0, kR + L"A", L"\xDCE2\xDC82" L"A"},
        {"over-long slash, two bytes", "\xC0\xAF", Utf8Fault::OverLong, 0, kR + kR, L"\xDCC0\xDCAF"},
        {"over-long slash, three bytes", "\xE0\x80\xAF", Utf8Fault::OverLong, 0, kR + kR + kR,
         L"\xDCE0\xDC80\xDCAF"},
        {"over-long slash, four bytes", "\xF0\x80\x80\xAF", Utf8Fault::OverLong, 0, kR + kR + kR + kR,
         L"\xDCF0\xDC80\xDC80\xDCAF"},
        {"an encoded high surrogate", "\xED\xA0\x80", Utf8Fault::Surrogate, 0, kR + kR + kR, L"\xDCED\xDCA0\xDC80"},
        {"an encoded low surrogate", "x\xED\xBF\xBF", Utf8Fault::Surrogate, 1, L"x" + kR + kR + kR,
         L"x\xDCED\xDCBF\xDCBF"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", Utf8Fault::PastLast, 0, kR + kR + kR + kR,
         L"\xDCF4\xDC90\xDC80\xDC80"},
        {"a Latin-1 name", "caf\xE9", Utf8Fault::CutOffByEnd, 3, L"caf" + kR, L"caf\xDCE9"},
    };
    for (const BytesCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled beforehand to show that a failed strict decode leaves the caller's text alone.
        std::wstring strict = L"untouched";
        Utf8Problem problem;
        EXPECT_EQ(c.fault == Utf8Fault::None, WideFromUtf8(c.bytes, strict, &problem));
        EXPECT_EQ(c.fault, problem.fault);
        EXPECT_EQ(c.offset, problem.offset);
        EXPECT_EQ(c.fault == Utf8Fault::None ? c.lenient : L"untouched", strict);
        EXPECT_EQ(c.lenient, WideFromUtf8(c.bytes));
        // Into room of as many units as bytes, past a run of ASCII: the
        // units written are the lenient text, and nothing past them.
        const std::string padded = "ascii run " + c.bytes;
        // One unit more than there are bytes, so at least one '#' remains even for pure ASCII:
        // "ascii run Abc" has 13 bytes, writes 13 units and leaves the last of 14.
        std::wstring room(padded.size() + 1, L'#');
        const std::size_t written = WideFromUtf8(padded, room.data());
        EXPECT_EQ(L"ascii run " + c.lenient, room.substr(0, written));
        EXPECT_EQ(std::wstring(room.size() - written, L'#'), room.substr(written));
        EXPECT_EQ(c.system, platform::WideFromSystem(c.bytes));
        // Any bytes come back from the system's text byte for byte.
        EXPECT_EQ(c.bytes, platform::SystemFromWide(platform::WideFromSystem(c.bytes)));
    }
}

// As in BytesCase, the lenient column doubles as the strict result wherever strict is true.
struct WideCase {
    const char* what;
    std::wstring text;
    bool strict; // whether strict encoding takes it
    std::string lenient;
    // Differs from lenient in one row: the lone U+DCE9 goes back to the raw byte E9, where lenient
    // encoding writes a replacement character.
    std::string system;
};

TEST(Utf8Test, EncodesEachWideTextStrictlyLenientlyAndAsSystemText)
{
    const std::string kReplacement = "\xEF\xBF\xBD";
    // D83D DC80 guards the order of the checks: DC80 alone would stand for the raw byte 80, so the
    // pair has to be joined first, giving U+1F480 and the bytes F0 9F 92 80.
    const WideCase cases[] = {
        {"ASCII", L"Abc", true, "Abc", "Abc"},
        {"dotless i, sharp s, euro", L"\x131\xDF\x20AC", true, "\xC4\xB1\xC3\x9F\xE2\x82\xAC",
         "\xC4\xB1\xC3\x9F\xE2\x82\xAC"},
        {"a surrogate pair is its one character", L"\xD83D\xDE00", true, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"a pair whose low half looks like a raw byte", L"\xD83D\xDC80", true, "\xF0\x9F\x92\x80",
         "\xF0\x9F\x92\x80"},
        {"a lone high surrogate", L"a\xD800z", false, "a" + kReplacement + "z", "a" + kReplacement + "z"},
        {"a lone low surrogate standing for a raw byte", L"caf\xDCE9", false, "caf" + kReplacement, "caf\xE9"},
        {"past U+10FFFF", L"\x110000", false, kReplacement, kReplacement},
    };
    for (const WideCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string strict = "untouched";
        EXPECT_EQ(c.strict, Utf8FromWide(c.text, strict));
        EXPECT_EQ(c.strict ? c.lenient : "untouched", strict);
        EXPECT_EQ(c.lenient, Utf8FromWide(c.text));
        EXPECT_EQ(c.system, platform::SystemFromWide(c.text));
    }
}

// Both separators become "/"; no byte of an encoded character or a raw
// byte is taken for one.
TEST(Utf8Test, SystemPathsSeparateWithSlashesAroundAnyCharacter)
{
    // U+5C5C is made of two bytes that equal a backslash, yet it must come out as E5 B1 9C with no
    // slash in it.
    const struct {
        std::wstring path;
        std::string system;
    } cases[] = {
        {L"C:\\data\\roads.shp", "C:/data/roads.shp"},
        {L"/tmp\\st\xE4" L"dte/\x5C5C\\x", "/tmp/st\xC3\xA4" "dte/\xE5\xB1\x9C/x"},
        {L"caf\xDCE9\\\xD83D\xDE00", "caf\xE9/\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.system, platform::SystemPathFromWide(c.path));
}

} // namespace
