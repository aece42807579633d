// The row buffers over real tables: a GeoPackage GDAL writes and in-memory
// tables, packed to pinned bytes and read back, blocks read short and freed,
// values written into a row's storage and stored.
#include "com/activation.h"
#include "com/safearray.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/LongArray.h"
#include "oxbase/MemoryBlob.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "storefound/IField.h"
#include "storefound/IRowValueStorage.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/StorefoundTypes.h"
#include "support/UtilitiesObjectFixture.h"
#include "toolrunner/UnixTime.h"
#include "utilities/outputs/PackedRows.h"

#include <gdal.h>
#include <ogr_api.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

std::vector<BYTE> Hex(const char* text)
{
    std::vector<BYTE> bytes;
    for (const char* c = text; *c;) {
        if (*c == ' ') {
            ++c;
            continue;
        }
        bytes.push_back(static_cast<BYTE>(std::stoi(std::string(c, 2), nullptr, 16)));
        c += 2;
    }
    return bytes;
}

std::vector<BYTE> BytesOf(const VARIANT& value)
{
    EXPECT_EQ(VT_ARRAY | VT_UI1, value.vt);
    if (value.vt != (VT_ARRAY | VT_UI1))
        return {};
    LONG upper = -1;
    SafeArrayGetUBound(value.parray, 1, &upper);
    if (upper < 0)
        return {};
    void* data = nullptr;
    SafeArrayAccessData(value.parray, &data);
    std::vector<BYTE> bytes(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + upper + 1);
    SafeArrayUnaccessData(value.parray);
    return bytes;
}

class RowBuffersTest : public UtilitiesObjectTest {
protected:
    void SetUp() override
    {
        UtilitiesObjectTest::SetUp();
        folder_ = std::filesystem::temp_directory_path() /
                  ("rowbuffers-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // A GeoPackage table GDAL writes: a short, a text, a date-time and a big
    // integer; one row of values and one of nulls and an empty text.
    ComPtr<ITable> WrittenTable()
    {
        const std::string path = (folder_ / "readings.gpkg").string();
        GDALAllRegister();
        GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GPKG"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        EXPECT_NE(dataset, nullptr);
        OGRLayerH layer = GDALDatasetCreateLayer(dataset, "readings", nullptr, wkbNone, nullptr);
        OGRFieldDefnH small = OGR_Fld_Create("small", OFTInteger);
        OGR_Fld_SetSubType(small, OFSTInt16);
        OGR_L_CreateField(layer, small, TRUE);
        OGR_Fld_Destroy(small);
        for (auto [name, type] : {std::pair{"text", OFTString}, {"stamp", OFTDateTime}, {"big", OFTInteger64}}) {
            OGRFieldDefnH field = OGR_Fld_Create(name, type);
            OGR_L_CreateField(layer, field, TRUE);
            OGR_Fld_Destroy(field);
        }
        OGRFeatureH first = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldInteger(first, 0, 5);
        OGR_F_SetFieldString(first, 1, "ab");
        OGR_F_SetFieldDateTime(first, 2, 2020, 1, 2, 3, 4, 5, 100);
        OGR_F_SetFieldInteger64(first, 3, 1LL << 40);
        EXPECT_EQ(OGRERR_NONE, OGR_L_CreateFeature(layer, first));
        OGR_F_Destroy(first);
        OGRFeatureH second = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldNull(second, 0);
        OGR_F_SetFieldString(second, 1, "");
        OGR_F_SetFieldNull(second, 2);
        OGR_F_SetFieldNull(second, 3);
        EXPECT_EQ(OGRERR_NONE, OGR_L_CreateFeature(layer, second));
        OGR_F_Destroy(second);
        GDALClose(dataset);
        return OpenTable(CLSID_SqlWorkspaceFactory, folder_ / "readings.gpkg", L"readings");
    }

    static ComPtr<ITable> OpenTable(REFCLSID factoryClass, const std::filesystem::path& path, const wchar_t* name)
    {
        ComPtr<IWorkspaceFactory> factory;
        EXPECT_EQ(S_OK, OxCreateInstance(factoryClass, factory));
        ComPtr<IWorkspace> workspace;
        EXPECT_EQ(S_OK, factory->OpenFromFile(BString(path.wstring()).get(), 0, workspace.put()));
        ComPtr<ITable> table;
        EXPECT_EQ(S_OK, workspace.query<IFeatureWorkspace>()->OpenTable(BString(name).get(), table.put()));
        return table;
    }

    // An in-memory table of the fields (after its object id), rows stored
    // with the values.
    ComPtr<ITable> MemoryTable(const std::vector<std::pair<const wchar_t*, LONG>>& specs,
                               const std::vector<std::vector<Variant>>& rows)
    {
        ComPtr<IWorkspace> workspace;
        EXPECT_EQ(S_OK, Object()->GetInMemoryWorkspace(workspace.put()));
        ComPtr<IFieldsEdit> fields;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_Fields, fields));
        fields->AddField(MakeField(L"OBJECTID", kavoFieldTypeOID).get());
        for (const auto& [name, type] : specs)
            fields->AddField(MakeField(name, type).get());
        ComPtr<ITable> table;
        const std::wstring tableName = L"t" + std::to_wstring(++tables_);
        EXPECT_EQ(S_OK, workspace.query<IFeatureWorkspace>()->CreateTable(BString(tableName).get(),
                                                                         fields.query<IFields>().get(), table.put()));
        for (const auto& values : rows) {
            ComPtr<IRow> row;
            EXPECT_EQ(S_OK, table->CreateRow(row.put()));
            for (std::size_t i = 0; i < values.size(); ++i)
                EXPECT_EQ(S_OK, row->put_Value(static_cast<LONG>(i + 1), values[i].get()));
            EXPECT_EQ(S_OK, row->Store());
        }
        return table;
    }

