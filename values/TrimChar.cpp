/*
 * Trims a character off both ends of a text and strips one pair of enclosing quotes, both in
 * place.
 */
#include "values/TrimChar.h"

namespace kavo {

void TrimChar(std::wstring& text, wchar_t c)
{
    const std::size_t first = text.find_first_not_of(c);
    if (first == std::wstring::npos) {
        text.clear();
        return;
    }
    text.erase(text.find_last_not_of(c) + 1);
    text.erase(0, first);
}

bool StripQuotes(std::wstring& text)
{
    // A lone quote would otherwise count as both ends of a pair.
    if (text.size() < 2)
        return false;
    for (const wchar_t quote : {L'\'', L'"'}) {
        if (text.front() == quote && text.back() == quote) {
            text.erase(text.size() - 1);
            text.erase(0, 1);
            return true;
        }
    }
    return false;
}

} // namespace kavo
