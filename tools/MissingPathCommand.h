// The host's "missing-path add PATH... check PATH..." command: records paths
// as missing with the thread's utilities object, then asks whether each
// checked path is recorded, printing every answer.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after "missing-path". The library must be named to the
// platform already. Answers the exit code: 0 when every call was made, 1
// when the utilities object cannot be had, 2 for bad arguments.
int RunMissingPath(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintMissingPathUsage(std::FILE* err);

} // namespace host
