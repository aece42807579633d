// VARIANT with the Windows layout and its basic operations.
#pragma once

#include "com/guid.h"

struct IUnknown;
struct SAFEARRAY;

using VARTYPE = std::uint16_t;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

struct CY {
    LONGLONG int64;
};

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        ULONGLONG ullVal;
        LONG lVal;
        ULONG ulVal;
        INT intVal;
        UINT uintVal;
        BYTE bVal;
        signed char cVal;
        SHORT iVal;
        USHORT uiVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        HRESULT scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IUnknown* pdispVal;
        SAFEARRAY* parray;
        VARIANT* pvarVal;
        void* byref;
        void* padding[2];
    };
};
static_assert(sizeof(VARIANT) == 24, "VARIANT keeps the Windows x64 size");

using VARIANTARG = VARIANT;

extern "C" {

void VariantInit(VARIANT* v);
// Frees what the variant owns (a BSTR, an interface reference, an array of
// doubles, VT_ARRAY | VT_R8) and leaves it VT_EMPTY. A by-reference variant
// owns nothing. A type the variant cannot hold (arrays of other elements
// among them) gives DISP_E_BADVARTYPE and a locked array
// DISP_E_ARRAYISLOCKED; either leaves the variant unchanged.
HRESULT VariantClear(VARIANT* v);
// Deep copy: dest is cleared first, then gets a new BSTR, a new interface
// reference or a new array; a by-reference variant is copied as the
// reference.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);

} // extern "C"

// Flags of VariantChangeTypeEx.
inline constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
inline constexpr USHORT VARIANT_ALPHABOOL = 0x02;
inline constexpr USHORT VARIANT_LOCALBOOL = 0x10;
