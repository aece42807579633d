// The host's "make-value TYPE TEXT [--output]" command: the value the
// utilities object makes of a parameter's text with its data type, as an
// input or, with --output, as an output to be created: the value's class,
// its catalog path and its element kind.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after the command. Answers the exit code: 0 when a
// value was made, 1 when none could be, 2 for bad arguments.
int RunMakeValue(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintMakeValueUsage(std::FILE* err);

} // namespace host
