// The one comparison without regard to case of the whole tree: code units
// compared after Unicode simple case folding (a unit that is no code point
// compares as it is), the same in every locale. Registry names, locale
// names, variant words, data type names, domain names and codes, field and
// table names and file extensions all use it. Where a protocol says only
// ASCII letters fold (URL schemes, host names, GDAL's own prefixes), the
// ASCII forms below say so at the call.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kavo {

wchar_t FoldCase(wchar_t c) noexcept;
int CompareNoCase(std::wstring_view a, std::wstring_view b) noexcept;

inline bool EqualsNoCase(std::wstring_view a, std::wstring_view b) noexcept { return CompareNoCase(a, b) == 0; }

inline bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) noexcept
{
    return text.size() >= prefix.size() && CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

inline bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix) noexcept
{
    return text.size() >= suffix.size() && CompareNoCase(text.substr(text.size() - suffix.size()), suffix) == 0;
}

// The text with every unit folded: a key under which texts that compare
// equal without regard to case meet.
std::wstring FoldedText(std::wstring_view text);

// Where part first stands in text, compared without regard to case; as
// std::wstring_view::find, an empty part stands at 0, and npos means none.
std::size_t FindNoCase(std::wstring_view text, std::wstring_view part) noexcept;
inline bool ContainsNoCase(std::wstring_view text, std::wstring_view part) noexcept
{
    return FindNoCase(text, part) != std::wstring_view::npos;
}

// ASCII letters only: "A".."Z" fold to "a".."z", every other unit is kept.
constexpr wchar_t FoldAscii(wchar_t c) noexcept { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; }
bool EqualsNoCaseAscii(std::wstring_view a, std::wstring_view b) noexcept;
std::wstring FoldedAscii(std::wstring_view text);

} // namespace kavo
