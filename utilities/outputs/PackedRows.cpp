/*
 * Turns field values into tagged byte records and back. One table, kTagForms, pairs each field
 * type it lists with the writer and the reader of its payload, and both directions look the type
 * up there. A writer that returns false has to leave the buffer as it found it, because
 * WriteRecord then appends the null tag at that spot. RecordReader walks a borrowed span with a
 * single cursor that moves only when enough bytes are left. Shapes have a short way in both
 * directions: WKB already in the packed form is copied in, or handed out as a pointer, with no
 * object made.
 */
#include "utilities/outputs/PackedRows.h"

#include "com/errors.h"
#include "com/utf8.h"
#include "geometry/Geometry.h"
#include "geometry/ShapeExport.h"
#include "geometry/ShapeParts.h"
#include "oxbase/MemoryBlob.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/DateWithOffset.h"
#include "storefound/StorefoundTypes.h"
#include "toolrunner/UnixTime.h"
#include "utilities/core/UtilitiesHelpers.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace kavo::packed {
namespace {

// The shape classes made for the geometry types of packed shapes; no other
// class is ever made from packed bytes.
struct GeometryClass {
    // Held as a LONG so that a kavoGeometryType and the 32-bit number taken from a record can both
    // be compared with it.
    LONG type;
    const CLSID* clsid;
};
constexpr GeometryClass kGeometryClasses[] = {
    {kavoGeometryPoint, &CLSID_Point},       {kavoGeometryMultipoint, &CLSID_Multipoint},
    {kavoGeometryPolyline, &CLSID_Polyline}, {kavoGeometryPolygon, &CLSID_Polygon},
    {kavoGeometryEnvelope, &CLSID_Envelope}, {kavoGeometryMultiPatch, &CLSID_MultiPatch},
};

// Null means the type is not listed. The writers then refuse the shape and MakeGeometry answers
// kGeometryUnmade, so a type added to the table becomes writable and readable at once.
const CLSID* GeometryClassOf(LONG type) noexcept
{
    for (const GeometryClass& entry : kGeometryClasses)
        if (entry.type == type)
            return entry.clsid;
    return nullptr;
}

// T alone decides how many bytes go out, which is why callers cast to an exact width first: a
// LONGLONG of seconds takes 8 bytes, a 16-bit offset takes 2. The bytes keep the machine's own
// order.
template <class T>
void Append(std::vector<BYTE>& bytes, T value)
{
    BYTE raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

void AppendTag(std::vector<BYTE>& bytes, std::uint16_t tag) { Append(bytes, tag); }

// A length-prefixed run of bytes; false (nothing written) for one longer
// than a 32-bit length holds.
bool AppendRun(std::vector<BYTE>& bytes, std::uint16_t tag, const BYTE* data, std::size_t size)
{
    // Tested before the tag goes out, so that a refusal leaves no half record behind. The data
    // must not lie inside the vector itself, since growing it can move its storage.
    if (size > std::numeric_limits<std::uint32_t>::max())
        return false;
    AppendTag(bytes, tag);
    Append(bytes, static_cast<std::uint32_t>(size));
    bytes.insert(bytes.end(), data, data + size);
    return true;
}

// The value made the variant type of the field's kind; false when it does
// not convert.
bool AsType(const VARIANT& value, VARTYPE type, Variant& converted)
{
    // A value already of the type is copied without conversion; otherwise a copy is converted, so
    // the caller's value is left as it was.
    if (value.vt == type) {
        converted = Variant(value);
        return true;
    }
    return SUCCEEDED(Variant(value).ChangeTypeTo(converted, type, true));
}

// A text's UTF-8 straight into the bytes: plain ASCII as it stands, other
// text through the strict encoder.
bool WriteText(std::vector<BYTE>& bytes, std::uint16_t tag, const VARIANT& text)
{
    // The value must be a VT_BSTR, which both callers make sure of. The length comes from
    // SysStringLen, so embedded nulls are kept, and a null BSTR counts as empty text: its record
    // is the tag and a length of 0.
    const std::wstring_view wide(text.bstrVal ? text.bstrVal : L"", text.bstrVal ? SysStringLen(text.bstrVal) : 0);
    // Each character below 0x80 is one UTF-8 byte, so the character count is also the byte count.
    // "AB" becomes the tag, the length 2 and the bytes 41 42, 8 bytes in all.
    if (std::all_of(wide.begin(), wide.end(), [](wchar_t c) { return static_cast<std::uint32_t>(c) < 0x80; })) {
        if (wide.size() > std::numeric_limits<std::uint32_t>::max())
            return false;
        AppendTag(bytes, tag);
        Append(bytes, static_cast<std::uint32_t>(wide.size()));
        const std::size_t start = bytes.size();
        bytes.resize(start + wide.size());
        std::transform(wide.begin(), wide.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start),
                       [](wchar_t c) { return static_cast<BYTE>(c); });
        return true;
    }
    // Here the length must be that of the encoded text, not of the wide one: a single U+00E9
    // becomes C3 A9 and is stored with length 2. Text that the encoder refuses writes nothing.
    std::string utf8;
    if (!Utf8FromWide(wide, utf8))
        return false;
    return AppendRun(bytes, tag, reinterpret_cast<const BYTE*>(utf8.data()), utf8.size());
}

// A number of the variant type, written from the value itself when it is of
// that type (or a narrower integer for a 64-bit one), else converted.
bool WriteFixed(std::vector<BYTE>& bytes, std::uint16_t tag, const VARIANT& value, VARTYPE type, std::size_t width)
{
    const VARIANT* source = &value;
    Variant converted;
    LONGLONG widened = 0;
    // Integers of 16 and 32 bits skip the conversion and are sign-extended: a VT_I2 of -1 becomes
    // a 64-bit -1, eight bytes of FF. Reading llVal from such a value directly would take in bytes
    // that do not belong to the number.
    if (type == VT_I8 && (value.vt == VT_I4 || value.vt == VT_I2)) {
        widened = value.vt == VT_I4 ? value.lVal : value.iVal;
    } else if (value.vt != type) {
        if (!AsType(value, type, converted))
            return false;
        source = &converted.get();
    }
    AppendTag(bytes, tag);
    // Three sources are possible: the widened copy, the value itself, or the converted one. The
    // members of a VARIANT's union share one address, so the address of llVal serves for the
    // narrower types too, and width limits the copy to the bytes that count.
    const auto* data = type == VT_I8 && source == &value && value.vt != VT_I8
                           ? reinterpret_cast<const BYTE*>(&widened)
                           : reinterpret_cast<const BYTE*>(&source->llVal);
    bytes.insert(bytes.end(), data, data + width);
    return true;
}

bool WriteShort(std::vector<BYTE>& b, std::uint16_t t, const VARIANT& v) { return WriteFixed(b, t, v, VT_I2, 2); }
bool WriteLong(std::vector<BYTE>& b, std::uint16_t t, const VARIANT& v) { return WriteFixed(b, t, v, VT_I4, 4); }
bool WriteFloat(std::vector<BYTE>& b, std::uint16_t t, const VARIANT& v) { return WriteFixed(b, t, v, VT_R4, 4); }
bool WriteDouble(std::vector<BYTE>& b, std::uint16_t t, const VARIANT& v) { return WriteFixed(b, t, v, VT_R8, 8); }
bool WriteBig(std::vector<BYTE>& b, std::uint16_t t, const VARIANT& v) { return WriteFixed(b, t, v, VT_I8, 8); }

bool WriteString(std::vector<BYTE>& bytes, std::uint16_t tag, const VARIANT& value)
{
    // A BSTR goes straight to WriteText without being copied first; a number or another kind
    // becomes text through AsType.
    if (value.vt == VT_BSTR)
        return WriteText(bytes, tag, value);
    Variant text;
    return AsType(value, VT_BSTR, text) && WriteText(bytes, tag, text.get());
}

// Whatever converts to VT_DATE is accepted, not only dates. False covers both a failed conversion
// and a date that has no Unix time.
bool UnixTimeOf(const VARIANT& value, LONGLONG& seconds)
{
    Variant date;
    return AsType(value, VT_DATE, date) && SUCCEEDED(GeoprocessingUtil::VariantTimeToUnixTime(date.get().date, &seconds));
}

bool WriteDate(std::vector<BYTE>& bytes, std::uint16_t tag, const VARIANT& value)
{
    LONGLONG seconds = 0;
    if (!UnixTimeOf(value, seconds))
        return false;
    AppendTag(bytes, tag);
    Append(bytes, static_cast<std::int64_t>(seconds));
    return true;
}

// The pointer is borrowed from the value, with no reference added, so it is good only while the
// value lives. Reading punkVal for VT_DISPATCH works because IDispatch derives from IUnknown and
// the two share the union's storage.
IUnknown* ObjectOf(const VARIANT& value) noexcept
{
    return value.vt == VT_UNKNOWN || value.vt == VT_DISPATCH ? value.punkVal : nullptr;
}

// The caller must have made room for 2 + 4 + 4 = 10 bytes. They are copied with memcpy because the
// record can start at any offset, so the 32-bit fields need not be aligned.
void WriteShapeHeader(BYTE* at, std::uint16_t tag, std::int32_t type, std::uint32_t size) noexcept
{
    std::memcpy(at, &tag, sizeof tag);
    std::memcpy(at + sizeof tag, &type, sizeof type);
    std::memcpy(at + sizeof tag + sizeof type, &size, sizeof size);
}

// A shape goes as its geometry type and its byte form; a shape of another
// type, or one whose export fails or runs past its size, is not packed.
bool WriteGeometry(std::vector<BYTE>& bytes, std::uint16_t tag, const VARIANT& value)
{
    IUnknown* object = ObjectOf(value);
    const auto geometry = QueryAs<IGeometry>(object);
    const auto form = QueryAs<IShapeExport>(object);
    kavoGeometryType type = kavoGeometryNull;
    if (!geometry || !form || FAILED(geometry->get_GeometryType(&type)) || !GeometryClassOf(type))
        return false;
    // This size is only an upper bound for the buffer; the count that ExportShape reports decides
    // what is kept.
    LONG size = 0;
    if (FAILED(form->get_ExportSize(kWkbExportFlags, &size)) || size < 0)
        return false;
    // The shape is written in place after its header, which is filled in
    // once its length is known; a failed export takes everything back.
    const std::size_t start = bytes.size();
    constexpr std::size_t kHeader = sizeof(std::uint16_t) + sizeof(std::int32_t) + sizeof(std::uint32_t);
    bytes.resize(start + kHeader + static_cast<std::size_t>(size));
    LONG written = 0;
    if (FAILED(form->ExportShape(kWkbExportFlags, size, bytes.data() + start + kHeader, &written)) || written < 0 ||
        written > size) {
        bytes.resize(start);
        return false;
    }
    // Cuts off the room the export did not use. With 100 bytes announced and 93 written, the
    // record ends at 10 + 93 = 103 bytes and its header says 93; without the cut, the next record
    // would begin 7 bytes late for a reader.
    bytes.resize(start + kHeader + static_cast<std::size_t>(written));
    WriteShapeHeader(bytes.data() + start, tag, type, static_cast<std::uint32_t>(written));
    return true;
}

bool WriteBlob(std::vector<BYTE>& bytes, std::uint16_t tag, const VARIANT& value)
{
    ComPtr<IMemoryBlob> blob;
    if (value.vt == VT_UNKNOWN || value.vt == VT_DISPATCH) {
        blob = QueryAs<IMemoryBlob>(value.punkVal);
    } else {
        // A value that is not an object yet is converted to one, as VT_DISPATCH first. VT_UNKNOWN
        // is tried only if that gave no memory blob.
        for (const VARTYPE type : {VARTYPE(VT_DISPATCH), VARTYPE(VT_UNKNOWN)}) {
            Variant object;
            if (!blob && SUCCEEDED(Variant(value).ChangeTypeTo(object, type)) && object.get().punkVal)
                blob = QueryAs<IMemoryBlob>(object.get().punkVal);
        }
    }
    BYTE* data = nullptr;
    ULONG size = 0;
    // An empty blob may give a null pointer and is still written, as a run of length 0. A null
    // pointer with a size is refused, since AppendRun would read through it.
    if (!blob || FAILED(blob->get_Memory(&data, &size)) || (!data && size != 0))
        return false;
    return AppendRun(bytes, tag, data, size);
}

bool WriteValueText(std::vector<BYTE>& bytes, std::uint16_t tag, const VARIANT& value)
{
    Variant text;
    // The result's type is checked as well as the call, because WriteText takes bstrVal without
    // looking at the type.
    if (FAILED(VariantDateToText(text.put(), &value)) || text.vt() != VT_BSTR)
        return false;
    return WriteText(bytes, tag, text.get());
}

// A timestamp with offset: its object's date and offset in minutes; both 0
// for a value that holds no such object.
bool WriteTimestampOffset(std::vector<BYTE>& bytes, std::uint16_t tag, const VARIANT& value)
{
    LONGLONG seconds = 0;
    SHORT offset = 0;
    if (const auto stamp = QueryAs<IDateWithOffset>(ObjectOf(value))) {
        DATE date = 0;
        if (FAILED(stamp->get_Date(&date)) || FAILED(stamp->get_Offset(&offset)) ||
            FAILED(GeoprocessingUtil::VariantTimeToUnixTime(date, &seconds)))
            return false;
    }
    // Nothing is appended until the date, the offset and the conversion have all succeeded, so a
    // false return leaves the buffer untouched.
    AppendTag(bytes, tag);
    Append(bytes, static_cast<std::int64_t>(seconds));
    Append(bytes, static_cast<std::int16_t>(offset));
    return true;
}

// A fixed-size number of type T, made into a value by From.
template <class T, Variant (*From)(T) noexcept>
HRESULT ReadNumber(RecordReader& r, Variant& v)
{
    T value{};
    RETURN_HR_IF(E_INVALIDARG, !r.Take(&value, sizeof value));
    v = From(value);
    return S_OK;
}

constexpr auto ReadI2 = ReadNumber<SHORT, &Variant::FromI2>;
constexpr auto ReadI4 = ReadNumber<LONG, &Variant::FromI4>;
constexpr auto ReadR4 = ReadNumber<float, &Variant::FromR4>;
constexpr auto ReadR8 = ReadNumber<double, &Variant::FromR8>;
constexpr auto ReadI8 = ReadNumber<LONGLONG, &Variant::FromI8>;

// The start points into the reader's own bytes and nothing is copied. If the length is read but
// the run is too short, the cursor stays after the length; RecordReader::Read puts it back.
HRESULT ReadRun(RecordReader& r, const BYTE*& start, std::uint32_t& size)
{
    RETURN_HR_IF(E_INVALIDARG, !r.Take(&size, sizeof size));
    RETURN_HR_IF(E_INVALIDARG, !r.Span(size, start));
    return S_OK;
}

HRESULT ReadString(RecordReader& r, Variant& v)
{
    const BYTE* start = nullptr;
    std::uint32_t size = 0;
    RETURN_IF_FAILED(ReadRun(r, start, size));
    std::optional<Variant> text = Variant::FromUtf8({reinterpret_cast<const char*>(start), size}, true);
    RETURN_HR_IF(E_INVALIDARG, !text);
    v = std::move(*text);
    return S_OK;
}

HRESULT ReadDate(RecordReader& r, Variant& v)
{
    std::int64_t seconds = 0;
    RETURN_HR_IF(E_INVALIDARG, !r.Take(&seconds, sizeof seconds));
    DATE date = 0;
    RETURN_IF_FAILED(GeoprocessingUtil::UnixTimeToVariantTime(seconds, &date));
    v = Variant::FromDate(date);
    return S_OK;
}

// A shape record's geometry type and bytes.
HRESULT ReadShapeRun(RecordReader& r, std::int32_t& type, const BYTE*& start, std::uint32_t& size)
{
    RETURN_HR_IF(E_INVALIDARG, !r.Take(&type, sizeof type));
    return ReadRun(r, start, size);
}

// A shape of the class of its geometry type, imported from its bytes; an
// unlisted type or bytes that make no shape of it give E_FAIL.
HRESULT MakeGeometry(std::int32_t type, const BYTE* start, std::uint32_t size, Variant& v)
{
    const CLSID* clsid = GeometryClassOf(type);
    RETURN_HR_IF_NULL(kGeometryUnmade, clsid);
    ComPtr<IShapeExport> shape;
    RETURN_HR_IF(kGeometryUnmade, FAILED(OxCreateInstance(*clsid, shape)) || !shape);
    // ImportShape takes a signed LONG, so a length above its maximum is refused before the cast
    // could turn it negative.
    RETURN_HR_IF(kGeometryUnmade, size > static_cast<std::uint32_t>(std::numeric_limits<LONG>::max()) ||
                                      FAILED(shape->ImportShape(kWkbImportFlags, static_cast<LONG>(size), start, nullptr)));
    // The old content is released before the type and pointer are set by hand. Detaching passes
    // the shape's one reference to the value, which releases it later.
    v.Clear();
    v.get().vt = VT_UNKNOWN;
    v.get().punkVal = shape.detach();
    return S_OK;
}

// A shape record read whole, its shape made.
HRESULT ReadGeometry(RecordReader& r, Variant& v)
{
    std::int32_t type = 0;
    const BYTE* start = nullptr;
    std::uint32_t size = 0;
    RETURN_IF_FAILED(ReadShapeRun(r, type, start, size));
    return MakeGeometry(type, start, size, v);
}

HRESULT ReadBlob(RecordReader& r, Variant& v)
{
    const BYTE* start = nullptr;
    std::uint32_t size = 0;
    RETURN_IF_FAILED(ReadRun(r, start, size));
    ComPtr<IMemoryBlob> blob;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_MemoryBlob, blob));
    RETURN_HR_IF_NULL(E_FAIL, blob);
    RETURN_IF_FAILED(blob->LoadFromMemory(const_cast<BYTE*>(start), size));
    v.Clear();
    v.get().vt = VT_UNKNOWN;
    v.get().punkVal = blob.detach();
    return S_OK;
}

