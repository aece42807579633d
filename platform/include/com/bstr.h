// BSTR with the Windows layout: a 32-bit length in bytes stands before the
// first character, and the text ends in a zero character.
#pragma once

#include "com/types.h"

#include <string_view>

extern "C" {

BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength);
// Reallocates *target to hold a copy of text; FALSE when memory runs out.
INT SysReAllocString(BSTR* target, const OLECHAR* text);
INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
// Length in characters, from the prefix; 0 for a null BSTR.
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

// For tests of out-of-memory paths: after `successes` more BSTR allocations
// on the calling thread, every further one of that thread fails (null), until
// the call is made again with a negative count, which turns failures off.
void SysAllocFailAfterForTests(int successes);

} // extern "C"

// A length-aware view of any BSTR the caller passed in (null is empty).
inline std::wstring_view BstrView(BSTR b) noexcept
{
    return b ? std::wstring_view(b, SysStringLen(b)) : std::wstring_view();
}

// Hands a new BSTR copy of text to an out-argument: E_POINTER for a null
// out, E_OUTOFMEMORY when the copy cannot be had.
HRESULT CopyToBstr(std::wstring_view text, BSTR* out) noexcept;
