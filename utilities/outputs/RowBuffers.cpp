// The row buffers: a row's values copied straight out of and into its value
// storage, blocks of rows read from a cursor, rows packed into one byte
// array, and an object array callers collect into.
#include "utilities/core/GPUtilities.h"

#include "com/errors.h"
#include "com/safearray.h"
#include "geometry/Geometry.h"
#include "oxbase/MemoryBlob.h"
#include "oxbase/Variant.h"
#include "storefound/IField.h"
#include "storefound/IRowValueStorage.h"
#include "storefound/ITable.h"
#include "storefound/StorefoundTypes.h"
#include "tables/CopyObjectThroughStream.h"
#include "utilities/core/CreateMember.h"
#include "utilities/outputs/PackedRows.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace kavo {
namespace {

// A row's storage seen through a memory blob, which keeps the row alive
// while it is held.
struct RowStorage {
    ComPtr<IMemoryBlob> blob;
    RowValueEntry* entries = nullptr;
    std::size_t count = 0;

    bool Empty() const noexcept { return !entries || count == 0; }
};

// A row's entries as they stand when it keeps its shape as bytes (shape
// then tells where they are), else through its memory blob.
struct HeldRow {
    RowStorage storage;
    LONG shapeField = -1;
    packed::ShapeBytes shape;
    bool shapeHeld = false; // the shape field's entry stands for the bytes in shape
};

HRESULT StorageOf(IUnknown* row, RowStorage& storage)
{
    auto face = QueryAs<IRowValueStorage>(row);
    RETURN_HR_IF(E_INVALIDARG, !face);
    RETURN_IF_FAILED(OxCreateInstance(CLSID_MemoryBlob, storage.blob));
    RETURN_HR_IF_NULL(E_FAIL, storage.blob);
    RETURN_IF_FAILED(face->FillMemoryBlob(storage.blob.get()));
    BYTE* data = nullptr;
    ULONG size = 0;
    RETURN_IF_FAILED(storage.blob->get_Memory(&data, &size));
    storage.entries = reinterpret_cast<RowValueEntry*>(data);
    storage.count = size / sizeof(RowValueEntry);
    return S_OK;
}

HRESULT HeldRowOf(IUnknown* row, HeldRow& held)
{
    held = {};
    if (const auto face = QueryAs<IRowShapeBytes>(row)) {
        RowValueEntry* entries = nullptr;
        ULONG count = 0;
        const BYTE* wkb = nullptr;
        ULONG size = 0;
        const HRESULT peeked = face->ShapeEntries(&entries, &count, &held.shapeField, &wkb, &size);
        if (SUCCEEDED(peeked)) {
            held.storage.entries = entries;
            held.storage.count = count;
            held.shapeHeld = peeked == S_OK;
            held.shape = {wkb, size};
            return S_OK;
        }
    }
    return StorageOf(row, held.storage);
}

// The field count of a row's or a cursor's fields; E_FAIL without them.
template <class Source>
HRESULT FieldsOf(Source* source, ComPtr<IFields>& fields, LONG& count)
{
    RETURN_FAIL_IF_FAILED(source->get_Fields(fields.put()));
    RETURN_HR_IF_NULL(E_FAIL, fields);
    RETURN_FAIL_IF_FAILED(fields->get_FieldCount(&count));
    return S_OK;
}

// The number of a row's fields; E_FAIL for a row without any.
HRESULT RowFieldCount(IRow* row, LONG& count)
{
    ComPtr<IFields> fields;
    RETURN_IF_FAILED(FieldsOf(row, fields, count));
    RETURN_HR_IF(E_FAIL, count < 1);
    return S_OK;
}

// A row's stored values and its field count: E_FAIL for a row that keeps
// no values or has no fields.
HRESULT StoredRow(IRow* row, RowStorage& storage, LONG& count)
{
    RETURN_IF_FAILED(StorageOf(row, storage));
    RETURN_HR_IF(E_FAIL, storage.Empty());
    return RowFieldCount(row, count);
}

// An array of count values, each VT_EMPTY, from the C runtime's heap.
VARIANT* AllocValues(std::size_t count) noexcept
{
    if (count == 0 || count > std::numeric_limits<std::size_t>::max() / sizeof(VARIANT))
        return nullptr;
    auto* values = static_cast<VARIANT*>(std::malloc(count * sizeof(VARIANT)));
    if (values)
        for (std::size_t i = 0; i < count; ++i)
            VariantInit(&values[i]);
    return values;
}

void FreeValues(VARIANT* values, std::size_t count) noexcept
{
    if (!values)
        return;
    for (std::size_t i = 0; i < count; ++i)
        VariantClear(&values[i]);
    std::free(values);
}

// N × field count, or 0 when the product does not fit.
std::size_t BlockSize(LONG rows, LONG fields) noexcept
{
    if (rows < 1 || fields < 1)
        return 0;
    const auto product = static_cast<unsigned long long>(rows) * static_cast<unsigned long long>(fields);
    return product > std::numeric_limits<std::size_t>::max() / sizeof(VARIANT) ? 0 : static_cast<std::size_t>(product);
}

// The field count of the cursor and the values a block of rowCount rows of
// them holds: E_FAIL for a cursor without fields, E_OUTOFMEMORY for a block
// too large to address.
HRESULT BlockOf(ICursor* cursor, LONG rowCount, LONG& count, std::size_t& size)
{
    ComPtr<IFields> fields;
    RETURN_IF_FAILED(FieldsOf(cursor, fields, count));
    size = BlockSize(rowCount, count);
    RETURN_HR_IF(count < 1 ? E_FAIL : E_OUTOFMEMORY, size == 0);
    return S_OK;
}

// A copy of a stored value; an object is copied through its stream form,
// or kept itself when it has none.
HRESULT CopyValue(const VARIANT& source, VARIANT& target)
{
    if ((source.vt == VT_UNKNOWN || source.vt == VT_DISPATCH) && source.punkVal) {
        ComPtr<IUnknown> copy;
        if (SUCCEEDED(CopyObjectThroughStream(source.punkVal, copy.put())) && copy) {
            VariantClear(&target);
            target.vt = VT_UNKNOWN;
            target.punkVal = copy.detach();
            return S_OK;
        }
    }
    return VariantCopy(&target, &source);
}

HRESULT CopyEntries(const RowStorage& storage, VARIANT* values, std::size_t count)
{
    const std::size_t shared = std::min(count, storage.count);
    for (std::size_t i = 0; i < shared; ++i)
        RETURN_IF_FAILED(CopyValue(storage.entries[i].value, values[i]));
    return S_OK;
}

// Writes a value into an entry the way bulk writers do: cleared, data word
// zeroed, copied in, marked set.
HRESULT WriteEntry(RowValueEntry& entry, const VARIANT& value)
{
    VariantClear(&entry.value);
    entry.value.llVal = 0;
    RETURN_IF_FAILED(VariantCopy(&entry.value, &value));
    entry.setMarker = 1;
    return S_OK;
}

ComPtr<IGeometry> GeometryOf(const VARIANT& value)
{
    if ((value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH) || !value.punkVal)
        return {};
    return QueryAs<IGeometry>(value.punkVal);
}

// Writes a row's values into its storage: a shape at the shape field goes
// to the row through its feature buffer (when it has one), every other value
// that is not VT_EMPTY into its entry.
HRESULT WriteValues(const RowStorage& storage, IFeatureBuffer* featureBuffer, LONG shapeField, const VARIANT* values,
                    std::size_t count)
{
    const std::size_t shared = std::min(count, storage.count);
    for (std::size_t i = 0; i < shared; ++i) {
        const VARIANT& value = values[i];
        if (value.vt == VT_EMPTY)
            continue;
        if (static_cast<LONG>(i) == shapeField && featureBuffer)
            if (const ComPtr<IGeometry> shape = GeometryOf(value)) {
                RETURN_IF_FAILED(featureBuffer->putref_Shape(shape.get()));
                continue;
            }
        RETURN_IF_FAILED(WriteEntry(storage.entries[i], value));
    }
    return S_OK;
}

// Whether any of the fields holds global ids: such rows are inserted
// through the cursor's alternative insert, which keeps them.
bool HasGlobalIdField(IFields* fields, LONG count)
{
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IField> field;
        LONG type = 0;
        if (SUCCEEDED(fields->get_Field(i, field.put())) && field && SUCCEEDED(field->get_Type(&type)) &&
            type == kavoFieldTypeGlobalID)
            return true;
    }
    return false;
}

