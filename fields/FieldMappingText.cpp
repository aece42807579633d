/*
 * Turns merge-rule and field-type codes into words and back, and cuts a text into pieces, protects
 * them and reads them again. Codes become names through arrays indexed by the code; words become
 * codes through hash indexes built on first use. SplitQuoted yields raw tokens, and ReadPiece
 * undoes on one token what AppendPiece or AppendQuotedPiece wrote. These functions must agree on
 * quotes, backslashes and the two bracketed words, so a change to one needs the matching change in
 * the others.
 */
#include "fields/FieldMappingText.h"

#include "com/casefold.h"
#include "values/TrimChar.h"

#include <array>
#include <unordered_map>

namespace kavo {
namespace {

struct Word {
    const wchar_t* word;
    LONG code;
};

// The position is the code, so entries must not be reordered: code 8 gives "First", which is also
// the fallback.
constexpr std::array<const wchar_t*, 16> kMergeRuleNames{
    L"None", L"Min",   L"Max",  L"StdDev", L"Mean",  L"Median",   L"Sum",    L"Join",
    L"First", L"Last", L"Mode", L"Count",  L"Range", L"Variance", L"Unique", L"Concatenate"};

// "none" reads back as the rule the writer printed it for.
constexpr std::array<Word, 16> kMergeRuleWords{{{L"none", 0},
                                                {L"min", 1},
                                                {L"max", 2},
                                                {L"stddev", 3},
                                                {L"mean", 4},
                                                {L"median", 5},
                                                {L"sum", 6},
                                                {L"join", 7},
                                                {L"first", 8},
                                                {L"last", 9},
                                                {L"mode", 10},
                                                {L"count", 11},
                                                {L"range", 12},
                                                {L"variance", 13},
                                                {L"unique", 14},
                                                {L"concatenate", 15}}};

// Here too the position is the code; a new type belongs at the end, with a word of the same code
// in kFieldTypeWords.
constexpr std::array<const wchar_t*, 17> kFieldTypeNames{
    L"Short", L"Long", L"Float",    L"Double",   L"Text",       L"Date",    L"OID",     L"Geometry",       L"Blob",
    L"Raster", L"Guid", L"GlobalID", L"Xml", L"BigInteger", L"DateOnly", L"TimeOnly", L"TimestampOffset"};

// Several words may share a code, as "text" and "string" both give 4. The words must stand in the
// form FoldCase produces, because Lookup folds the searched word but not the table.
constexpr std::array<Word, 22> kFieldTypeWords{{{L"short", 0},      {L"smallinteger", 0}, {L"long", 1},
                                                {L"float", 2},      {L"single", 2},       {L"double", 3},
                                                {L"text", 4},       {L"string", 4},       {L"date", 5},
                                                {L"oid", 6},        {L"objectid", 6},     {L"geometry", 7},
                                                {L"shape", 7},      {L"blob", 8},         {L"raster", 9},
                                                {L"guid", 10},      {L"globalid", 11},    {L"xml", 12},
                                                {L"biginteger", 13}, {L"dateonly", 14},   {L"timeonly", 15},
                                                {L"timestampoffset", 16}}};

// A quoted piece holds no double quote: each is written as kQuoteWord, and a
// "[" that would begin one of the two words as kBracketWord, so that every
// piece reads back as it was.
constexpr std::wstring_view kQuoteWord = L"[double_quote]";
constexpr std::wstring_view kBracketWord = L"[open_bracket]";

using WordIndex = std::unordered_map<std::wstring, LONG>;

// If a word stood twice in the list, emplace would keep its first code.
template <std::size_t N>
WordIndex IndexOf(const std::array<Word, N>& words)
{
    WordIndex index;
    for (const Word& word : words)
        index.emplace(word.word, word.code);
    return index;
}

LONG Lookup(const WordIndex& index, std::wstring_view word, LONG fallback)
{
    std::wstring key(word);
    // Only blanks at the ends go; a word with a blank inside, such as "big integer", is not found
    // and gives the fallback.
    TrimChar(key, L' ');
    for (wchar_t& c : key)
        c = FoldCase(c);
    const auto found = index.find(key);
    return found == index.end() ? fallback : found->second;
}

std::size_t TrailingBackslashes(std::wstring_view text) noexcept
{
    // For L"a\\\\" (an "a" and two backslashes) the size is 3 and last is 0, so the result is 3 -
    // 0 - 1 = 2. A text that is empty or all backslashes has no such position and counts whole.
    const std::size_t last = text.find_last_not_of(L'\\');
    return last == std::wstring_view::npos ? text.size() : text.size() - last - 1;
}

} // namespace

std::wstring_view MergeRuleName(LONG rule) noexcept
{
    // Both bounds are checked before the array is indexed. The view refers to a string literal, so
    // it stays valid after the call.
    return rule >= 0 && rule < static_cast<LONG>(kMergeRuleNames.size()) ? kMergeRuleNames[rule] : L"First";
}

LONG ParseMergeRule(std::wstring_view word)
{
    // Built once, on the first call, and only read afterwards; the language makes that first
    // construction safe across threads.
    static const WordIndex index = IndexOf(kMergeRuleWords);
    return Lookup(index, word, 8);
}

std::wstring_view FieldTypeName(LONG type) noexcept
{
    return type >= 0 && type < static_cast<LONG>(kFieldTypeNames.size()) ? kFieldTypeNames[type] : L"Long";
}

LONG ParseFieldType(std::wstring_view word)
{
    static const WordIndex index = IndexOf(kFieldTypeWords);
    return Lookup(index, word, 1);
}

std::vector<std::wstring> SplitQuoted(std::wstring_view text, wchar_t separator)
{
    std::vector<std::wstring> tokens;
    std::size_t i = 0;
    // With ";" as separator, a;;"b;c"; gives two tokens, a and "b;c" with its quotes: the second
    // and the last ";" are skipped here, and the one inside the quotes does not break the token. A
    // quote left open runs to the end of the text.
    while (i < text.size()) {
        if (text[i] == separator) {
            ++i;
            continue;
        }
        bool inDouble = false;
        bool inSingle = false;
        const std::size_t start = i;
        for (; i < text.size(); ++i) {
            const wchar_t c = text[i];
            // This test comes before the quote tests, so an escaped quote neither opens nor closes
            // anything, inside quotes as well as outside. A backslash at the very end has nothing
            // to escape and stays an ordinary character.
            if (c == L'\\') {
                if (i + 1 < text.size())
                    ++i;
            } else if (c == L'"' && !inSingle) {
                inDouble = !inDouble;
            } else if (c == L'\'' && !inDouble) {
                inSingle = !inSingle;
            } else if (c == separator && !inDouble && !inSingle) {
                // The index stays on the separator, which the outer loop then skips.
                break;
            }
        }
        tokens.emplace_back(text.substr(start, i - start));
    }
    return tokens;
}

void AppendQuotedPiece(std::wstring& out, std::wstring_view piece)
{
    out += L'"';
    for (std::size_t i = 0; i < piece.size(); ++i) {
        // A piece that reads [double_quote] literally is written as [open_bracket]double_quote];
        // without this, ReadPiece would turn it into a quote. Only the "[" is replaced, and the
        // rest follows character by character. Any other "[" is copied as it is.
        const std::wstring_view rest = piece.substr(i);
        if (piece[i] == L'"')
            out += kQuoteWord;
        else if (rest.starts_with(kQuoteWord) || rest.starts_with(kBracketWord))
            out += kBracketWord;
        else
            out += piece[i];
    }
    // A final backslash would take the closing quote as a literal.
    out.append(TrailingBackslashes(piece), L'\\');
    out += L'"';
}

void AppendPiece(std::wstring& out, std::wstring_view piece, bool blankBreaks)
{
    // The empty test must come first, since front and back need a character. A final backslash
    // forces quotes because, unquoted, it would make the separator that follows literal. The
    // bracketed words need no quotes of their own, as ReadPiece replaces them only in quoted
    // pieces.
    const bool plain = !piece.empty() && piece.find_first_of(L";,\"'") == std::wstring_view::npos &&
                       piece.front() != L' ' && piece.back() != L' ' && piece.back() != L'\\' &&
                       (!blankBreaks || piece.find(L' ') == std::wstring_view::npos);
    if (plain)
        out += piece;
    else
        AppendQuotedPiece(out, piece);
}

bool ReadPiece(std::wstring& piece)
{
    if (!StripQuotes(piece)) {
        TrimChar(piece, L' ');
        return false;
    }
    piece.resize(piece.size() - TrailingBackslashes(piece) / 2);
    // The piece is rewritten in place. Each bracketed word shrinks to one character, so out never
    // passes i and no unread character is overwritten.
    std::size_t out = 0;
    for (std::size_t i = 0; i < piece.size(); ++out) {
        const std::wstring_view rest = std::wstring_view(piece).substr(i);
        if (rest.starts_with(kQuoteWord)) {
            piece[out] = L'"';
            i += kQuoteWord.size();
        } else if (rest.starts_with(kBracketWord)) {
            // The "[" is not looked at again, because i moves past the whole word:
            // [open_bracket]double_quote] becomes the literal [double_quote], not a quote.
            piece[out] = L'[';
            i += kBracketWord.size();
        } else {
            piece[out] = piece[i++];
        }
    }
    piece.resize(out);
    return true;
}

} // namespace kavo