    static ComPtr<IField> MakeField(const wchar_t* name, LONG type)
    {
        ComPtr<IFieldEdit> field;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_Field, field));
        field->put_Name(BString(name).get());
        field->put_Type(type);
        if (type == kavoFieldTypeString)
            field->put_Length(2000000);
        return field.query<IField>();
    }

    static ComPtr<ICursor> Search(ITable* table)
    {
        ComPtr<ICursor> cursor;
        EXPECT_EQ(S_OK, table->Search(nullptr, VARIANT_FALSE, cursor.put()));
        return cursor;
    }

    std::vector<BYTE> Pack(ITable* table, LONG count, LONG expectedRows)
    {
        LONG packed = -1;
        Variant bytes;
        EXPECT_EQ(S_OK, Object()->PackRowsToBytes(Search(table).get(), count, &packed, bytes.put()));
        EXPECT_EQ(expectedRows, packed);
        return BytesOf(bytes.get());
    }

    std::filesystem::path folder_;
    int tables_ = 0;
};

TEST_F(RowBuffersTest, RowsOfAGeoPackagePackToTheirPinnedBytes)
{
    ComPtr<ITable> table = WrittenTable();
    ASSERT_TRUE(table);
    const std::vector<BYTE> expected = Hex(
        // object id 1, short 5, "ab", 2020-01-02 03:04:05 as Unix seconds, 2^40
        "0600 0100000000000000  0000 0500  0400 02000000 6162  0500 a55d0d5e00000000  0d00 0000000000010000"
        // object id 2, null, "", null, null
        "0600 0200000000000000  ffff  0400 00000000  ffff  ffff");
    EXPECT_EQ(expected, Pack(table.get(), 10, 2));
    // Only as many rows as asked for.
    EXPECT_EQ(std::vector<BYTE>(expected.begin(), expected.begin() + 42), Pack(table.get(), 1, 1));
}