// The insert a row block or packed rows go through.
class RowInserter {
public:
    RowInserter(ICursor* cursor, IFields* fields, LONG count) : cursor_(cursor)
    {
        if (auto alternative = QueryAs<ICursorAlternativeInsert>(cursor); alternative && HasGlobalIdField(fields, count))
            alternative_ = std::move(alternative);
    }
    HRESULT Insert(IRowBuffer* buffer)
    {
        Variant id;
        return alternative_ ? alternative_->InsertRowBuffer(buffer, id.put()) : cursor_->InsertRow(buffer, id.put());
    }

private:
    ICursor* cursor_;
    ComPtr<ICursorAlternativeInsert> alternative_;
};

// The packing facts of a cursor's fields.
struct PackedField {
    LONG type = packed::kNullTag;
    LONG length = 0;
};

// The bytes a shape field's shapes are guessed to take: 40 a vertex, 2
// vertices for points, 250 for other kinds, 100 when the kind is not known.
std::size_t ShapeEstimate(IField* field)
{
    ComPtr<IGeometryDef> definition;
    LONG type = kavoGeometryNull;
    std::size_t points = 100;
    if (SUCCEEDED(field->get_GeometryDef(definition.put())) && definition &&
        SUCCEEDED(definition->get_GeometryType(&type)))
        points = type == kavoGeometryPoint ? 2 : 250;
    return 40 * points + 8;
}

