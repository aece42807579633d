#include "com/casefold.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>

namespace kavo {

wchar_t FoldCase(wchar_t c) noexcept
{
    const auto cp = static_cast<std::uint32_t>(c);
    // ASCII folds to ASCII lower case, which spares the look-up for most text.
    if (cp < 0x80)
        return FoldAscii(c);
    if (cp > 0x10FFFF)
        return c;
    return static_cast<wchar_t>(u_foldCase(static_cast<UChar32>(cp), U_FOLD_CASE_DEFAULT));
}

int CompareNoCase(std::wstring_view a, std::wstring_view b) noexcept
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] == b[i])
            continue;
        // ASCII folds in place, without the call.
        const auto x = static_cast<std::uint32_t>(a[i] < 0x80 ? FoldAscii(a[i]) : FoldCase(a[i]));
        const auto y = static_cast<std::uint32_t>(b[i] < 0x80 ? FoldAscii(b[i]) : FoldCase(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::wstring FoldedText(std::wstring_view text)
{
    std::wstring folded(text);
    for (wchar_t& c : folded)
        c = c < 0x80 ? FoldAscii(c) : FoldCase(c);
    return folded;
}

std::size_t FindNoCase(std::wstring_view text, std::wstring_view part) noexcept
{
    if (part.empty())
        return 0;
    if (part.size() > text.size())
        return std::wstring_view::npos;
    // Only places whose first unit folds as the part's first unit are
    // compared further.
    const wchar_t first = part.front();
    const wchar_t foldedFirst = FoldCase(first);
    const std::wstring_view rest = part.substr(1);
    // Folding gives letters only: an ASCII first unit that is no letter
    // (the "." of an extension, a separator) is matched by itself alone,
    // so a plain search finds the places to compare.
    if (static_cast<std::uint32_t>(first) < 0x80 && !(foldedFirst >= L'a' && foldedFirst <= L'z')) {
        for (std::size_t at = text.find(first); at != std::wstring_view::npos && at + part.size() <= text.size();
             at = text.find(first, at + 1))
            if (CompareNoCase(text.substr(at + 1, rest.size()), rest) == 0)
                return at;
        return std::wstring_view::npos;
    }
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
        const wchar_t c = text[at];
        // ASCII folds in place, without the call.
        if ((c == first || (c < 0x80 ? FoldAscii(c) : FoldCase(c)) == foldedFirst) &&
            CompareNoCase(text.substr(at + 1, rest.size()), rest) == 0)
            return at;
    }
    return std::wstring_view::npos;
}

bool EqualsNoCaseAscii(std::wstring_view a, std::wstring_view b) noexcept
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](wchar_t x, wchar_t y) { return FoldAscii(x) == FoldAscii(y); });
}

std::wstring FoldedAscii(std::wstring_view text)
{
    std::wstring folded(text);
    for (wchar_t& c : folded)
        c = FoldAscii(c);
    return folded;
}

} // namespace kavo
