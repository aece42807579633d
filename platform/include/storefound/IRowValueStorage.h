// A row's value storage: one entry per field of the row, in field order,
// exchanged with callers that copy values in bulk. The layout is fixed:
//
// | offset | width | content                                            |
// |--------|-------|----------------------------------------------------|
// | 0      | 24    | the value, a VARIANT                               |
// | 24     | 4     | reserved; untouched                                |
// | 28     | 4     | set marker: 1 once a bulk writer wrote the value   |
#pragma once

#include "com/unknown.h"
#include "com/variant.h"

#include <cstddef>
#include <cstdint>

struct IFields;
struct IMemoryBlob;

struct RowValueEntry {
    VARIANT value;
    std::uint32_t reserved;
    std::uint32_t setMarker;
};
static_assert(sizeof(RowValueEntry) == 32);
static_assert(offsetof(RowValueEntry, value) == 0);
static_assert(offsetof(RowValueEntry, reserved) == 24);
static_assert(offsetof(RowValueEntry, setMarker) == 28);

struct IRowValueStorage : IUnknown {
    static constexpr IID iid = MakeGuid("{49643E31-2423-11D1-8805-0000F877762D}");
    virtual HRESULT get_Fields(IFields** fields) = 0;
    // Lets the blob show the row's entries (field count × 32 bytes); the
    // blob holds a reference on the row while it shows them.
    virtual HRESULT FillMemoryBlob(IMemoryBlob* blob) = 0;

protected:
    ~IRowValueStorage() = default;
};

// Rows of the data access stand-in that keep a shape as the ISO WKB they
// read, or were given, until its object is asked for, so that bulk copies
// move shapes as bytes.
struct IRowShapeBytes : IUnknown {
    static constexpr IID iid = MakeGuid("{9767EDE7-2803-5A89-BEDA-9D5B5421A77C}");
    // The row's entries as they stand, no shape object made. S_OK while the
    // shape is held as bytes: the shape field's entry is then VT_EMPTY and
    // wkb and size give the bytes (size 0 for a row without a shape);
    // S_FALSE, no bytes, when the entries hold the shape. Valid until the
    // row next changes; the caller holds the row meanwhile.
    virtual HRESULT ShapeEntries(RowValueEntry** entries, ULONG* count, LONG* shapeField, const BYTE** wkb,
                                 ULONG* size) = 0;
    // The row's shape set to the shape the bytes stand for (copied), as
    // putref_Shape sets it; E_INVALIDARG for bytes that are not exactly a
    // shape's ISO WKB form, E_FAIL for a row without a shape field.
    virtual HRESULT PutShapeBytes(const BYTE* wkb, ULONG size) = 0;

protected:
    ~IRowShapeBytes() = default;
};