TEST_F(RowBuffersTest, PackedRecordsReadBackToTheirValuesAndNeverPastTheEnd)
{
    ComPtr<ITable> table = WrittenTable();
    ASSERT_TRUE(table);
    const std::vector<BYTE> bytes = Pack(table.get(), 2, 2);
    packed::RecordReader reader(bytes.data(), bytes.size());
    std::vector<Variant> read;
    while (!reader.AtEnd()) {
        std::uint16_t tag = 0;
        Variant value;
        ASSERT_EQ(S_OK, reader.Read(tag, value));
        read.push_back(std::move(value));
    }
    ASSERT_EQ(10u, read.size());
    EXPECT_EQ(Variant::FromI8(1), read[0]);
    EXPECT_EQ(Variant::FromI2(5), read[1]);
    EXPECT_EQ(Variant::FromString(L"ab"), read[2]);
    DATE stamp = 0;
    ASSERT_EQ(S_OK, GeoprocessingUtil::UnixTimeToVariantTime(1577934245, &stamp));
    EXPECT_EQ(Variant::FromDate(stamp), read[3]);
    EXPECT_EQ(Variant::FromI8(1LL << 40), read[4]);
    EXPECT_EQ(Variant::FromString(L""), read[7]);
    EXPECT_TRUE(read[6].IsEmpty() && read[8].IsEmpty());

    // Every cut through a record is refused where the record began.
    for (std::size_t cut = 1; cut < 42; ++cut) {
        packed::RecordReader cutReader(bytes.data(), cut);
        std::uint16_t tag = 0;
        Variant value;
        std::size_t before = 0;
        HRESULT hr = S_OK;
        while (!cutReader.AtEnd() && SUCCEEDED(hr)) {
            before = cutReader.position();
            hr = cutReader.Read(tag, value);
        }
        const bool atBoundary = cut == 10 || cut == 14 || cut == 22 || cut == 32;
        EXPECT_EQ(atBoundary ? S_OK : E_INVALIDARG, hr) << cut;
        if (FAILED(hr)) {
            EXPECT_EQ(before, cutReader.position()) << cut;
        }
    }
}

TEST_F(RowBuffersTest, TagsWithoutValueOrForm)
{
    struct Case {
        LONG type;
        Variant value;
        const char* bytes;
    };
    const Case cases[] = {
        {kavoFieldTypeRaster, Variant::FromI4(3), "ffff"},
        {kavoFieldTypeInteger, Variant::Null(), "ffff"},
        {kavoFieldTypeInteger, Variant{}, "ffff"},
        {kavoFieldTypeInteger, Variant::FromString(L"not a number"), "ffff"},
        {kavoFieldTypeBlob, Variant::FromString(L"no blob"), "ffff"},
        {kavoFieldTypeDate, Variant::FromR8(NAN), "ffff"},
        {0xFFFF, Variant::FromI4(3), "ffff"},
        {kavoFieldTypeSmallInteger, Variant::FromI4(5), "0000 0500"},
        {kavoFieldTypeDouble, Variant::FromR8(1.0), "0300 000000000000f03f"},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> bytes;
        packed::WriteRecord(bytes, c.type, c.value.get());
        EXPECT_EQ(Hex(c.bytes), bytes) << c.type;
    }
    // A tag of no listed type is read as itself alone; the next record
    // stays in step.
    const std::vector<BYTE> odd = Hex("0900 0100 07000000");
    packed::RecordReader reader(odd.data(), odd.size());
    std::uint16_t tag = 0;
    Variant value;
    EXPECT_EQ(S_OK, reader.Read(tag, value));
    EXPECT_EQ(9, tag);
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_EQ(S_OK, reader.Read(tag, value));
    EXPECT_EQ(Variant::FromI4(7), value);
}

TEST_F(RowBuffersTest, BlobsPackFromMemoryBlobsAndComeBackAsNewOnes)
{
    ComPtr<IMemoryBlob> blob;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_MemoryBlob, blob));
    BYTE data[] = {1, 2, 3};
    ASSERT_EQ(S_OK, blob->LoadFromMemory(data, sizeof data));
    Variant value;
    value.get().vt = VT_UNKNOWN;
    value.get().punkVal = ComPtr<IUnknown>(blob.query<IUnknown>()).detach();
    std::vector<BYTE> bytes;
    packed::WriteRecord(bytes, kavoFieldTypeBlob, value.get());
    EXPECT_EQ(Hex("0800 03000000 010203"), bytes);

    packed::RecordReader reader(bytes.data(), bytes.size());
    std::uint16_t tag = 0;
    Variant read;
    ASSERT_EQ(S_OK, reader.Read(tag, read));
    ASSERT_EQ(VT_UNKNOWN, read.vt());
    auto made = QueryAs<IMemoryBlob>(read.get().punkVal);
    ASSERT_TRUE(made);
    EXPECT_NE(made.get(), blob.get());
    BYTE* madeData = nullptr;
    ULONG size = 0;
    ASSERT_EQ(S_OK, made->get_Memory(&madeData, &size));
    ASSERT_EQ(3u, size);
    EXPECT_EQ(0, std::memcmp(madeData, data, 3));
}

