// Tag texts of the geoprocessing core library: pairs of a name, "=" and a
// value, as in "series=line data=roads.csv x=POP y=AREA". A tag is "name="
// at the start of the text or after a blank; its value runs, as written, to
// the next blank that begins another "word=", to a ";", or to the end.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace GeoprocessingUtil {

// The value of the first tag of that name at or after position; position
// moves past the value. Empty, with position at the end of the text, when
// no such tag follows (an empty value gives an empty text too).
std::wstring FindTagValue(std::size_t& position, std::wstring_view text, std::wstring_view tag);

// One value per name, each the first tag of that name in the text (empty
// when it has none).
std::vector<std::wstring> FindTagValues(std::wstring_view text, std::span<const std::wstring> names);

} // namespace GeoprocessingUtil
