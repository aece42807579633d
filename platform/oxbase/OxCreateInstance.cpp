/*
 * Passes its arguments unchanged to CoCreateInstance and returns its result.
 */
#include "oxbase/OxCreateInstance.h"

HRESULT OxCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv)
{
    return CoCreateInstance(clsid, outer, context, riid, ppv);
}
