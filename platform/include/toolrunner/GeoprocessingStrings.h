// Text helpers of the geoprocessing core library.
#pragma once

#include <string>
#include <string_view>

namespace GeoprocessingUtil {

// The text without one enclosing pair of characters: "(abc)" with "(" and
// ")" gives "abc"; a text that does not both begin with open and end with
// close (or is shorter than two characters) comes back as it is.
std::wstring StripOuterChars(std::wstring_view text, wchar_t open, wchar_t close);

} // namespace GeoprocessingUtil
