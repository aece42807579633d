// Feeds arbitrary bytes to the packed row reader and to the unpacking of
// rows. The reader reads records until the end or the first refusal; a
// refused record leaves the reader where it began, nothing is read past the
// end, and every value read packs again to exactly the bytes it was read
// from. The input's first bytes also give a row count, a field map and a
// shape field for unpacking the rest into an in-memory feature class of
// every field type; whatever rows that inserts pack, unpack into a second
// such table and pack again to the same records (object ids aside).
#include "FuzzTarget.h"
#include "RowFuzzing.h"

#include "com/safearray.h"
#include "oxbase/LongArray.h"
#include "storefound/StorefoundTypes.h"
#include "utilities/outputs/PackedRows.h"

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace kavo;

// Records of every form, one row each, as the packer writes them.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    const std::pair<LONG, Variant> values[] = {
        {kavoFieldTypeSmallInteger, Variant::FromI2(5)},
        {kavoFieldTypeInteger, Variant::FromI4(-7)},
        {kavoFieldTypeSingle, Variant::FromR4(1.5f)},
        {kavoFieldTypeDouble, Variant::FromR8(2.25)},
        {kavoFieldTypeString, Variant::FromString(L"ab\u00e9")},
        {kavoFieldTypeDate, Variant::FromDate(43832.5)},
        {kavoFieldTypeOID, Variant::FromI4(3)},
        {kavoFieldTypeGUID, Variant::FromString(L"{00000000-0000-0000-0000-000000000000}")},
        {kavoFieldTypeBigInteger, Variant::FromI8(1LL << 40)},
        {kavoFieldTypeTimestampOffset, Variant::FromDate(2.0)},
        {kavoFieldTypeInteger, Variant::Null()},
    };
    std::vector<BYTE> all;
    for (const auto& [type, value] : values) {
        std::vector<BYTE> one;
        packed::WriteRecord(one, type, value.get());
        all.insert(all.end(), one.begin(), one.end());
        seeds.Add(Bytes(one.begin(), one.end()));
    }
    seeds.Add(Bytes(all.begin(), all.end()));
    // Rows of the unpacking's table: a header of one row, no map and shape
    // field 1, then a row of every field type.
    std::vector<BYTE> row = {1, 0, 1};
    packed::WriteRecord(row, kavoFieldTypeOID, Variant::FromI4(1).get());
    packed::WriteRecord(row, kavoFieldTypeGeometry, Variant::Null().get());
    for (const LONG type : rowfuzzing::kAttributeTypes) {
        const auto given = std::find_if(std::begin(values), std::end(values),
                                        [type](const auto& entry) { return entry.first == type; });
        packed::WriteRecord(row, type, given != std::end(values) ? given->second.get() : Variant::Null().get());
    }
    seeds.Add(Bytes(row.begin(), row.end()));
    seeds.Word(Bytes{0xFF, 0xFF});
}

namespace {

bool RepacksExactly(std::uint16_t tag)
{
    switch (tag) {
    case kavoFieldTypeGeometry:
    case kavoFieldTypeBlob:
    case kavoFieldTypeTimestampOffset:
        return false;
    default:
        return tag <= kavoFieldTypeTimeOnly && tag != kavoFieldTypeRaster;
    }
}

} // namespace

Variant BytesVariant(const BYTE* data, std::size_t size)
{
    Variant made;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(size));
    FUZZ_CHECK(array != nullptr);
    void* target = nullptr;
    FUZZ_CHECK(SUCCEEDED(SafeArrayAccessData(array, &target)));
    if (size != 0)
        std::memcpy(target, data, size);
    SafeArrayUnaccessData(array);
    made.get().vt = VT_ARRAY | VT_UI1;
    made.get().parray = array;
    return made;
}

std::vector<BYTE> PackedBytesOf(const VARIANT& value)
{
    FUZZ_CHECK(value.vt == (VT_ARRAY | VT_UI1));
    LONG upper = -1;
    SafeArrayGetUBound(value.parray, 1, &upper);
    void* data = nullptr;
    FUZZ_CHECK(SUCCEEDED(SafeArrayAccessData(value.parray, &data)));
    std::vector<BYTE> bytes(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + (upper + 1));
    SafeArrayUnaccessData(value.parray);
    return bytes;
}

