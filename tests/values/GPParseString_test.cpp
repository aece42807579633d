/*
 * These tests fix how a string parser splits text into tokens and fields, and how it quotes text
 * and converts numbers. One object serves three interfaces over a shared reading position: setting
 * a text starts over, and each read call moves on from where the last one stopped, so the order of
 * calls within a test matters. Quote marks and parentheses group characters for the token readers
 * but mean nothing to the field reader. Feeding characters one at a time runs on separate state
 * that leaves the reading position alone. The last tests switch the user's locale and put the
 * default back afterwards.
 */
#include "values/GPParseString.h"

#include "com/locale.h"
#include "oxbase/BString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kavo::GPParseString;

// Positions count from 0 and the end is inclusive. For a token in marks, start is the first
// character inside and end is the closing mark: in "x 'ab' y" the token ab gives 3 and 5. Two
// values of -1 mean the text is used up.
struct Span {
    LONG start;
    LONG end;
    std::wstring token;
    friend bool operator==(const Span&, const Span&) = default;
};

// Lets a failed comparison print readable spans. Characters are narrowed one by one, which suits
// the plain ASCII texts of these tests.
std::ostream& operator<<(std::ostream& out, const Span& s)
{
    return out << "(" << s.start << ", " << s.end << ", \"" << std::string(s.token.begin(), s.token.end())
               << "\")";
}

class ParseStringTest : public ::testing::Test {
protected:
    // The second and third interfaces are queried from the first, so calls made through different
    // pointers act on the same text and position. The cast picks one interface base, since the
    // object has several.
    void SetUp() override
    {
        auto* object = new GPParseString(nullptr);
        parser_ = ComPtr<IGPParseString>::attach(static_cast<IGPParseString*>(object));
        ASSERT_EQ(parser_.query(parser2_), S_OK);
        ASSERT_EQ(parser_.query(impl_), S_OK);
    }

    // Starts reading from the beginning and also drops what AddCharacter has collected. A failing
    // ASSERT leaves just this helper, not the calling test, which would then go on with the
    // previous text.
    void Set(const wchar_t* text, const wchar_t* delimiters)
    {
        BString t(text);
        BString d(delimiters);
        ASSERT_EQ(parser_->SetString(t.get(), d.get()), S_OK);
    }

    // The end of the text is not an error here: the call still gives S_OK and a non-null empty
    // string. A quoted empty token looks the same, so tests that must tell the two apart use the
    // spans.
    std::wstring Token()
    {
        BString token;
        EXPECT_EQ(parser_->NextToken(token.put()), S_OK);
        EXPECT_NE(token.get(), nullptr);
        return token.str();
    }

    // Reads up to the next delimiter without regard to quoting, and shares the position with
    // Token. Past the end it too gives S_OK with an empty string.
    std::wstring Field()
    {
        BString field;
        EXPECT_EQ(parser_->NextField(field.put()), S_OK);
        EXPECT_NE(field.get(), nullptr);
        return field.str();
    }

    std::wstring DoubleQuotesOnlyToken()
    {
        BString token;
        EXPECT_EQ(impl_->NextTokenDoubleQuotesOnly(token.put()), S_OK);
        return token.str();
    }

    Span NextSpan()
    {
        // -2 is neither a position nor the -1 that marks the end, so a call that leaves the
        // outputs unwritten is noticed.
        Span span{-2, -2, {}};
        BString token;
        EXPECT_EQ(impl_->NextTokenSpan(&span.start, &span.end, token.put()), S_OK);
        span.token = token.str();
        return span;
    }

    // Every token with its span up to the end of the text (the span that
    // stays at -1); a reader that does not move on fails the bound.
    std::vector<Span> AllSpans(const wchar_t* text, const wchar_t* delimiters)
    {
        Set(text, delimiters);
        std::vector<Span> spans;
        // Each token is expected to use up at least one character, so a text of n characters needs
        // at most n + 1 calls, the last one reporting the end. The loop allows n + 2. The length
        // stops at a null character, so texts with one inside do not belong here.
        for (std::size_t i = 0; i <= std::wcslen(text) + 1; ++i) {
            Span span = NextSpan();
            if (span.start == -1) {
                // The end must be reported in full: both positions -1 and no token text, not just
                // a start of -1.
                EXPECT_EQ(span, (Span{-1, -1, L""}));
                return spans;
            }
            spans.push_back(span);
        }
        ADD_FAILURE() << "the tokenizer does not reach the end";
        return spans;
    }

