// Helpers of the geoprocessing core library that the library's text forms
// share. Further helpers of this family join the namespace in their own
// headers.
#pragma once

#include "com/unknown.h"

#include <string>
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

// The catalog path of a dataset of the name (and extension, without its
// dot; empty for none) directly inside the workspace, joined by the
// workspace path's own separator. False, with the path left empty, for a
// name that could lead elsewhere: empty, ".", "..", or a name or extension
// holding a separator.
bool BuildCatalogPath(std::wstring_view workspace, std::wstring_view name, std::wstring_view extension,
                      std::wstring& path);

// The unqualified name of a table name ("roads" of "db.owner.roads"): what
// follows its last dot; the name itself when no qualifier stands before a
// dot (".hidden").
std::wstring_view SplitTableName(std::wstring_view name) noexcept;

} // namespace GeoprocessingUtil
