// The standard form of a catalog path, as the geoprocessing core library
// gives it.
#pragma once

#include "com/types.h"

namespace GeoprocessingUtil {

// The path lexically normal (no "." steps, ".." folded, one "/" between
// steps, "\" read as a separator too); made absolute against the current directory too when
// absolute is true. An empty path stays empty. E_POINTER for a null out.
HRESULT StandardizeCatalogPath(BSTR path, BSTR* standard, bool absolute);

} // namespace GeoprocessingUtil
