// The multivalue's text form as pure functions: what the writer makes of
// member texts, what the reader makes of texts, and that every short text of
// the characters that matter comes back from a written list.
#include "tables/MultiValueText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using kavo::multivalue::TakesSeparatorReading;

using Members = std::vector<std::optional<std::wstring>>;

// The member texts a text reads to ("" for an empty member); the reader
// counts as many as it reads.
std::vector<std::wstring> Read(const std::wstring& text)
{
    kavo::multivalue::QuotedItems items(text);
    std::vector<std::wstring> texts;
    for (kavo::multivalue::Item item; items.Next(item);)
        texts.push_back(item.empty ? std::wstring() : item.text);
    EXPECT_EQ(texts.size(), kavo::multivalue::QuotedItems(text).Count()) << ::testing::PrintToString(text);
    return texts;
}

std::wstring WriteItems(const Members& members)
{
    kavo::multivalue::ItemWriter writer(members.size());
    for (const auto& member : members)
        writer.Add(member ? std::optional<std::wstring_view>(*member) : std::nullopt);
    return writer.Take();
}

std::vector<std::wstring> TextsOf(const Members& members)
{
    std::vector<std::wstring> texts;
    for (const auto& member : members)
        texts.push_back(member.value_or(L""));
    return texts;
}

// Written, the list reads back by the quoted reading to the same texts.
::testing::AssertionResult RoundTrips(const Members& members)
{
    const std::wstring text = WriteItems(members);
    if (TakesSeparatorReading(text))
        return ::testing::AssertionFailure() << "writes a text of the separator reading: " << ::testing::PrintToString(text);
    if (Read(text) != TextsOf(members))
        return ::testing::AssertionFailure() << "written as " << ::testing::PrintToString(text) << " reads back as "
                                             << ::testing::PrintToString(Read(text));
    return ::testing::AssertionSuccess();
}

TEST(MultiValueText, WriterKeepsTheOriginalItemFormsWhereTheyReadBack)
{
    const struct {
        Members members;
        const wchar_t* text;
    } cases[] = {
        {{L"a", L"b c", L"", std::nullopt}, L"a;'b c';#;#"},
        {{L"it's"}, L"\"it's\""},
        {{L"say \"hi\""}, L"'say \"hi\"'"},
        {{L"it's \"x\""}, L"\"it\\'s \\\"x\\\"\""},
        {{L"\"quoted\""}, L"'\"quoted\"'"},
        {{L"'quoted'"}, L"\"'quoted'\""},
        {{L"C:\\dir\\", L"x"}, L"C:\\dir\\\\;x"},
        {{L"a;b", L"c"}, L"'a;b';c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, WriteItems(c.members));
        EXPECT_TRUE(RoundTrips(c.members));
    }
}

// The texts the original form lost, each written so that it reads back.
TEST(MultiValueText, WriterMendsTheFormsThatLostData)
{
    const struct {
        Members members;
        const wchar_t* text;
    } cases[] = {
        {{L"a\\\\", L"b"}, L"\"\"\"a\\\\\\\\\";b"},  // two trailing backslashes before a ";": the long form
        {{L"x", L"a\\\\"}, L"x;a\\\\\\"},  // as the last member: one more backslash
        {{L"", L"a"}, L"#;a"},             // an empty first member: "#" is an item, not the list
        {{std::nullopt}, L"''"},            // a list of one empty member
        {{L"#"}, L"'#'"},
        {{L"#a", L"b"}, L"#a;b"},
        {{L"(a)"}, L"'(a)'"},
        {{L"(a", L"b)"}, L"'(a';b)"},
        {{L"x\\'y\"z"}, L"'x\\'y\"z'"},  // a backslash before a quote: in single quotes
        {{L"\\\"'", L"x"}, L"\"\"\"\\\\\\\"'\";x"},  // ... and where no quoting keeps it
        {{L"a\\;b"}, L"\"\"\"a\\\\;b\""},          // "\;" would switch to the separator reading
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, WriteItems(c.members));
        EXPECT_TRUE(RoundTrips(c.members));
    }
}

TEST(MultiValueText, ReaderSplitsTrimsAndUnquotes)
{
    const struct {
        const wchar_t* text;
        std::vector<std::wstring> members;
    } cases[] = {
        {L"a;;b", {L"a", L"b"}},
        {L";a;b;", {L"a", L"b"}},
        {L"(a;b)", {L"a", L"b"}},
        {L" #", {}},
        {L"#", {}},
        {L"(#)", {}},
        {L"", {}},
        {L"'a;b';c", {L"a;b", L"c"}},
        {L"#x", {L"#x"}},
        {L"a;#;b", {L"a", L"", L"b"}},
        {L" 'a b' ; c ", {L"a b", L"c"}},
        {L"\"it\\'s\"", {L"it's"}},
        {L"'it\\'s'", {L"it\\'s"}},
        {L"C:\\dir\\\\;D:\\", {L"C:\\dir\\", L"D:\\"}},
        {L"\"\"\"a\\\\;b\\\"\"", {L"a\\;b\""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.members, Read(c.text)) << ::testing::PrintToString(c.text);
}

TEST(MultiValueText, SeparatorReadingIsChosenByTheFirstEscapedSeparator)
{
    EXPECT_TRUE(TakesSeparatorReading(L"C:\\a\\;C:\\b\\"));
    EXPECT_TRUE(TakesSeparatorReading(L"\\;"));
    EXPECT_FALSE(TakesSeparatorReading(L"C:\\a\\\\;C:\\b\\\\"));
    EXPECT_FALSE(TakesSeparatorReading(L"a;b"));
    EXPECT_FALSE(TakesSeparatorReading(L"\\"));
}

// Every text of up to four of the characters that quoting, escaping and
// the empty member turn on, as the only, the first and the last of three
// members.
TEST(MultiValueText, EveryShortTextRoundTripsAtEveryPlace)
{
    const std::wstring alphabet = L"a ;'\"\\#()";
    std::vector<std::wstring> texts{L""};
    for (std::size_t begin = 0, length = 1; length <= 4; ++length) {
        const std::size_t end = texts.size();
        for (std::size_t i = begin; i < end; ++i)
            for (const wchar_t c : alphabet)
                texts.push_back(texts[i] + c);
        begin = end;
    }
    for (const std::wstring& text : texts) {
        ASSERT_TRUE(RoundTrips({text})) << ::testing::PrintToString(text);
        ASSERT_TRUE(RoundTrips({text, L"x", L"y"})) << ::testing::PrintToString(text);
        ASSERT_TRUE(RoundTrips({L"x", L"y", text})) << ::testing::PrintToString(text);
    }
}

TEST(MultiValueText, EveryListOfThreeSingleCharactersRoundTrips)
{
    const std::wstring alphabet = L"a ;'\"\\#()";
    std::vector<std::wstring> singles{L""};
    for (const wchar_t c : alphabet)
        singles.emplace_back(1, c);
    for (const auto& a : singles)
        for (const auto& b : singles)
            for (const auto& c : singles)
                ASSERT_TRUE(RoundTrips({a, b, c})) << ::testing::PrintToString(std::vector{a, b, c});
}

} // namespace
