// The map engine's layers of a project's maps, built from the members a
// project map lists under "layers" (docmodel/LayerDocument.h), which carry
// beside the document model's own keys what the layers need:
//
//   {"maps": [{"name": "City", "path": "CIMPATH=map/city.xml", "layers": [
//      {"name": "Points", "displayName": "Town points", "layerKind": "Feature",
//       "data": "city.gpkg/points", "layerId": 3,
//       "fields": [{"name": "fid", "alias": "Id", "visible": false, "ratio": false}],
//       "selection": [1, 4], "definitionQuery": "code > 2", "sourceKind": 1},
//      {"name": "Transport", "kind": "group", "layers": [member, ...]},
//      {"name": "Cat", "layerKind": "Catalog", "sublayers": ["Transport\\Roads", ""]}]}]}
//
// A layer's kind word "layerKind" (ProjectLayerKinds, without regard to
// case) says which faces the layer and its definition answer; without one a
// group is a plain group and any other member a feature layer. A selection
// (IMEMemberSelection) and a definition query (IMemberQueryDefinition) make
// the layer answer their faces. A "sourceKind" number makes the definition
// a table holder (IStandaloneTable) of the layer's data that reports that
// kind of data source. An unknown
// word, a member "kind" other than "layer" or "group", or child layers of a
// member that is no group refuses the file. The data path "data" is
// relative to the project file's folder, and one that is absolute, climbs
// out ("..") or names a URL or a GDAL virtual path is refused: the layer
// names no data. Feature layers open their feature class through the
// geodatabase core ("<file>.gpkg/<name>", "<folder>.gdb/<name>",
// "<folder>/<name>.shp"), raster layers their raster through the raster
// core; a layer whose data does not open has none. Children deeper than
// kMaxProjectLayerDepth are not read.
#pragma once

#include "com/com_ptr.h"
#include "com/unknown.h"

#include <cstddef>
#include <string_view>
#include <vector>

struct IDataset;

namespace viewfound {

inline constexpr int kMaxProjectLayerDepth = 64;

// The layers of the map of that name (letter case aside; an empty name: the
// first map), in their order. E_INVALIDARG for a text that is no project,
// E_FAIL when there is no such map.
HRESULT MapLayersFromText(std::wstring_view text, std::wstring_view baseFolder, std::wstring_view mapName,
                          std::vector<ComPtr<IDataset>>& layers);
// The bytes of read buffers the calling thread keeps for its next project
// text: those of its last read, unless they passed a few megabytes.
std::size_t ProjectBytesKeptByThread() noexcept;
// The same of a project file, read through the platform's file reader.
HRESULT MapLayersOfProject(std::wstring_view projectPath, std::wstring_view mapName,
                           std::vector<ComPtr<IDataset>>& layers);
// The names of the maps of a project file, in their order.
HRESULT MapNamesOfProject(std::wstring_view projectPath, std::vector<std::wstring>& names);

// The child layers of a group, in order; none for a layer that is no
// container.
std::vector<ComPtr<IDataset>> ChildLayers(IUnknown* layer);

// The layer that a name or a path of names ("Transport\Roads") names among
// the layers and their children, letter case aside; null when none.
ComPtr<IDataset> FindMapLayer(const std::vector<ComPtr<IDataset>>& layers, std::wstring_view nameOrPath);

} // namespace viewfound
