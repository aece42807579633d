// One-dimensional safe arrays of fixed-size numbers with the Windows
// layout of the descriptor: created as a vector, their elements reached
// between an access and its end, locked while in use, destroyed when no
// lock is left. A VARIANT holds one as VT_ARRAY combined with the element
// type (VT_R8 is the one the variant calls know).
#pragma once

#include "com/variant.h"

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
};

inline constexpr HRESULT DISP_E_ARRAYISLOCKED = MakeHresult(0x8002000Du);
inline constexpr HRESULT DISP_E_BADINDEX = MakeHresult(0x8002000Bu);

extern "C" {

// A vector of count zeroed elements from the lower bound on; null for an
// element type the platform does not hold in arrays (VT_I1, VT_UI1, VT_I2,
// VT_UI2, VT_I4, VT_UI4, VT_R4, VT_R8, VT_I8, VT_UI8, VT_BOOL, VT_BSTR,
// VT_UNKNOWN, VT_VARIANT) or when memory runs out. An array of texts or
// variants owns a copy of each, an array of objects a reference on each;
// destruction frees them.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count);
// Frees the array; DISP_E_ARRAYISLOCKED while it is locked. Null is no
// array and no failure.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
HRESULT SafeArrayLock(SAFEARRAY* array);
// E_UNEXPECTED when the array is not locked.
HRESULT SafeArrayUnlock(SAFEARRAY* array);
// Locks the array and hands out its elements; the end unlocks it.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
UINT SafeArrayGetDim(SAFEARRAY* array);
// The bounds of dimension 1; DISP_E_BADINDEX for another dimension.
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound);
// A new array with the same type, bounds and elements (texts copied,
// objects with a reference added).
HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy);
// The element at the index, put in as a copy (a text copied, an object
// with a reference added; the element it replaces is freed), or handed out
// as one. DISP_E_BADINDEX for an index outside the array.
HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* index, const void* value);
HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* index, void* value);

} // extern "C"
