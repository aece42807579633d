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

// The in-process server named in the registry cannot be loaded, or it has no
// DllGetClassObject.
inline constexpr HRESULT CO_E_DLLNOTFOUND = MakeHresult(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = MakeHresult(0x800401F9u);

// Both look for the class in this order: the platform's own classes, the
// in-process servers named with CoRegisterInprocServer (in the order they
// were named; a server that answers CLASS_E_CLASSNOTAVAILABLE is passed
// over), then the server in the registry's CLSID\{...}\InprocServer32
// default value, loaded once and kept loaded. A context without
// CLSCTX_INPROC_SERVER, like a class found nowhere, gives
// REGDB_E_CLASSNOTREG. No lock is held while a class object is asked.
// CoCreateInstance calls the creation function of a class installed with
// CoRegisterPlatformFunction itself, as its class object would; each thread
// remembers which recent classes have one until the activation generation
// moves, and keeps the class object of the platform class it made last (a
// reference, until the generation moves, it makes another class or it ends):
// a class object installed here must outlive the threads that used it.

extern "C" {

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv);
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* reserved, REFIID riid, void** ppv);

// Installs a class object ahead of everything else for clsid, replacing one
// installed before; the platform keeps a reference until it is revoked.
HRESULT CoRegisterPlatformClass(REFCLSID clsid, IClassFactory* factory);
// S_FALSE when nothing was installed for clsid.
HRESULT CoRevokePlatformClass(REFCLSID clsid);

// Names a loaded in-process server to the platform: its classes are found by
// asking its DllGetClassObject, without the registry. The platform keeps the
// module loaded until CoRevokeInprocServer or process end.
// Naming the same module again gives S_FALSE; a module without
// DllGetClassObject gives CO_E_ERRORINDLL, one that does not load
// CO_E_DLLNOTFOUND.
HRESULT CoRegisterInprocServer(LPCWSTR path);
// Takes the path as it was named or the module's full file name; S_FALSE
// when no such server was named.
HRESULT CoRevokeInprocServer(LPCWSTR path);

// A count that moves whenever a class that could not be found may have
// become available: a class object installed or revoked, a server named or
// revoked, a registry value written. A caller that remembers that a class
// could not be found asks again once it has moved.
ULONG CoGetActivationGeneration();
// Moves the count; the platform's registry calls it when a value is
// written.
void CoNoteActivationChange();

// Class identifier and registered name through the registry's CLSID and
// ProgID keys under HKEY_CLASSES_ROOT. ProgIDFromCLSID reads CLSID\{T}\ProgID
// and hands out task memory (CoTaskMemFree); REGDB_E_CLASSNOTREG when there
// is none. CLSIDFromProgID reads <ProgID>\CLSID; CO_E_CLASSSTRING when it is
// missing or malformed, or when the name is not a single key name.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);

// A new random identifier.
HRESULT CoCreateGuid(GUID* guid);

// The factory that makes class objects for the platform's own classes
// and for tests: CreateInstance constructs through a function.
using PlatformCreateFn = HRESULT (*)(IUnknown* outer, REFIID riid, void** ppv);
// Makes a simple class object that calls create for each CreateInstance.
HRESULT CreateFunctionClassFactory(PlatformCreateFn create, IClassFactory** factory);
// Installs a class object that calls create for each CreateInstance, as
// CoRegisterPlatformClass does; the platform's own classes install theirs so
// when the platform is loaded.
HRESULT CoRegisterPlatformFunction(REFCLSID clsid, PlatformCreateFn create);

} // extern "C"
