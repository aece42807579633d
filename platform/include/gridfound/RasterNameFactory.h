// The raster core's name factory: the raster dataset name of a local raster
// path (its file in the raster workspace of its folder). Addresses are
// refused: this factory makes names of files on this machine only.
#pragma once

#include "com/unknown.h"

struct IName;

inline constexpr CLSID CLSID_RasterNameFactory = MakeGuid("{4488B2C0-1BFB-4C9A-9D75-FA62DACF471C}");

struct IRasterNameFactory : IUnknown {
    static constexpr IID iid = MakeGuid("{794D1BA2-5152-4F68-B631-7B8D18631620}");
    // E_INVALIDARG for an empty path, an address, or a path of no folder.
    virtual HRESULT CreateRasterDatasetName(BSTR path, IName** name) = 0; // 3
    // The name of the raster at the path, the same way.
    virtual HRESULT CreateRasterName(BSTR path, IName** name) = 0; // 4

protected:
    ~IRasterNameFactory() = default;
};