    // Goes by the spans and not by empty strings, so a real empty token stays in the list: "'';x"
    // gives an empty token and then x, where a loop stopping at the first empty string would give
    // nothing.
    std::vector<std::wstring> AllTokens(const wchar_t* text, const wchar_t* delimiters)
    {
        std::vector<std::wstring> tokens;
        for (const Span& span : AllSpans(text, delimiters))
            tokens.push_back(span.token);
        return tokens;
    }

    ComPtr<IGPParseString> parser_;
    ComPtr<IGPParseString2> parser2_;
    ComPtr<IGPParseStringImpl> impl_;
};

using Tokens = std::vector<std::wstring>;

TEST_F(ParseStringTest, AnswersItsThreeInterfacesAsOneObject)
{
    // COM requires that asking any interface of an object for IUnknown gives the same pointer.
    // That pointer is what callers compare to learn whether two interfaces belong to one object.
    ComPtr<IUnknown> viaFirst;
    ComPtr<IUnknown> viaSecond;
    ASSERT_EQ(parser_.query(viaFirst), S_OK);
    ASSERT_EQ(parser2_.query(viaSecond), S_OK);
    EXPECT_EQ(viaFirst.get(), viaSecond.get());

    ComPtr<IClassID> identity;
    ASSERT_EQ(parser_.query(identity), S_OK);
    CLSID clsid{};
    EXPECT_EQ(identity->GetCLSID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_GPParseString);

    // Starts as a non-null pointer so that the null seen afterwards must have been written by the
    // failing query.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(parser_->QueryInterface(IStream::iid, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

TEST_F(ParseStringTest, NewObjectHoldsAnEmptyTextWithABlankDelimiter)
{
    EXPECT_EQ(Token(), L"");
    EXPECT_EQ(Field(), L"");
    BString remainder;
    ASSERT_EQ(parser2_->GetRemainder(remainder.put()), S_OK);
    ASSERT_NE(remainder.get(), nullptr);
    EXPECT_EQ(remainder.str(), L"");
}

struct TokenCase {
    const wchar_t* text;
    const wchar_t* delimiters;
    Tokens tokens;
};

TEST_F(ParseStringTest, TokenBoundariesAndQuoting)
{
    // Marks are dropped when they enclose the whole token and kept when text stands before or
    // after them: "'a b'c" stays as it is. A doubled apostrophe inside apostrophes gives one, but
    // a doubled double quote disappears, so "say ""hi" becomes say hi. A raw token keeps blanks
    // before its delimiter ("a b "), and runs of delimiters give no empty tokens. With no
    // delimiter the whole text, trimmed, is one token.
    const TokenCase cases[] = {
        {L"  10   Meters ", L" ", {L"10", L"Meters"}},
        {L"a b ;'c;d';(e f)", L";", {L"a b ", L"c;d", L"e f"}},
        {L"it's a", L" ", {L"it's a"}},
        {L"'it''s';x", L";", {L"it's", L"x"}},
        {L"'';x", L";", {L"", L"x"}},
        {L"\"\" x", L" ", {L"", L"x"}},
        {L"(1 2 3) 4", L" ", {L"1 2 3", L"4"}},
        {L"'a b'c d", L" ", {L"'a b'c", L"d"}},
        {L"'ab'c", L" ", {L"'ab'c"}},
        // Text after the closing mark makes the whole run one raw token.
        {L"\"a;b\" ; c", L";", {L"\"a;b\" ", L"c"}},
        {L"\"say \"\"hi\"", L" ", {L"say hi"}},
        {L"' keep  blanks ' x", L" ", {L" keep  blanks ", L"x"}},
        {L"'unclosed rest", L" ", {L"unclosed rest"}},
        {L"a(b c) d", L" ", {L"a(b c)", L"d"}},
        {L"(a)b) c", L" ", {L"(a)b)", L"c"}},
        {L";;a;;;b;;", L";", {L"a", L"b"}},
        {L"  a b;c  ", L"", {L"a b;c"}},
        {L"x", L";,", {L"x"}},
        {L"", L" ", {}},
        {L"   ", L" ", {}},
    };
    for (const TokenCase& c : cases)
        EXPECT_EQ(AllTokens(c.text, c.delimiters), c.tokens)
            << "text «" << std::string(c.text, c.text + std::wcslen(c.text)) << "»";
}

TEST_F(ParseStringTest, UnbalancedParenthesisTakesTheRestOfTheText)
{
    // "((a) b": the first ")" closes the parentheses, the blank after it
    // ends the quoted part; the rest is the next token.
    EXPECT_EQ(AllTokens(L"((a) b", L" "), (Tokens{L"(a", L"b"}));
}

TEST_F(ParseStringTest, SpansGiveTheTokenPositions)
{
    EXPECT_EQ(AllSpans(L"x 'ab' y", L" "),
              (std::vector<Span>{{0, 0, L"x"}, {3, 5, L"ab"}, {7, 7, L"y"}}));
    // The empty quoted token stands at the delimiter, with its end one less.
    EXPECT_EQ(AllSpans(L"'';x", L";"), (std::vector<Span>{{2, 1, L""}, {3, 3, L"x"}}));
    // The opening parenthesis is at 0, so a b starts at 1 and its end is the closing parenthesis
    // at 4. Taking end - start + 1 as the length would count that mark as part of the token.
    EXPECT_EQ(AllSpans(L"(a b) cd", L" "), (std::vector<Span>{{1, 4, L"a b"}, {6, 7, L"cd"}}));
    // A raw bracketed token ends on its closing bracket.
    EXPECT_EQ(AllSpans(L"(a)b) c", L" "), (std::vector<Span>{{0, 4, L"(a)b)"}, {6, 6, L"c"}}));
}

TEST_F(ParseStringTest, ExhaustedTextKeepsGivingEmptyResults)
{
    Set(L"a", L" ");
    EXPECT_EQ(Token(), L"a");
    // The readers take turns on the used-up text, which shows that none of them moves the shared
    // position back or past the end in a way that upsets the next.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Token(), L"");
        EXPECT_EQ(Field(), L"");
        EXPECT_EQ(DoubleQuotesOnlyToken(), L"");
        EXPECT_EQ(NextSpan(), (Span{-1, -1, L""}));
    }
}

