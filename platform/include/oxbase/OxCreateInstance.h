// The foundation library's creation function: the one way the library
// creates objects by class identifier, through the platform's activation.
#pragma once

#include "com/activation.h"
#include "com/com_ptr.h"

HRESULT OxCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv);

// Creates clsid without aggregation and asks it for interface I.
template <class I>
HRESULT OxCreateInstance(REFCLSID clsid, ComPtr<I>& out)
{
    return OxCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, I::iid, out.put_void());
}
