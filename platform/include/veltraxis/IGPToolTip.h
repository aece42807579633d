// The short text a dialog shows for a value.
#pragma once

#include "com/unknown.h"

struct IGPToolTip : IUnknown {
    static constexpr IID iid = MakeGuid("{4D95BFA9-AA3F-416A-A4A9-6B6B2CF66F2B}");
    virtual HRESULT get_ToolTip(BSTR* toolTip) = 0;

protected:
    ~IGPToolTip() = default;
};