TEST_F(ParseStringTest, FieldsIgnoreQuotingAndKeepBlankFields)
{
    // Delimiters in a row count as one, so "a;;b" has no empty field, but a blank between them
    // makes one, as in "a; ;b". Fields are trimmed outside and keep inner blanks. Apostrophes and
    // parentheses do not protect a delimiter. The empty string closing each list is the read past
    // the end.
    struct FieldCase {
        const wchar_t* text;
        const wchar_t* delimiters;
        Tokens fields;
    } const cases[] = {
        {L"a;;b", L";", {L"a", L"b", L""}},
        {L"a; ;b", L";", {L"a", L"", L"b", L""}},
        {L"'a;b';c", L";", {L"'a", L"b'", L"c", L""}},
        {L" x  y ; (p;q) ", L";", {L"x  y", L"(p", L"q)", L""}},
        {L"  a b;c  ", L"", {L"a b;c", L""}},
    };
    for (const FieldCase& c : cases) {
        Set(c.text, c.delimiters);
        Tokens fields;
        // Runs for the expected number of reads because an empty field can be a real one and so
        // cannot serve as the sign to stop.
        for (std::size_t i = 0; i < c.fields.size(); ++i)
            fields.push_back(Field());
        EXPECT_EQ(fields, c.fields);
    }
}

