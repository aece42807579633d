// The numeric domain's interface: a low and a high limit, each inclusive or
// exclusive, and whether an empty value passes.
#pragma once

#include "com/unknown.h"

inline constexpr CLSID CLSID_GPNumericDomain = MakeGuid("{ADDDE180-3922-48F7-87C8-342FFAE41161}");

struct IGPNumericDomain : IUnknown {
    static constexpr IID iid = MakeGuid("{8314B3A2-0001-450B-A503-7B152D2A6E28}");
    virtual HRESULT put_AllowEmpty(VARIANT_BOOL allow) = 0;
    virtual HRESULT get_AllowEmpty(VARIANT_BOOL* allow) = 0;
    virtual HRESULT put_LowLimit(double limit) = 0;
    virtual HRESULT get_LowLimit(double* limit) = 0;
    // -1: a number equal to the low limit passes; 0: it does not; any other
    // value: there is no low limit.
    virtual HRESULT put_LowInclusive(VARIANT_BOOL inclusive) = 0;
    virtual HRESULT get_LowInclusive(VARIANT_BOOL* inclusive) = 0;
    virtual HRESULT SetHighLimit(VARIANT_BOOL inclusive, double limit) = 0;
    virtual HRESULT GetHighLimit(VARIANT_BOOL* inclusive, double* limit) = 0;

protected:
    ~IGPNumericDomain() = default;
};
