// The foundation library's memory blob: a block of bytes it owns, or, when a
// row fills it, a view of memory another object owns, kept alive by a
// reference the blob holds on that object.
#pragma once

#include "com/unknown.h"

inline constexpr CLSID CLSID_MemoryBlob = MakeGuid("{BC929960-E736-11D0-9A93-080009EC734B}");

struct IMemoryBlob : IUnknown {
    static constexpr IID iid = MakeGuid("{BC92995F-E736-11D0-9A93-080009EC734B}");
    // The blob's bytes and their count; null and 0 for an empty blob. The
    // memory stays valid as long as the blob is not loaded again.
    virtual HRESULT get_Memory(BYTE** data, ULONG* size) = 0;
    // Copies size bytes into a block of the blob's own, replacing what it
    // held; a null data with a size of 0 empties it.
    virtual HRESULT LoadFromMemory(BYTE* data, ULONG size) = 0;

protected:
    ~IMemoryBlob() = default;
};

// How the platform's own objects hand a blob memory they own: the blob
// then shows those bytes and holds a reference on the owner until it is
// loaded again or goes.
struct IMemoryBlobReference : IUnknown {
    static constexpr IID iid = MakeGuid("{D61F8AE5-4860-5CE1-BC10-6F0A668B585F}");
    virtual HRESULT ReferTo(BYTE* data, ULONG size, IUnknown* owner) = 0;

protected:
    ~IMemoryBlobReference() = default;
};