TEST_F(ParseStringTest, DoubleQuotesOnlyTokens)
{
    // Here the apostrophe is an ordinary character. A closing double quote ends the token even
    // without a delimiter, so "x"y gives x and then y. Parentheses still hold blanks together but
    // stay in the token. Quoted text is trimmed unless it consists of blanks alone. Marks inside a
    // token already begun are kept and protect the delimiter, as in a "b;c".
    const TokenCase cases[] = {
        {L"\"a b\" c", L" ", {L"a b", L"c"}},
        {L"\"a\"\"b\" c", L" ", {L"ab", L"c"}},
        {L"'a b' c", L" ", {L"'a", L"b'", L"c"}},
        {L"\"x\"y z", L" ", {L"x", L"y", L"z"}},
        {L"(a b) c", L" ", {L"(a b)", L"c"}},
        {L"\" \";x", L";", {L" ", L"x"}},
        {L"\" a \";x", L";", {L"a", L"x"}},
        {L"a \"b;c\";d", L";", {L"a \"b;c\"", L"d"}},
        {L"\"open to the end", L" ", {L"open to the end"}},
    };
    for (const TokenCase& c : cases) {
        Set(c.text, c.delimiters);
        Tokens tokens;
        for (std::size_t i = 0; i < c.tokens.size(); ++i)
            tokens.push_back(DoubleQuotesOnlyToken());
        EXPECT_EQ(tokens, c.tokens);
        // One more read than expected tokens shows that nothing was left over in the text.
        EXPECT_EQ(DoubleQuotesOnlyToken(), L"");
    }
}

TEST_F(ParseStringTest, IsNextQuotedLooksAheadWithoutMoving)
{
    // Each question about the first token is asked twice, since a look-ahead that moved the
    // position would answer differently the second time. After b the text is used up, and the
    // answer is a plain VARIANT_FALSE, not an error.
    VARIANT_BOOL quoted = VARIANT_TRUE;
    Set(L"'a' b", L" ");
    ASSERT_EQ(parser_->IsNextQuoted(&quoted), S_OK);
    EXPECT_EQ(quoted, VARIANT_TRUE);
    ASSERT_EQ(parser_->IsNextQuoted(&quoted), S_OK);
    EXPECT_EQ(quoted, VARIANT_TRUE);
    EXPECT_EQ(Token(), L"a");
    ASSERT_EQ(parser_->IsNextQuoted(&quoted), S_OK);
    EXPECT_EQ(quoted, VARIANT_FALSE);
    EXPECT_EQ(Token(), L"b");
    ASSERT_EQ(parser_->IsNextQuoted(&quoted), S_OK);
    EXPECT_EQ(quoted, VARIANT_FALSE);

    // The two delimiters are looked past, and an opening parenthesis counts as a quote just as the
    // marks do.
    Set(L";;(x)", L";");
    ASSERT_EQ(parser_->IsNextQuoted(&quoted), S_OK);
    EXPECT_EQ(quoted, VARIANT_TRUE);
    Set(L";;\"x\"", L";");
    ASSERT_EQ(parser_->IsNextQuoted(&quoted), S_OK);
    EXPECT_EQ(quoted, VARIANT_TRUE);
    // Only delimiters are looked past, not blanks.
    Set(L"; 'x'", L";");
    ASSERT_EQ(parser_->IsNextQuoted(&quoted), S_OK);
    EXPECT_EQ(quoted, VARIANT_FALSE);
}

