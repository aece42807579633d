// The face a workspace that holds rasters answers: opening a raster by
// name. The datasets it opens answer storefound/RasterBandCollection.h.
//
// Slots (0-2 are IUnknown's): IRasterWorkspace 3 OpenRasterDataset.
#pragma once

#include "com/unknown.h"
#include "storefound/RasterBandCollection.h"

struct IRasterWorkspace : IUnknown {
    static constexpr IID iid = MakeGuid("{9FD9A370-1D1B-11D4-ABDA-0008C73FCA1C}");
    // The raster dataset of that name; it answers IDataset and
    // IRasterBandCollection.
    virtual HRESULT OpenRasterDataset(BSTR name, IUnknown** dataset) = 0;

protected:
    ~IRasterWorkspace() = default;
};