TEST_F(RowBuffersTest, AMegabyteTextPacksWholeAfterSmallRows)
{
    const std::wstring big(1 << 20, L'x');
    ComPtr<ITable> table = MemoryTable({{L"text", kavoFieldTypeString}},
                                       {{Variant::FromString(L"a")}, {Variant::FromString(big)}, {Variant::FromString(L"b")}});
    const std::vector<BYTE> bytes = Pack(table.get(), 3, 3);
    ASSERT_EQ(3u * (10 + 6) + 1 + (1u << 20) + 1, bytes.size());
    packed::RecordReader reader(bytes.data(), bytes.size());
    std::vector<Variant> read;
    for (int i = 0; i < 6; ++i) {
        std::uint16_t tag = 0;
        Variant value;
        ASSERT_EQ(S_OK, reader.Read(tag, value));
        read.push_back(std::move(value));
    }
    EXPECT_EQ(Variant::FromString(big), read[3]);
    EXPECT_EQ(Variant::FromString(L"b"), read[5]);
    EXPECT_TRUE(reader.AtEnd());
}

TEST_F(RowBuffersTest, AnEmptyCursorAndCountsBelowOne)
{
    ComPtr<ITable> table = MemoryTable({{L"n", kavoFieldTypeInteger}}, {});
    EXPECT_TRUE(Pack(table.get(), 5, 0).empty());
    LONG packed = -1;
    Variant bytes;
    EXPECT_EQ(S_FALSE, Object()->PackRowsToBytes(Search(table.get()).get(), 0, &packed, bytes.put()));
    EXPECT_EQ(0, packed);
    VARIANT* block = nullptr;
    LONG read = -1;
    EXPECT_EQ(S_FALSE, Object()->ReadRowBlock(Search(table.get()).get(), 0, &block, &read));
    EXPECT_EQ(S_FALSE, Object()->AllocRowBlock(Search(table.get()).get(), -1, &block));
    EXPECT_EQ(nullptr, block);
    EXPECT_EQ(E_POINTER, Object()->PackRowsToBytes(nullptr, 1, &packed, bytes.put()));
}

TEST_F(RowBuffersTest, AShortBlockReadsItsRowsAndFreesCleanly)
{
    ComPtr<ITable> table = MemoryTable({{L"n", kavoFieldTypeInteger}, {L"s", kavoFieldTypeString}},
                                       {{Variant::FromI4(1), Variant::FromString(L"one")},
                                        {Variant::FromI4(2), Variant::FromString(L"two")}});
    ComPtr<ICursor> cursor = Search(table.get());
    VARIANT* block = nullptr;
    LONG read = 0;
    ASSERT_EQ(S_OK, Object()->ReadRowBlock(cursor.get(), 5, &block, &read));
    ASSERT_EQ(2, read);
    EXPECT_EQ(Variant::FromI4(2), Variant(block[3 + 1]));
    EXPECT_EQ(Variant::FromString(L"two"), Variant(block[3 + 2]));
    for (std::size_t i = 6; i < 15; ++i)
        EXPECT_EQ(VT_EMPTY, block[i].vt) << i;
    EXPECT_EQ(S_OK, Object()->FreeRowBlock(cursor.get(), block, 5));
}