TEST_F(ParseStringTest, AddCharacterCollectsTokensCharacterByCharacter)
{
    // The rows are one running sequence, so a row cannot be moved or removed alone. A delimiter
    // outside marks completes the token and is not added to it; inside marks it is added, as in
    // "'b,". Unlike NextToken, the collected text keeps its marks. The closing mark itself still
    // reports quoted, and the state falls back to VARIANT_FALSE with the delimiter after it.
    Set(L"", L",");
    struct Step {
        const wchar_t* character;
        VARIANT_BOOL quoted;
        VARIANT_BOOL complete;
        const wchar_t* token;
    } const steps[] = {
        {L"a", VARIANT_FALSE, VARIANT_FALSE, L"a"},
        {L",", VARIANT_FALSE, VARIANT_TRUE, L"a"},
        {L"'", VARIANT_TRUE, VARIANT_FALSE, L"'"},
        {L"b", VARIANT_TRUE, VARIANT_FALSE, L"'b"},
        {L",", VARIANT_TRUE, VARIANT_FALSE, L"'b,"},
        {L"'", VARIANT_TRUE, VARIANT_FALSE, L"'b,'"},
        {L",", VARIANT_FALSE, VARIANT_TRUE, L"'b,'"},
        // A delimiter right after a completed token: an empty one.
        {L",", VARIANT_FALSE, VARIANT_FALSE, L""},
        {L" ", VARIANT_FALSE, VARIANT_FALSE, L" "},
        {L"(", VARIANT_TRUE, VARIANT_FALSE, L" ("},
        {L",", VARIANT_TRUE, VARIANT_FALSE, L" (,"},
        {L")", VARIANT_TRUE, VARIANT_FALSE, L" (,)"},
        {L",", VARIANT_FALSE, VARIANT_TRUE, L" (,)"},
    };
    int index = 0;
    for (const Step& s : steps) {
        // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so both outputs must be written at
        // each step.
        VARIANT_BOOL quoted = 7;
        VARIANT_BOOL complete = 7;
        BString token;
        BString character(s.character);
        ASSERT_EQ(parser_->AddCharacter(character.get(), &quoted, &complete, token.put()), S_OK);
        EXPECT_EQ(quoted, s.quoted) << "step " << index;
        EXPECT_EQ(complete, s.complete) << "step " << index;
        EXPECT_EQ(token.str(), s.token) << "step " << index;
        ++index;
    }
}

TEST_F(ParseStringTest, AddCharacterStateIsResetByANewTextAndLeavesTheCursor)
{
    Set(L"x y", L",");
    BString token;
    BString apostrophe(L"'");
    // The flags may be null; only the token output is required. This call leaves an apostrophe
    // open. Without the reset by the next Set, the comma further down would count as quoted and
    // the token would be "',".
    ASSERT_EQ(parser_->AddCharacter(apostrophe.get(), nullptr, nullptr, token.put()), S_OK);
    Set(L"x y", L",");
    VARIANT_BOOL complete = VARIANT_TRUE;
    BString comma(L",");
    ASSERT_EQ(parser_->AddCharacter(comma.get(), nullptr, &complete, token.put()), S_OK);
    EXPECT_EQ(complete, VARIANT_FALSE);
    EXPECT_EQ(token.str(), L"");
    // The text is still read from its beginning, so feeding characters did not use up any of it.
    EXPECT_EQ(Token(), L"x y");

    // With no delimiter an empty character text ends the token.
    Set(L"", L"");
    BString a(L"a");
    ASSERT_EQ(parser_->AddCharacter(a.get(), nullptr, nullptr, token.put()), S_OK);
    BString empty(L"");
    ASSERT_EQ(parser_->AddCharacter(empty.get(), nullptr, &complete, token.put()), S_OK);
    EXPECT_EQ(complete, VARIANT_TRUE);
    EXPECT_EQ(token.str(), L"a");
}

TEST_F(ParseStringTest, RemainderSkipsDelimitersOnly)
{
    // After a the two delimiters are skipped, and the rest comes back whole, its inner delimiter
    // included. The blank at the very end is trimmed: "b c; d".
    Set(L"a;;b c; d ", L";");
    EXPECT_EQ(Token(), L"a");
    BString remainder;
    ASSERT_EQ(parser2_->GetRemainder(remainder.put()), S_OK);
    EXPECT_EQ(remainder.str(), L"b c; d");
    // The cursor stays where the remainder begins.
    EXPECT_EQ(Token(), L"b c");
    Set(L"x", L" ");
    EXPECT_EQ(Token(), L"x");
    ASSERT_EQ(parser2_->GetRemainder(remainder.put()), S_OK);
    ASSERT_NE(remainder.get(), nullptr);
    EXPECT_EQ(remainder.str(), L"");
}

