/*
 * Reads values out of text made of "word=value" pairs. A value may contain blanks: it runs until a
 * semicolon, or until blanks followed by the next "word=". The search for one tag moves a position
 * that the caller owns, so repeated calls can walk through several occurrences.
 */
#include "toolrunner/GeoprocessingTags.h"

namespace GeoprocessingUtil {
namespace {

bool IsBlank(wchar_t c) noexcept { return c == L' ' || c == L'\t'; }

// Whether a "word=" starts at i: one or more characters that are neither
// blank, "=" nor ";", then "=".
bool WordTagAt(std::wstring_view text, std::size_t i) noexcept
{
    std::size_t end = i;
    while (end < text.size() && !IsBlank(text[end]) && text[end] != L'=' && text[end] != L';')
        ++end;
    return end > i && end < text.size() && text[end] == L'=';
}

// Where the value that starts at i ends.
std::size_t ValueEnd(std::wstring_view text, std::size_t i) noexcept
{
    for (; i < text.size(); ++i) {
        if (text[i] == L';')
            return i;
        if (IsBlank(text[i])) {
            // Takes the whole run of blanks at once and looks at the word after it. In "a=x y b=2"
            // the blank before "y" stays in the value, while the one before "b=" ends it, giving
            // "x y".
            std::size_t next = i;
            while (next < text.size() && IsBlank(text[next]))
                ++next;
            if (WordTagAt(text, next))
                return i;
            // The loop's increment then lands on the first character after the blanks, which may
            // itself be a semicolon.
            i = next - 1;
        }
    }
    return text.size();
}

} // namespace

std::wstring FindTagValue(std::size_t& position, std::wstring_view text, std::wstring_view tag)
{
    if (tag.empty() || position >= text.size()) {
        position = text.size();
        return {};
    }
    // The strict bound leaves room for the "=" that is read right after the tag.
    for (std::size_t at = position; at + tag.size() < text.size(); ++at) {
        // The tag must open the text or follow a blank, so looking for "name" does not match
        // inside "rename=".
        if ((at != 0 && !IsBlank(text[at - 1])) || text.compare(at, tag.size(), tag) != 0 ||
            text[at + tag.size()] != L'=')
            continue;
        const std::size_t start = at + tag.size() + 1;
        const std::size_t end = ValueEnd(text, start);
        position = end;
        return std::wstring(text.substr(start, end - start));
    }
    position = text.size();
    return {};
}

std::vector<std::wstring> FindTagValues(std::wstring_view text, std::span<const std::wstring> names)
{
    std::vector<std::wstring> values;
    values.reserve(names.size());
    for (const std::wstring& name : names) {
        // Each name is searched from the start, so names may come in any order. A missing one
        // yields an empty string, which keeps the values aligned with the names.
        std::size_t position = 0;
        values.push_back(FindTagValue(position, text, name));
    }
    return values;
}

} // namespace GeoprocessingUtil
