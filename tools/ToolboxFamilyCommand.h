// The host's "toolbox-from-family NAME FOLDER TOOLBOX" command: a toolbox
// made from the function family of that name, with the status and the
// toolbox's tools.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after the command. Answers the exit code: 0 when the
// toolbox was asked for (whatever its status), 1 when the utilities cannot
// be had, 2 for bad arguments.
int RunToolboxFromFamily(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintToolboxFromFamilyUsage(std::FILE* err);

} // namespace host
