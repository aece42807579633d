// The host's "facade" command: calls one method of the static-library
// facade with arguments made from texts and prints its status and outs.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// ROW names the facade's method; each text, number, flag or identifier
// parameter takes the next argument (none: empty, 0, false), interface
// parameters are null, and outs are printed after the status. The library
// must be named to the platform. Answers the process exit code: 0 for any
// status, 2 for bad input.
int RunFacade(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintFacadeUsage(std::FILE* err);

} // namespace host
