// The host's raster data job: a raster carried by value (a raster data
// value or a raster data layer) made empty by its type, given a file's bytes
// as its data object, printed, and stored for the current document or for
// an older one, with the stream form the value chooses there.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

struct IGPDataType;

namespace host {

// Whether the data type makes rasters carried by value.
bool MakesRasterData(IGPDataType* type);

// "--data PATH": the file whose bytes the value carries.
bool IsDataOption(std::string_view word);

// Answers the process exit code as RunValue does.
int RunRasterDataValue(IGPDataType* type, const std::wstring& text, const std::optional<std::wstring>& dataPath,
                       std::optional<long> documentVersion, std::FILE* out, std::FILE* err);

void PrintRasterDataJobUsage(std::FILE* err);

} // namespace host
