// The root interfaces of the component object model. Every interface is an
// abstract class whose virtual methods stand in their published order; its
// identifier is the static member `iid`, which each interface declares itself.
#pragma once

#include "com/guid.h"

struct IUnknown {
    static constexpr IID iid = MakeGuid("{00000000-0000-0000-C000-000000000046}");
    virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

// The object's identity: it stands at the start of every component object,
// and a query for IUnknown hands it out. Its first three slots are IUnknown's,
// answered by the object's own lookup and count (never passed on to an
// aggregating object); the object's class name, its destruction, its class
// identifier and the hook run before destruction follow.
struct IKAVOInternalUnknown : IUnknown {
    // The class's own name, constant text that the caller does not free.
    virtual const wchar_t* GetClassNameW() = 0;
    // Destroys the object, freeing its memory when bit 0 of flags is set;
    // returns the object's address.
    virtual void* DeletingDestructor(unsigned flags) = 0;
    // A creatable class's identifier; a class that no factory creates
    // writes nothing and answers S_OK.
    virtual HRESULT GetClassID(CLSID* clsid) = 0;
    // Runs at the last release, just before destruction.
    virtual void FinalRelease() = 0;

protected:
    ~IKAVOInternalUnknown() = default;
};

// The identifier of interface I.
template <class I>
constexpr const IID& IID_OF = I::iid;

struct IClassFactory : IUnknown {
    static constexpr IID iid = MakeGuid("{00000001-0000-0000-C000-000000000046}");
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

struct ISupportErrorInfo : IUnknown {
    static constexpr IID iid = MakeGuid("{DF0B3D60-548F-101B-8E65-08002B2BD119}");
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;

protected:
    ~ISupportErrorInfo() = default;
};

// Class identity of an object: its class identifier and registered name.
struct IClassID : IUnknown {
    static constexpr IID iid = MakeGuid("{9F9650F1-5F49-4041-BA0F-D10BAFF1D7BC}");
    virtual HRESULT GetCLSID(CLSID* clsid) = 0;
    virtual HRESULT GetProgID(BSTR* progId) = 0;

protected:
    ~IClassID() = default;
};

// Answered by per-thread singleton factories: releases the calling thread's
// object when no client holds it any more.
struct ISingleton : IUnknown {
    static constexpr IID iid = MakeGuid("{932AB930-A190-11D1-8467-0000F875B9C6}");
    virtual HRESULT ReleaseInstance() = 0;

protected:
    ~ISingleton() = default;
};

// The signature of the exported class-object entry points.
using DllGetClassObjectFn = HRESULT (*)(REFCLSID clsid, REFIID riid, void** ppv);
using DllCanUnloadNowFn = HRESULT (*)();
