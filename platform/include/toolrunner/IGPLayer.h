// The geoprocessing core library's layer value interface, as far as this
// tree calls it.
//
// Slots (0-2 are IUnknown's): 8 get_DataElement and 9 putref_DataElement
// are fixed; get_LayerDefinition stands after them until the layer values
// settle its place (callers bind by name). The others are reserved.
#pragma once

#include "com/unknown.h"
#include "veltraxis/ReservedSlot.h"

struct ICIMDefinition;

struct IGPLayer : IUnknown {
    static constexpr IID iid = MakeGuid("{EA30B18D-2D75-4593-BF44-B3620F41D8DB}");
    VELTRAXIS_RESERVED_SLOT(Layer3)
    VELTRAXIS_RESERVED_SLOT(Layer4)
    VELTRAXIS_RESERVED_SLOT(Layer5)
    VELTRAXIS_RESERVED_SLOT(Layer6)
    VELTRAXIS_RESERVED_SLOT(Layer7)
    VELTRAXIS_RESERVED_SLOT(Layer8)
    VELTRAXIS_RESERVED_SLOT(Layer9)
    // The document-model definition the value holds; null when none.
    virtual HRESULT get_LayerDefinition(ICIMDefinition** definition) = 0;

protected:
    ~IGPLayer() = default;
};
