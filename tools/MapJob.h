// The host's map job: a map or layout value made by its type from a text (a
// map or layout of the open project by name, or an item of a project file,
// "city.vmnd\Scene2"), printed with what it holds, validated (optionally
// against a domain) and stored; and the open project ("--project PATH").
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct IGPDataType;
struct IGPDomain;

namespace host {

// Whether the data type makes map or layout values.
bool MakesMaps(IGPDataType* type);

// Answers the process exit code as RunValue does.
int RunMapValue(IGPDataType* type, const std::wstring& text, IGPDomain* domain, std::FILE* out, std::FILE* err);

// "--project PATH", anywhere among the words: opens the project file as
// the host's project and takes the two words out. False after saying why
// when the path is missing or the file does not open.
bool OpenProjectOption(std::vector<std::string_view>& words, std::FILE* err);

void PrintMapJobUsage(std::FILE* err);

} // namespace host
