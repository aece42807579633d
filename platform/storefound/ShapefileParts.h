// The files of a shapefile or dBASE table in its folder: the main file and
// the side files that share its base name.
#pragma once

#include "com/types.h"

#include <string>
#include <string_view>
#include <vector>

namespace storefound {

// Deletes the files of the table whose main file ("roads.shp" or
// "roads.dbf") lies in the folder: those named by its base name and one of
// ".shp", ".shx", ".dbf", ".prj", ".cpg", ".sbn", ".sbx", ".qix" or
// ".shp.xml" (the extension in any letter case), and nothing else. A file
// name that is not a plain name in the folder deletes nothing
// (E_INVALIDARG); a file that cannot be removed gives E_ACCESSDENIED after
// the others are gone. S_OK also when the table had no files left.
HRESULT DeleteShapefileParts(std::wstring_view folder, std::wstring_view file);

// The files of a folder's table in their own folder: a shapefile's or
// dBASE table's as GDAL's shapefile driver lists them, a text table's with
// its ".csvt" (and ".prj") beside it; the main file first. Empty for a
// file name that is not a plain name.
std::vector<std::wstring> FileTableMembers(std::wstring_view folder, std::wstring_view file, bool shapefile);

// Deletes the table's member files through GDAL's driver (a text table's
// one by one); S_OK when none is left.
HRESULT DeleteFileTable(std::wstring_view folder, std::wstring_view file, bool shapefile);

// Gives every member file the new base name (each keeps its extension).
// Nothing is replaced: when a file of a new name exists, nothing is renamed
// and the answer is E_FAIL; a new name that is not a plain name is
// E_INVALIDARG.
HRESULT RenameFileTable(std::wstring_view folder, std::wstring_view file, std::wstring_view newBase, bool shapefile);

} // namespace storefound
