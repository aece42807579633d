// The platform's JSON tokens of texts read one after another into one list:
// keys, strings and numbers as the text holds them or unescaped, the value
// counts of objects and arrays, and a refused text leaving the list empty.
#include "oxbase/JSONTokens.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using platform::jsontext::Token;
using platform::jsontext::TokenKind;
using platform::jsontext::TokenList;

// The texts of the list's keys, strings and numbers, and the value count
// of each object and array, in the order of the tokens.
std::string Tagged(std::string_view tag, std::string_view text)
{
    std::string out(tag);
    out.append(text);
    return out;
}

std::vector<std::string> Described(const TokenList& list)
{
    std::vector<std::string> out;
    for (const Token& token : list.tokens) {
        switch (token.kind) {
        case TokenKind::ObjectStart: out.push_back(Tagged("{", std::to_string(token.length))); break;
        case TokenKind::ArrayStart: out.push_back(Tagged("[", std::to_string(token.length))); break;
        case TokenKind::Key: out.push_back(Tagged("k:", list.Text(token))); break;
        case TokenKind::String: out.push_back(Tagged("s:", list.Text(token))); break;
        case TokenKind::Number: out.push_back(Tagged("n:", list.Text(token))); break;
        default: break;
        }
    }
    return out;
}

TEST(JSONTokensTest, TextsReadIntoOneListComeAsTheyRead)
{
    struct Case {
        std::string text;
        std::vector<std::string> described;
    };
    const Case cases[] = {
        {R"({"a": "plain", "b": [1, -2.5e3, 123456789012345678901234], "c": {}})",
         {"{3", "k:a", "s:plain", "k:b", "[3", "n:1", "n:-2.5e3", "n:123456789012345678901234", "k:c", "{0"}},
        {R"(["", "tab\there", "\u00e9\"q\"", {"esc\\aped": [[], [null, true]]}])",
         {"[4", "s:", "s:tab\there", "s:\xC3\xA9\"q\"", "{1", "k:esc\\aped", "[2", "[0", "[2"}},
        {R"("only")", {"s:only"}},
        {Tagged("[" + std::string(3000, ' ') + "\"", std::string(5000, 'x')) + "\\n\"]",
         {"[1", Tagged("s:", std::string(5000, 'x') + "\n")}},
    };
    TokenList list;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        ASSERT_EQ(S_OK, platform::jsontext::Tokenize(c.text, list));
        EXPECT_EQ(c.described, Described(list));
    }
    EXPECT_EQ(E_INVALIDARG, platform::jsontext::Tokenize(R"({"a": "cut)", list));
    EXPECT_TRUE(list.tokens.empty());
    EXPECT_TRUE(list.arena.empty());
}

// A wide text reads as its lenient UTF-8 would, into a list a longer text
// used before it.
TEST(JSONTokensTest, WideTextsReadAsTheirUtf8)
{
    TokenList list;
    ASSERT_EQ(S_OK, platform::jsontext::Tokenize("[\"" + std::string(4000, 'y') + "\", 1, 2, 3]", list));
    const std::wstring lone(1, static_cast<wchar_t>(0xD800));
    const struct {
        std::wstring text;
        std::vector<std::string> described;
    } cases[] = {
        {L"{\"k\u00e9\": [\"\u4e2d\\n\", 12]}", {"{1", "k:k\xC3\xA9", "[2", "s:\xE4\xB8\xAD\n", "n:12"}},
        {L"[\"" + lone + L"\"]", {"[1", "s:\xEF\xBF\xBD"}},
        {L"\"x\"", {"s:x"}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(S_OK, platform::jsontext::TokenizeWide(c.text, list));
        EXPECT_EQ(c.described, Described(list));
    }
    EXPECT_EQ(E_INVALIDARG, platform::jsontext::TokenizeWide(L"[1, ", list));
    EXPECT_TRUE(list.tokens.empty());
    EXPECT_TRUE(list.arena.empty());
}

} // namespace
