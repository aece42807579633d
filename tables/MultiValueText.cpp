#include "tables/MultiValueText.h"

#include "fields/TrimChar.h"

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

Item DecodeItem(std::wstring_view raw)
{
    std::wstring text(raw);
    TrimChar(text, L' ');
    if (text == L"#")
        return {{}, true};
    if (text.size() >= kLongFormStart.size() + 1 && text.starts_with(kLongFormStart) && text.back() == kDouble)
        return {Unescape(std::wstring_view(text).substr(3, text.size() - 4)), false};
    const bool doubleQuoted = text.size() > 2 && text.front() == kDouble && text.back() == kDouble;
    StripQuotes(text);
    if (doubleQuoted) {
        DropEscapesBefore(text, kSingle);
        DropEscapesBefore(text, kDouble);
    }
    if (text.size() > 1 && text.ends_with(L"\\\\"))
        text.pop_back();
    return {std::move(text), false};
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
    const Item read = DecodeItem(raw);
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

std::vector<Item> ReadQuotedItems(std::wstring_view text)
{
    std::wstring whole(text);
    TrimChar(whole, L' ');
    if (whole.size() >= 2 && whole.front() == L'(' && whole.back() == L')')
        whole = whole.substr(1, whole.size() - 2);
    std::vector<Item> items;
    if (whole.empty() || whole == L"#")
        return items;
    // Every item is split off before any is read.
    std::vector<std::wstring_view> raws;
    const std::wstring_view all(whole);
    for (std::size_t position = 0;;) {
        while (position < all.size() && all[position] == L';')
            ++position;
        const std::size_t end = ScanItem(all, position).end;
        if (end == position)
            break;
        raws.push_back(all.substr(position, end - position));
        position = end;
    }
    items.reserve(raws.size());
    for (const std::wstring_view raw : raws)
        items.push_back(DecodeItem(raw));
    return items;
}

std::wstring WriteItems(std::span<const std::optional<std::wstring>> members)
{
    if (members.size() == 1 && (!members[0] || members[0]->empty()))
        return L"''";
    std::vector<std::wstring> items;
    items.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        const bool last = i + 1 == members.size();
        const auto& member = members[i];
        items.push_back(!member || member->empty() ? std::wstring(L"#") : ItemOf(*member, last, true));
    }
    // A text enclosed in parentheses would lose them on reading.
    if (!items.empty() && items.front().front() == L'(' && items.back().back() == L')')
        items.front() = ItemOf(*members.front(), members.size() == 1, false);
    std::wstring text;
    for (const std::wstring& item : items) {
        if (&item != &items.front())
            text += L';';
        text += item;
    }
    return text;
}

} // namespace kavo::multivalue
