// The host's "validate PARAM... [--env NAME=TEXT]..." command: a tool's
// parameters, each written "name:in|out:required|optional|derived:TYPE=TEXT"
// with an optional ":depends=NAME", validated as the engine validates a
// tool; one line per parameter with its message's type, code and text.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after the command. Answers the exit code: 0 when the
// tool was validated, 1 when an object cannot be had, 2 for bad arguments.
int RunValidate(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintValidateUsage(std::FILE* err);

} // namespace host
