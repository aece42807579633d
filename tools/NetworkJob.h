// The host's network job: a network data source value made by its type from
// a text (a network folder GDAL opens, a map member, or a network data
// service's https address), printed as its element with the element's
// travel modes, and validated.
#pragma once

#include <cstdio>
#include <string>

struct IGPDataType;

namespace host {

// Whether the data type is the network data source type.
bool MakesNetworkSources(IGPDataType* type);

// Answers the process exit code as RunValue does.
int RunNetworkValue(IGPDataType* type, const std::wstring& text, std::FILE* out, std::FILE* err);

void PrintNetworkJobUsage(std::FILE* err);

} // namespace host
