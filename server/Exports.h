// The library's exported entry points. The library is built with hidden
// visibility, so these (with the autocomplete scope guard class) are all that
// a host can reach by name.
#pragma once

#include "com/loader.h"
#include "com/unknown.h"

#define KAVO_EXPORT extern "C" __attribute__((visibility("default")))

KAVO_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, void* reserved);
KAVO_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
KAVO_EXPORT HRESULT DllCanUnloadNow();
KAVO_EXPORT HRESULT DllRegisterServer();
KAVO_EXPORT HRESULT DllUnregisterServer();
KAVO_EXPORT HRESULT kavoDllRegisterServer();
KAVO_EXPORT HRESULT kavoDllUnregisterServer();
