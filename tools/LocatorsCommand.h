// The host's "locators" command: the valid batch locators of the open
// project's locators connections, one path and name a line.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args: none (the project comes with --project). The library must be named
// to the platform already. Answers the exit code: 0 when the locators were
// read, 1 when there is no project or they cannot be read, 2 for arguments.
int RunLocators(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintLocatorsUsage(std::FILE* err);

} // namespace host
