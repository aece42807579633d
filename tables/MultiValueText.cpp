#include "tables/MultiValueText.h"

#include "values/TrimChar.h"

#include <algorithm>

namespace kavo::multivalue {
namespace {

constexpr wchar_t kSingle = L'\'';
constexpr wchar_t kDouble = L'"';
constexpr wchar_t kEscape = L'\\';
constexpr std::wstring_view kLongFormStart = L"\"\"\"";

bool IsQuote(wchar_t c) noexcept { return c == kSingle || c == kDouble; }

// Where the item that starts at start ends (at its ";" or the end of the
// text), and whether a ";" right after the text would have ended it there.
struct ItemEnd {
    std::size_t end;
    bool closed;
};

ItemEnd ScanItem(std::wstring_view text, std::size_t start) noexcept
{
    bool inSingle = false;
    bool inDouble = false;
    bool escaped = false;
    std::size_t i = start;
    for (; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (escaped) {
            escaped = false;
        } else if (c == kDouble && !inSingle) {
            inDouble = !inDouble;
        } else if (c == kSingle && !inDouble) {
            inSingle = !inSingle;
        } else if (c == L';' && !inSingle && !inDouble) {
            return {i, true};
        } else {
            escaped = c == kEscape;
        }
    }
    return {i, !inSingle && !inDouble && !escaped};
}

// Every backslash takes the character after it as it is.
std::wstring Unescape(std::wstring_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == kEscape && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// Replaces every backslash followed by quote with the quote, left to right.
void DropEscapesBefore(std::wstring& text, wchar_t quote)
{
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == kEscape && i + 1 < text.size() && text[i + 1] == quote)
            ++i;
        text[out++] = text[i];
    }
    text.resize(out);
}

// Characters that make a text more than an item of its own.
constexpr std::wstring_view kTextMarks = L" ;'\"\\()#";

void DecodeItem(std::wstring_view raw, Item& item)
{
    std::wstring& text = item.text;
    text.assign(raw);
    item.empty = false;
    if (raw.find_first_of(kTextMarks) == std::wstring_view::npos)
        return;
    TrimChar(text, L' ');
    if (text == L"#") {
        text.clear();
        item.empty = true;
        return;
    }
    if (text.size() >= kLongFormStart.size() + 1 && text.starts_with(kLongFormStart) && text.back() == kDouble) {
        text = Unescape(std::wstring_view(text).substr(3, text.size() - 4));
        return;
    }
    const bool doubleQuoted = text.size() > 2 && text.front() == kDouble && text.back() == kDouble;
    StripQuotes(text);
    if (doubleQuoted) {
        DropEscapesBefore(text, kSingle);
        DropEscapesBefore(text, kDouble);
    }
    if (text.size() > 1 && text.ends_with(L"\\\\"))
        text.pop_back();
}

std::size_t TrailingEscapes(std::wstring_view text) noexcept
{
    std::size_t run = 0;
    while (run < text.size() && text[text.size() - 1 - run] == kEscape)
        ++run;
    return run;
}

// A backslash before every quote that is not already escaped, in double
// quotes.
std::wstring EscapedInDoubleQuotes(std::wstring_view text)
{
    std::wstring out(1, kDouble);
    bool escaped = false;
    for (const wchar_t c : text) {
        if (IsQuote(c) && !escaped)
            out += kEscape;
        out += c;
        escaped = c == kEscape && !escaped;
    }
    out += kDouble;
    return out;
}

std::wstring Enclosed(std::wstring_view text, wchar_t quote)
{
    std::wstring out;
    out.reserve(text.size() + 2);
    out += quote;
    out += text;
    out += quote;
    return out;
}

// The item form of a text as the original writer made it; with
// everyTrailingRun, one more backslash after any trailing run rather than
// after a single one.
std::wstring QuotedForm(std::wstring text, bool everyTrailingRun)
{
    const std::size_t run = TrailingEscapes(text);
    if (run == 1 || (everyTrailingRun && run > 0))
        text += kEscape;
    if (IsQuote(text.front()) && text.back() == text.front()) {
        const std::wstring_view inner =
            text.size() >= 2 ? std::wstring_view(text).substr(1, text.size() - 2) : std::wstring_view();
        if (inner.find_first_of(L"'\"") == std::wstring_view::npos)
            return Enclosed(text, text.front() == kDouble ? kSingle : kDouble);
        return EscapedInDoubleQuotes(text);
    }
    if (text.find_first_of(L" ;'\"") == std::wstring::npos)
        return text;
    const bool single = text.find(kSingle) != std::wstring::npos;
    const bool dbl = text.find(kDouble) != std::wstring::npos;
    if (single && dbl)
        return EscapedInDoubleQuotes(text);
    return Enclosed(text, single ? kDouble : kSingle);
}

std::wstring WithTrailingEscape(std::wstring text)
{
    if (TrailingEscapes(text) > 0)
        text += kEscape;
    return text;
}

// A backslash before every quote, whatever stands before it.
std::wstring EveryQuoteEscaped(std::wstring_view text)
{
    std::wstring out(1, kDouble);
    for (const wchar_t c : text) {
        if (IsQuote(c))
            out += kEscape;
        out += c;
    }
    out += kDouble;
    return out;
}

std::wstring LongForm(std::wstring_view text)
{
    std::wstring out(kLongFormStart);
    for (const wchar_t c : text) {
        if (c == kEscape || c == kDouble)
            out += kEscape;
        out += c;
    }
    out += kDouble;
    return out;
}

// A ";" behind a single backslash would switch a reader to the separator
// reading.
bool SwitchesReading(std::wstring_view raw) noexcept
{
    for (std::size_t i = raw.find(L';'); i != std::wstring_view::npos; i = raw.find(L';', i + 1))
        if (i >= 1 && raw[i - 1] == kEscape && (i < 2 || raw[i - 2] != kEscape))
            return true;
    return false;
}

// Whether raw, standing as an item (the last one, or one followed by ";"),
// reads back as text.
bool ReadsBack(std::wstring_view raw, std::wstring_view text, bool last)
{
    if (raw.empty() || raw.front() == L';' || SwitchesReading(raw))
        return false;
    const ItemEnd end = ScanItem(raw, 0);
    if (end.end != raw.size() || (!last && !end.closed))
        return false;
    Item read;
    DecodeItem(raw, read);
    return !read.empty && read.text == text;
}

std::wstring ItemOf(const std::wstring& text, bool last, bool mayOpenParenthesis)
{
    std::wstring candidates[] = {QuotedForm(text, false), QuotedForm(text, true),
                                 Enclosed(WithTrailingEscape(text), kSingle),
                                 EveryQuoteEscaped(WithTrailingEscape(text))};
    for (std::wstring& raw : candidates)
        if ((mayOpenParenthesis || raw.front() != L'(') && ReadsBack(raw, text, last))
            return std::move(raw);
    return LongForm(text);
}

} // namespace