HRESULT PackedFieldsOf(IFields* fields, LONG count, std::vector<PackedField>& packedFields, std::size_t& estimate)
{
    packedFields.assign(static_cast<std::size_t>(count), {});
    estimate = 0;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IField> field;
        PackedField& packedField = packedFields[static_cast<std::size_t>(i)];
        estimate += 2;
        if (FAILED(fields->get_Field(i, field.put())) || !field || FAILED(field->get_Type(&packedField.type)))
            continue;
        (void)field->get_Length(&packedField.length);
        const auto length = static_cast<std::size_t>(std::max<LONG>(packedField.length, 0));
        switch (packedField.type) {
        case kavoFieldTypeSmallInteger:
            estimate += 2;
            break;
        case kavoFieldTypeInteger:
        case kavoFieldTypeSingle:
            estimate += 4;
            break;
        case kavoFieldTypeString:
            estimate += 1027;
            break;
        case kavoFieldTypeGUID:
        case kavoFieldTypeGlobalID:
            estimate += 154;
            break;
        case kavoFieldTypeXML:
            estimate += length + 4;
            break;
        case kavoFieldTypeTimestampOffset:
            estimate += 10;
            break;
        case kavoFieldTypeBlob:
            estimate += length ? length : 1000000;
            break;
        case kavoFieldTypeGeometry:
            estimate += ShapeEstimate(field.get());
            break;
        case kavoFieldTypeRaster:
            break;
        default:
            estimate += 8;
            break;
        }
    }
    return S_OK;
}

// A shape field index is -1 (none) or one of the fields.
bool ValidShapeField(LONG shapeField, LONG count) noexcept { return shapeField >= -1 && shapeField < count; }

// The packed bytes of a VT_ARRAY | VT_UI1 variant of one dimension, held
// for the call.
class PackedBytes {
public:
    ~PackedBytes()
    {
        if (array_)
            SafeArrayUnaccessData(array_);
    }
    HRESULT Access(const VARIANT& bytes)
    {
        RETURN_HR_IF(E_INVALIDARG, bytes.vt != (VT_ARRAY | VT_UI1) || !bytes.parray);
        RETURN_HR_IF(E_INVALIDARG, SafeArrayGetDim(bytes.parray) != 1);
        LONG lower = 0;
        LONG upper = -1;
        RETURN_IF_FAILED(SafeArrayGetLBound(bytes.parray, 1, &lower));
        RETURN_IF_FAILED(SafeArrayGetUBound(bytes.parray, 1, &upper));
        void* data = nullptr;
        RETURN_IF_FAILED(SafeArrayAccessData(bytes.parray, &data));
        array_ = bytes.parray;
        data_ = static_cast<const BYTE*>(data);
        size_ = upper >= lower ? static_cast<std::size_t>(static_cast<long long>(upper) - lower + 1) : 0;
        return S_OK;
    }
    const BYTE* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

private:
    SAFEARRAY* array_ = nullptr;
    const BYTE* data_ = nullptr;
    std::size_t size_ = 0;
};