// A new date-with-offset object; the value stays empty when none can be
// made.
HRESULT ReadTimestampOffset(RecordReader& r, Variant& v)
{
    std::int64_t seconds = 0;
    std::int16_t offset = 0;
    // Both parts, 8 and 2 bytes, are taken before an object is attempted. When none can be made,
    // the reader already stands at the next record and the rest of the row can still be read.
    RETURN_HR_IF(E_INVALIDARG, !r.Take(&seconds, sizeof seconds) || !r.Take(&offset, sizeof offset));
    v.Clear();
    DATE date = 0;
    RETURN_IF_FAILED(GeoprocessingUtil::UnixTimeToVariantTime(seconds, &date));
    ComPtr<IDateWithOffset> stamp;
    if (FAILED(OxCreateInstance(CLSID_DateWithOffset, stamp)) || !stamp || FAILED(stamp->put_Date(date)) ||
        FAILED(stamp->put_Offset(offset)))
        return S_OK;
    v.get().vt = VT_UNKNOWN;
    v.get().punkVal = stamp.detach();
    return S_OK;
}

using Writer = bool (*)(std::vector<BYTE>&, std::uint16_t, const VARIANT&);
using Reader = HRESULT (*)(RecordReader&, Variant&);

// The two functions of a row must agree on the payload, since nothing in a record but its tag
// tells how long the payload is.
struct TagForm {
    LONG fieldType;
    Writer write;
    Reader read;
};

