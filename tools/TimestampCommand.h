// The host's "timestamp" command: sets the run's timestamp on the thread's
// utilities object and reads it twice, a second apart.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after "timestamp" (none). The library must be named to
// the platform already. Answers the exit code: 0 when both reads were made,
// 1 when the utilities object cannot be had, 2 for arguments.
int RunTimestamp(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintTimestampUsage(std::FILE* err);

} // namespace host