// Every row of the table packed: the records, each as its bytes.
std::vector<std::vector<BYTE>> PackedRecords(ITable* table, LONG rows)
{
    ComPtr<ICursor> cursor;
    FUZZ_CHECK(SUCCEEDED(table->Search(nullptr, VARIANT_FALSE, cursor.put())));
    LONG packedRows = 0;
    Variant bytes;
    FUZZ_CHECK(SUCCEEDED(rowfuzzing::Utilities()->PackRowsToBytes(cursor.get(), rows, &packedRows, bytes.put())));
    const std::vector<BYTE> all = PackedBytesOf(bytes.get());
    std::vector<std::vector<BYTE>> records;
    packed::RecordReader reader(all.data(), all.size());
    while (!reader.AtEnd()) {
        const std::size_t begin = reader.position();
        std::uint16_t tag = 0;
        Variant value;
        FUZZ_CHECK(SUCCEEDED(reader.Read(tag, value)));
        records.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(begin),
                             all.begin() + static_cast<std::ptrdiff_t>(reader.position()));
    }
    FUZZ_CHECK(records.size() == static_cast<std::size_t>(packedRows) * rowfuzzing::kFieldCount);
    return records;
}

HRESULT Unpack(ITable* table, LONG shapeField, const BYTE* data, std::size_t size, LONG rows)
{
    ComPtr<ICursor> insert;
    FUZZ_CHECK(SUCCEEDED(table->Insert(VARIANT_TRUE, insert.put())));
    ComPtr<IRowBuffer> buffer;
    FUZZ_CHECK(SUCCEEDED(table->CreateRowBuffer(buffer.put())));
    Variant bytes = BytesVariant(data, size);
    return rowfuzzing::Utilities()->UnpackRowsFromBytes(insert.get(), buffer.get(), shapeField, &bytes.get(), rows);
}

// The input's header: rows (1 to 8), a map of that many entries (-2 to
// the field count) or none, the shape field; the rest is unpacked.
void UnpackInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return;
    const LONG rows = 1 + data[0] % 8;
    const std::size_t mapCount = data[1] % 24;
    const LONG shapeField = static_cast<LONG>(data[2] % (rowfuzzing::kFieldCount + 3)) - 2;
    std::size_t at = 3;
    if (size - at < mapCount)
        return;
    ComPtr<ILongArray> map;
    if (mapCount != 0) {
        FUZZ_CHECK(SUCCEEDED(OxCreateInstance(CLSID_LongArray, map)) && map);
        for (std::size_t i = 0; i < mapCount; ++i)
            map->Add(static_cast<LONG>(data[at + i] % (rowfuzzing::kFieldCount + 3)) - 2);
        at += mapCount;
    }
    IGPUtilities4* utilities = rowfuzzing::Utilities();
    FUZZ_CHECK(SUCCEEDED(utilities->putref_UnpackFieldMap(map.get())));
    ComPtr<ITable> first = rowfuzzing::EveryTypeTable();
    (void)Unpack(first.get(), shapeField, data + at, size - at, rows);
    FUZZ_CHECK(SUCCEEDED(utilities->putref_UnpackFieldMap(nullptr)));

    const auto records = PackedRecords(first.get(), 100);
    std::vector<BYTE> again;
    for (const auto& record : records)
        again.insert(again.end(), record.begin(), record.end());
    const auto filled = static_cast<LONG>(records.size() / rowfuzzing::kFieldCount);
    ComPtr<ITable> second = rowfuzzing::EveryTypeTable();
    if (filled > 0)
        FUZZ_CHECK(SUCCEEDED(Unpack(second.get(), 1, again.data(), again.size(), filled)));
    const auto repacked = PackedRecords(second.get(), 100);
    FUZZ_CHECK(repacked.size() == records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        FUZZ_CHECK(i % rowfuzzing::kFieldCount == 0 || repacked[i] == records[i]);
    rowfuzzing::Drop(first.get());
    rowfuzzing::Drop(second.get());
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    UnpackInput(data, size);
    packed::RecordReader reader(data, size);
    while (!reader.AtEnd()) {
        const std::size_t begin = reader.position();
        std::uint16_t tag = 0;
        Variant value;
        const HRESULT read = reader.Read(tag, value);
        FUZZ_CHECK(reader.position() <= size);
        if (FAILED(read) && read != packed::kGeometryUnmade) {
            FUZZ_CHECK(reader.position() == begin);
            break;
        }
        FUZZ_CHECK(reader.position() > begin);
        if (SUCCEEDED(read) && !value.IsEmpty() && RepacksExactly(tag)) {
            std::vector<BYTE> again;
            packed::WriteRecord(again, tag, value.get());
            FUZZ_CHECK(again.size() == reader.position() - begin);
            FUZZ_CHECK(std::memcmp(again.data(), data + begin, again.size()) == 0);
        }
    }
    return 0;
}
