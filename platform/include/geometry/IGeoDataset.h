// A dataset with a place on the earth: its spatial reference and the
// envelope of its features.
//
// Slots: 3 get_SpatialReference, 4 get_Extent.
#pragma once

#include "com/unknown.h"
#include "geometry/Forward.h"

struct IGeoDataset : IUnknown {
    static constexpr IID iid = MakeGuid("{34C20004-4D3C-11D0-92D8-00805F7C28B0}");
    virtual HRESULT get_SpatialReference(ISpatialReference** spatialReference) = 0;
    virtual HRESULT get_Extent(IEnvelope** extent) = 0;

protected:
    ~IGeoDataset() = default;
};
