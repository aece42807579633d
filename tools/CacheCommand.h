// The host's "de-cache CODE..." command: sends each command code to the
// calling thread's data element utilities and prints the answers, then
// whether caching is on.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after "de-cache". The library must be named to the
// platform already. Answers the exit code: 0 when every code was sent, 1
// when the object cannot be had, 2 for a word that is no code.
int RunCacheCommands(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintCacheUsage(std::FILE* err);

} // namespace host
