// Path operations on catalog paths that more than the data element
// utilities use.
#pragma once

#include <string>
#include <string_view>

namespace kavo {

// The folder part of a catalog path in the separators of its kind
// (WithPathSeparators): "C:/d/x.gdb/fc" gives "C:\d\x.gdb", "/d/x.gdb/fc"
// gives "/d/x.gdb". Only an empty path gives the empty
// text (a one-letter path gives its own empty folder part too).
std::wstring NormalizeCatalogPath(std::wstring_view path);

// The path with every "/" as "\".
std::wstring Backslashed(std::wstring_view path);

// The path in the separators of its kind: a local path of this system
// (one "/" first, not "//") keeps its "/" so that it names the same file
// when it is shown or handed on; any other path is Backslashed.
std::wstring WithPathSeparators(std::wstring_view path);

// Whether path begins with folder, ignoring case and taking "\" and "/" as
// one separator.
bool StartsWithFolder(std::wstring_view path, std::wstring_view folder);

} // namespace kavo
