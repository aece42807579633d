// The data type factory's layer support: the layer value of a layer of an
// open map.
#pragma once

#include "com/unknown.h"

struct IDataset;
struct IGPLayer;

struct IGPLayerSupport : IUnknown {
    static constexpr IID iid = MakeGuid("{9029AAC3-EBD3-4FA9-A9F8-8153775C870C}");
    // The layer value of the map layer (null: E_FAIL and none). A negative
    // status hands out no value.
    virtual HRESULT CreateLayerValue(IDataset* layer, IGPLayer** value) = 0;
    // Does nothing; E_FAIL.
    virtual HRESULT ReservedLayerCall() = 0;

protected:
    ~IGPLayerSupport() = default;
};
