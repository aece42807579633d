// The geoprocessing core's tool runner: named environment values, three
// switches, and the tools that other code runs by name with an array of
// parameter values. Two raster copy tools stand here:
// "CopyRaster_management" (input raster path, output raster path) writes a
// copy through GDAL, its driver chosen by the output's extension, the
// "Compression" environment ("'TYPE' #" or "'TYPE' QUALITY"; "LZ77" is
// DEFLATE, "NONE" none) giving its compression; "CopyRasterCatalogItems_
// management" answers E_NOTIMPL, as GDAL keeps no raster catalogs.
//
// Slots (0-2 are IUnknown's):
//
// | interface             | slot | operation                                |
// |-----------------------|------|------------------------------------------|
// | IGPToolRunner         | 3-4  | GetEnvironmentValue, SetEnvironmentValue |
// |                       | 5    | Execute (tool, parameters, cancel)       |
// |                       | 6-7  | get/put_TemporaryMapLayers               |
// |                       | 8-9  | get/put_AddOutputsToMap                  |
// | IGPToolRunnerSettings | 3-4  | get/put_LogHistory                       |
#pragma once

#include "com/safearray.h"
#include "com/unknown.h"
#include "com/variant.h"

#include <string_view>

inline constexpr CLSID CLSID_GPToolRunner = MakeGuid("{5374EC4C-1AA2-4829-A811-DE624ECEC23F}");

// The tool runner's own status for a tool name it does not know.
inline constexpr HRESULT TOOLRUNNER_E_UNKNOWN_TOOL = MakeHresult(0x80040351u);

struct IGPToolRunner : IUnknown {
    static constexpr IID iid = MakeGuid("{EFDDE95C-61FC-419D-BE35-E5F18C7DF160}");
    // The value of the named environment (names without regard to case),
    // VT_EMPTY when it is not set; setting VT_EMPTY removes it. The values
    // and the switches belong to the calling thread: every runner object of
    // a thread sees the same.
    virtual HRESULT GetEnvironmentValue(BSTR name, VARIANT* value) = 0;
    virtual HRESULT SetEnvironmentValue(BSTR name, VARIANT value) = 0;
    // Runs the tool with its parameters (a one-dimensional array of
    // VARIANTs); the cancel tracker may be null. The tool's status.
    virtual HRESULT Execute(BSTR tool, SAFEARRAY* parameters, IUnknown* cancel) = 0;
    virtual HRESULT get_TemporaryMapLayers(VARIANT_BOOL* on) = 0;
    virtual HRESULT put_TemporaryMapLayers(VARIANT_BOOL on) = 0;
    virtual HRESULT get_AddOutputsToMap(VARIANT_BOOL* on) = 0;
    virtual HRESULT put_AddOutputsToMap(VARIANT_BOOL on) = 0;

protected:
    ~IGPToolRunner() = default;
};

struct IGPToolRunnerSettings : IUnknown {
    static constexpr IID iid = MakeGuid("{CDAD9319-2080-4C89-91C6-B679AE671975}");
    virtual HRESULT get_LogHistory(VARIANT_BOOL* on) = 0;
    virtual HRESULT put_LogHistory(VARIANT_BOOL on) = 0;

protected:
    ~IGPToolRunnerSettings() = default;
};

namespace toolrunner {

// The raster copy itself: the raster at source (opened read-only with the
// local raster drivers) written to target, a local path that holds
// nothing yet (STOREFOUND_E_ALREADY_EXISTS otherwise; the path rules of
// gridfound::OpenRaster), with the driver of its extension (".tif" and
// ".tiff" GeoTIFF, ".img" Erdas Imagine, ".png", ".jpg", ".bmp", ".gif",
// ".asc" ASCII grid; E_INVALIDARG for another) and the compression text.
HRESULT CopyRaster(std::wstring_view source, std::wstring_view target, std::wstring_view compression);

} // namespace toolrunner
