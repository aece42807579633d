// Creating objects by class identifier. The platform's own classes (its
// stand-in objects and the class objects a test installs) are asked first;
// then an in-process server known to the platform: one a host named directly
// (side-by-side installation) or one the registry lists under
// CLSID\{...}\InprocServer32.
#pragma once

#include "com/unknown.h"

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_ALL = 0x17;
inline constexpr DWORD CLSCTX_SERVER = 0x15;

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv);
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* reserved, REFIID riid, void** ppv);

// Installs a class object ahead of everything else for clsid, replacing one
// installed before; the platform keeps a reference until it is revoked.
HRESULT CoRegisterPlatformClass(REFCLSID clsid, IClassFactory* factory);
HRESULT CoRevokePlatformClass(REFCLSID clsid);

// Names a loaded in-process server to the platform: its classes are found by
// asking its DllGetClassObject, without the registry. The platform keeps the
// module loaded until CoRevokeInprocServer or process end.
HRESULT CoRegisterInprocServer(LPCWSTR path);
HRESULT CoRevokeInprocServer(LPCWSTR path);

// Class identifier and registered name through the registry's CLSID and
// ProgID keys. ProgIDFromCLSID hands out task memory (CoTaskMemFree).
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);

// A new random identifier.
HRESULT CoCreateGuid(GUID* guid);

// The factory that makes class objects for the platform's own classes
// and for tests: CreateInstance constructs through a function.
using PlatformCreateFn = HRESULT (*)(IUnknown* outer, REFIID riid, void** ppv);
// Makes a simple class object that calls create for each CreateInstance.
HRESULT CreateFunctionClassFactory(PlatformCreateFn create, IClassFactory** factory);