// One packed record read for a target field (-1: dropped).
struct ReadRecord {
    LONG target = -1;
    std::uint16_t tag = 0;
    Variant value;
    packed::ShapeBytes shape; // a shape's bytes standing for it
};

// The buffer's first size is only a guess from the fields; the bytes grow
// as records need, so a large text or blob never runs past them.
constexpr std::size_t kMostReserved = std::size_t(64) << 20;

} // namespace

HRESULT GPUtilities::GetRowValueStorage(IRow* row, void** storage)
{
    RETURN_HR_IF(E_POINTER, !row || !storage);
    *storage = nullptr;
    RowStorage held;
    RETURN_IF_FAILED(StorageOf(row, held));
    RETURN_HR_IF(E_FAIL, held.Empty());
    *storage = held.entries;
    return S_OK;
}

HRESULT GPUtilities::CopyRowValues(IRow* row, VARIANT** values)
{
    RETURN_HR_IF(E_POINTER, !row || !values);
    *values = nullptr;
    return Boundary([&]() -> HRESULT {
        RowStorage storage;
        LONG count = 0;
        RETURN_IF_FAILED(StoredRow(row, storage, count));
        VARIANT* made = AllocValues(static_cast<std::size_t>(count));
        RETURN_HR_IF_NULL(E_OUTOFMEMORY, made);
        if (const HRESULT copied = CopyEntries(storage, made, static_cast<std::size_t>(count)); FAILED(copied)) {
            FreeValues(made, static_cast<std::size_t>(count));
            return copied;
        }
        *values = made;
        return S_OK;
    });
}

HRESULT GPUtilities::SetRowValues(IRow* row, LONG shapeField, VARIANT* values)
{
    RETURN_HR_IF(E_POINTER, !row || !values);
    return Boundary([&]() -> HRESULT {
        RowStorage storage;
        LONG count = 0;
        RETURN_IF_FAILED(StoredRow(row, storage, count));
        RETURN_HR_IF(E_INVALIDARG, !ValidShapeField(shapeField, count));
        const auto featureBuffer = QueryAs<IFeatureBuffer>(row);
        return WriteValues(storage, featureBuffer.get(), shapeField, values, static_cast<std::size_t>(count));
    });
}

HRESULT GPUtilities::AllocRowValues(IRow* row, VARIANT** values)
{
    RETURN_HR_IF(E_POINTER, !row || !values);
    *values = nullptr;
    LONG count = 0;
    RETURN_IF_FAILED(RowFieldCount(row, count));
    *values = AllocValues(static_cast<std::size_t>(count));
    return *values ? S_OK : E_OUTOFMEMORY;
}

HRESULT GPUtilities::FreeRowValues(IRow* row, VARIANT* values)
{
    RETURN_HR_IF(E_POINTER, !row || !values);
    LONG count = 0;
    RETURN_IF_FAILED(RowFieldCount(row, count));
    FreeValues(values, static_cast<std::size_t>(count));
    return S_OK;
}

HRESULT GPUtilities::ReadRowBlock(ICursor* cursor, LONG rowCount, VARIANT** block, LONG* rowsRead)
{
    RETURN_HR_IF(E_POINTER, !cursor || !block || !rowsRead);
    *block = nullptr;
    *rowsRead = 0;
    if (rowCount < 1)
        return S_FALSE;
    return Boundary([&]() -> HRESULT {
        LONG count = 0;
        std::size_t size = 0;
        RETURN_IF_FAILED(BlockOf(cursor, rowCount, count, size));
        // Every slot starts VT_EMPTY, so a block cut short frees cleanly.
        VARIANT* made = AllocValues(size);
        RETURN_HR_IF_NULL(E_OUTOFMEMORY, made);
        LONG read = 0;
        const HRESULT filled = Boundary([&]() -> HRESULT {
            while (read < rowCount) {
                ComPtr<IRow> row;
                if (cursor->NextRow(row.put()) != S_OK || !row)
                    break;
                RowStorage storage;
                if (FAILED(StorageOf(row.get(), storage)) || storage.Empty())
                    break;
                RETURN_IF_FAILED(CopyEntries(storage, made + static_cast<std::size_t>(read) * count,
                                             static_cast<std::size_t>(count)));
                ++read;
            }
            return S_OK;
        });
        if (FAILED(filled)) {
            FreeValues(made, size);
            return filled;
        }
        *block = made;
        *rowsRead = read;
        return S_OK;
    });
}

