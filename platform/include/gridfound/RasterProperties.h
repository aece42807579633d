// The properties of a raster (or of a dataset that has them): its extent,
// its spatial reference and its cell size. Slot 3 is the first operation
// after IUnknown's three; slots nothing here calls are kept so that the
// called ones stand at their published positions.
#pragma once

#include "com/unknown.h"
#include "com/InterfaceMacros.h"

struct IEnvelope;
struct IPnt;
struct ISpatialReference;

struct IRasterProperties : IUnknown {
    static constexpr IID iid = MakeGuid("{4B7B1BD0-A705-11D2-8E30-00A0249480F0}");

    VELTRAXIS_RESERVED_SLOT(RasterProperties3) // 3
    VELTRAXIS_RESERVED_SLOT(RasterProperties4) // 4
    VELTRAXIS_RESERVED_SLOT(RasterProperties5) // 5
    VELTRAXIS_RESERVED_SLOT(RasterProperties6) // 6
    VELTRAXIS_RESERVED_SLOT(RasterProperties7) // 7
    VELTRAXIS_RESERVED_SLOT(RasterProperties8) // 8
    VELTRAXIS_RESERVED_SLOT(RasterProperties9) // 9
    VELTRAXIS_RESERVED_SLOT(RasterProperties10) // 10
    // The area the data covers, in its spatial reference.
    virtual HRESULT get_Extent(IEnvelope** extent) = 0; // 11
    virtual HRESULT get_SpatialReference(ISpatialReference** spatialReference) = 0; // 12
    // The size of a cell: x its width, y its height.
    virtual HRESULT get_MeanCellSize(IPnt** cellSize) = 0; // 13
    VELTRAXIS_RESERVED_SLOT(RasterProperties14) // 14
    // The two objects of a service's raster information (its spatial
    // reference and its extent); other rasters answer E_NOTIMPL.
    virtual HRESULT get_InfoSpatialReference(IUnknown**) { return E_NOTIMPL; } // 15
    VELTRAXIS_RESERVED_SLOT(RasterProperties16) // 16
    virtual HRESULT get_InfoExtent(IUnknown**) { return E_NOTIMPL; } // 17
    // The kind of the raster's source; kMapCacheKind for a map cache.
    virtual HRESULT get_SourceKind(LONG*) { return E_NOTIMPL; } // 18

    static constexpr LONG kMapCacheKind = 7;

protected:
    ~IRasterProperties() = default;
};
