// The host's "exists PATH [--type NAME]" command: whether a catalog path
// names existing data, for the data type when one is named, with the
// status of the answer.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after "exists". Answers the exit code: 0 when the
// question was asked, 1 when the utilities or the data type cannot be had,
// 2 for bad arguments.
int RunExists(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintExistsUsage(std::FILE* err);

} // namespace host
