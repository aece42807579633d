// The unit domain's interface: the domain that judges a unit value's number
// in the domain's own units, the domain that judges its unit, and the
// linear, areal and time units in which the number is judged.
#pragma once

#include "com/unknown.h"

struct IGPDomain;

inline constexpr CLSID CLSID_GPUnitDomain = MakeGuid("{12CEEB53-2F36-43E2-8524-A79DBBBA24E6}");

struct IGPUnitDomain : IUnknown {
    static constexpr IID iid = MakeGuid("{AE9E3E68-45ED-4203-8705-2EAD5A7852EE}");
    // Either domain may be null.
    virtual HRESULT SetDomains(IGPDomain* valueDomain, IGPDomain* unitsDomain) = 0;
    virtual HRESULT GetDomains(IGPDomain** valueDomain, IGPDomain** unitsDomain) = 0;
    virtual HRESULT put_LinearUnits(LONG units) = 0;
    virtual HRESULT get_LinearUnits(LONG* units) = 0;
    virtual HRESULT put_AreaUnits(LONG units) = 0;
    virtual HRESULT get_AreaUnits(LONG* units) = 0;
    virtual HRESULT put_TimeUnits(LONG units) = 0;
    virtual HRESULT get_TimeUnits(LONG* units) = 0;

protected:
    ~IGPUnitDomain() = default;
};
