// The files of a shapefile or dBASE table in its folder: the main file and
// the side files that share its base name.
#pragma once

#include "com/types.h"

#include <string_view>

namespace storefound {

// Deletes the files of the table whose main file ("roads.shp" or
// "roads.dbf") lies in the folder: those named by its base name and one of
// ".shp", ".shx", ".dbf", ".prj", ".cpg", ".sbn", ".sbx", ".qix" or
// ".shp.xml" (the extension in any letter case), and nothing else. A file
// name that is not a plain name in the folder deletes nothing
// (E_INVALIDARG); a file that cannot be removed gives E_ACCESSDENIED after
// the others are gone. S_OK also when the table had no files left.
HRESULT DeleteShapefileParts(std::wstring_view folder, std::wstring_view file);

} // namespace storefound
