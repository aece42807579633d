// The rasters' GDAL set-up, kept in one place: drivers registered once and
// GDAL's error output kept quiet; and the rule for the paths GDAL is given.
#pragma once

#include "com/types.h"

#include <string>
#include <string_view>

namespace gridfound {

void EnsureGdal();

// A path from outside made ready for GDAL (UTF-8, "\" as "/"); anything but
// a plain local path is refused with GRIDFOUND_E_BAD_PATH.
HRESULT LocalPath(std::wstring_view path, std::string& utf8);

} // namespace gridfound
