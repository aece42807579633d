// The kind interfaces of the library's scalar values and the marker
// interfaces of their data types (which have no methods and only identify
// the kind).
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"
#include "com/variant.h"

// The value as a VARIANT of the kind's type.
struct IGPVariant : IUnknown {
    static constexpr IID iid = MakeGuid("{C872280B-FD3D-497F-931A-BF13ACAED8FD}");
    virtual HRESULT get_Value(VARIANT* value) = 0;
    virtual HRESULT put_Value(VARIANT value) = 0;

protected:
    ~IGPVariant() = default;
};

struct IGPBoolean : IUnknown {
    static constexpr IID iid = MakeGuid("{E13E9563-F187-483B-AF21-C3CC03735FA3}");
    virtual HRESULT get_Value(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Value(VARIANT_BOOL value) = 0;

protected:
    ~IGPBoolean() = default;
};

struct IGPString : IUnknown {
    static constexpr IID iid = MakeGuid("{FB2CD654-2BF9-45C4-8BF5-F03C3214AB84}");
    virtual HRESULT get_Value(BSTR* value) = 0;
    virtual HRESULT put_Value(BSTR value) = 0;

protected:
    ~IGPString() = default;
};

// The masked string; its two methods are those of IGPString.
struct IGPStringHidden : IUnknown {
    static constexpr IID iid = MakeGuid("{792440F2-D661-4128-8DED-AC32A2219991}");
    virtual HRESULT get_Value(BSTR* value) = 0;
    virtual HRESULT put_Value(BSTR value) = 0;

protected:
    ~IGPStringHidden() = default;
};

struct IGPDouble : IUnknown {
    static constexpr IID iid = MakeGuid("{0C354808-969D-43D0-89B6-72FA7F1CE56D}");
    virtual HRESULT get_Value(double* value) = 0;
    virtual HRESULT put_Value(double value) = 0;

protected:
    ~IGPDouble() = default;
};

// A 64-bit integer with a 32-bit view.
struct IGPLong : IUnknown {
    static constexpr IID iid = MakeGuid("{083665C0-3D3D-42B6-B9BD-7D98B03583E7}");
    // -1 and E_FAIL when the value lies outside the 32-bit range.
    virtual HRESULT get_Value(LONG* value) = 0;
    virtual HRESULT put_Value(LONG value) = 0;
    virtual HRESULT get_Int64Value(LONGLONG* value) = 0;
    virtual HRESULT put_Int64Value(LONGLONG value) = 0;

protected:
    ~IGPLong() = default;
};

VELTRAXIS_MARKER_INTERFACE(IGPVariantType, "{DB858B7D-0DEF-40B5-B14E-9E0CE3179C83}")
VELTRAXIS_MARKER_INTERFACE(IGPBooleanType, "{2D048984-3719-4AE2-A8C4-41C3B5732F2C}")
VELTRAXIS_MARKER_INTERFACE(IGPStringType, "{5D22430A-6CBF-4C39-AA6A-1B3460AE022D}")
VELTRAXIS_MARKER_INTERFACE(IGPStringHiddenType, "{19FBF4F8-F719-4CC1-AB31-B32889502357}")
VELTRAXIS_MARKER_INTERFACE(IGPDoubleType, "{076229BA-A6F2-4CD6-8487-59DF289C3791}")
VELTRAXIS_MARKER_INTERFACE(IGPLongType, "{EAC01FC1-A5F1-4AAB-83A6-C14A12AA3AD7}")
