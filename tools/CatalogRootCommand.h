// The host's "catalog-root PATH" command: the path resolved from its
// virtual catalog root, its catalog form, and its file and parent parts, as
// the data element utilities give them.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after "catalog-root". The library must be named to
// the platform already. Answers the exit code: 0 when the path was shown, 1
// when the data element utilities cannot be had, 2 for wrong words.
int RunCatalogRoot(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintCatalogRootUsage(std::FILE* err);

} // namespace host
