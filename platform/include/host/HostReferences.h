// The host service's face for references to the host's own objects: a
// parameter text "$MB=<reference>" names an object the host holds.
#pragma once

#include "com/unknown.h"

struct IHostReferenceResolver : IUnknown {
    static constexpr IID iid = MakeGuid("{EC5C48F5-98FE-5E6C-B7C7-D531BCE90A4C}");
    // The object the reference names; S_OK and none when it names nothing.
    virtual HRESULT ResolveReference(BSTR reference, IUnknown** object) = 0; // 3

protected:
    ~IHostReferenceResolver() = default;
};
