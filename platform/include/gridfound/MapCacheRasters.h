// Rasters reached from a raster layer's dataset: a catalog item's raster
// dataset, map caches reopened as function rasters, tiled service sources
// and the copies they hand out.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"

struct IRasterCompression;

// A raster catalog item: the raster dataset it holds.
struct IRasterCatalogItem : IUnknown {
    static constexpr IID iid = MakeGuid("{31E6C041-EC46-11D1-8D21-0000F8780535}");
    virtual HRESULT get_RasterDataset(IUnknown** raster) = 0;

protected:
    ~IRasterCatalogItem() = default;
};

// A dataset whose raster comes from a tiled service layer.
VELTRAXIS_MARKER_INTERFACE(ITiledServiceDataset, "{3397EAED-AA6F-4E64-AA43-B83175ADB59E}")
// A raster as a tiled source's copy hands it out.
VELTRAXIS_MARKER_INTERFACE(IServiceRasterCopy, "{AEEC7D31-1533-11D2-8D25-0000F8780535}")

// The function that reads a map cache's tiles, and the function raster
// dataset that a function and a raster make (IFunctionRasterDatasetInit).
inline constexpr CLSID CLSID_MapCacheFunction = MakeGuid("{EE26ADD9-F748-45CD-B0AE-795979090A79}");
inline constexpr CLSID CLSID_FunctionRasterDataset = MakeGuid("{D0CC7770-AA1A-4FE3-BD82-1D8BB7B3781F}");

struct IFunctionRasterDatasetInit : IUnknown {
    static constexpr IID iid = MakeGuid("{8ACCD1A4-1F81-42A8-AC88-B27564EB84DD}");
    virtual HRESULT Init(IUnknown* function, IUnknown* arguments) = 0;

protected:
    ~IFunctionRasterDatasetInit() = default;
};

namespace RasterUtil {

// Whether the raster dataset is a map cache (a tile cache of a map). GDAL
// opens none here: false for every raster.
bool IsMapCacheDataset(IRasterCompression* raster);

} // namespace RasterUtil