// Some kinds do not come back as they went in: GUID, global ID and XML values return as text, and
// object IDs as 64-bit integers whatever integer was given. Changing a row's form makes bytes
// packed before unreadable.
constexpr TagForm kTagForms[] = {
    {kavoFieldTypeSmallInteger, WriteShort, ReadI2},
    {kavoFieldTypeInteger, WriteLong, ReadI4},
    {kavoFieldTypeSingle, WriteFloat, ReadR4},
    {kavoFieldTypeDouble, WriteDouble, ReadR8},
    {kavoFieldTypeString, WriteString, ReadString},
    {kavoFieldTypeDate, WriteDate, ReadDate},
    {kavoFieldTypeOID, WriteBig, ReadI8},
    {kavoFieldTypeGeometry, WriteGeometry, ReadGeometry},
    {kavoFieldTypeBlob, WriteBlob, ReadBlob},
    {kavoFieldTypeGUID, WriteValueText, ReadString},
    {kavoFieldTypeGlobalID, WriteValueText, ReadString},
    {kavoFieldTypeXML, WriteValueText, ReadString},
    {kavoFieldTypeBigInteger, WriteBig, ReadI8},
    {kavoFieldTypeDateOnly, WriteDate, ReadDate},
    {kavoFieldTypeTimeOnly, WriteDate, ReadDate},
    {kavoFieldTypeTimestampOffset, WriteTimestampOffset, ReadTimestampOffset},
};

