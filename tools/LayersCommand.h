// The host's "layers --project PATH [--map NAME] [--light]" command: the
// layer value of every layer of the project's map (the first map without
// --map), built by the data type factory, with its class, name string,
// display name, layer ID, data element path, field info text and children.
#pragma once

#include "com/unknown.h"

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace host {

// The value's class: its registered name, else its identifier.
std::string ClassText(IUnknown* value);

// args are the words after "layers" (the host has taken --project). Answers
// the process exit code: 0 when every layer was shown, 1 when the project
// or a layer failed, 2 for words it cannot use.
int RunLayers(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintLayersUsage(std::FILE* err);

} // namespace host
