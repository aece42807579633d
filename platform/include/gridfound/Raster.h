// The raster core library's rasters: a raster dataset opened read-only
// through GDAL. A raster object also answers the geodataset interface
// (geometry/IGeoDataset.h) and the raster properties interface
// (gridfound/RasterProperties.h): its extent and cell size come from the
// dataset's geotransform, its spatial reference from the dataset's WKT.
#pragma once

#include "com/unknown.h"

#include <string_view>

struct IRaster : IUnknown {
    static constexpr IID iid = MakeGuid("{D31912D5-884A-5085-9055-A5C907DA48DA}");
    // The size in cells.
    virtual HRESULT get_Width(LONG* columns) = 0;
    virtual HRESULT get_Height(LONG* rows) = 0;
    virtual HRESULT get_BandCount(LONG* bands) = 0;
    // The path the raster was opened from.
    virtual HRESULT get_Path(BSTR* path) = 0;
    // Whether band index (from 0) holds one of GDAL's integer data types;
    // E_INVALIDARG for an index outside the bands.
    virtual HRESULT get_BandIsInteger(LONG index, VARIANT_BOOL* integer) = 0;
    // Band 1's raster attribute table: its column count (0 without a
    // table), each column's name and field type (1 integer, 3 double, 4
    // text; E_INVALIDARG outside the columns), and its row count.
    virtual HRESULT get_AttributeColumnCount(LONG* count) = 0;
    virtual HRESULT get_AttributeColumn(LONG index, BSTR* name, LONG* fieldType) = 0;
    virtual HRESULT get_AttributeRowCount(LONG* rows) = 0;

protected:
    ~IRaster() = default;
};

// GDAL opens no raster dataset at the path.
inline constexpr HRESULT GRIDFOUND_E_NOT_RASTER = MakeHresult(0x80040621u);

namespace gridfound {

inline constexpr LONG kMaxRasterBands = 65535;
inline constexpr LONG kMaxAttributeColumns = 4096;

// Opens the raster dataset at a local path, read-only, with an allow-list
// of GDAL's raster drivers for formats kept in local files (no VRT, WMS,
// WMTS, WCS or other driver that names a service or other datasets). A path
// that is empty or holds a NUL is refused with E_INVALIDARG; one that names
// one of GDAL's virtual file systems ("/vsi..."), a URL ("://") or a driver
// or drive prefix ("GTIFF_DIR:", "C:") with STOREFOUND_E_PATH_REFUSED (the
// platform's one rule for the paths GDAL is given), so that nothing but a
// plain file or folder is opened; a path to anything else (a pipe, a
// device) is GRIDFOUND_E_NOT_RASTER and is not opened. The dataset is read
// once and closed; the raster keeps what it read.
HRESULT OpenRaster(std::wstring_view path, IRaster** raster);

} // namespace gridfound
