// The host's "parse PATH" command: each catalog path parser of the
// category, in its order, asked whether it takes the path, and the name it
// makes of a path it takes.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after the command. The library must be named to the
// platform and registered already. Answers the exit code: 0 when some
// parser took the path, 1 when none did, 2 for wrong words.
int RunParse(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintParseUsage(std::FILE* err);

} // namespace host
