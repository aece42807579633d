// The host's "service-path TEXT" command: the server address and the
// service name that a scene service address, or a path below a server
// connection file, resolves to.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after "service-path". Answers the exit code: 0 when
// the text resolved, 1 when it did not or the utilities cannot be had, 2
// for bad arguments.
int RunServicePath(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintServicePathUsage(std::FILE* err);

} // namespace host