TEST_F(RowBuffersTest, ValuesGoIntoTheStorageMarkedAndAreStored)
{
    ComPtr<ITable> table = MemoryTable({{L"n", kavoFieldTypeInteger}, {L"s", kavoFieldTypeString}},
                                       {{Variant::FromI4(1), Variant::FromString(L"one")}});
    ComPtr<IRow> row;
    ASSERT_EQ(S_OK, Search(table.get())->NextRow(row.put()));
    LONG oid = -1;
    row->get_OID(&oid);
    VARIANT* values = nullptr;
    ASSERT_EQ(S_OK, Object()->AllocRowValues(row.get(), &values));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(VT_EMPTY, values[i].vt);
    Variant::FromString(L"changed").detach(&values[2]);
    EXPECT_EQ(E_INVALIDARG, Object()->SetRowValues(row.get(), 3, values));
    EXPECT_EQ(E_INVALIDARG, Object()->SetRowValues(row.get(), -2, values));
    ASSERT_EQ(S_OK, Object()->SetRowValues(row.get(), -1, values));
    void* storage = nullptr;
    ASSERT_EQ(S_OK, Object()->GetRowValueStorage(row.get(), &storage));
    const auto* entries = static_cast<const RowValueEntry*>(storage);
    EXPECT_EQ(0u, entries[1].setMarker);
    EXPECT_EQ(1u, entries[2].setMarker);
    EXPECT_EQ(S_OK, Object()->FreeRowValues(row.get(), values));
    ASSERT_EQ(S_OK, row->Store());

    ComPtr<IRow> again;
    ASSERT_EQ(S_OK, table->GetRow(oid, again.put()));
    VARIANT* copied = nullptr;
    ASSERT_EQ(S_OK, Object()->CopyRowValues(again.get(), &copied));
    EXPECT_EQ(Variant::FromI4(1), Variant(copied[1]));
    EXPECT_EQ(Variant::FromString(L"changed"), Variant(copied[2]));
    EXPECT_EQ(S_OK, Object()->FreeRowValues(again.get(), copied));
}

TEST_F(RowBuffersTest, TheRowArrayExistsOnlyAfterAnAdd)
{
    ComPtr<IArray> rows;
    EXPECT_EQ(E_FAIL, Object()->get_RowArray(rows.put()));
    EXPECT_EQ(S_OK, Object()->ClearRowArray());
    ComPtr<IMemoryBlob> blob;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_MemoryBlob, blob));
    EXPECT_EQ(S_OK, Object()->AddToRowArray(blob.get()));
    ASSERT_EQ(S_OK, Object()->get_RowArray(rows.put()));
    LONG count = 0;
    rows->get_Count(&count);
    EXPECT_EQ(1, count);
    EXPECT_EQ(S_OK, Object()->ClearRowArray());
    rows->get_Count(&count);
    EXPECT_EQ(0, count);
}

// Every value of every row, in table order.
std::vector<std::vector<Variant>> RowsOf(ITable* table)
{
    std::vector<std::vector<Variant>> rows;
    ComPtr<ICursor> cursor;
    EXPECT_EQ(S_OK, table->Search(nullptr, VARIANT_FALSE, cursor.put()));
    ComPtr<IFields> fields;
    table->get_Fields(fields.put());
    LONG count = 0;
    fields->get_FieldCount(&count);
    for (ComPtr<IRow> row; cursor->NextRow(row.put()) == S_OK && row;) {
        rows.emplace_back();
        for (LONG i = 0; i < count; ++i) {
            Variant value;
            row->get_Value(i, value.put());
            rows.back().push_back(std::move(value));
        }
    }
    return rows;
}

Variant BytesVariant(const std::vector<BYTE>& bytes)
{
    Variant made;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    void* data = nullptr;
    SafeArrayAccessData(array, &data);
    if (!bytes.empty())
        std::memcpy(data, bytes.data(), bytes.size());
    SafeArrayUnaccessData(array);
    made.get().vt = VT_ARRAY | VT_UI1;
    made.get().parray = array;
    return made;
}

