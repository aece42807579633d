// A dataset that keeps or makes a data element of its own: the element
// builder asks an opened dataset that names itself so, and layer building
// asks a fabric's dataset.
//
// Slots (0-2 are IUnknown's): 3 get_DataElement.
#pragma once

#include "com/unknown.h"

struct IDatasetComponent : IUnknown {
    static constexpr IID iid = MakeGuid("{5F636F00-4B3C-46EB-A684-C2D746357061}");
    virtual HRESULT get_DataElement(IUnknown** element) = 0;

protected:
    ~IDatasetComponent() = default;
};
