// The portal and server client's functions that the static-library facade
// reaches. Nothing here connects anywhere: the portal and server functions
// are recording stand-ins that answer "not implemented" (a later one that
// must fetch goes through toolrunner/Download); only the JSON file reader
// does its work, on local files.
#pragma once

#include "cloudlink/ServerConnections.h"
#include "com/InterfaceMacros.h"
#include "oxbase/JSONObject.h"
#include "oxbase/StandIn.h"
#include "oxbase/String.h"

#include <cstddef>

struct ISVCManifest;

VELTRAXIS_MARKER_INTERFACE(IRESTParameters, "{E107F58F-BA7B-5F2A-82EA-D48CFB98D5E2}")

namespace ServiceUtilities {

// The largest JSON file read.
inline constexpr std::size_t kMaxJSONFileBytes = 16u << 20;

// The JSON object of a local regular file of UTF-8 text, with a reference
// for the caller; null for no path, a URL or GDAL virtual path, anything
// but a regular file, a file over the limit, or text that is no JSON
// object.
IJSONObject* ReadJSONFile(const wchar_t* path);

} // namespace ServiceUtilities

#define VELTRAXIS_STATIC_LIBS_FOLDER_cloudlink VELTRAXIS_DECLARE_STAND_IN
#include "com/StaticLibsSelect.h"
