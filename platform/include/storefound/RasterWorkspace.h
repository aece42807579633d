// The faces a workspace that holds rasters answers: opening a raster by
// name, and the bands of a raster dataset.
//
// Slots (0-2 are IUnknown's): IRasterWorkspace 3 OpenRasterDataset;
// IRasterBandCollection 10 Item.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"

struct IRasterWorkspace : IUnknown {
    static constexpr IID iid = MakeGuid("{9FD9A370-1D1B-11D4-ABDA-0008C73FCA1C}");
    // The raster dataset of that name; it answers IDataset and
    // IRasterBandCollection.
    virtual HRESULT OpenRasterDataset(BSTR name, IUnknown** dataset) = 0;

protected:
    ~IRasterWorkspace() = default;
};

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

protected:
    ~IRasterBandCollection() = default;
};
