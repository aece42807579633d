// A map member's connection to its data: its state (2: disconnected), a
// reset that lets the member go of what it holds, whether it is connected,
// and a connect. Raster layers reconnect through it; the repository lets
// a live group member go through its reset. Each implementer answers what
// it has and E_NOTIMPL for the rest.
//
// Slots (0-2 are IUnknown's): 3 get_ConnectionState, 4 ResetConnection,
// 5 get_IsConnected, 6 Connect.
#pragma once

#include "com/unknown.h"

struct IRasterLayerConnection : IUnknown {
    static constexpr IID iid = MakeGuid("{CECCA884-AB48-41AE-900C-2F4E16CA130C}");
    virtual HRESULT get_ConnectionState(LONG*) { return E_NOTIMPL; }
    virtual HRESULT ResetConnection() { return E_NOTIMPL; }
    virtual HRESULT get_IsConnected(VARIANT_BOOL*) { return E_NOTIMPL; }
    virtual HRESULT Connect() { return E_NOTIMPL; }

protected:
    ~IRasterLayerConnection() = default;
};