class UnpackTest : public RowBuffersTest {
protected:
    // The GeoPackage's rows packed, and an in-memory table of the same
    // fields to unpack into, with its insert cursor and buffer.
    void SetUp() override
    {
        RowBuffersTest::SetUp();
        source_ = WrittenTable();
        ASSERT_TRUE(source_);
        bytes_ = Pack(source_.get(), 2, 2);
        target_ = MemoryTable({{L"small", kavoFieldTypeSmallInteger},
                               {L"text", kavoFieldTypeString},
                               {L"stamp", kavoFieldTypeDate},
                               {L"big", kavoFieldTypeBigInteger}},
                              {});
        ASSERT_EQ(S_OK, target_->Insert(VARIANT_TRUE, insert_.put()));
        ASSERT_EQ(S_OK, target_->CreateRowBuffer(buffer_.put()));
    }
    HRESULT Unpack(const std::vector<BYTE>& bytes, LONG rows, LONG shapeField = -1)
    {
        Variant packed = BytesVariant(bytes);
        return Object()->UnpackRowsFromBytes(insert_.get(), buffer_.get(), shapeField, &packed.get(), rows);
    }
    void Map(std::initializer_list<LONG> targets)
    {
        ComPtr<ILongArray> map;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_LongArray, map));
        for (LONG target : targets)
            map->Add(target);
        ASSERT_EQ(S_OK, Object()->putref_UnpackFieldMap(map.get()));
    }
    void TearDown() override
    {
        Object()->putref_UnpackFieldMap(nullptr);
        RowBuffersTest::TearDown();
    }

    ComPtr<ITable> source_;
    std::vector<BYTE> bytes_;
    ComPtr<ITable> target_;
    ComPtr<ICursor> insert_;
    ComPtr<IRowBuffer> buffer_;
};

TEST_F(UnpackTest, PackedRowsUnpackIntoAnotherTableWithTheirValues)
{
    // The packed object ids go to the target's own object id, which the
    // table gives anew.
    ASSERT_EQ(S_OK, Unpack(bytes_, 2));
    const auto rows = RowsOf(target_.get());
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(Variant::FromI2(5), rows[0][1]);
    EXPECT_EQ(Variant::FromString(L"ab"), rows[0][2]);
    DATE stamp = 0;
    GeoprocessingUtil::UnixTimeToVariantTime(1577934245, &stamp);
    EXPECT_EQ(Variant::FromDate(stamp), rows[0][3]);
    EXPECT_EQ(Variant::FromI8(1LL << 40), rows[0][4]);
    EXPECT_EQ(VT_NULL, rows[1][1].vt());
    EXPECT_EQ(Variant::FromString(L""), rows[1][2]);
    EXPECT_EQ(VT_NULL, rows[1][4].vt());
    // And they pack again to the same bytes but the new object ids.
    std::vector<BYTE> again = Pack(target_.get(), 2, 2);
    ASSERT_EQ(bytes_.size(), again.size());
    EXPECT_TRUE(std::equal(bytes_.begin() + 10, bytes_.begin() + 42, again.begin() + 10));
}

TEST_F(UnpackTest, AFieldMappedAwayIsReadOverAndTheNextRecordStaysInStep)
{
    // object id dropped, short dropped, text to text, date dropped, big to big.
    Map({-1, -1, 2, -1, 4});
    ASSERT_EQ(S_OK, Unpack(bytes_, 2));
    const auto rows = RowsOf(target_.get());
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(VT_NULL, rows[0][1].vt());
    EXPECT_EQ(Variant::FromString(L"ab"), rows[0][2]);
    EXPECT_EQ(VT_NULL, rows[0][3].vt());
    EXPECT_EQ(Variant::FromI8(1LL << 40), rows[0][4]);
}

