// Rasters of the memory workspaces: each is a dataset of GDAL's MEM driver
// kept by the calling thread under its workspace's kind and name, opened
// through the workspace's raster face (storefound/RasterWorkspace.h) and
// gone with the thread or its workspace.
#pragma once

#include "storefound/WorkspaceKinds.h"

#include "com/types.h"

#include <string_view>

namespace storefound {

// The largest raster a memory workspace makes, in cells of all bands.
inline constexpr long long kMaxMemoryRasterCells = 1LL << 26;

// A new raster of byte cells, zero-filled, in the memory workspace of that
// kind and name (made for it when it does not exist yet). E_INVALIDARG for
// a kind that is not kept in memory, an empty or unplain name, or a size
// outside 1 .. the bounds; STOREFOUND_E_ALREADY_EXISTS for a raster name
// in use (names compare ignoring case).
HRESULT CreateMemoryRaster(WorkspaceKind kind, std::wstring_view workspace, std::wstring_view name, LONG width,
                           LONG height, LONG bands);

} // namespace storefound
