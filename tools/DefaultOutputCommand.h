// The host's "default-output INPUT [--type NAME] [--suffix S]
// [--env NAME=DIR]..." command: the default value a tool's output of the
// type (a feature class without --type) gets for the input, as the engine
// asks for it, with the environments given (workspace, scratchWorkspace).
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after the command. Answers the exit code: 0 when a
// default was asked for (its status and path printed), 1 when an object
// cannot be had, 2 for bad arguments.
int RunDefaultOutput(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintDefaultOutputUsage(std::FILE* err);

} // namespace host
