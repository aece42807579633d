// The host's "history" command: the geoprocessing history of the open
// project, one display text and path a line.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args: none (the project comes with --project). The library must be named
// to the platform already. Answers the exit code: 0 when the history was
// read, 1 when there is no project or it cannot be read, 2 for arguments.
int RunHistory(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintHistoryUsage(std::FILE* err);

} // namespace host
