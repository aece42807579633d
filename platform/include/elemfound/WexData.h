// The geodata service data object: a named payload of bytes that a data
// file value carries. A platform class, created by its class identifier,
// copied through IClone, stored in the foundation object form and in XML
// under the type "WexData" (read under "ZOVData" as well).
//
// Stream form: a 16-bit version (1), the name (the foundation string's
// form), a 32-bit count of bytes and the bytes. XML form: type "WexData",
// a text child "Name" and a text child "Data" with the bytes as
// hexadecimal digits (oxbase/HexText.h) (absent when there are none).
#pragma once

#include "com/guid.h"
#include "com/unknown.h"

inline constexpr CLSID CLSID_WexData = MakeGuid("{F8434A1D-188E-5A8A-A0FC-267B4225C9C6}");

// The most bytes a payload holds: 16 MiB.
inline constexpr ULONG kWexDataMaxBytes = 16u * 1024u * 1024u;

struct IWexData : IUnknown {
    static constexpr IID iid = MakeGuid("{BDFD716D-E902-4907-9C97-65DA73F02AE9}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    // The payload's size in bytes.
    virtual HRESULT get_Size(ULONG* size) = 0;
    // Copies the payload into bytes, which has room for size bytes
    // (E_INVALIDARG when that is less than the payload).
    virtual HRESULT GetBytes(ULONG size, BYTE* bytes) = 0;
    // Replaces the payload; E_INVALIDARG beyond kWexDataMaxBytes, or for
    // null bytes with a size.
    virtual HRESULT SetBytes(ULONG size, const BYTE* bytes) = 0;
    // A data object may stand for data elsewhere: remote 1 with the address
    // of the data in place of a payload. Both are copied with the object
    // but not stored in its stream or XML form.
    virtual HRESULT put_Remote(LONG remote) = 0;
    virtual HRESULT get_Remote(LONG* remote) = 0;
    virtual HRESULT put_Address(BSTR address) = 0;
    virtual HRESULT get_Address(BSTR* address) = 0;

protected:
    ~IWexData() = default;
};

// The name the raster values give the same face.
using IGDSData = IWexData;
