// The geoprocessing core library's split of a catalog path into the
// workspace it lies in and the names inside it. The rules, in the order
// they are tried (separators "\" and "/" alike; extensions and keywords
// without regard to case):
//
// | path                                   | workspace path | workspace text | flag | dataset | third     | fourth |
// |----------------------------------------|----------------|----------------|------|---------|-----------|--------|
// | "" or "\" or "/\" or with a NUL        | (answer 1)     |                |      |         |           |        |
// | "https://h/a/services/s/FeatureServer/0" | address to the service segment | same | no | "0" |     |        |
// | "https://h/a/services/s/MapServer"     | the address    | the address    | yes  |         |           |        |
// | "memory\t"                             | "memory"       | "memory"       | no   | "t"     |           |        |
// | "in_memory"                            | "in_memory"    | "in_memory"    | yes  |         |           |        |
// | "C:\d\x.gdb\fds\fc"                    | "C:\d\x.gdb"   | "C:\d\x.gdb"   | no   | "fc"    |           | "fds"  |
// | "C:\d\x.gpkg\t"                        | "C:\d\x.gpkg"  | "C:\d\x.gpkg"  | no   | "t"     |           |        |
// | "C:\c\db.zor\o.t" (also ".wex")         | "C:\c\db.zor"  | "C:\c\db.zor"  | no   | "o.t"   |           |        |
// | "C:\d\x.gdb"                           | "C:\d\x.gdb"   | "C:\d\x.gdb"   | yes  |         |           |        |
// | "C:\d\b.xlsx\Sheet1$"                  | "C:\d\b.xlsx"  | "C:\d\b.xlsx"  | no   | "Sheet1$" | "b.xlsx" |       |
// | "C:\d\roads.shp"                       | "C:\d\roads.shp" | "C:\d"       | no   | "roads.shp" |       |        |
// | "C:\d\folder"                          | "C:\d\folder"  | "C:\d\folder"  | yes  |         |           |        |
//
// A service address (also one whose "/" became "\") ends its workspace text at the first segment that
// names a kind of service; one without such a segment is a workspace
// itself. A container is the first part whose extension is one of
// kContainerExtensions; after it, one more part is the dataset, two are a
// feature dataset (the fourth text) and its dataset, and deeper parts all
// go to the fourth text but the last. A workbook's own file name is the
// third text. Any other path with an extension is a file in its folder (the
// workspace path names the file, the text its folder); a path without one
// is a folder.
#pragma once

#include "com/types.h"


#include <array>
#include <string>
#include <string_view>

struct IGPDataType;

namespace GeoprocessingUtil {

inline constexpr std::array<std::wstring_view, 14> kContainerExtensions = {
    L".gdb", L".geodatabase", L".gpkg", L".sqlite", L".xls", L".xlsx", L".kml",
    L".kmz", L".nc",          L".dxf",  L".dgn",    L".mdb", L".zor",  L".wex",
};
inline constexpr std::array<std::wstring_view, 2> kWorkbookExtensions = {L".xls", L".xlsx"};
inline constexpr std::array<std::wstring_view, 3> kMemoryKeywords = {L"in_memory", L"memory", L"arrow_table"};
inline constexpr std::array<std::wstring_view, 9> kServiceSegments = {
    L"FeatureServer", L"MapServer",   L"ImageServer",  L"KnowledgeGraphServer", L"GeocodeServer",
    L"GPServer",      L"SceneServer", L"StreamServer", L"VectorTileServer",
};

struct CatalogPathParts {
    std::wstring workspacePath;
    // The path names the workspace itself.
    bool workspaceItself = false;
    std::wstring workspaceText;
    std::wstring datasetName;
    std::wstring third;
    std::wstring fourth;
};

// 0 with the parts filled; 1 for an empty path, one holding a NUL, or one of
// separators only (the parts then empty).
LONG ParseCatalogPath(std::wstring_view path, CatalogPathParts& parts);

// Whether a path's last part has one of the extensions of text tables
// (".txt", ".csv", ".psv", ".tab", ".asc"), without regard to case.
inline constexpr std::array<std::wstring_view, 5> kTextTableExtensions = {L".txt", L".csv", L".psv", L".tab",
                                                                          L".asc"};
bool IsSupportedTextExtension(std::wstring_view path) noexcept;

// Whether a data type restricts a path to the file system: fileOnly for the
// file and text file types ("DEFile", "DETextFile") or a composite of only
// those, folder for the folder type ("DEFolder"); names without regard to
// case. Both false for a null or any other type.
void IsDEFileTypeOnly(IGPDataType* type, bool& fileOnly, bool& folder);

// Whether a data type is one of the data element types (it answers
// IDataElementType); false for none.
bool IsDataTypeDEType(IGPDataType* type);

// The path with the blanks at its ends and on either side of each "\" or
// "/" removed; blanks inside a part stay.
std::wstring RemoveUnwatedSpaces(std::wstring_view path);

// A base name no file of the temporary folder has yet: "gp" followed by a
// random hexadecimal text of 16 digits.
std::wstring GetUniqueBaseName();

} // namespace GeoprocessingUtil
