// The host's "fields PATH [--find NAME] [--unqualified]" command: the
// fields of a table's value (name and alias), and the field a name finds
// among them.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after "fields". Answers the exit code: 0 when the
// fields were shown, 1 when the table or the utilities cannot be had, 2
// for bad arguments.
int RunFields(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintFieldsUsage(std::FILE* err);

} // namespace host
