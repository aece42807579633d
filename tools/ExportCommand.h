// The host's "export SOURCE TARGET" command: one feature class exported
// into a new one at the target path, with the field checker's names.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after "export". Answers the exit code: 0 when the
// features were exported, 1 when the export failed or the utilities cannot
// be had, 2 for bad arguments.
int RunExport(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintExportUsage(std::FILE* err);

} // namespace host
