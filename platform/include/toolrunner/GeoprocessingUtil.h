// Helpers of the geoprocessing core library that the library's text forms
// share. Further helpers of this family join the namespace in their own
// headers.
#pragma once

#include "com/unknown.h"

#include <string_view>

namespace GeoprocessingUtil {

// Whether a text must be quoted where it stands as one item of a text form:
// it holds white space, a ";" or a character that the tokenizer reads as
// quoting (a double quote, an apostrophe or a parenthesis). An empty text
// needs no quotes.
bool NeedsQuote(std::wstring_view text) noexcept;

// Whether the data element is a feature class of 3D objects: multipatch
// shapes (shape type 9) with Z values.
bool Is3DObjectFeatureDataset(IUnknown* element) noexcept;

} // namespace GeoprocessingUtil
