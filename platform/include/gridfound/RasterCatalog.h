// A raster catalog: a table whose rows each hold a raster in a raster
// field, and the value such a field holds.
//
// Slots (0-2 are IUnknown's): IRasterCatalog 3 reserved, 4
// get_RasterFieldIndex; IRasterCatalogValue 3-8 reserved, 9 get_RasterName.
#pragma once

#include "com/unknown.h"
#include "com/InterfaceMacros.h"

struct IRasterCatalog : IUnknown {
    static constexpr IID iid = MakeGuid("{BA56286B-9344-4E5C-8EEE-119583764885}");
    VELTRAXIS_RESERVED_SLOT(RasterCatalog3)
    // The index of the catalog's raster field among its fields.
    virtual HRESULT get_RasterFieldIndex(LONG* index) = 0;

protected:
    ~IRasterCatalog() = default;
};

struct IRasterCatalogValue : IUnknown {
    static constexpr IID iid = MakeGuid("{6B2D0243-7100-4E3F-AA02-5EC12DAF6980}");
    VELTRAXIS_RESERVED_SLOT(RasterCatalogValue3)
    VELTRAXIS_RESERVED_SLOT(RasterCatalogValue4)
    VELTRAXIS_RESERVED_SLOT(RasterCatalogValue5)
    VELTRAXIS_RESERVED_SLOT(RasterCatalogValue6)
    VELTRAXIS_RESERVED_SLOT(RasterCatalogValue7)
    VELTRAXIS_RESERVED_SLOT(RasterCatalogValue8)
    // The name of the raster the value holds.
    virtual HRESULT get_RasterName(IUnknown** name) = 0;

protected:
    ~IRasterCatalogValue() = default;
};
