// The host's "graph-name" command: the name the thread's utilities object
// gives a new graph output made from a value's data and a suffix.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after "graph-name": the value's text and the suffix.
// The library must be named to the platform already. Answers the exit code:
// 0 when a name was made, 1 when none could be, 2 for arguments.
int RunGraphName(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintGraphNameUsage(std::FILE* err);

} // namespace host
