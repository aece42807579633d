// The foundation library's memory blob: a block of bytes it owns, or, when a
// row fills it, a view of memory another object owns, kept alive by a
// reference the blob holds on that object. The blob is also a stream over
// its bytes (IStream, starting at the first byte when the blob is filled)
// and takes and gives its bytes as a VARIANT.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"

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

// The blob's bytes as a byte array (VT_ARRAY | VT_UI1).
struct IMemoryBlobVariant : IUnknown {
    static constexpr IID iid = MakeGuid("{68F0AB65-E2B7-40D8-AA3B-3B7764607DD3}");
    // Replaces the blob's bytes with the array's; E_INVALIDARG for a
    // VARIANT that holds no byte array.
    virtual HRESULT ImportFromVariant(VARIANT data) = 0;
    // A new byte array of the blob's bytes in data (cleared first).
    virtual HRESULT ExportToVariant(VARIANT* data) = 0;

protected:
    ~IMemoryBlobVariant() = default;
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
