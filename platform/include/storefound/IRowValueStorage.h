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
