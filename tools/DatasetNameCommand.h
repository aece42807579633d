// The host's "dataset-name feature-class|raster|dataset|table PATH" command:
// the name object the data element utilities make for a dataset at a path
// that may not exist yet, with its kind, name, category, workspace path and
// workspace factory.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after "dataset-name". Answers the exit code: 0 when a
// name was made, 1 when none was (its status said) or the utilities cannot
// be had, 2 for bad arguments.
int RunDatasetName(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintDatasetNameUsage(std::FILE* err);

} // namespace host
