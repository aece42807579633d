// The host's record set job: a record set value made from a record-set
// file (".dat", which becomes its source path) or from a table's records,
// with its text, XML, reloaded form and records as JSON.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// Whether the words after "value" ask for this job: "<TypeName> <text>
// --records PATH".
bool AsksForRecords(std::span<const std::string_view> args);

// Answers the process exit code as RunValue does.
int RunRecordsValue(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintRecordSetJobUsage(std::FILE* err);

} // namespace host
