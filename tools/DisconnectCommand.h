// The host's "disconnect PATH..." command: the workspaces behind the paths
// closed on every document-model thread.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after "disconnect". One path is opened and closed by
// its workspace name; several are closed as a list of connection files. Prints
// DisconnectWorkspace's status and how many descriptors of the process
// still reach each file. 0 when the call succeeded and nothing is left open,
// 1 otherwise, 2 for wrong words.
int RunDisconnect(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintDisconnectUsage(std::FILE* err);

} // namespace host
