// The host's "rows" command: a table's rows packed into the packed row
// format by the utilities object.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after "rows": "pack PATH [--count N]" prints the rows
// packed and the bytes in hex; "copy SOURCE TARGET" copies the source's
// data to the target path and prints the status and the copy's row count.
// Answers 0 when it was done, 1 when the platform or library failed, 2 for
// words it cannot use.
int RunRows(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintRowsUsage(std::FILE* err);

} // namespace host
