/*
 * Builds a SQLite file path from a Parquet path by appending .sqlite, after dropping the last
 * extension unless full is set.
 */
#include "storefound/ParquetFileUtil.h"

namespace ParquetFileUtil {

std::wstring CreateSQLiteFilename(std::wstring_view parquetPath, bool full)
{
    std::wstring name(parquetPath);
    if (!full) {
        const std::size_t separator = name.find_last_of(L"\\/");
        const std::size_t dot = name.find_last_of(L'.');
        // A dot in a folder name must not cut the path: a.b/c gives a.b/c.sqlite.
        if (dot != std::wstring::npos && (separator == std::wstring::npos || dot > separator + 1))
            name.erase(dot);
    }
    return name + L".sqlite";
}

} // namespace ParquetFileUtil
