// The geodatabase core's names for the SQLite side file that it keeps beside
// a parquet file.
#pragma once

#include <string>
#include <string_view>

namespace ParquetFileUtil {

// With full: the parquet path with ".sqlite" appended ("C:\d\t.parquet"
// gives "C:\d\t.parquet.sqlite"); without: the path's base name with
// ".sqlite", in the same folder ("C:\d\t.sqlite").
std::wstring CreateSQLiteFilename(std::wstring_view parquetPath, bool full);

} // namespace ParquetFileUtil