const TagForm* FormOf(LONG type) noexcept
{
    for (const TagForm& form : kTagForms)
        if (form.fieldType == type)
            return &form;
    return nullptr;
}

} // namespace

// All checks come before the first byte is written. The header is the one WriteGeometry writes, so
// a reader cannot tell the two ways apart: a plain 2D point of 21 WKB bytes gives a record of 31.
// The bytes must not lie inside the vector, which can move as it grows.
bool WriteShapeForm(std::vector<BYTE>& bytes, const BYTE* wkb, std::size_t size)
{
    kavoGeometryType kind = kavoGeometryNull;
    if (size > std::numeric_limits<std::uint32_t>::max() ||
        !platform::geometry::IsShapeFormWkb(wkb, size, kind) || !GeometryClassOf(kind))
        return false;
    const std::size_t start = bytes.size();
    constexpr std::size_t kHeader = sizeof(std::uint16_t) + sizeof(std::int32_t) + sizeof(std::uint32_t);
    bytes.resize(start + kHeader);
    WriteShapeHeader(bytes.data() + start, static_cast<std::uint16_t>(kavoFieldTypeGeometry), kind,
                     static_cast<std::uint32_t>(size));
    bytes.insert(bytes.end(), wkb, wkb + size);
    return true;
}

void WriteRecord(std::vector<BYTE>& bytes, LONG fieldType, const VARIANT& value)
{
    const TagForm* form = FormOf(fieldType);
    // Empty and null values are caught before the writer runs, because a writer may find something
    // to write for them: WriteTimestampOffset would store two zeros, which read back as a real
    // date.
    if (!form || value.vt == VT_EMPTY || value.vt == VT_NULL ||
        !form->write(bytes, static_cast<std::uint16_t>(fieldType), value))
        AppendTag(bytes, kNullTag);
}