TEST_F(ParseStringTest, NumbersAndBooleansFromTokens)
{
    // Both the point and the comma read as the decimal separator here. A token that does not
    // convert sets the output to 0 and is used up all the same, so the fourth call finds nothing
    // left. That case gives E_FAIL, where NextToken would give S_OK.
    Set(L"1.5 2,25 abc", L" ");
    double d = -1;
    EXPECT_EQ(parser2_->NextDouble(&d), S_OK);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(parser2_->NextDouble(&d), S_OK);
    EXPECT_EQ(d, 2.25);
    d = -1;
    EXPECT_EQ(parser2_->NextDouble(&d), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(parser2_->NextDouble(&d), E_FAIL);

    // The fraction is cut off toward zero, so -7.9 gives -7 and not -8. 3000000000 is a number but
    // above 2147483647, which is why its error is an overflow and not a type mismatch.
    Set(L"42 -7.9 abc 3000000000", L" ");
    LONG n = -1;
    EXPECT_EQ(parser2_->NextLong(&n), S_OK);
    EXPECT_EQ(n, 42);
    EXPECT_EQ(parser2_->NextLong(&n), S_OK);
    EXPECT_EQ(n, -7);
    n = -1;
    EXPECT_EQ(parser2_->NextLong(&n), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(n, 0);
    n = -1;
    EXPECT_EQ(parser2_->NextLong(&n), DISP_E_OVERFLOW);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(parser2_->NextLong(&n), E_FAIL);

    // Upper and lower case do not matter, and marks are dropped before the word is compared. A
    // word that is not recognized, such as yes, reads as false with S_OK, so a caller cannot tell
    // it from a real false.
    Set(L"TRUE 1 yes 'true'", L" ");
    VARIANT_BOOL b = VARIANT_FALSE;
    const VARIANT_BOOL expected[] = {VARIANT_TRUE, VARIANT_TRUE, VARIANT_FALSE, VARIANT_TRUE};
    for (VARIANT_BOOL e : expected) {
        EXPECT_EQ(parser2_->NextBoolean(&b), S_OK);
        EXPECT_EQ(b, e);
    }
    EXPECT_EQ(parser2_->NextBoolean(&b), E_FAIL);
}

TEST_F(ParseStringTest, QuotingFollowsOneRule)
{
    // Apostrophes are the normal marks. A text that itself holds an apostrophe gets double quotes,
    // so nothing inside has to be doubled. A delimiter such as the semicolon, a quote character or
    // a parenthesis is enough to need quoting, not just a blank.
    struct QuoteCase {
        const wchar_t* text;
        VARIANT_BOOL needs;
        const wchar_t* quoted;
    } const cases[] = {
        {L"abc", VARIANT_FALSE, L"abc"},
        {L"", VARIANT_FALSE, L""},
        {L"a b", VARIANT_TRUE, L"'a b'"},
        {L"x;y", VARIANT_TRUE, L"'x;y'"},
        {L"it's here", VARIANT_TRUE, L"\"it's here\""},
        {L"it's", VARIANT_TRUE, L"\"it's\""},
        {L"a\"b", VARIANT_TRUE, L"'a\"b'"},
        {L"f(x)", VARIANT_TRUE, L"'f(x)'"},
    };
    for (const QuoteCase& c : cases) {
        BString text(c.text);
        VARIANT_BOOL needs = 7;
        ASSERT_EQ(parser2_->NeedsQuote(text.get(), &needs), S_OK);
        EXPECT_EQ(needs, c.needs);
        BString quoted;
        ASSERT_EQ(parser2_->QuoteIfNeeded(text.get(), quoted.put()), S_OK);
        EXPECT_EQ(quoted.str(), c.quoted);
        // What is quoted reads back as one token holding the text.
        if (*c.text) {
            Set(quoted.c_str(), L" ");
            EXPECT_EQ(Token(), c.text);
            EXPECT_EQ(Token(), L"");
        }
    }
}

// Texts are read by their length, as every other reader of a BSTR does: a
// null character inside is an ordinary character, also where no delimiter
// was given.
TEST_F(ParseStringTest, TextsAreReadByTheirLength)
{
    using namespace std::string_literals;
    // The fixture's Set takes a plain pointer and would end the text at the first null character.
    // Passing std::wstring, built from the s literals, carries the full length into the BString.
    const auto setText = [&](const std::wstring& text, const std::wstring& delimiters) {
        BString t(text);
        BString d(delimiters);
        ASSERT_EQ(parser_->SetString(t.get(), d.get()), S_OK);
    };
    setText(L"a\0b c"s, L" ");
    EXPECT_EQ(Token(), L"a\0b"s);
    EXPECT_EQ(Token(), L"c");
    setText(L"a\0b c"s, L"");
    EXPECT_EQ(Token(), L"a\0b c"s);
    EXPECT_EQ(Token(), L"");
    setText(L"x\0y;z"s, L";");
    EXPECT_EQ(Field(), L"x\0y"s);
    EXPECT_EQ(Field(), L"z");
    // The first character of the delimiters is the delimiter, a null one too.
    setText(L"p\0q;r"s, L"\0;"s);
    // The delimiters are a null followed by a semicolon, and only the first one counts. So the
    // text splits after p, and the semicolon in q;r is left as ordinary text.
    EXPECT_EQ(Token(), L"p");
    EXPECT_EQ(Token(), L"q;r");

    // The blank stands behind the null character. A scan that stopped at the null would see just a
    // and find no need for quotes.
    BString spaced(L"a\0 b"s);
    VARIANT_BOOL needs = VARIANT_FALSE;
    ASSERT_EQ(parser2_->NeedsQuote(spaced.get(), &needs), S_OK);
    EXPECT_EQ(needs, VARIANT_TRUE);
    BString quoted;
    ASSERT_EQ(parser2_->QuoteIfNeeded(spaced.get(), quoted.put()), S_OK);
    EXPECT_EQ(quoted.str(), L"'a\0 b'"s);
    // Reading up to the null would give a valid 1. By its length the text also holds an x, so it
    // must not convert.
    BString number(L"1\0x"s);
    double value = -1;
    EXPECT_EQ(parser2_->StringToDouble(number.get(), &value), DISP_E_TYPEMISMATCH);
}

TEST_F(ParseStringTest, NullOutArgumentsAreRefused)
{
    BString text(L"a b");
    LONG n = 0;
    EXPECT_EQ(parser_->NextToken(nullptr), E_POINTER);
    EXPECT_EQ(parser_->NextField(nullptr), E_POINTER);
    EXPECT_EQ(parser_->IsNextQuoted(nullptr), E_POINTER);
    EXPECT_EQ(parser_->AddCharacter(text.get(), nullptr, nullptr, nullptr), E_POINTER);
    EXPECT_EQ(parser2_->GetRemainder(nullptr), E_POINTER);
    EXPECT_EQ(parser2_->NextDouble(nullptr), E_POINTER);
    EXPECT_EQ(parser2_->NextLong(nullptr), E_POINTER);
    EXPECT_EQ(parser2_->NextBoolean(nullptr), E_POINTER);
    EXPECT_EQ(parser2_->NeedsQuote(text.get(), nullptr), E_POINTER);
    EXPECT_EQ(parser2_->QuoteIfNeeded(text.get(), nullptr), E_POINTER);
    EXPECT_EQ(parser2_->StringToDouble(text.get(), nullptr), E_POINTER);
    EXPECT_EQ(parser2_->DoubleToString(1.0, nullptr), E_POINTER);
    EXPECT_EQ(impl_->NextTokenDoubleQuotesOnly(nullptr), E_POINTER);
    // The token output is required even when both positions have somewhere to go.
    EXPECT_EQ(impl_->NextTokenSpan(&n, &n, nullptr), E_POINTER);
    EXPECT_EQ(impl_->NextTokenSpan(nullptr, &n, nullptr), E_POINTER);

    // Refused calls read nothing.
    Set(L"a b", L" ");
    EXPECT_EQ(parser2_->NextDouble(nullptr), E_POINTER);
    EXPECT_EQ(Token(), L"a");
}

TEST_F(ParseStringTest, NullTextsReadAsEmpty)
{
    ASSERT_EQ(parser_->SetString(nullptr, nullptr), S_OK);
    EXPECT_EQ(Token(), L"");
    // With null delimiters there is no delimiter at all, so the text is trimmed and stays one
    // token. A blank as delimiter, which a new object starts with, would give a and b separately.
    BString text(L" a b ");
    ASSERT_EQ(parser_->SetString(text.get(), nullptr), S_OK);
    EXPECT_EQ(Token(), L"a b");
    BString quoted;
    ASSERT_EQ(parser2_->QuoteIfNeeded(nullptr, quoted.put()), S_OK);
    EXPECT_EQ(quoted.str(), L"");
}

// Numbers under the user's locale; each test puts the default back.
class ParseStringLocaleTest : public ParseStringTest {
protected:
    // The framework also runs this when an ASSERT has ended the test body early, so a failed test
    // does not leave its locale to the tests that follow.
    void TearDown() override { SetUserDefaultLocaleForTests(0); }

    // Hands the status back to the test, because several inputs are meant to fail. The output is
    // preset to -1 so that the 0 expected after a failure must come from the call.
    HRESULT ToDouble(const wchar_t* text, double& value)
    {
        BString t(text);
        value = -1;
        return parser2_->StringToDouble(t.get(), &value);
    }

    std::wstring ToText(double value)
    {
        BString text;
        EXPECT_EQ(parser2_->DoubleToString(value, text.put()), S_OK);
        return text.str();
    }
};

TEST_F(ParseStringLocaleTest, EitherSeparatorReadsAsTheDecimalSeparator)
{
    // 0x0409 is English (United States) and 0x0407 German (Germany), which use the point and the
    // comma in opposite roles. The results must be the same under both. The numbers have exact
    // binary forms, so comparing them for equality is sound.
    for (LCID locale : {LCID{0x0409}, LCID{0x0407}}) {
        SetUserDefaultLocaleForTests(locale);
        double value = 0;
        EXPECT_EQ(ToDouble(L"2,5", value), S_OK) << std::hex << locale;
        EXPECT_EQ(value, 2.5);
        EXPECT_EQ(ToDouble(L"2.5", value), S_OK);
        EXPECT_EQ(value, 2.5);
        EXPECT_EQ(ToDouble(L"-0.125", value), S_OK);
        EXPECT_EQ(value, -0.125);
        // Both separators in one text do not convert.
        EXPECT_TRUE(FAILED(ToDouble(L"1,000.5", value)));
        EXPECT_EQ(value, 0);
        EXPECT_TRUE(FAILED(ToDouble(L"", value)));
        EXPECT_EQ(value, 0);
    }
}

TEST_F(ParseStringLocaleTest, NumbersReadUnderADecimalCommaLocale)
{
    SetUserDefaultLocaleForTests(0x0407);
    Set(L"1.5 2,25", L" ");
    double d = 0;
    EXPECT_EQ(parser2_->NextDouble(&d), S_OK);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(parser2_->NextDouble(&d), S_OK);
    EXPECT_EQ(d, 2.25);
    // The whole-number reader converts in the user's locale as it stands.
    Set(L"7,9", L" ");
    // The comma is the decimal separator under this locale, so the text reads as 7.9 and is cut to
    // 7.
    LONG n = 0;
    EXPECT_EQ(parser2_->NextLong(&n), S_OK);
    EXPECT_EQ(n, 7);
}

TEST_F(ParseStringLocaleTest, DoubleToStringWritesTheLocaleForm)
{
    EXPECT_EQ(ToText(2.5), L"2.5");
    EXPECT_EQ(ToText(-3), L"-3");
    SetUserDefaultLocaleForTests(0x0407);
    EXPECT_EQ(ToText(2.5), L"2,5");
    // What is written reads back.
    double value = 0;
    // 1234.0625 is exact in binary, so the round trip can be compared for equality. It is also
    // large enough to show that no thousands separator is written: a text such as 1.234,0625 holds
    // both separators and would not convert back.
    BString text(ToText(1234.0625).c_str());
    EXPECT_EQ(parser2_->StringToDouble(text.get(), &value), S_OK);
    EXPECT_EQ(value, 1234.0625);
}

} // namespace
