/*
 * Writes words into field info text and cuts such text back into entries at semicolons. The writer
 * quotes a word where needed, and the reader steps over quoted words whole, so a semicolon inside
 * quotes does not end an entry. Repeated calls to Next walk the text through the shared cursor;
 * entries come back trimmed but with their quotes still on.
 */
#include "fields/FieldInfoText.h"

#include "oxbase/String.h"
#include "toolrunner/GeoprocessingUtil.h"

namespace kavo {
namespace {

constexpr wchar_t kSingleQuote = L'\'';
constexpr wchar_t kDoubleQuote = L'"';
constexpr wchar_t kEntrySeparator = L';';
constexpr wchar_t kWordSeparator = L' ';

bool OpensQuotedWord(wchar_t c) noexcept { return c == kSingleQuote || c == kDoubleQuote || c == L'('; }

// White space as trimming knows it.
bool IsBlank(wchar_t c)
{
    String one(std::wstring_view(&c, 1));
    one.TrimLeft();
    return one.empty();
}

// Measures the blanks on a copy but returns a slice of the argument, valid only as long as its
// text: two blanks, "ab" and one blank give lead 2 and length 2.
std::wstring_view Trimmed(std::wstring_view text)
{
    String trimmed(text);
    trimmed.TrimLeft();
    const std::size_t lead = text.size() - trimmed.length();
    trimmed.TrimRight();
    return text.substr(lead, trimmed.length());
}

} // namespace

void AppendFieldInfoWord(std::wstring& out, std::wstring_view name)
{
    String trimmed(name);
    trimmed.TrimLeft();
    trimmed.TrimRight();
    const std::wstring_view word = trimmed.view();
    if (word.empty()) {
        out += L"''";
        return;
    }
    if (!GeoprocessingUtil::NeedsQuote(word)) {
        out += word;
        return;
    }
    const bool single = word.find(kSingleQuote) != std::wstring_view::npos;
    const bool dbl = word.find(kDoubleQuote) != std::wstring_view::npos;
    // Double quotes spare a word with only single quotes any doubling. With both kinds, single
    // quotes enclose it and inner ones are doubled: a'b"c becomes 'a''b"c'.
    if (single && !dbl) {
        out += kDoubleQuote;
        out += word;
        out += kDoubleQuote;
        return;
    }
    out += kSingleQuote;
    for (const wchar_t c : word) {
        out += c;
        if (c == kSingleQuote)
            out += kSingleQuote;
    }
    out += kSingleQuote;
}

// Returns the position after the closing character, or the text's end when none follows. For
// 'a'';b' from 0, the pair at 2 is skipped and the result is 7.
std::size_t FieldInfoEntries::SkipQuotedWord(std::size_t start) const noexcept
{
    const wchar_t opener = text_[start];
    const wchar_t closer = opener == L'(' ? L')' : opener;
    std::size_t i = start + 1;
    while (i < text_.size()) {
        if (text_[i] != closer) {
            ++i;
            continue;
        }
        // Inside single quotes, two of them stand for one.
        if (closer == kSingleQuote && i + 1 < text_.size() && text_[i + 1] == kSingleQuote) {
            i += 2;
            continue;
        }
        return i + 1;
    }
    return i;
}

std::wstring_view FieldInfoEntries::Next()
{
    while (cursor_ < text_.size() && text_[cursor_] == kEntrySeparator)
        ++cursor_;
    const std::size_t first = cursor_;
    // A word begins at the entry's first character that is no white space,
    // and after every blank.
    bool leading = true;
    // A quote in mid-word, as in O'Neil, opens nothing, so a semicolon after it still ends the
    // entry.
    bool wordStart = true;
    while (cursor_ < text_.size()) {
        const wchar_t c = text_[cursor_];
        if (c == kEntrySeparator)
            break;
        if (wordStart && OpensQuotedWord(c)) {
            cursor_ = SkipQuotedWord(cursor_);
            leading = false;
            wordStart = false;
            continue;
        }
        leading = leading && IsBlank(c);
        wordStart = leading || c == kWordSeparator;
        ++cursor_;
    }
    return Trimmed(text_.substr(first, cursor_ - first));
}

} // namespace kavo
