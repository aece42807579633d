// The host's "feature-solutions pairs|gaps|untouched PATH [--key FIELD]...
// [--distance D]" command: runs one scan of the feature solutions over the
// feature class the path names and prints one line per result: the first
// id, the second id, and x y of its point (none for an untouched feature).
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after "feature-solutions". Answers the process exit
// code: 0 when the scan ran, 1 when the library or the data failed, 2 for
// words it cannot use.
int RunFeatureSolutions(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintFeatureSolutionsUsage(std::FILE* err);

} // namespace host
