// The host's network job: a network data source value made by its type from
// a text (a network folder GDAL opens, a map member, or a network data
// service's https address), printed as its element with the element's
// travel modes, and validated.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct IGPDataType;

namespace host {

// Whether the data type is the network data source type.
bool MakesNetworkSources(IGPDataType* type);

// "--travel-modes [time,distance,...]": the words the option takes at the
// start of args (1, or 2 with its list of unit types).
bool IsTravelModesOption(std::string_view word);
std::size_t TravelModesWords(std::span<const std::string_view> args);

// Answers the process exit code as RunValue does. With travelModes, the
// travel-mode choice list's codes for the value follow, through a
// travel-mode domain of the listed unit types (none for an empty list).
int RunNetworkValue(IGPDataType* type, const std::wstring& text, const std::optional<std::string>& travelModes,
                    std::FILE* out, std::FILE* err);

void PrintNetworkJobUsage(std::FILE* err);

} // namespace host
