// The class-object, unload and plain registration entry points.
#include "server/Exports.h"
#include "server/Module.h"

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    return kavo::LibraryClassTableLookup().GetClassObject(clsid, riid, ppv);
}

HRESULT DllCanUnloadNow() { return kavo::LibraryClassTableLookup().CanUnloadNow(); }

// Registration proper is kavoDllRegisterServer's; these change nothing.
HRESULT DllRegisterServer() { return S_OK; }
HRESULT DllUnregisterServer() { return S_OK; }
