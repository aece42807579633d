// The host's "open PATH" and "open-table LOCATION" commands: the map member
// behind a path into a layer file or a project, and a project's standalone
// table cloned with its selection.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after the command. The library must be named to the
// platform already. Answers the exit code: 0 when a member was shown, 1 when
// none opens, 2 for wrong words.
int RunOpen(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);
int RunOpenTable(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintOpenUsage(std::FILE* err);

} // namespace host
