// A raster type as a value: the raster builder its name opens. The raster
// type's data type's marker names the kind.
#pragma once

#include "gridfound/RasterBuilder.h"
#include "veltraxis/ValueInterfaces.h"

struct IGPRasterBuilder : IUnknown {
    static constexpr IID iid = MakeGuid("{CEE2318A-EE01-454F-8AAF-ADE9E4DF9AD6}");
    virtual HRESULT get_RasterBuilder(IRasterBuilder** builder) = 0;
    virtual HRESULT putref_RasterBuilder(IRasterBuilder* builder) = 0;

protected:
    ~IGPRasterBuilder() = default;
};

VELTRAXIS_MARKER_INTERFACE(IGPRasterBuilderType, "{ECE517DC-ECF7-433E-BBD6-2DC0954F2167}")
