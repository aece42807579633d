// Connection points: how an object offers outgoing interfaces and keeps the
// sinks that clients attach to them.
#pragma once

#include "com/unknown.h"

// Lets a client attach its own sink to an object that calls out. The client queries the object for
// IConnectionPointContainer, gets a connection point by interface identifier or by enumeration,
// and passes its sink to Advise. The cookie from Advise is what Unadvise later takes to end that
// connection.
inline constexpr HRESULT OLE_E_NOCONNECTION = MakeHresult(0x80040004u);

struct IConnectionPoint;
// Needed ahead of its definition because IConnectionPoint hands out its container.
struct IConnectionPointContainer;

// One attached sink: its outgoing interface and the cookie it was given.
struct CONNECTDATA {
    // A raw pointer that releases nothing itself: whoever receives the entry from
    // IEnumConnections::Next must release it.
    IUnknown* pUnk;
    DWORD dwCookie;
};

struct IEnumConnections : IUnknown {
    static constexpr IID iid = MakeGuid("{B196B287-BAB4-101A-B69C-00AA00341D07}");
    virtual HRESULT Next(ULONG count, CONNECTDATA* items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnections** out) = 0;

protected:
    // Protected and non-virtual, so deleting through the interface pointer does not compile;
    // clients let go with Release.
    ~IEnumConnections() = default;
};

struct IConnectionPoint : IUnknown {
    static constexpr IID iid = MakeGuid("{B196B286-BAB4-101A-B69C-00AA00341D07}");
    // The parameter hides the static iid, which identifies IConnectionPoint itself, not the
    // outgoing interface.
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** out) = 0;
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;
    virtual HRESULT EnumConnections(IEnumConnections** out) = 0;

protected:
    ~IConnectionPoint() = default;
};

struct IEnumConnectionPoints : IUnknown {
    static constexpr IID iid = MakeGuid("{B196B285-BAB4-101A-B69C-00AA00341D07}");
    virtual HRESULT Next(ULONG count, IConnectionPoint** items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnectionPoints** out) = 0;

protected:
    ~IEnumConnectionPoints() = default;
};

struct IConnectionPointContainer : IUnknown {
    static constexpr IID iid = MakeGuid("{B196B284-BAB4-101A-B69C-00AA00341D07}");
    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** out) = 0;
    virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** out) = 0;

protected:
    ~IConnectionPointContainer() = default;
};
