#include "domains/CodeMatchIndex.h"

#include "oxbase/String.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The hash is sound only while no character beyond ASCII folds into ASCII
// other than the two it counts with "s" and "k".
TEST(CaseBlindHashTest, OnlyTwoCharactersBeyondAsciiFoldIntoAscii)
{
    std::vector<std::uint32_t> intoAscii;
    const String lastAscii(L"\x7F");
    for (std::uint32_t c = 0x80; c <= 0x10FFFF; ++c) {
        const wchar_t unit[] = {static_cast<wchar_t>(c), L'\0'};
        if (String(unit).CompareNoCase(lastAscii.view()) <= 0)
            intoAscii.push_back(c);
    }
    EXPECT_EQ((std::vector<std::uint32_t>{0x17F, 0x212A}), intoAscii);
}

TEST(CaseBlindHashTest, TextsEqualWithoutCaseHashAlike)
{
    const std::pair<const wchar_t*, const wchar_t*> equal[] = {
        {L"Alpha", L"aLPHA"}, {L"\u017Fun", L"SUN"}, {L"\u212Aelvin", L"kelvin"}, {L"\u00C4rger", L"\u00E4RGER"},
        {L"", L""},
    };
    for (const auto& [a, b] : equal) {
        ASSERT_EQ(0, String(a).CompareNoCase(b));
        EXPECT_EQ(kavo::CaseBlindHash(a), kavo::CaseBlindHash(b)) << static_cast<const void*>(a);
    }
    EXPECT_NE(kavo::CaseBlindHash(L"code1"), kavo::CaseBlindHash(L"code2"));
}

} // namespace
