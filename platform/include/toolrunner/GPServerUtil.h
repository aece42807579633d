// The geoprocessing core library's server helpers as the record set value
// calls them.
#pragma once

#include "com/unknown.h"

#include <string>

struct IGPDataFile;

namespace GPServerUtil {

// Writes the data file value's data to a new file at path (made
// exclusively, mode 0600): a data object that stands for remote data
// (remote 1) is downloaded from its address under the download settings
// (toolrunner/Download.h); any other data object's payload is written as it
// is. On failure no file is left at path. element, when given, receives the
// file's data element (IDataElement of the platform's file element).
// E_INVALIDARG for a data file without a data object.
HRESULT SaveDataFile(IGPDataFile* dataFile, const std::wstring& path, IUnknown** element);

} // namespace GPServerUtil