bool TakesSeparatorReading(std::wstring_view text) noexcept
{
    if (text.size() < 2)
        return false;
    const std::size_t first = text.find(L"\\;");
    return first != std::wstring_view::npos && (first == 0 || text[first - 1] != kEscape);
}

QuotedItems::QuotedItems(std::wstring_view text) noexcept
{
    const std::size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring_view::npos)
        return;
    text = text.substr(first, text.find_last_not_of(L' ') - first + 1);
    if (text.size() >= 2 && text.front() == L'(' && text.back() == L')')
        text = text.substr(1, text.size() - 2);
    if (text != L"#")
        text_ = text;
}

bool QuotedItems::NextRaw(std::size_t& position, std::wstring_view& raw) const noexcept
{
    while (position < text_.size() && text_[position] == L';')
        ++position;
    const std::size_t end = ScanItem(text_, position).end;
    if (end == position)
        return false;
    raw = text_.substr(position, end - position);
    position = end;
    return true;
}

bool QuotedItems::Next(Item& item)
{
    std::wstring_view raw;
    if (!NextRaw(position_, raw))
        return false;
    DecodeItem(raw, item);
    return true;
}

std::size_t QuotedItems::Count() const noexcept
{
    std::size_t count = 0;
    std::size_t position = 0;
    for (std::wstring_view raw; NextRaw(position, raw);)
        ++count;
    return count;
}

void ItemWriter::Add(std::optional<std::wstring_view> member)
{
    const bool first = added_++ == 0;
    // Every item takes at least one character, and a ";" after it.
    if (first)
        text_.reserve(2 * count_);
    else
        text_ += L';';
    if (!member || member->empty()) {
        text_ += L'#';
        return;
    }
    // Most texts are items as they stand.
    if (member->find_first_of(kTextMarks) == std::wstring_view::npos) {
        text_ += *member;
        return;
    }
    const std::wstring whole(*member);
    const std::wstring item = ItemOf(whole, added_ == count_, true);
    if (first && item.front() == L'(') {
        first_ = whole;
        firstLength_ = item.size();
        firstOpens_ = true;
    }
    text_ += item;
}

void ItemWriter::Finish()
{
    if (count_ == 1 && text_.view() == L"#")
        text_.assign(L"''");
    // A text enclosed in parentheses would lose them on reading.
    else if (firstOpens_ && !text_.empty() && text_.back() == L')')
        text_.replace(0, firstLength_, ItemOf(first_, count_ == 1, false));
}

std::wstring ItemWriter::Take()
{
    Finish();
    return std::wstring(text_.view());
}

HRESULT ItemWriter::Take(BSTR* text)
{
    Finish();
    return text_.Detach(text);
}

} // namespace kavo::multivalue