HRESULT GPUtilities::AllocRowBlock(ICursor* cursor, LONG rowCount, VARIANT** block)
{
    RETURN_HR_IF(E_POINTER, !cursor || !block);
    *block = nullptr;
    if (rowCount < 1)
        return S_FALSE;
    LONG count = 0;
    std::size_t size = 0;
    RETURN_IF_FAILED(BlockOf(cursor, rowCount, count, size));
    *block = AllocValues(size);
    return *block ? S_OK : E_OUTOFMEMORY;
}

HRESULT GPUtilities::FreeRowBlock(ICursor* cursor, VARIANT* block, LONG rowCount)
{
    RETURN_HR_IF(E_POINTER, !cursor || !block);
    if (rowCount < 1)
        return S_FALSE;
    // No block that was made is too large; such a count is not a block's.
    LONG count = 0;
    std::size_t size = 0;
    RETURN_FAIL_IF_FAILED(BlockOf(cursor, rowCount, count, size));
    FreeValues(block, size);
    return S_OK;
}

HRESULT GPUtilities::PackRowsToBytes(ICursor* cursor, LONG rowCount, LONG* rowsPacked, VARIANT* bytes)
{
    RETURN_HR_IF(E_POINTER, !cursor || !rowsPacked || !bytes);
    *rowsPacked = 0;
    if (rowCount < 1)
        return S_FALSE;
    return Boundary([&]() -> HRESULT {
        ComPtr<IFields> fields;
        LONG count = 0;
        RETURN_IF_FAILED(FieldsOf(cursor, fields, count));
        std::vector<PackedField> packedFields;
        std::size_t estimate = 0;
        RETURN_IF_FAILED(PackedFieldsOf(fields.get(), count, packedFields, estimate));
        std::vector<BYTE> packed;
        const std::size_t rows = static_cast<std::size_t>(rowCount) + 10;
        packed.reserve(estimate > kMostReserved / rows ? kMostReserved : estimate * rows);
        LONG done = 0;
        HeldRow held;
        // A row's records; a shape given as bytes goes as they are, false
        // (the row's bytes part written) when they are not its form.
        const auto writeRow = [&](const RowStorage& storage, const packed::ShapeBytes* shape,
                                  std::size_t shapeAt) -> bool {
            for (std::size_t i = 0; i < packedFields.size(); ++i) {
                if (shape && i == shapeAt) {
                    if (shape->size == 0)
                        packed::WriteRecord(packed, packed::kNullTag, VARIANT{});
                    else if (!packed::WriteShapeForm(packed, shape->data, shape->size))
                        return false;
                } else if (i < storage.count) {
                    packed::WriteRecord(packed, packedFields[i].type, storage.entries[i].value);
                } else {
                    packed::WriteRecord(packed, packed::kNullTag, VARIANT{});
                }
            }
            return true;
        };
        while (done < rowCount) {
            ComPtr<IRow> row;
            if (cursor->NextRow(row.put()) != S_OK || !row)
                break;
            if (FAILED(HeldRowOf(row.get(), held)) || held.storage.Empty())
                break;
            if (!held.shapeHeld) {
                writeRow(held.storage, nullptr, 0);
                ++done;
                continue;
            }
            // Shape bytes that are not its form need the shape made: the
            // blob's entries show it.
            const auto shapeAt = static_cast<std::size_t>(held.shapeField);
            const bool shapeField = held.shapeField >= 0 && shapeAt < packedFields.size() &&
                                    packedFields[shapeAt].type == kavoFieldTypeGeometry;
            const std::size_t start = packed.size();
            if (!shapeField || !writeRow(held.storage, &held.shape, shapeAt)) {
                packed.resize(start);
                RowStorage storage;
                if (FAILED(StorageOf(row.get(), storage)) || storage.Empty())
                    break;
                writeRow(storage, nullptr, 0);
            }
            ++done;
        }
        SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(packed.size()));
        RETURN_HR_IF_NULL(E_OUTOFMEMORY, array);
        if (!packed.empty()) {
            void* data = nullptr;
            if (const HRESULT accessed = SafeArrayAccessData(array, &data); FAILED(accessed)) {
                SafeArrayDestroy(array);
                return accessed;
            }
            std::memcpy(data, packed.data(), packed.size());
            SafeArrayUnaccessData(array);
        }
        VariantClear(bytes);
        bytes->vt = VT_ARRAY | VT_UI1;
        bytes->parray = array;
        *rowsPacked = done;
        return S_OK;
    });
}

