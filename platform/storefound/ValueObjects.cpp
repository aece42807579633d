// The object values of rows: blobs as memory blobs, shapes as the geometry
// library's shapes, timestamps with offset as date-with-offset objects; and
// their bytes and dates for the writers and the record sets that keep
// plain values.
#include "StorefoundObjects.h"

#include "com/errors.h"
#include "com/stream.h"
#include "geometry/ShapeExport.h"
#include "geometry/ShapeParts.h"
#include "oxbase/MemoryBlob.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/DateWithOffset.h"

#include <limits>

namespace storefound {
namespace {

// Clear runs first so that whatever the variant still held is released before its fields are
// overwritten. detach then hands the object's reference to the variant with no further count, so
// the variant becomes its owner.
void HoldObject(ComPtr<IUnknown> object, Variant& value)
{
    value.Clear();
    value.get().vt = VT_UNKNOWN;
    value.get().punkVal = object.detach();
}

IUnknown* ObjectOf(const VARIANT& value) noexcept
{
    return value.vt == VT_UNKNOWN || value.vt == VT_DISPATCH ? value.punkVal : nullptr;
}

// Collects the whole stream from its start, whatever position an earlier reader left it at. A
// short read is taken as the end: 10000 bytes come as 4096, 4096 and 1808, while exactly 8192
// bytes need a third read that gives 0.
HRESULT StreamBytes(IStream* stream, std::vector<BYTE>& bytes)
{
    LARGE_INTEGER start{};
    RETURN_IF_FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr));
    BYTE buffer[4096];
    while (true) {
        ULONG read = 0;
        RETURN_IF_FAILED(stream->Read(buffer, sizeof buffer, &read));
        bytes.insert(bytes.end(), buffer, buffer + read);
        // Tested after each block, so that a finished result is at most 0x7FFFFFFF bytes and its
        // size fits the ULONG that PlainValue casts it to.
        RETURN_HR_IF(E_OUTOFMEMORY, bytes.size() > 0x7FFFFFFF);
        if (read < sizeof buffer)
            return S_OK;
    }
}

} // namespace

// Asks the object for its faces in a fixed order: stream, memory blob, shape. The first one it has
// decides the result, and a value with none of them, or with no object at all, is E_FAIL.
HRESULT ObjectValueBytes(const VARIANT& value, std::vector<BYTE>& bytes)
{
    bytes.clear();
    IUnknown* object = ObjectOf(value);
    RETURN_HR_IF_NULL(E_FAIL, object);
    if (auto stream = QueryAs<IStream>(object))
        return StreamBytes(stream.get(), bytes);
    if (auto blob = QueryAs<IMemoryBlob>(object)) {
        BYTE* data = nullptr;
        ULONG size = 0;
        RETURN_IF_FAILED(blob->get_Memory(&data, &size));
        // A null pointer is accepted only together with size 0, which is an empty blob and gives
        // empty bytes.
        RETURN_HR_IF(E_FAIL, !data && size != 0);
        bytes.assign(data, data + size);
        return S_OK;
    }
    if (auto shape = QueryAs<IShapeExport>(object)) {
        LONG size = 0;
        RETURN_IF_FAILED(shape->get_ExportSize(kWkbExportFlags, &size));
        bytes.resize(static_cast<std::size_t>(size));
        LONG written = 0;
        RETURN_IF_FAILED(shape->ExportShape(kWkbExportFlags, size, bytes.data(), &written));
        // The size asked for beforehand only sets the buffer; the count that was really written
        // decides the final length.
        bytes.resize(static_cast<std::size_t>(written));
        return S_OK;
    }
    return E_FAIL;
}

HRESULT BlobValueOf(const BYTE* bytes, std::size_t size, Variant& value)
{
    RETURN_HR_IF(E_OUTOFMEMORY, size > std::numeric_limits<ULONG>::max());
    ComPtr<IMemoryBlob> blob;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_MemoryBlob, blob));
    RETURN_HR_IF_NULL(E_FAIL, blob);
    RETURN_IF_FAILED(blob->LoadFromMemory(const_cast<BYTE*>(bytes), static_cast<ULONG>(size)));
    // The new ComPtr takes a second reference for the variant, as blob gives up its own on return.
    // Since this is the last step, a failure above leaves value as it was.
    HoldObject(ComPtr<IUnknown>(blob.get()), value);
    return S_OK;
}

HRESULT ShapeValueOfWkb(const BYTE* bytes, std::size_t size, ISpatialReference* spatialReference, Variant& value)
{
    ComPtr<IGeometry> shape;
    if (SUCCEEDED(platform::geometry::MakeShapeOfWkb(bytes, size, spatialReference, shape.put()))) {
        HoldObject(ComPtr<IUnknown>(shape.get()), value);
        return S_OK;
    }
    // A geometry no shape kind holds keeps its WKB.
    RETURN_HR_IF(E_OUTOFMEMORY, size > std::numeric_limits<ULONG>::max());
    ComPtr<IStream> stream;
    RETURN_IF_FAILED(CreateMemoryStreamOnBytes(bytes, static_cast<ULONG>(size), stream.put()));
    HoldObject(ComPtr<IUnknown>(stream.get()), value);
    return S_OK;
}

HRESULT DateWithOffsetValue(DATE date, SHORT offset, Variant& value)
{
    ComPtr<IDateWithOffset> made;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_DateWithOffset, made));
    RETURN_HR_IF_NULL(E_FAIL, made);
    RETURN_IF_FAILED(made->put_Date(date));
    RETURN_IF_FAILED(made->put_Offset(offset));
    HoldObject(ComPtr<IUnknown>(made.get()), value);
    return S_OK;
}

HRESULT DateAndOffsetOf(const VARIANT& value, DATE& date, SHORT& offset)
{
    // Set before the branch, because a value that is no date-with-offset object has no offset to
    // give and is reported with 0.
    offset = 0;
    if (auto stamp = QueryAs<IDateWithOffset>(ObjectOf(value))) {
        RETURN_IF_FAILED(stamp->get_Date(&date));
        return stamp->get_Offset(&offset);
    }
    Variant converted;
    RETURN_IF_FAILED(Variant(value).ChangeTypeTo(converted, VT_DATE, true));
    date = converted.get().date;
    return S_OK;
}

// Turns an object value into a plain one in place: a date with offset becomes a VT_DATE without
// its offset, a blob or shape becomes a stream of its bytes. Streams, values without an object and
// objects of unknown kinds stay as they are, with S_OK.
HRESULT PlainValue(Variant& value)
{
    IUnknown* object = ObjectOf(value.get());
    if (!object || QueryAs<IStream>(object))
        return S_OK;
    if (auto stamp = QueryAs<IDateWithOffset>(object)) {
        DATE date = 0;
        RETURN_IF_FAILED(stamp->get_Date(&date));
        value = Variant::FromDate(date);
        return S_OK;
    }
    std::vector<BYTE> bytes;
    if (FAILED(ObjectValueBytes(value.get(), bytes)))
        return S_OK;
    ComPtr<IStream> stream;
    RETURN_IF_FAILED(CreateMemoryStreamOnBytes(bytes.data(), static_cast<ULONG>(bytes.size()), stream.put()));
    HoldObject(ComPtr<IUnknown>(stream.get()), value);
    return S_OK;
}

} // namespace storefound
