// The bands of a raster: how many there are and the dataset of each. Raster
// datasets, function rasters, raster layers' band views and the image
// service information objects answer it.
//
// Slots (0-2 are IUnknown's): 4 get_Count, 10 Item (the band at a 0-based
// index, as a dataset).
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"

struct IRasterBandCollection : IUnknown {
    static constexpr IID iid = MakeGuid("{7ACA3D10-0629-11D2-8D24-0000F8780535}");
    VELTRAXIS_RESERVED_SLOT(BandCollection3)
    // The number of bands; a collection that does not count answers
    // E_NOTIMPL.
    virtual HRESULT get_Count(LONG*) { return E_NOTIMPL; }
    VELTRAXIS_RESERVED_SLOT(BandCollection5)
    VELTRAXIS_RESERVED_SLOT(BandCollection6)
    VELTRAXIS_RESERVED_SLOT(BandCollection7)
    VELTRAXIS_RESERVED_SLOT(BandCollection8)
    VELTRAXIS_RESERVED_SLOT(BandCollection9)
    // The band at a 0-based index; it answers IDataset.
    virtual HRESULT Item(LONG index, IUnknown** band) = 0;
    // Takes the bands of another raster source.
    virtual HRESULT AppendBands(IUnknown*) { return E_NOTIMPL; }

protected:
    ~IRasterBandCollection() = default;
};
