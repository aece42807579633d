// The host's "output-name PATH [--overwrite 0|1] [--display NAME]" command:
// an output's name validated as the engine validates every output, with
// the status, whether it exists as an error, and the message's type, code
// and text; and "qualify PATH": the path as QualifyCatalogPath gives it.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after the command. Answers the exit code: 0 when the
// question was asked, 1 when an object cannot be had, 2 for bad arguments.
int RunOutputName(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);
int RunQualify(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintOutputNameUsage(std::FILE* err);

} // namespace host
