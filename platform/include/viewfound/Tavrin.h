// The mapping core library's functions on maps, layers, definitions and
// data connections, as far as the values and domains call them.
#pragma once

#include "com/unknown.h"

struct ICIMDataConnection;
struct ICIMDefinition;
struct ICIMDisplayTableDefinition;
struct IRaster;

namespace Tavrin {

// The raster of a data connection: the dataset named in the connection,
// inside its workspace's folder, opened read-only (gridfound::OpenRaster
// and its path rules). A dataset name that is empty, absolute, or climbs out
// of the workspace ("..") is refused with E_INVALIDARG.
HRESULT GetRasterFromDataConnection(ICIMDataConnection* connection, IRaster** raster);

// The display table of a layer or table definition: the definition itself
// asked for ICIMDisplayTableDefinition; null and S_FALSE when it is none.
// E_POINTER for a null out (tested first) or a null definition, the out
// then untouched.
HRESULT GetDisplayTableFromLayer(ICIMDefinition* definition, ICIMDisplayTableDefinition** displayTable);

} // namespace Tavrin
