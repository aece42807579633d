/*
 * Helpers for extents, cell sizes and objects held in variants. Envelopes pass through ReadBounds,
 * which yields plain numbers only when they are finite and in order, so the snapping arithmetic
 * can rely on them. Snapping aligns an extent outward to a grid fixed by another envelope's lower
 * left corner and a cell size. Several parameters are unnamed and have no effect.
 */
#include "gridscope/GeoUtil.h"

#include "com/com_ptr.h"
#include "com/errors.h"
#include "gridfound/RasterProperties.h"
#include "geometry/Geometry.h"

#include <cmath>

namespace {

struct Bounds {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

bool ReadBounds(IEnvelope* envelope, Bounds& bounds)
{
    VARIANT_BOOL empty = VARIANT_TRUE;
    if (!envelope || FAILED(envelope->get_IsEmpty(&empty)) || empty != VARIANT_FALSE)
        return false;
    if (FAILED(envelope->QueryCoords(&bounds.xMin, &bounds.yMin, &bounds.xMax, &bounds.yMax)))
        return false;
    for (double c : {bounds.xMin, bounds.yMin, bounds.xMax, bounds.yMax}) {
        if (!std::isfinite(c))
            return false;
    }
    // Equal sides are allowed, so an extent of zero width or height counts as valid.
    return bounds.xMin <= bounds.xMax && bounds.yMin <= bounds.yMax;
}

// The grid line at or below (outward: at or above) the coordinate. A
// coordinate within a millionth of a cell of a line counts as on it, so
// that a side already snapped does not move by a rounding error.
double SnapDown(double value, double origin, double size)
{
    // With origin 0 and size 5, 12.5 gives 10. The margin shows at 14.9999999: the quotient
    // 2.99999998 is lifted just past 3, so the result is 15 and not 10.
    return origin + std::floor((value - origin) / size + 1e-6) * size;
}
double SnapUp(double value, double origin, double size)
{
    return origin + std::ceil((value - origin) / size - 1e-6) * size;
}

} // namespace

HRESULT GEOUTIL_GetRasterDatasetFromRaster(IUnknown* raster, IUnknown** dataset, LONG)
{
    CLEAR_OUT_OR_RETURN(dataset);
    RETURN_HR_IF_NULL(E_POINTER, raster);
    // The dataset face of the geodatabase core, which this library does not
    // include: asked for by its identifier.
    constexpr IID kDatasetFace = MakeGuid("{2D04C042-7766-11D0-B77D-00805F7CED21}");
    return raster->QueryInterface(kDatasetFace, reinterpret_cast<void**>(dataset));
}

bool GEOUTIL_GetVariantUnknown(const VARIANT* value, IUnknown** object)
{
    if (!object)
        return false;
    *object = nullptr;
    if (!value)
        return false;
    IUnknown* held = nullptr;
    switch (value->vt) {
    case VT_UNKNOWN:
    case VT_DISPATCH:
        held = value->punkVal;
        break;
    case VT_UNKNOWN | VT_BYREF:
    case VT_DISPATCH | VT_BYREF:
        // A by-reference variant holds the address of the caller's pointer, so it takes one more
        // step to reach the object.
        held = value->byref ? *static_cast<IUnknown**>(value->byref) : nullptr;
        break;
    default:
        break;
    }
    if (!held)
        return false;
    // The caller receives its own reference and must release it; the variant keeps the one it had.
    held->AddRef();
    *object = held;
    return true;
}

bool GEOUTIL_IsValidExtent(IEnvelope* envelope, bool)
{
    Bounds bounds;
    return ReadBounds(envelope, bounds);
}

HRESULT GEOUTIL_GetRasterDataCellSize(IUnknown* dataset, LONG, IUnknown*, double* cellSize, ISpatialReference*)
{
    RETURN_IF_NULL_OUT(cellSize);
    *cellSize = 0;
    auto properties = QueryAs<IRasterProperties>(dataset);
    RETURN_HR_IF_NULL(E_NOINTERFACE, properties);
    ComPtr<IPnt> size;
    RETURN_IF_FAILED(properties->get_MeanCellSize(size.put()));
    RETURN_HR_IF_NULL(E_FAIL, size);
    // Only the X size is read, so for cells that are not square the height has no part in the
    // result.
    double x = 0;
    RETURN_IF_FAILED(size->get_X(&x));
    RETURN_HR_IF(E_FAIL, !std::isfinite(x) || x <= 0);
    *cellSize = x;
    return S_OK;
}

HRESULT GEOUTIL_SnapExtent2(IEnvelope* envelope, LONG, IUnknown*, IEnvelope* snapEnvelope, double cellSize, LONG,
                            ISpatialReference*, void*, void*)
{
    Bounds target;
    Bounds grid;
    RETURN_HR_IF(E_INVALIDARG, !ReadBounds(envelope, target) || !ReadBounds(snapEnvelope, grid));
    RETURN_HR_IF(E_INVALIDARG, !std::isfinite(cellSize) || cellSize <= 0);
    // All four sides are measured from the grid's minimum corner, so they fall on the same set of
    // lines. With grid xMin 2 and cell size 10, a target from 15 to 38 becomes 12 to 42.
    const double xMin = SnapDown(target.xMin, grid.xMin, cellSize);
    const double yMin = SnapDown(target.yMin, grid.yMin, cellSize);
    const double xMax = SnapUp(target.xMax, grid.xMin, cellSize);
    const double yMax = SnapUp(target.yMax, grid.yMin, cellSize);
    // Huge coordinates with a tiny cell can overflow. Testing before PutCoords leaves the envelope
    // unchanged in that case.
    RETURN_HR_IF(E_INVALIDARG, !std::isfinite(xMin) || !std::isfinite(yMin) || !std::isfinite(xMax) ||
                                   !std::isfinite(yMax));
    return envelope->PutCoords(xMin, yMin, xMax, yMax);
}
