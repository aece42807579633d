// What a data type tells a tool dialog about presenting a value of its
// kind.
#pragma once

#include "com/unknown.h"

struct IGPValue;

struct IGPValueUISupport : IUnknown {
    static constexpr IID iid = MakeGuid("{3EAC03C8-0810-496C-A884-EEED9594857D}");
    // The dialog's XML for the value; the context is the caller's.
    virtual HRESULT GetValueSupportXML(IGPValue* value, IUnknown* context, BSTR* xml) = 0;

protected:
    ~IGPValueUISupport() = default;
};
