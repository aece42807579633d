// The geodatabase core's range domain: a minimum and a maximum held as
// VARIANTs, the value type they are compared in, and the membership test.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"

inline constexpr CLSID CLSID_RangeDomainObject = MakeGuid("{F84C6C1A-47FF-11D2-9933-0000F80372B4}");

struct IRangeDomain : IUnknown {
    static constexpr IID iid = MakeGuid("{FCB6BF32-475D-11D2-9932-0000F80372B4}");
    // Copies of the limits; a limit never set is VT_EMPTY.
    virtual HRESULT get_Min(VARIANT* min) = 0;
    virtual HRESULT put_Min(VARIANT min) = 0;
    virtual HRESULT get_Max(VARIANT* max) = 0;
    virtual HRESULT put_Max(VARIANT max) = 0;

protected:
    ~IRangeDomain() = default;
};

// The range's value type and its membership test. The value type is a field
// type code (storefound/StorefoundTypes.h); a new range compares doubles.
struct IRangeDomainMembership : IUnknown {
    static constexpr IID iid = MakeGuid("{DF18FE0A-84BA-11D2-AB61-000000000000}");
    virtual HRESULT SetValueType(LONG type) = 0;
    virtual HRESULT GetValueType(LONG* type) = 0;
    // Whether the value lies between the minimum and the maximum, both
    // included, once the three are converted to the value type
    // (VariantChangeTypeEx, the user's locale). A value or limit that does
    // not convert, or a value type without a scalar form, makes no member.
    virtual HRESULT TestMember(VARIANT value, VARIANT_BOOL* member) = 0;

protected:
    ~IRangeDomainMembership() = default;
};
