#include "domains/WildcardPattern.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <random>
#include <string>

namespace {

// A plain backtracking matcher of the same pattern language: "^*" is one
// ordinary star, every other "*" tries each run of the text.
bool ReferenceMatch(std::wstring_view pattern, std::wstring_view text)
{
    if (pattern.empty())
        return text.empty();
    if (pattern.front() == L'*') {
        for (std::size_t taken = 0; taken <= text.size(); ++taken)
            if (ReferenceMatch(pattern.substr(1), text.substr(taken)))
                return true;
        return false;
    }
    const bool escaped = pattern.size() > 1 && pattern[0] == L'^' && pattern[1] == L'*';
    const wchar_t wanted = escaped ? L'*' : pattern.front();
    if (text.empty() || std::towupper(static_cast<wint_t>(wanted)) != std::towupper(static_cast<wint_t>(text.front())))
        return false;
    return ReferenceMatch(pattern.substr(escaped ? 2 : 1), text.substr(1));
}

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

// Short patterns and texts over letters of both cases, stars and carets,
// from a fixed seed: the one-star matcher agrees with the backtracking one.
TEST(WildcardPatternTest, AgreesWithABacktrackingMatcher)
{
    std::mt19937 random(52);
    constexpr wchar_t kPatternUnits[] = L"aB*^";
    constexpr wchar_t kTextUnits[] = L"abAB*^";
    const auto draw = [&](const wchar_t* units, std::size_t count) {
        std::wstring text(std::uniform_int_distribution<std::size_t>(0, 7)(random), L' ');
        for (wchar_t& unit : text)
            unit = units[std::uniform_int_distribution<std::size_t>(0, count - 1)(random)];
        return text;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::wstring pattern = draw(kPatternUnits, 4), text = draw(kTextUnits, 6);
        ASSERT_EQ(ReferenceMatch(pattern, text), kavo::MatchesWildcardPattern(pattern, text))
            << "pattern \"" << std::string(pattern.begin(), pattern.end()) << "\" text \""
            << std::string(text.begin(), text.end()) << "\"";
    }
}

} // namespace