HRESULT GPUtilities::InsertRowBlock(ICursor* insertCursor, IRowBuffer* buffer, LONG shapeField, VARIANT* block,
                                    LONG rowCount)
{
    RETURN_HR_IF(E_POINTER, !insertCursor || !buffer || !block);
    return Boundary([&]() -> HRESULT {
        RowStorage storage;
        RETURN_IF_FAILED(StorageOf(buffer, storage));
        const auto featureBuffer = QueryAs<IFeatureBuffer>(buffer);
        if (rowCount < 1 || storage.Empty())
            return S_FALSE;
        ComPtr<IFields> fields;
        LONG count = 0;
        RETURN_IF_FAILED(FieldsOf(insertCursor, fields, count));
        RETURN_HR_IF(E_INVALIDARG, !ValidShapeField(shapeField, count));
        RETURN_HR_IF(E_OUTOFMEMORY, count > 0 && BlockSize(rowCount, count) == 0);
        RowInserter inserter(insertCursor, fields.get(), count);
        for (LONG row = 0; row < rowCount; ++row) {
            const VARIANT* values = block + static_cast<std::size_t>(row) * static_cast<std::size_t>(count);
            RETURN_IF_FAILED(WriteValues(storage, featureBuffer.get(), shapeField, values, static_cast<std::size_t>(count)));
            RETURN_IF_FAILED(inserter.Insert(buffer));
        }
        return insertCursor->Flush();
    });
}

