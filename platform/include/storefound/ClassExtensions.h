// A dataset's class extensions face. Layer building asks a feature class
// whether it holds the extension of a class; the edit-session decision
// asks a dataset for the 32-bit value it hands to the local-database test.
// Each implementer answers what it has and E_NOTIMPL for the rest.
//
// Slots (0-2 are IUnknown's): 3 HasExtension, 4 get_Value.
#pragma once

#include "com/unknown.h"

struct IClassExtensions : IUnknown {
    static constexpr IID iid = MakeGuid("{1AFCDB31-AC09-11D2-8A1E-006097AFF44E}");
    virtual HRESULT HasExtension(REFCLSID, VARIANT_BOOL*) { return E_NOTIMPL; }
    virtual HRESULT get_Value(LONG*) { return E_NOTIMPL; }

protected:
    ~IClassExtensions() = default;
};
