// The host's "repository" command: makes a document-model repository
// wrapper and prints what a new one answers about its source.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// Takes no arguments. The library must be named to the platform. Answers
// the process exit code.
int RunRepository(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintRepositoryUsage(std::FILE* err);

} // namespace host