HRESULT GPUtilities::UnpackRowsFromBytes(ICursor* insertCursor, IRowBuffer* buffer, LONG shapeField, VARIANT* bytes,
                                         LONG rowCount)
{
    RETURN_HR_IF(E_POINTER, !insertCursor || !buffer || !bytes);
    if (rowCount < 1)
        return S_FALSE;
    return Boundary([&]() -> HRESULT {
        ComPtr<IFields> fields;
        LONG count = 0;
        RETURN_IF_FAILED(FieldsOf(insertCursor, fields, count));
        PackedBytes packedBytes;
        RETURN_IF_FAILED(packedBytes.Access(*bytes));
        // A buffer that keeps shapes as bytes takes them as they are packed.
        HeldRow held;
        RETURN_IF_FAILED(HeldRowOf(buffer, held));
        const RowStorage& storage = held.storage;
        const auto featureBuffer = QueryAs<IFeatureBuffer>(buffer);
        const auto shapeBytesFace = featureBuffer && shapeField != -1 ? QueryAs<IRowShapeBytes>(buffer)
                                                                      : ComPtr<IRowShapeBytes>();
        bool bytesHeld = held.shapeHeld;
        if (storage.Empty())
            return S_FALSE;
        RETURN_HR_IF(E_INVALIDARG, !ValidShapeField(shapeField, count));
        RowInserter inserter(insertCursor, fields.get(), count);

        // Where each packed field goes; every target is checked before a
        // byte is read.
        std::vector<LONG> targets;
        if (ILongArray* map = rowBuffers_.unpackFieldMap.get()) {
            LONG mapped = 0;
            RETURN_IF_FAILED(map->get_Count(&mapped));
            for (LONG i = 0; i < mapped; ++i) {
                LONG target = -1;
                RETURN_IF_FAILED(map->get_Element(i, &target));
                RETURN_HR_IF(E_INVALIDARG, target < -1 || target >= count ||
                                               (target >= 0 && static_cast<std::size_t>(target) >= storage.count));
                targets.push_back(target);
            }
        } else {
            RETURN_HR_IF(E_INVALIDARG, static_cast<std::size_t>(count) > storage.count);
            for (LONG i = 0; i < count; ++i)
                targets.push_back(i);
        }
        std::vector<bool> nullable(static_cast<std::size_t>(count), false);
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IField> field;
            VARIANT_BOOL flag = VARIANT_FALSE;
            if (SUCCEEDED(fields->get_Field(i, field.put())) && field && SUCCEEDED(field->get_IsNullable(&flag)))
                nullable[static_cast<std::size_t>(i)] = flag != VARIANT_FALSE;
        }

        packed::RecordReader reader(packedBytes.data(), packedBytes.size());
        std::vector<ReadRecord> records(targets.size());
        for (LONG row = 0; row < rowCount; ++row) {
            // The whole row is read before any entry changes, so a row cut
            // short or malformed inserts nothing.
            for (std::size_t i = 0; i < targets.size(); ++i) {
                ReadRecord& record = records[i];
                record.target = targets[i];
                RETURN_IF_FAILED(reader.Read(record.tag, record.value, shapeBytesFace ? &record.shape : nullptr));
            }
            // A shape is held as the row's shape, the row's last one winning.
            ComPtr<IGeometry> shape;
            packed::ShapeBytes shapeBytes;
            for (ReadRecord& record : records) {
                if (record.tag != kavoFieldTypeGeometry)
                    continue;
                if (!record.shape.Empty()) {
                    shapeBytes = record.shape;
                    shape.reset();
                } else if (auto read = GeometryOf(record.value.get())) {
                    shape = std::move(read);
                    shapeBytes = {};
                }
                record.value.Clear();
            }
            // Bytes the buffer still holds from an earlier row are made its
            // shape before the entries change, so that a value written to
            // the shape field wins over them as it would over that shape.
            if (bytesHeld && shapeBytes.Empty() && featureBuffer) {
                ComPtr<IGeometry> made;
                RETURN_IF_FAILED(featureBuffer->get_Shape(made.put()));
                bytesHeld = false;
            }
            for (ReadRecord& record : records) {
                if (record.target < 0)
                    continue;
                RowValueEntry& entry = storage.entries[static_cast<std::size_t>(record.target)];
                VariantClear(&entry.value);
                entry.value.llVal = 0;
                if (record.tag == packed::kNullTag) {
                    if (nullable[static_cast<std::size_t>(record.target)])
                        entry.value.vt = VT_NULL;
                    continue;
                }
                record.value.detach(&entry.value);
            }
            if (!shapeBytes.Empty()) {
                RETURN_IF_FAILED(shapeBytesFace->PutShapeBytes(shapeBytes.data, shapeBytes.size));
                bytesHeld = true;
            } else if (shape && featureBuffer && shapeField != -1) {
                RETURN_IF_FAILED(featureBuffer->putref_Shape(shape.get()));
            }
            RETURN_IF_FAILED(inserter.Insert(buffer));
        }
        return insertCursor->Flush();
    });
}

HRESULT GPUtilities::putref_UnpackFieldMap(ILongArray* fieldMap)
{
    if (rowBuffers_.unpackFieldMap.get() != fieldMap)
        rowBuffers_.unpackFieldMap = ComPtr<ILongArray>(fieldMap);
    return S_OK;
}

HRESULT GPUtilities::get_RowArray(IArray** rows)
{
    CLEAR_OUT_OR_RETURN(rows);
    RETURN_HR_IF(E_FAIL, !rowBuffers_.rowArray);
    return rowBuffers_.rowArray.copy_to(rows);
}

HRESULT GPUtilities::AddToRowArray(IUnknown* object)
{
    if (!rowBuffers_.rowArray)
        rowBuffers_.rowArray = CreateMember<IArray>(CLSID_ArrayObject);
    RETURN_HR_IF(E_FAIL, !rowBuffers_.rowArray);
    RETURN_IF_FAILED(rowBuffers_.rowArray->Add(object));
    return S_OK;
}

HRESULT GPUtilities::ClearRowArray()
{
    if (rowBuffers_.rowArray)
        RETURN_IF_FAILED(rowBuffers_.rowArray->RemoveAll());
    return S_OK;
}

} // namespace kavo
