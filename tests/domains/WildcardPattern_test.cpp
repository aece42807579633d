#include "domains/WildcardPattern.h"

#include <gtest/gtest.h>

namespace {

TEST(WildcardPatternTest, StarsMatchAnyRunAndACaretMakesAStarLiteral)
{
    const struct {
        const wchar_t* pattern;
        const wchar_t* text;
        bool matches;
    } cases[] = {
        {L"", L"", true},
        {L"*", L"", true},
        {L"**", L"abc", true},
        {L"", L"a", false},
        {L"abc", L"ABC", true},
        {L"abc", L"abcd", false},
        {L"a*c", L"abbbc", true},
        {L"a*c", L"abcb", false},
        // A mismatch after a star lets the star take one more character.
        {L"a*b*c", L"aXbYbZc", true},
        {L"*ab", L"aab", true},
        {L"*.shp", L"roads.SHP", true},
        {L"^*", L"*", true},
        {L"^*", L"x", false},
        {L"a^*b", L"a*b", true},
        {L"a^b", L"a^b", true},
        {L"a^", L"a^", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.matches, kavo::MatchesWildcardPattern(c.pattern, c.text)) << c.pattern << L" " << c.text;
}

} // namespace