TEST_F(UnpackTest, BadBytesAndBadMapsInsertNothing)
{
    Variant text = Variant::FromString(L"bytes");
    EXPECT_EQ(E_INVALIDARG, Object()->UnpackRowsFromBytes(insert_.get(), buffer_.get(), -1, &text.get(), 1));
    // The platform makes vectors only: one told it has two dimensions.
    Variant square = BytesVariant(bytes_);
    square.get().parray->cDims = 2;
    EXPECT_EQ(E_INVALIDARG, Object()->UnpackRowsFromBytes(insert_.get(), buffer_.get(), -1, &square.get(), 1));
    square.get().parray->cDims = 1;
    EXPECT_EQ(E_INVALIDARG, Unpack(bytes_, 1, 5));
    EXPECT_EQ(E_INVALIDARG, Unpack(bytes_, 1, -2));
    EXPECT_EQ(S_FALSE, Unpack(bytes_, 0));
    // The second row is cut inside its text: the first row goes in, the
    // second not.
    EXPECT_EQ(E_INVALIDARG, Unpack(std::vector<BYTE>(bytes_.begin(), bytes_.begin() + 42 + 15), 2));
    EXPECT_EQ(1u, RowsOf(target_.get()).size());
    // More rows asked for than the bytes hold.
    EXPECT_EQ(E_INVALIDARG, Unpack(bytes_, 3));
    EXPECT_EQ(3u, RowsOf(target_.get()).size());
    for (auto bad : {std::initializer_list<LONG>{0, 5}, std::initializer_list<LONG>{-2}}) {
        Map(bad);
        EXPECT_EQ(E_INVALIDARG, Unpack(bytes_, 1));
    }
    EXPECT_EQ(3u, RowsOf(target_.get()).size());
}

TEST_F(RowBuffersTest, ABlockReadFromOneTableIsInsertedIntoAnother)
{
    const std::vector<std::pair<const wchar_t*, LONG>> specs = {{L"n", kavoFieldTypeInteger}, {L"s", kavoFieldTypeString}};
    ComPtr<ITable> source = MemoryTable(specs, {{Variant::FromI4(1), Variant::FromString(L"one")},
                                                {Variant::FromI4(2), Variant::FromString(L"two")}});
    ComPtr<ITable> target = MemoryTable(specs, {});
    VARIANT* block = nullptr;
    LONG read = 0;
    ComPtr<ICursor> cursor = Search(source.get());
    ASSERT_EQ(S_OK, Object()->ReadRowBlock(cursor.get(), 2, &block, &read));
    ComPtr<ICursor> insert;
    ASSERT_EQ(S_OK, target->Insert(VARIANT_FALSE, insert.put()));
    ComPtr<IRowBuffer> buffer;
    ASSERT_EQ(S_OK, target->CreateRowBuffer(buffer.put()));
    EXPECT_EQ(E_INVALIDARG, Object()->InsertRowBlock(insert.get(), buffer.get(), 3, block, read));
    // The object ids read are VT_EMPTY for the new rows, which get their own.
    for (LONG row = 0; row < read; ++row)
        VariantClear(&block[row * 3]);
    ASSERT_EQ(S_OK, Object()->InsertRowBlock(insert.get(), buffer.get(), -1, block, read));
    EXPECT_EQ(S_OK, Object()->FreeRowBlock(cursor.get(), block, 2));
    const auto rows = RowsOf(target.get());
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(Variant::FromString(L"one"), rows[0][2]);
    EXPECT_EQ(Variant::FromI4(2), rows[1][1]);
}

TEST(UnixTimeTest, DatesAndSecondsBothWays)
{
    struct Case {
        DATE date;
        LONGLONG seconds;
    };
    const Case cases[] = {
        {25569.0, 0},
        {25569.5, 43200},
        {0.0, -25569LL * 86400},
        {-1.25, -25570LL * 86400 + 21600},
        {43832.12783564815, 1577934245},
    };
    for (const Case& c : cases) {
        LONGLONG seconds = 0;
        ASSERT_EQ(S_OK, GeoprocessingUtil::VariantTimeToUnixTime(c.date, &seconds)) << c.date;
        EXPECT_EQ(c.seconds, seconds) << c.date;
        DATE back = 0;
        ASSERT_EQ(S_OK, GeoprocessingUtil::UnixTimeToVariantTime(c.seconds, &back));
        EXPECT_NEAR(c.date, back, 1e-9) << c.date;
    }
    LONGLONG seconds = 0;
    EXPECT_EQ(E_INVALIDARG, GeoprocessingUtil::VariantTimeToUnixTime(NAN, &seconds));
    EXPECT_EQ(E_INVALIDARG, GeoprocessingUtil::VariantTimeToUnixTime(1e12, &seconds));
    DATE date = 0;
    EXPECT_EQ(E_INVALIDARG, GeoprocessingUtil::UnixTimeToVariantTime(1LL << 62, &date));
}

} // namespace
