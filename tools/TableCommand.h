// The host's "table <path>" command: opens a table through the workspace
// factory of the path's kind and prints its fields and row count.
#pragma once

#include "com/com_ptr.h"

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

struct ITable;
struct IWorkspace;

namespace host {

// args are the words after "table". Answers the process exit code: 0 when
// the table was read, 1 when the platform could not read it, 2 for words it
// cannot use.
int RunTable(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintTableUsage(std::FILE* err);

// What a path opens to, by the host's one rule for every command: the part
// up to a ".gdb" or ".gpkg" is the workspace and the rest a table in it
// (none: the workspace alone); a ".shp", ".dbf", ".csv", ".txt" or ".tab"
// file is a table in its folder's workspace; any other folder is a
// workspace of shapefiles. STOREFOUND_E_WRONG_KIND for a path of no kind it
// knows; the workspace's or table's failure otherwise.
HRESULT OpenAtPath(const std::wstring& path, ComPtr<IWorkspace>& workspace, ComPtr<ITable>& table);

// The table at a path by the same rule; E_INVALIDARG for a path that names
// a workspace alone.
HRESULT OpenTableAtPath(const std::wstring& path, ComPtr<ITable>& table);

// Why an open failed, in words, with its status.
std::string OpenProblem(HRESULT hr);

} // namespace host
