// The host's "names" command: the workspace name of a catalog path and the
// name a data type accepts among the path's names.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// Answers the process exit code: 0 when both were asked (either may be
// none), 1 when the utilities or the data type cannot be had, 2 for
// arguments.
int RunNames(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintNamesUsage(std::FILE* err);

} // namespace host
