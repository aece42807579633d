// A server's registered data stores: a path that begins "/rasterStores/"
// or "/fileShares/" names an item of one, which the server's resolver
// turns into the path it stands for. No server is reached from here, so
// the platform makes no resolver; a server host hands one in.
#pragma once

#include "com/unknown.h"

inline constexpr CLSID CLSID_DataStorePathResolver = MakeGuid("{3AA17A49-B95F-4FD0-AF9A-C66BD4D225FF}");

struct IDataStorePathResolver : IUnknown {
    static constexpr IID iid = MakeGuid("{283A6CA6-4B32-4DEA-9FAA-57E629965AFE}");
    // S_OK and the path the item stands for; S_FALSE when the resolver
    // knows no such item.
    virtual HRESULT ResolvePath(BSTR path, BSTR* resolved) = 0;

protected:
    ~IDataStorePathResolver() = default;
};
