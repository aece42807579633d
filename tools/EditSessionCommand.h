// The host's "edit-session PATH [--start-operation] [--force]" command: the
// edit session a tool writing to the table at PATH gets, and its end.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after "edit-session". The library must be named to
// the platform already. Prints CheckEditSession's status and five flags,
// then the status of EndEditSession, which discards: the command keeps
// nothing. Answers the exit code: 0 when both calls succeeded, 1 otherwise,
// 2 for wrong words.
int RunEditSession(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintEditSessionUsage(std::FILE* err);

} // namespace host
