// What the raster core library offers around mosaic datasets: the object
// that selects catalog rows of a mosaic dataset, and the mark of the
// objects a mosaic lookup turns into their mosaic dataset. GDAL has no
// mosaic datasets, so the platform makes none of these; hosts and tests
// hand them in.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"

struct IQueryFilter;
struct ITable;

// The selection object: selects the rows of a table a query filter
// passes; it then answers ISelectionSet for them.
inline constexpr CLSID CLSID_MosaicSelection = MakeGuid("{DA8B5B26-8BBD-41E8-A4AC-54C980F56119}");

struct IMosaicSelection : IUnknown {
    static constexpr IID iid = MakeGuid("{F87875E1-D8B4-11D1-89EA-006097AFF44E}");
    // Selects the rows of the table that the filter passes; the flags say
    // how (1: by the catalog's object ids).
    virtual HRESULT Select(ITable* table, IQueryFilter* filter, LONG flags) = 0;

protected:
    ~IMosaicSelection() = default;
};

// An object that belongs to a mosaic dataset, which the mosaic lookup of
// the geoprocessing core library finds.
VELTRAXIS_MARKER_INTERFACE(IMosaicMember, "{2F5A8A80-0CA9-4089-9A6A-A0066E23EBFA}")
