/*
 * Removes one enclosing pair of characters: with parentheses, "((a))" becomes "(a)", and text
 * lacking either end is copied unchanged.
 */
#include "toolrunner/GeoprocessingStrings.h"

namespace GeoprocessingUtil {

std::wstring StripOuterChars(std::wstring_view text, wchar_t open, wchar_t close)
{
    if (text.size() >= 2 && text.front() == open && text.back() == close)
        text = text.substr(1, text.size() - 2);
    return std::wstring(text);
}

} // namespace GeoprocessingUtil
