// The function name object's own interface: the help of the function (tool)
// that the name describes.
#pragma once

#include "com/unknown.h"

struct IGPFunctionName : IUnknown {
    static constexpr IID iid = MakeGuid("{4CDFD9F9-AE02-460E-AA27-8BD69E06956E}");
    virtual HRESULT get_HelpFile(BSTR* file) = 0;
    virtual HRESULT put_HelpFile(BSTR file) = 0;
    virtual HRESULT get_HelpContext(LONG* context) = 0;
    virtual HRESULT put_HelpContext(LONG context) = 0;

protected:
    ~IGPFunctionName() = default;
};
