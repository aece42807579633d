// The host's "repository-index" command: sets each index on the thread's
// utilities object in turn and prints the index it works on afterwards.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the indexes (32-bit whole numbers, an encoded one below -1).
// The library must be named to the platform already. Answers the exit code:
// 0 when every index was set, 1 when the utilities object cannot be had or
// an index was refused, 2 for arguments.
int RunRepositoryIndex(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintRepositoryIndexUsage(std::FILE* err);

} // namespace host
