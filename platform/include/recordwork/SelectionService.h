// The framework's selection service, which renews the selection of a map's
// members in the host; its identifier is both the service's and the
// interface's. Found through FenwaCore::FindService; none is registered
// unless a host (or a test) registers it.
#pragma once

#include "com/unknown.h"

struct ISelectionService : IUnknown {
    static constexpr IID iid = MakeGuid("{87A23C00-EFF6-41FC-80EF-9220521FB6D9}");
    // The service's index of the map at the path in the repository of that
    // identifier; -1 when it keeps none.
    virtual HRESULT GetMapIndex(LONG repository, BSTR mapPath, LONG* index) = 0;
    // Renews a member of the map of that index, by its object identifier:
    // a layer, or a standalone table.
    virtual HRESULT RefreshMember(LONG index, LONG memberId, LONG first, LONG second) = 0;
    virtual HRESULT RefreshTableMember(LONG index, LONG memberId, LONG first, LONG second) = 0;
    // Ends the work on the map of that index.
    virtual HRESULT CloseMap(LONG index) = 0;

protected:
    ~ISelectionService() = default;
};
