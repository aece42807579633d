#include "utilities/outputs/PackedRows.h"

#include "com/errors.h"
#include "com/utf8.h"
#include "oxbase/MemoryBlob.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/StorefoundTypes.h"
#include "toolrunner/UnixTime.h"
#include "utilities/core/UtilitiesHelpers.h"

#include <cstring>
#include <limits>
#include <string>

namespace kavo::packed {
namespace {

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
    if (value.vt == type) {
        converted = Variant(value);
        return true;
    }
    return SUCCEEDED(Variant(value).ChangeTypeTo(converted, type, true));
}

bool WriteText(std::vector<BYTE>& bytes, std::uint16_t tag, const VARIANT& text)
{
    std::string utf8;
    const std::wstring_view wide(text.bstrVal ? text.bstrVal : L"", text.bstrVal ? SysStringLen(text.bstrVal) : 0);
    if (!Utf8FromWide(wide, utf8))
        return false;
    return AppendRun(bytes, tag, reinterpret_cast<const BYTE*>(utf8.data()), utf8.size());
}

bool WriteFixed(std::vector<BYTE>& bytes, std::uint16_t tag, const VARIANT& value, VARTYPE type, std::size_t width)
{
    Variant converted;
    if (!AsType(value, type, converted))
        return false;
    AppendTag(bytes, tag);
    const auto* data = reinterpret_cast<const BYTE*>(&converted.get().llVal);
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
    Variant text;
    return AsType(value, VT_BSTR, text) && WriteText(bytes, tag, text.get());
}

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

// Shapes go as their byte form, which the geometry objects here do not
// give yet: they pack as not packed.
bool WriteGeometry(std::vector<BYTE>&, std::uint16_t, const VARIANT&) { return false; }

bool WriteBlob(std::vector<BYTE>& bytes, std::uint16_t tag, const VARIANT& value)
{
    ComPtr<IMemoryBlob> blob;
    if (value.vt == VT_UNKNOWN || value.vt == VT_DISPATCH) {
        blob = QueryAs<IMemoryBlob>(value.punkVal);
    } else {
        for (const VARTYPE type : {VARTYPE(VT_DISPATCH), VARTYPE(VT_UNKNOWN)}) {
            Variant object;
            if (!blob && SUCCEEDED(Variant(value).ChangeTypeTo(object, type)) && object.get().punkVal)
                blob = QueryAs<IMemoryBlob>(object.get().punkVal);
        }
    }
    BYTE* data = nullptr;
    ULONG size = 0;
    if (!blob || FAILED(blob->get_Memory(&data, &size)) || (!data && size != 0))
        return false;
    return AppendRun(bytes, tag, data, size);
}

bool WriteValueText(std::vector<BYTE>& bytes, std::uint16_t tag, const VARIANT& value)
{
    Variant text;
    if (FAILED(VariantDateToText(text.put(), &value)) || text.vt() != VT_BSTR)
        return false;
    return WriteText(bytes, tag, text.get());
}

// A timestamp with offset: its date and offset in minutes. The rows here
// hold such values as plain dates, packed with an offset of 0.
bool WriteTimestampOffset(std::vector<BYTE>& bytes, std::uint16_t tag, const VARIANT& value)
{
    LONGLONG seconds = 0;
    if (!UnixTimeOf(value, seconds))
        return false;
    AppendTag(bytes, tag);
    Append(bytes, static_cast<std::int64_t>(seconds));
    Append(bytes, static_cast<std::int16_t>(0));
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
    std::wstring text;
    RETURN_HR_IF(E_INVALIDARG, !WideFromUtf8({reinterpret_cast<const char*>(start), size}, text));
    v = Variant::FromString(text);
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

HRESULT ReadGeometry(RecordReader& r, Variant&)
{
    std::int32_t type = 0;
    RETURN_HR_IF(E_INVALIDARG, !r.Take(&type, sizeof type));
    const BYTE* start = nullptr;
    std::uint32_t size = 0;
    RETURN_IF_FAILED(ReadRun(r, start, size));
    return E_NOTIMPL;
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

// No date-with-offset objects are made here yet: the payload is read and
// the value left empty, as when such an object cannot be made.
HRESULT ReadTimestampOffset(RecordReader& r, Variant& v)
{
    BYTE payload[10];
    RETURN_HR_IF(E_INVALIDARG, !r.Take(payload, sizeof payload));
    v.Clear();
    return S_OK;
}

using Writer = bool (*)(std::vector<BYTE>&, std::uint16_t, const VARIANT&);
using Reader = HRESULT (*)(RecordReader&, Variant&);

struct TagForm {
    LONG fieldType;
    Writer write;
    Reader read;
};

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

void WriteRecord(std::vector<BYTE>& bytes, LONG fieldType, const VARIANT& value)
{
    const TagForm* form = FormOf(fieldType);
    if (!form || value.vt == VT_EMPTY || value.vt == VT_NULL ||
        !form->write(bytes, static_cast<std::uint16_t>(fieldType), value))
        AppendTag(bytes, kNullTag);
}

bool RecordReader::Take(void* out, std::size_t count) noexcept
{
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
    start = data_ + position_;
    position_ += count;
    return true;
}

HRESULT RecordReader::Read(std::uint16_t& tag, Variant& value)
{
    const std::size_t begin = position_;
    value.Clear();
    RETURN_HR_IF(E_INVALIDARG, !Take(&tag, sizeof tag));
    const TagForm* form = tag == kNullTag ? nullptr : FormOf(tag);
    if (!form)
        return S_OK;
    const HRESULT read = Boundary([&] { return form->read(*this, value); });
    if (FAILED(read)) {
        value.Clear();
        if (read != E_NOTIMPL)
            position_ = begin;
    }
    return read;
}

} // namespace kavo::packed
