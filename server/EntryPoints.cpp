// The plain registration entry points; the class-object and unload entry
// points stand beside the module's statics (library/Module.cpp).
#include "server/Exports.h"

// Registration proper is kavoDllRegisterServer's; these change nothing.
HRESULT DllRegisterServer() { return S_OK; }
HRESULT DllUnregisterServer() { return S_OK; }
