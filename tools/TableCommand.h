// The host's "table <path>" command: opens a table through the workspace
// factory of the path's kind and prints its fields and row count.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after "table". Answers the process exit code: 0 when
// the table was read, 1 when the platform could not read it, 2 for words it
// cannot use.
int RunTable(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintTableUsage(std::FILE* err);

} // namespace host
