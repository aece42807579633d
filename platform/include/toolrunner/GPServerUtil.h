// The geoprocessing core library's server helpers as the record set value
// calls them.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"

#include <string>

struct IGPDataFile;

// The environment of the server a tool runs inside; known here only by its
// identifier.
VELTRAXIS_MARKER_INTERFACE(IServerEnvironment, "{5F0C1B7E-3A9D-4E62-8C41-9B2D7A6E0F13}")

namespace GPServerUtil {

// Writes the data file value's data to a new file at path (made
// exclusively, mode 0600): a data object that stands for remote data
// (remote 1) is downloaded from its address under the download settings
// (toolrunner/Download.h); any other data object's payload is written as it
// is. On failure no file is left at path. element, when given, receives the
// file's data element (IDataElement of the platform's file element).
// E_INVALIDARG for a data file without a data object.
HRESULT SaveDataFile(IGPDataFile* dataFile, const std::wstring& path, IUnknown** element);

// The parts of a service address "http[s]://host/.../rest/services/[folder/]
// name/Type" (also ".../services/...", a query or a trailing "/" dropped):
// the service's name (with its folder, "folder/name"), its type as the
// server names it ("MapServer", "ImageServer", ...; a protocol served on
// top of one, "WMSServer", "WMTS", ..., is the type when it ends the
// address) and the server's address (the text before "/rest/services" or
// "/services"). A layer number after the type is dropped. Text only:
// nothing connects. E_POINTER for a null out (each is cleared first);
// E_FAIL for any other text, the outs then empty.
HRESULT GetInfoFromServiceURL(BSTR address, BSTR* name, BSTR* type, BSTR* server);

// The environment of the server this process runs inside: none (S_FALSE,
// the out cleared) outside a server, which this platform always is unless
// SetServerEnvironment has given one. E_POINTER for a null out.
HRESULT GetServerEnvironment(IServerEnvironment** environment);

// Sets (or, with none, clears) the environment GetServerEnvironment gives,
// for the whole process; the test seam for running as inside a server.
void SetServerEnvironment(IServerEnvironment* environment);

} // namespace GPServerUtil
