// The one comparison without regard to case, on one table of pairs, the
// same in every locale; and the registry, which keys its names by it.
#include "com/casefold.h"
#include "com/registry.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

struct CasePair {
    const wchar_t* a;
    const wchar_t* b;
    bool unicode; // EqualsNoCase
    bool ascii;   // EqualsNoCaseAscii
};

constexpr CasePair kPairs[] = {
    {L"Alpha", L"aLPHA", true, true},
    {L"alpha", L"alphA ", false, false},
    {L"[_]", L"{_}", false, false},
    {L"caf\xE9", L"CAF\xC9", true, false},
    // Dotless i and dotted capital I fold only to themselves.
    {L"I", L"\x131", false, false},
    {L"i", L"\x130", false, false},
    {L"\x131", L"\x131", true, true},
    // Sharp s folds to itself, never to "ss"; its capital folds to it.
    {L"stra\xDF" L"e", L"STRASSE", false, false},
    {L"stra\xDF" L"e", L"STRA\x1E9E" L"E", true, false},
    // Kelvin sign, long s and final sigma fold to k, s and sigma.
    {L"\x212A", L"k", true, false},
    {L"\x17F", L"S", true, false},
    {L"\x3C2", L"\x3A3", true, false},
    // A unit that is no code point compares as it is.
    {L"\xDC80", L"\xDC80", true, true},
};

void ExpectEachPair()
{
    for (const CasePair& c : kPairs) {
        SCOPED_TRACE(testing::Message() << "pair " << (&c - kPairs));
        EXPECT_EQ(c.unicode, kavo::EqualsNoCase(c.a, c.b));
        EXPECT_EQ(c.unicode, kavo::FoldedText(c.a) == kavo::FoldedText(c.b));
        EXPECT_EQ(c.ascii, kavo::EqualsNoCaseAscii(c.a, c.b));
        EXPECT_EQ(c.ascii, kavo::FoldedAscii(c.a) == kavo::FoldedAscii(c.b));
        const std::wstring text = std::wstring(L"x.") + c.a;
        EXPECT_EQ(c.unicode, kavo::EndsWithNoCase(text, c.b));
        EXPECT_EQ(c.unicode, kavo::StartsWithNoCase(std::wstring(c.a) + L".x", c.b));
    }
    EXPECT_TRUE(kavo::EndsWithNoCase(L"RECORDS.DAT", L".dat"));
    EXPECT_FALSE(kavo::EndsWithNoCase(L"dat", L".dat"));
    EXPECT_TRUE(kavo::EndsWithNoCase(L"", L""));
}

TEST(CaseFoldTest, FoldsEachPairTheSameInEveryLocale)
{
    ExpectEachPair();
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "C.UTF-8")) {
        ExpectEachPair();
        std::setlocale(LC_ALL, previous.c_str());
    }
}

TEST(CaseFoldTest, FindsAPartWithoutRegardToCase)
{
    const struct {
        const wchar_t* text;
        const wchar_t* part;
        std::size_t at;
    } cases[] = {
        {L"C:\\Maps\\Roads.LYRX\\layer", L".lyrx\\", 13},
        {L"https://h/REST/services/x", L"/rest/", 9},
        {L"Straße ÄRGER", L"äR", 7},
        {L"abc", L"", 0},
        {L"ab", L"abc", std::wstring_view::npos},
        {L"abc", L"x", std::wstring_view::npos},
        {L"xx\u212Aelvin", L"KEL", 2},
        {L"kkkx", L"KKX", 1},
        {L"x.gd\\y.GDB", L".gdb", 6},
        {L"roads.gd", L".gdb", std::wstring_view::npos},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.at, kavo::FindNoCase(c.text, c.part)) << std::wstring(c.part).size();
        EXPECT_EQ(c.at != std::wstring_view::npos, kavo::ContainsNoCase(c.text, c.part));
    }
}

TEST(CaseFoldTest, RegistryNamesMeetWithoutRegardToCaseInUpperCaseOrder)
{
    HKEY root = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\CaseFoldTest\\Caf\xE9", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &root, nullptr));
    RegCloseKey(root);
    HKEY opened = nullptr;
    EXPECT_EQ(ERROR_SUCCESS,
              RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\casefoldtest\\CAF\xC9", 0, KEY_READ, &opened));
    if (opened)
        RegCloseKey(opened);

    // Siblings enumerate as the upper-case names sort: "AB" before "A_B".
    HKEY parent = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\CaseFoldTest\\Order", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &parent, nullptr));
    for (const wchar_t* name : {L"a_b", L"ab"}) {
        HKEY child = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(parent, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child,
                                                 nullptr));
        RegCloseKey(child);
    }
    wchar_t first[16] = {};
    DWORD length = 16;
    EXPECT_EQ(ERROR_SUCCESS, RegEnumKeyExW(parent, 0, first, &length, nullptr, nullptr, nullptr, nullptr));
    EXPECT_STREQ(L"ab", first);
    RegCloseKey(parent);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\CaseFoldTest");
}

} // namespace
