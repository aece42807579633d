// Path operations on catalog paths that more than the data element
// utilities use.
#pragma once

#include <string>
#include <string_view>

namespace kavo {

// The folder part of a catalog path, every "/" turned into "\" first:
// "C:/d/x.gdb/fc" gives "C:\d\x.gdb". Only an empty path gives the empty
// text (a one-letter path gives its own empty folder part too).
std::wstring NormalizeCatalogPath(std::wstring_view path);

// The path with every "/" as "\".
std::wstring Backslashed(std::wstring_view path);

// Whether path begins with folder, ignoring case and taking "\" and "/" as
// one separator.
bool StartsWithFolder(std::wstring_view path, std::wstring_view folder);

} // namespace kavo
