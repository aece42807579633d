// Whether a data layer is drawn as background; kept by GPBackgroundObject.
#pragma once

#include "com/unknown.h"

struct IDataLayerBackground : IUnknown {
    static constexpr IID iid = MakeGuid("{56EC8556-503F-4BE5-ADF9-BAF2EDD8911F}");
    virtual HRESULT get_Background(VARIANT_BOOL* background) = 0;
    virtual HRESULT put_Background(VARIANT_BOOL background) = 0;

protected:
    ~IDataLayerBackground() = default;
};
