// A raster carried by value: the data object holding the raster's content
// and the name of its file format. The raster data type's marker names the
// kind.
#pragma once

#include "elemfound/WexData.h"
#include "veltraxis/ValueInterfaces.h"

struct IGPRasterData : IUnknown {
    static constexpr IID iid = MakeGuid("{D49252E7-FFE3-4FF5-AF8E-789DDF5C27D1}");
    virtual HRESULT get_Data(IGDSData** data) = 0;
    virtual HRESULT putref_Data(IGDSData* data) = 0;
    virtual HRESULT get_Format(BSTR* format) = 0;
    virtual HRESULT put_Format(BSTR format) = 0;

protected:
    ~IGPRasterData() = default;
};

VELTRAXIS_MARKER_INTERFACE(IGPRasterDataType, "{B90C1B62-9479-44DE-A223-E53343CE3AA2}")
