// The host's "utilities" command: writes per-user settings for the run,
// builds the thread's utilities object and prints the faces it answers, its
// settings and thread facts, the statuses of resets and message texts.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after "utilities": "--setting NAME=NUMBER" (a 32-bit
// number) or "--setting NAME=sz:TEXT" (a text value), "--reset LEVEL" and
// "--message NUMBER", each as often as wanted. The library must be named to
// the platform. Answers the process exit code.
int RunUtilities(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintUtilitiesUsage(std::FILE* err);

} // namespace host
