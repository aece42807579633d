// Image services as the raster core library sees them: a raster that
// stands for one hands out the service, which tells its extent, its own
// cell size and the most rows and columns it processes. GDAL reaches no
// image service, so the platform makes none; a host hands them in.
// The raster core library also knows whether the process serves as a
// server; its thread's error chain is in gridfound/RasterErrors.h.
#pragma once

#include "com/unknown.h"
#include "gridfound/RasterErrors.h"

#include <string>
#include <vector>

struct IEnvelope;

// A raster that may stand for an image service: the service, or none.
struct IImageServiceRaster : IUnknown {
    static constexpr IID iid = MakeGuid("{D27B4A93-5DD5-47E0-9551-951010C342AD}");
    virtual HRESULT get_ImageService(IUnknown** service) = 0;

protected:
    ~IImageServiceRaster() = default;
};

// The image service's size limits.
struct IImageServiceLimits : IUnknown {
    static constexpr IID iid = MakeGuid("{D7400D74-1498-5AD0-B2CB-AD4BEAFE03F3}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_Extent(IEnvelope** extent) = 0;
    virtual HRESULT get_CellSize(double* x, double* y) = 0;
    virtual HRESULT get_MaxRows(LONG* rows) = 0;
    virtual HRESULT get_MaxColumns(LONG* columns) = 0;

protected:
    ~IImageServiceLimits() = default;
};

// The analysis properties a layer gives a tool: an extent (empty or none
// for the whole service) and the columns and rows it is cut into (0 for
// none).
struct ILayerAnalysisProperties : IUnknown {
    static constexpr IID iid = MakeGuid("{77315009-90BF-46BC-ADE7-41FC6CAF5887}");
    virtual HRESULT get_Extent(IEnvelope** extent) = 0;
    virtual HRESULT get_ColumnCount(LONG* columns) = 0;
    virtual HRESULT get_RowCount(LONG* rows) = 0;

protected:
    ~ILayerAnalysisProperties() = default;
};

namespace RasterUtil {

// Whether the process serves as a server, as its host declared it; not
// unless told.
bool RunningInServerEnvironment() noexcept;
void SetServerEnvironment(bool server) noexcept;

} // namespace RasterUtil
