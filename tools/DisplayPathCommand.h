// The host's "display-path" command: the display path of a layer of the
// host's open project (--project PATH).
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after "display-path": one layer name or path. The
// library must be named to the platform already. Answers the exit code: 0
// with the path printed, 1 when the layer or its path cannot be had, 2 for
// arguments.
int RunDisplayPath(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintDisplayPathUsage(std::FILE* err);

} // namespace host
