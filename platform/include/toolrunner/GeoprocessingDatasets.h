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

// Refreshes what a workspace's extensions cache about a dataset (of the
// type, named by the two texts). The workspaces GDAL opens keep no
// extension cache, so there is nothing to refresh: S_OK, E_POINTER for no
// workspace.
HRESULT RefreshWorkspaceExtensionCache(IWorkspace* workspace, LONG datasetType, const wchar_t* fourth,
                                       const wchar_t* second);

} // namespace GeoprocessingUtil
