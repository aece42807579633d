// The host's "delete PATH [--type NAME]" and "rename FROM TO [--type NAME]"
// commands: the data behind the value of a path is deleted or given the
// file part of TO as its new name; the status and the thread's numbered
// messages are printed.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after the command. Answers the exit code: 0 when the
// operation ran (its status is printed), 1 when the utilities, the data
// type or the value cannot be had, 2 for bad arguments.
int RunDelete(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);
int RunRename(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintDeleteRenameUsage(std::FILE* err);

} // namespace host
