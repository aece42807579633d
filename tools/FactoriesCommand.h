// The host's "factories" command: the workspace factories of the platform's
// category, each with its kind, registered name and workspace type.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// Answers the process exit code: 0 when the category was listed, 1 when it
// could not be read, 2 for arguments (it takes none).
int RunFactories(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintFactoriesUsage(std::FILE* err);

} // namespace host
