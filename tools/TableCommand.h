// The host's "table <path>" command: opens a table through the workspace
// factory of the path's kind and prints its fields and row count.
#pragma once

#include "com/com_ptr.h"

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

struct ITable;

namespace host {

// args are the words after "table". Answers the process exit code: 0 when
// the table was read, 1 when the platform could not read it, 2 for words it
// cannot use.
int RunTable(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintTableUsage(std::FILE* err);

// The table at a path as "table" finds it (a table file, or a table named
// inside a .gdb or .gpkg): E_INVALIDARG for a path of no kind it knows or a
// container without a table name; the workspace's failure otherwise.
HRESULT OpenTableAtPath(const std::wstring& path, ComPtr<ITable>& table);

} // namespace host
