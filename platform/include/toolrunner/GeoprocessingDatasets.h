// Helpers of the geoprocessing core library over workspaces.
#pragma once

#include "com/unknown.h"

#include <string>
#include <vector>

struct IWorkspace;

namespace GeoprocessingUtil {

// The names of every table and feature class of the workspace, in its
// order.
HRESULT GetAllDatasetNames(IWorkspace* workspace, std::vector<std::wstring>& names);

} // namespace GeoprocessingUtil
