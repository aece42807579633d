// Geoprocessing results as the geoprocessing core keeps them: tool runs
// (processes), the result object they fill, and result files of the newer
// form (".rltx").
//
// A ".rltx" file is UTF-8 JSON (a byte order mark is allowed), at most
// kMaxResultFileBytes:
//
//     {"format": "rltx",
//      "runs": [{"tool": "Buffer"}, ...],      // the tool runs, in order
//      "layers": [member, ...],                // what the runs produced
//      "tables": [member, ...]}
//
// Members are the nested form of docmodel/LayerDocument.h; "tables" holds
// tables only, "layers" layers and groups. Each becomes a live map member
// (IMELayer or IMEStandaloneTable). A missing list is an empty one; any
// other member of the object is passed over; a wrong "format", a run
// without a tool name or a member that breaks its form refuses the file.
#pragma once

#include "com/unknown.h"

#include <cstddef>
#include <string_view>

struct IArray;
struct IGeoProcessorResult;
struct IGPUtilities4;

inline constexpr std::size_t kMaxResultFileBytes = 64u << 20;

// A new tool run: IMdProcess (its name object holds the tool's name),
// IGPProcessDetails (the name) and IMdProcessText. Setting a tool takes the
// tool's name (IGPTool) as the run's name.
inline constexpr CLSID CLSID_MdProcess = MakeGuid("{3ADA678C-034D-497C-B893-7ED9E40CA9D0}");

// The text a tool run carries.
struct IMdProcessText : IUnknown {
    static constexpr IID iid = MakeGuid("{BF0CE3A9-E3BE-4028-A7CB-41C358733C04}");
    virtual HRESULT get_Text(BSTR* text) = 0;
    virtual HRESULT put_Text(BSTR text) = 0;

protected:
    ~IMdProcessText() = default;
};

namespace GeoprocessingUtil {

// Reads the ".rltx" file at a local path into new arrays of its tool runs,
// layers and tables. The file is opened as a regular file only; E_INVALIDARG
// for a null or empty path, a URL or a GDAL virtual path, the file's own
// open status when it cannot be read, E_FAIL for a file that breaks the
// form. The outs are null on failure.
HRESULT UnpackGeoprocessingResult(const wchar_t* path, IArray** runs, IArray** layers, IArray** tables);
// The same over the file's bytes.
HRESULT UnpackGeoprocessingResultBytes(std::string_view bytes, IArray** runs, IArray** layers, IArray** tables);

} // namespace GeoprocessingUtil