bool RecordReader::Take(void* out, std::size_t count) noexcept
{
    // The position never passes the size, so the subtraction cannot wrap; position_ + count could,
    // with a huge count. With 10 bytes and the cursor at 8, a request for 4 finds 2 left and fails
    // without moving.
    if (size_ - position_ < count)
        return false;
    std::memcpy(out, data_ + position_, count);
    position_ += count;
    return true;
}

bool RecordReader::Span(std::size_t count, const BYTE*& start) noexcept
{
    if (size_ - position_ < count)
        return false;
    // Gives a pointer into the span instead of a copy, so it is valid only as long as the caller's
    // buffer.
    start = data_ + position_;
    position_ += count;
    return true;
}

HRESULT RecordReader::Read(std::uint16_t& tag, Variant& value, ShapeBytes* shape)
{
    const std::size_t begin = position_;
    value.Clear();
    if (shape)
        *shape = {};
    RETURN_HR_IF(E_INVALIDARG, !Take(&tag, sizeof tag));
    // An unlisted tag is treated like the null tag: only its 2 bytes are consumed and the value
    // stays empty. The next read starts right after it.
    const TagForm* form = tag == kNullTag ? nullptr : FormOf(tag);
    if (!form)
        return S_OK;
    const HRESULT read = Boundary([&]() -> HRESULT {
        if (!shape || tag != kavoFieldTypeGeometry)
            return form->read(*this, value);
        // Bytes that are the form of a shape of their type stand for it.
        std::int32_t type = 0;
        const BYTE* start = nullptr;
        std::uint32_t size = 0;
        RETURN_IF_FAILED(ReadShapeRun(*this, type, start, size));
        kavoGeometryType kind = kavoGeometryNull;
        // The type in the header must match the one found in the bytes. If a record says point but
        // holds a polygon's WKB, it goes on to MakeGeometry.
        if (platform::geometry::IsShapeFormWkb(start, size, kind) && kind == type) {
            *shape = {start, size};
            return S_OK;
        }
        return MakeGeometry(type, start, size, value);
    });
    if (FAILED(read)) {
        value.Clear();
        // For an unmade shape the run has already been consumed, so the cursor stays behind it and
        // the caller can go on. After other failures the start of the next record is unknown, and
        // the cursor returns to the tag.
        if (read != kGeometryUnmade)
            position_ = begin;
    }
    return read;
}

} // namespace kavo::packed
