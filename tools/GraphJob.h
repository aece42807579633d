// The host's graph job: a graph value named by a text, optionally given a
// graph data table read from its tag text and the data element of a path,
// printed, validated, stored and read back from its stream and XML forms.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// "GPGraph NAME [--data-table TEXT [--element PATH]]".
bool AsksForGraph(std::span<const std::string_view> args);

// Answers the process exit code as RunValue does.
int RunGraphValue(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintGraphJobUsage(std::FILE* err);

} // namespace host
