// The domain of a field info parameter: it admits field info values only
// and carries an optional coded-value domain for the tool's dialog.
#pragma once

#include "com/unknown.h"

struct IGPCodedValueDomain;

inline constexpr CLSID CLSID_GPFieldInfoDomain = MakeGuid("{2B22284F-A24C-4FBF-813B-09B0627CDC19}");

struct IGPFieldInfoDomain : IUnknown {
    static constexpr IID iid = MakeGuid("{692C5207-76E2-494E-B1A2-13A79C6E1F73}");
    // The held coded-value domain, or none (S_OK either way).
    virtual HRESULT get_CodedValueDomain(IGPCodedValueDomain** domain) = 0;
    virtual HRESULT putref_CodedValueDomain(IGPCodedValueDomain* domain) = 0;

protected:
    ~IGPFieldInfoDomain() = default;
};
