// The geoprocessing core library's layer values, as the domains read them:
// the layer's data element, and the feature layer kind, which is only asked
// for.
#pragma once

#include "com/unknown.h"

struct IDataElement;

struct IGPLayer : IUnknown {
    static constexpr IID iid = MakeGuid("{EA30B18D-2D75-4593-BF44-B3620F41D8DB}");
    // The data element of the layer's data; none when it has none.
    virtual HRESULT get_DataElement(IDataElement** element) = 0;

protected:
    ~IGPLayer() = default;
};

struct IGPFeatureLayer : IUnknown {
    static constexpr IID iid = MakeGuid("{067B4F1A-9064-4C95-AAEA-61598683C1DF}");

protected:
    ~IGPFeatureLayer() = default;
};
