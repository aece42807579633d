// The host's "dataset PATH" command: the dataset the thread's utilities
// object opens for a catalog path, with its name and type.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after "dataset". Prints the opening's status, then the
// dataset's name and type number. 0 when a dataset opened, 1 when none did,
// 2 for wrong words.
int RunDataset(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintDatasetUsage(std::FILE* err);

} // namespace host
