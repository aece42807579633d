// The one comparison without regard to case of the whole tree: code units
// compared after Unicode simple case folding (a unit that is no code point
// compares as it is). Registry names, locale names, variant words, data type
// names, domain names and codes all use it.
#pragma once

#include <string_view>

namespace kavo {

wchar_t FoldCase(wchar_t c) noexcept;
int CompareNoCase(std::wstring_view a, std::wstring_view b) noexcept;

inline bool EqualsNoCase(std::wstring_view a, std::wstring_view b) noexcept { return CompareNoCase(a, b) == 0; }

inline bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) noexcept
{
    return text.size() >= prefix.size() && CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

} // namespace kavo
