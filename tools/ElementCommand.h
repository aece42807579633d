// The host's "element" command: the data element of a catalog path as the
// data element utilities build it, printed as a tree.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// Answers the process exit code: 0 with an element, 1 when none is built
// (its status printed) or the utilities or the data type cannot be had, 2
// for arguments.
int RunElement(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintElementUsage(std::FILE* err);

} // namespace host
