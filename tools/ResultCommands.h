// The host's result commands: "open-result PATH" opens a result file or
// geoprocessing package into the project's history (with --project) and
// prints the counts and the history keys added; "consolidate GDB
// [--allow WORKSPACE]... [--cancel]" writes a consolidated geodatabase's
// changes back to the allowed workspaces and prints the status and the rows
// applied per pass.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after the command. Answers the exit code: 0 when the
// call was made (whatever its status), 1 when the utilities cannot be had,
// 2 for bad arguments.
int RunOpenResult(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);
int RunConsolidate(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintResultUsage(std::FILE* err);

} // namespace host
