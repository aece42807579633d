// The mapping core library's functions on maps, layers and data
// connections, as far as the values call them.
#pragma once

#include "com/unknown.h"

struct ICIMDataConnection;
struct IRaster;

namespace Tavrin {

// The raster of a data connection: the dataset named in the connection,
// inside its workspace's folder, opened read-only (gridfound::OpenRaster
// and its path rules). A dataset name that is empty, absolute, or climbs out
// of the workspace ("..") is refused with E_INVALIDARG.
HRESULT GetRasterFromDataConnection(ICIMDataConnection* connection, IRaster** raster);

} // namespace Tavrin
