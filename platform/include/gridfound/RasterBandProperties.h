// A raster's bands: their count, and the dataset of a band by index. Not
// the raster properties of the raster core (extent, cell size,
// gridfound/RasterProperties.h).
#pragma once

#include "com/unknown.h"

struct IRasterBandProperties : IUnknown {
    static constexpr IID iid = MakeGuid("{7ACA3D10-0629-11D2-8D24-0000F8780535}");
    virtual HRESULT get_BandCount(LONG* count) = 0;
    virtual HRESULT get_Dataset(LONG index, IUnknown** dataset) = 0;

protected:
    ~IRasterBandProperties() = default;
};
