// The raster analysis library's helpers for extents and cell sizes, and the
// cell size classes that documents of older versions hold in place of the
// cell size value and its type.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"

struct IEnvelope;
struct ISpatialReference;

// Whether the VARIANT holds an object (VT_UNKNOWN or VT_DISPATCH, also by
// reference), and the object with a reference added (null otherwise).
bool GEOUTIL_GetVariantUnknown(const VARIANT* value, IUnknown** object);

// The raster dataset of a raster (or of an object that is one): the object
// itself asked for IDataset, with a reference added. E_POINTER for a null
// out (set to null first) or raster, E_NOINTERFACE when it is no dataset.
// The flag is not used.
HRESULT GEOUTIL_GetRasterDatasetFromRaster(IUnknown* raster, IUnknown** dataset, LONG flag);

// Whether an envelope can serve as an extent: not null, not empty, four
// finite coordinates, no minimum above its maximum. The flag is not used.
bool GEOUTIL_IsValidExtent(IEnvelope* envelope, bool flag);

// The cell size of a raster geodataset (or of any object with raster
// properties): the width of its cells, the X size of its raster properties.
// E_NOINTERFACE for an object without raster properties, E_FAIL for a size
// that is not a positive finite number. The projection mode, area and
// spatial reference are not used.
HRESULT GEOUTIL_GetRasterDataCellSize(IUnknown* dataset, LONG mode, IUnknown* area, double* cellSize,
                                      ISpatialReference* spatialReference);

// Snaps the envelope, in place, onto the grid of cells of the given size
// whose origin is the snap envelope's minimum corner: each side moves
// outward to the nearest grid line (a side already on a line stays). Both
// envelopes must be valid extents and the size a positive finite number,
// else E_INVALIDARG. The other arguments are not used.
HRESULT GEOUTIL_SnapExtent2(IEnvelope* envelope, LONG mode, IUnknown* area, IEnvelope* snapEnvelope,
                            double cellSize, LONG reserved, ISpatialReference* spatialReference, void* reserved2,
                            void* reserved3);

// The cell size value of older documents: a VARIANT, and its data type.
inline constexpr CLSID CLSID_AnalysisCellSize = MakeGuid("{D042DFF8-EAA2-4706-B3DE-6E62CFEDA76A}");
inline constexpr CLSID CLSID_AnalysisCellSizeType = MakeGuid("{380B3870-C00B-45D1-98B5-7878E42F37B7}");

struct IAnalysisCellSize : IUnknown {
    static constexpr IID iid = MakeGuid("{5773EE6F-3B0B-45BA-8B47-E9B8B60C7693}");
    virtual HRESULT get_Value(VARIANT* value) = 0; // 3
    // Keeps a copy of the value; the context is not used.
    virtual HRESULT put_Value(VARIANT value, IUnknown* context) = 0; // 4

protected:
    ~IAnalysisCellSize() = default;
};
