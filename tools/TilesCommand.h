// The host's "tiles PATH... [--factor F] [--memory BYTES]" command: starts a
// tile cursor on the feature classes the paths name and prints each tile
// with the count of the data's vertices inside it, then the count of tiles.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// args are the words after "tiles". Answers the process exit code: 0 when
// the tiles were walked, 1 when the library or the data failed, 2 for words
// it cannot use.
int RunTiles(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintTilesUsage(std::FILE* err);

} // namespace host
