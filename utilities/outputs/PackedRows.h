// The packed row format: rows one after another, each one record per field
// in field order, with no header and no counts. A record is a 16-bit tag
// (the field's type code, or 0xFFFF for a value that is not packed) and a
// payload that depends on the tag; everything is little-endian.
#pragma once

#include "com/types.h"
#include "com/variant.h"
#include "oxbase/Variant.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kavo::packed {

inline constexpr std::uint16_t kNullTag = 0xFFFF;
// A packed shape that makes no shape.
inline constexpr HRESULT kGeometryUnmade = E_FAIL;

// Appends the record of a value of a field of the type: the null tag alone
// for a null or empty value, a raster or unknown field type, or a value
// that cannot be made the field's kind. std::bad_alloc when the bytes
// cannot grow; E_OUTOFMEMORY is the caller's to give.
void WriteRecord(std::vector<BYTE>& bytes, LONG fieldType, const VARIANT& value);
// Appends the shape record of ISO WKB that is exactly a shape's form, as
// the shape made of it would write it; false, nothing written, for other
// bytes (whose shape only an object tells).
bool WriteShapeForm(std::vector<BYTE>& bytes, const BYTE* wkb, std::size_t size);

// A shape record's bytes when they stand for the shape without an object.
struct ShapeBytes {
    const BYTE* data = nullptr;
    std::uint32_t size = 0;

    bool Empty() const noexcept { return !data; }
};

// Reads records from a span of bytes, never past its end.
class RecordReader {
public:
    RecordReader(const BYTE* data, std::size_t size) noexcept : data_(data), size_(size) {}

    // Reads the next record into value (VT_EMPTY for the null tag and for a
    // tag without payload) and its tag: a shape as a new shape of its
    // geometry type, a blob as a new memory blob, a timestamp with offset as
    // a new date-with-offset object. E_INVALIDARG when the record runs past
    // the end or a text is no UTF-8 or a date is out of range; the reader
    // then stands where the record began. kGeometryUnmade for a shape of an
    // unlisted type or bytes no shape of it reads; its record is read.
    // With shape given, a shape record whose bytes are exactly the form of
    // a shape of its type leaves value empty and gives the bytes (within
    // the reader's span) in its place.
    HRESULT Read(std::uint16_t& tag, Variant& value, ShapeBytes* shape = nullptr);

    std::size_t position() const noexcept { return position_; }
    bool AtEnd() const noexcept { return position_ == size_; }

    // The pieces of payloads: false, nothing consumed, when too few bytes
    // are left.
    bool Take(void* out, std::size_t count) noexcept;
    bool Span(std::size_t count, const BYTE*& start) noexcept;

private:
    const BYTE* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

} // namespace kavo::packed
