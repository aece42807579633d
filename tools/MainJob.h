// The host's main job: the data types the library knows, and a value of a
// named type made from text, printed, validated (optionally against a
// coded-value domain), stored in a stream and read back. The library must
// be loaded and named to the platform before these run.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// "types": one line per data type: name, display name, category and whether
// this build can create it. Answers the process exit code.
int RunTypes(std::FILE* out, std::FILE* err);

// "value <TypeName> <text> [--domain code1,code2,...]": args are the words
// after "value"; "--text-file PATH" or "-" in place of the text reads it
// from the file or from standard input. Answers the process exit code: 0 when the value was made
// and stored (whether or not it validated), 1 when the library failed, 2
// for words it cannot use.
int RunValue(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

// The usage lines of the two subcommands.
void PrintMainJobUsage(std::FILE* err);

} // namespace host
