// The foundation library's object stream: objects in the object form
// (oxbase/ObjectStream.h) read from a stream it is attached to. It loads
// only classes its caller accepted beforehand, since the streams it reads
// come from files users name.
#pragma once

#include "com/stream.h"

inline constexpr CLSID CLSID_ObjectStream = MakeGuid("{043731D0-A7CF-11D1-8BD1-080009EE4E41}");

struct IObjectStream : IUnknown {
    static constexpr IID iid = MakeGuid("{18A45BA7-1266-11D1-86AD-0000F8751720}");
    // The stream the objects are read from; reads go on at its position.
    virtual HRESULT putref_Stream(IStream* stream) = 0;
    virtual HRESULT get_Stream(IStream** stream) = 0;
    // Adds a class that LoadObject may create.
    virtual HRESULT AcceptClass(REFCLSID clsid) = 0;
    // Reads one object and hands it out as riid: E_ACCESSDENIED for a class
    // not accepted (nothing created), E_FAIL without a stream or for a
    // short read, CLASS_E_NOAGGREGATION for an outer object; otherwise as
    // the accepting form of LoadObject says. The null identifier gives a
    // null object and S_OK.
    virtual HRESULT LoadObject(REFIID riid, IUnknown* outer, IUnknown** object) = 0;

protected:
    ~IObjectStream() = default;
};
