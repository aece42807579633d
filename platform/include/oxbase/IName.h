// The name interface: the persistent description of an object that can be
// opened into the object itself.
#pragma once

#include "com/unknown.h"

struct IName : IUnknown {
    static constexpr IID iid = MakeGuid("{4BA33331-D55F-11D1-8882-0000F877762D}");
    virtual HRESULT put_NameString(BSTR text) = 0;
    virtual HRESULT get_NameString(BSTR* text) = 0;
    // The object the name describes, created anew.
    virtual HRESULT Open(IUnknown** object) = 0;

protected:
    ~IName() = default;
};
