// The row buffers over real tables: a GeoPackage GDAL writes and in-memory
// tables, packed to pinned bytes and read back, blocks read short and freed,
// values written into a row's storage and stored.
#include "com/activation.h"
#include "com/safearray.h"
#include "geometry/Geometry.h"
#include "geometry/ShapeExport.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/LongArray.h"
#include "oxbase/MemoryBlob.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "storefound/DateWithOffset.h"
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
#include <ogr_srs_api.h>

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

// Takes two characters at a step, so the digits have to stand in whole pairs, with spaces only
// between bytes. "0500 a6" gives the bytes 05, 00 and a6. Numbers of several bytes are written in
// the tests' strings as they are packed, low byte first: 0500 is the short 5 and 02000000 the
// length 2.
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

// Copies the bytes out of a variant that must hold a byte vector. An empty vector and a variant of
// another type both come back as no bytes, but the second also fails the test, so a caller that
// expects emptiness still learns of a wrong type.
std::vector<BYTE> BytesOf(const VARIANT& value)
{
    EXPECT_EQ(VT_ARRAY | VT_UI1, value.vt);
    // EXPECT_EQ only records the failure and goes on, and the ASSERT macros need a function that
    // returns void. This second check keeps parray from being read out of a variant that holds
    // something else.
    if (value.vt != (VT_ARRAY | VT_UI1))
        return {};
    // The upper bound is the last index, not the count: three bytes give 2, and a vector of none
    // gives -1. The starting value of -1 makes a failed call look like an empty vector.
    LONG upper = -1;
    SafeArrayGetUBound(value.parray, 1, &upper);
    if (upper < 0)
        return {};
    void* data = nullptr;
    SafeArrayAccessData(value.parray, &data);
    // One past the last byte is upper + 1, as the vectors start at index 0. The copy is made while
    // the data is locked, so the result does not depend on the variant afterwards.
    std::vector<BYTE> bytes(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + upper + 1);
    SafeArrayUnaccessData(value.parray);
    return bytes;
}

// The reverse of BytesOf: a one-dimensional VT_UI1 vector, which is the form UnpackRowsFromBytes
// takes. The array is not destroyed here, since the returned variant carries it.
Variant BytesVariant(const std::vector<BYTE>& bytes)
{
    Variant made;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    void* data = nullptr;
    SafeArrayAccessData(array, &data);
    // An empty vector may have a null data pointer, which memcpy must not be given even for a
    // length of 0.
    if (!bytes.empty())
        std::memcpy(data, bytes.data(), bytes.size());
    SafeArrayUnaccessData(array);
    made.get().vt = VT_ARRAY | VT_UI1;
    made.get().parray = array;
    return made;
}

// Gives each test a scratch folder and builders for source tables: GDAL writes a file that is then
// opened through the workspace factories, or a table is made in memory. Pack and
// UnpackIntoMemoryCopy wrap the two directions of the byte form. Helpers that return a value check
// with EXPECT, so a failed step can yield a null table, and the tests assert on the table before
// they use it.
class RowBuffersTest : public UtilitiesObjectTest {
protected:
    void SetUp() override
    {
        UtilitiesObjectTest::SetUp();
        // The folder carries the test's name, so tests with different names do not share files. It
        // is removed before it is made because a run that broke off may have left a file there,
        // which would get in the way of creating the dataset.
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
        // The Int16 subtype is what makes the column a short, which packs under tag 0 with two
        // bytes. Without it the field would be a plain 32-bit integer and the pinned bytes would
        // differ.
        OGR_Fld_SetSubType(small, OFSTInt16);
        OGR_L_CreateField(layer, small, TRUE);
        OGR_Fld_Destroy(small);
        // The order of creation sets the order of the packed records. GDAL does not count the
        // feature id as a field, so its field 0 is the table's field 1, behind the object id.
        for (auto [name, type] : {std::pair{"text", OFTString}, {"stamp", OFTDateTime}, {"big", OFTInteger64}}) {
            OGRFieldDefnH field = OGR_Fld_Create(name, type);
            OGR_L_CreateField(layer, field, TRUE);
            // OGR_L_CreateField copies the definition, so it stays the caller's to destroy. The
            // same holds for features after OGR_L_CreateFeature.
            OGR_Fld_Destroy(field);
        }
        OGRFeatureH first = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldInteger(first, 0, 5);
        OGR_F_SetFieldString(first, 1, "ab");
        // The last argument, 100, is GDAL's flag for UTC. The time is thus taken without a shift
        // and packs as the Unix seconds 1577934245.
        OGR_F_SetFieldDateTime(first, 2, 2020, 1, 2, 3, 4, 5, 100);
        OGR_F_SetFieldInteger64(first, 3, 1LL << 40);
        EXPECT_EQ(OGRERR_NONE, OGR_L_CreateFeature(layer, first));
        OGR_F_Destroy(first);
        OGRFeatureH second = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldNull(second, 0);
        // An empty text beside nulls: the two must stay apart, as the text packs with length 0 and
        // a null as the tag ffff.
        OGR_F_SetFieldString(second, 1, "");
        OGR_F_SetFieldNull(second, 2);
        OGR_F_SetFieldNull(second, 3);
        EXPECT_EQ(OGRERR_NONE, OGR_L_CreateFeature(layer, second));
        OGR_F_Destroy(second);
        // Closing writes the file out, so it has to come before the table is opened through the
        // workspace factory.
        GDALClose(dataset);
        return OpenTable(CLSID_SqlWorkspaceFactory, folder_ / "readings.gpkg", L"readings");
    }

    // A GeoPackage feature class GDAL writes with a field of every type GDAL
    // writes there: polygons with a hole in EPSG 4326; a row of values
    // (UTF-8 text, a blob with a zero byte), a row of nulls without a
    // shape, and a row whose texts are empty.
    ComPtr<ITable> EveryTypeTable()
    {
        const std::string path = (folder_ / "every type.gpkg").string();
        GDALAllRegister();
        GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GPKG"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        EXPECT_NE(dataset, nullptr);
        OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(wgs84, 4326);
        OGRLayerH layer = GDALDatasetCreateLayer(dataset, "parcels é", wgs84, wkbPolygon, nullptr);
        // The layer holds the spatial reference for itself by now, so the reference taken on
        // creation can be given back.
        OSRRelease(wgs84);
        struct Spec {
            const char* name;
            OGRFieldType type;
            OGRFieldSubType subType;
        };
        // The position in this list is the index used in the OGR_F_SetField calls below. In the
        // opened table the object id and the shape come first, so a field here stands two places
        // later: bytes is 9 here and record 11 of a packed row.
        const Spec specs[] = {
            {"small", OFTInteger, OFSTInt16},  {"whole", OFTInteger, OFSTNone}, {"single", OFTReal, OFSTFloat32},
            {"real", OFTReal, OFSTNone},       {"label", OFTString, OFSTNone},  {"stamp", OFTDateTime, OFSTNone},
            {"day", OFTDate, OFSTNone},        {"clock", OFTTime, OFSTNone},    {"big", OFTInteger64, OFSTNone},
            {"bytes", OFTBinary, OFSTNone},    {"uuid", OFTString, OFSTUUID},
        };
        for (const Spec& spec : specs) {
            OGRFieldDefnH field = OGR_Fld_Create(spec.name, spec.type);
            OGR_Fld_SetSubType(field, spec.subType);
            OGR_L_CreateField(layer, field, TRUE);
            OGR_Fld_Destroy(field);
        }
        OGRFeatureH full = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldInteger(full, 0, -7);
        OGR_F_SetFieldInteger(full, 1, 123456);
        OGR_F_SetFieldDouble(full, 2, 1.5);
        OGR_F_SetFieldDouble(full, 3, -2.25);
        OGR_F_SetFieldString(full, 4, "Zürich ✓");
        OGR_F_SetFieldDateTime(full, 5, 2021, 6, 30, 23, 59, 58, 0);
        OGR_F_SetFieldDateTime(full, 6, 1999, 12, 31, 0, 0, 0, 0);
        OGR_F_SetFieldDateTime(full, 7, 0, 0, 0, 13, 14, 15, 0);
        OGR_F_SetFieldInteger64(full, 8, -(1LL << 50));
        // The leading zero byte would end a blob that was handled as a C string, and 0xFF would
        // show a signed conversion.
        const GByte blob[] = {0, 1, 2, 0xFF};
        OGR_F_SetFieldBinary(full, 9, sizeof blob, blob);
        OGR_F_SetFieldString(full, 10, "{0B4F6E1A-2C3D-4E5F-8A9B-0C1D2E3F4A5B}");
        OGRGeometryH shape = nullptr;
        // The text is a writable array because OGR_G_CreateFromWkt takes a char** and moves that
        // pointer along as it parses.
        char wkt[] = "POLYGON ((0 0,10 0,10 10,0 10,0 0),(2 2,2 4,4 4,4 2,2 2))";
        char* cursor = wkt;
        OGR_G_CreateFromWkt(&cursor, nullptr, &shape);
        // The "Directly" form hands the geometry to the feature, so it is not destroyed here.
        // OGR_F_Destroy frees it together with the feature.
        OGR_F_SetGeometryDirectly(full, shape);
        EXPECT_EQ(OGRERR_NONE, OGR_L_CreateFeature(layer, full));
        OGR_F_Destroy(full);
        OGRFeatureH nulls = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        // The bound is the number of entries in specs and has to grow with them.
        for (int i = 0; i < 11; ++i)
            OGR_F_SetFieldNull(nulls, i);
        EXPECT_EQ(OGRERR_NONE, OGR_L_CreateFeature(layer, nulls));
        OGR_F_Destroy(nulls);
        OGRFeatureH empties = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldString(empties, 4, "");
        // A length of 0 stores a blob without bytes; the pointer is passed but nothing is read
        // through it. The fields not named for this row, and its shape, are left unset.
        OGR_F_SetFieldBinary(empties, 9, 0, blob);
        EXPECT_EQ(OGRERR_NONE, OGR_L_CreateFeature(layer, empties));
        OGR_F_Destroy(empties);
        GDALClose(dataset);
        return OpenTable(CLSID_SqlWorkspaceFactory, folder_ / "every type.gpkg", L"parcels é");
    }

    // Goes from factory to workspace to table, each step needing the one before. The name is the
    // layer name given to GDAL, and the path names the file or, for a file geodatabase, the
    // folder.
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
        // Values are given without the object id: values[i] goes to field i + 1, so the first
        // value lands behind OBJECTID. An empty list of rows makes an empty table, which the tests
        // use as a target for inserts.
        ComPtr<IWorkspace> workspace;
        EXPECT_EQ(S_OK, Object()->GetInMemoryWorkspace(workspace.put()));
        ComPtr<IFieldsEdit> fields;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_Fields, fields));
        fields->AddField(MakeField(L"OBJECTID", kavoFieldTypeOID).get());
        for (const auto& [name, type] : specs)
            fields->AddField(MakeField(name, type).get());
        ComPtr<ITable> table;
        // The counter goes up before use, giving t1, t2 and so on, so a test that makes a source
        // and a target does not ask for the same name twice.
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
        // Text fields get a length above the largest text used here, 1 << 20 = 1048576 characters.
        // With a shorter one the megabyte text would not fit its field.
        if (type == kavoFieldTypeString)
            field->put_Length(2000000);
        return field.query<IField>();
    }

    // No filter, so the cursor runs over the whole table, and no recycling, so a row fetched
    // earlier is not reused for a later one. The test of reused rows opens its recycling cursor
    // itself.
    static ComPtr<ICursor> Search(ITable* table)
    {
        ComPtr<ICursor> cursor;
        EXPECT_EQ(S_OK, table->Search(nullptr, VARIANT_FALSE, cursor.put()));
        return cursor;
    }

    // Packs from a new cursor, so each call starts again at the first row. count is the most rows
    // to take and may exceed the table; expectedRows is what must be reported back.
    std::vector<BYTE> Pack(ITable* table, LONG count, LONG expectedRows)
    {
        // Starts at a value no successful call reports, so a count left unwritten fails the
        // comparison, even where 0 rows are expected.
        LONG packed = -1;
        Variant bytes;
        EXPECT_EQ(S_OK, Object()->PackRowsToBytes(Search(table).get(), count, &packed, bytes.put()));
        EXPECT_EQ(expectedRows, packed);
        return BytesOf(bytes.get());
    }

    // Packed rows unpacked through one buffer, shape field 1, into a new
    // in-memory feature class of the source's fields; the buffer is left
    // in buffer when given.
    ComPtr<ITable> UnpackIntoMemoryCopy(ITable* source, const wchar_t* name, const std::vector<BYTE>& bytes, LONG rows,
                                        ComPtr<IRowBuffer>* buffer = nullptr)
    {
        // Works for sources whose shape is field 1, straight behind the object id, because that
        // index is fixed in the unpack call below. The target takes the source's own field
        // collection, so records and fields match in number and order without a field map.
        ComPtr<IFields> fields;
        EXPECT_EQ(S_OK, source->get_Fields(fields.put()));
        ComPtr<IWorkspace> workspace;
        EXPECT_EQ(S_OK, Object()->GetInMemoryWorkspace(workspace.put()));
        ComPtr<IFeatureClass> made;
        EXPECT_EQ(S_OK, workspace.query<IFeatureWorkspace>()->CreateFeatureClass(BString(name).get(), fields.get(),
                                                                                made.put()));
        // EXPECT does not stop the helper, so a feature class that was not made ends it here with
        // a null table, which the callers assert on.
        if (!made)
            return {};
        auto target = made.query<ITable>();
        ComPtr<ICursor> insert;
        EXPECT_EQ(S_OK, target->Insert(VARIANT_TRUE, insert.put()));
        ComPtr<IRowBuffer> used;
        EXPECT_EQ(S_OK, target->CreateRowBuffer(used.put()));
        Variant packed = BytesVariant(bytes);
        EXPECT_EQ(S_OK, Object()->UnpackRowsFromBytes(insert.get(), used.get(), 1, &packed.get(), rows));
        if (buffer)
            *buffer = std::move(used);
        return target;
    }

    std::filesystem::path folder_;
    int tables_ = 0;
};

TEST_F(RowBuffersTest, RowsOfAGeoPackagePackToTheirPinnedBytes)
{
    ComPtr<ITable> table = WrittenTable();
    ASSERT_TRUE(table);
    // Each record is a two-byte tag and then its data, low byte first. The first row takes 10 + 4
    // + 8 + 10 + 10 = 42 bytes: object id, short, text with a four-byte length, date and big
    // integer. The second takes 10 + 2 + 6 + 2 + 2 = 22, as a null is the tag ffff alone.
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
    // The reader knows nothing of rows. It gives records until the bytes end, so two rows of five
    // fields come out as ten values, and field f of row r is read[r * 5 + f].
    while (!reader.AtEnd()) {
        std::uint16_t tag = 0;
        Variant value;
        ASSERT_EQ(S_OK, reader.Read(tag, value));
        read.push_back(std::move(value));
    }
    ASSERT_EQ(10u, read.size());
    // Object ids come back as 64-bit integers, the width they are packed in.
    EXPECT_EQ(Variant::FromI8(1), read[0]);
    EXPECT_EQ(Variant::FromI2(5), read[1]);
    EXPECT_EQ(Variant::FromString(L"ab"), read[2]);
    DATE stamp = 0;
    ASSERT_EQ(S_OK, GeoprocessingUtil::UnixTimeToVariantTime(1577934245, &stamp));
    EXPECT_EQ(Variant::FromDate(stamp), read[3]);
    EXPECT_EQ(Variant::FromI8(1LL << 40), read[4]);
    EXPECT_EQ(Variant::FromString(L""), read[7]);
    // Records 6 and 8 are the second row's short and date. A packed null is read back as an empty
    // variant, not as VT_NULL.
    EXPECT_TRUE(read[6].IsEmpty() && read[8].IsEmpty());

    // Every cut through a record is refused where the record began.
    for (std::size_t cut = 1; cut < 42; ++cut) {
        packed::RecordReader cutReader(bytes.data(), cut);
        std::uint16_t tag = 0;
        Variant value;
        std::size_t before = 0;
        HRESULT hr = S_OK;
        while (!cutReader.AtEnd() && SUCCEEDED(hr)) {
            // Noted before each read, so after a failure it holds the start of the refused record,
            // which the reader's position must still equal.
            before = cutReader.position();
            hr = cutReader.Read(tag, value);
        }
        // These are the ends of the first four records: 10, 10 + 4, 14 + 8 and 22 + 10. Cut there,
        // the bytes hold whole records and the loop stops at the end without an error.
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
    // A value that cannot be put in the form of its field's type is written as the bare tag ffff,
    // the same as a null: a type without a packed form, a text that is no number, a date of NaN.
    // WriteRecord thus still appends one record per field, which keeps later records in step.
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
    // The variant needs a reference of its own. detach gives up the one the temporary pointer
    // holds without releasing it, so the count stays balanced beside the reference in blob.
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
    // The bytes carry contents and no identity, so reading has to build another object. A change
    // to the one read back then leaves the source blob as it was.
    EXPECT_NE(made.get(), blob.get());
    BYTE* madeData = nullptr;
    ULONG size = 0;
    ASSERT_EQ(S_OK, made->get_Memory(&madeData, &size));
    ASSERT_EQ(3u, size);
    EXPECT_EQ(0, std::memcmp(madeData, data, 3));
}

TEST_F(RowBuffersTest, AMegabyteTextPacksWholeAfterSmallRows)
{
    // Its neighbours are single letters, so the output has to grow far beyond the first row's size
    // and still go on correctly with the third.
    const std::wstring big(1 << 20, L'x');
    ComPtr<ITable> table = MemoryTable({{L"text", kavoFieldTypeString}},
                                       {{Variant::FromString(L"a")}, {Variant::FromString(big)}, {Variant::FromString(L"b")}});
    const std::vector<BYTE> bytes = Pack(table.get(), 3, 3);
    // Per row 10 bytes of object id and 6 of tag and length, then the texts at one byte a
    // character: 48 + 1 + 1048576 + 1 = 1048626.
    ASSERT_EQ(3u * (10 + 6) + 1 + (1u << 20) + 1, bytes.size());
    packed::RecordReader reader(bytes.data(), bytes.size());
    std::vector<Variant> read;
    for (int i = 0; i < 6; ++i) {
        std::uint16_t tag = 0;
        Variant value;
        ASSERT_EQ(S_OK, reader.Read(tag, value));
        read.push_back(std::move(value));
    }
    // Two records a row, object id and text, so the texts stand at the odd places: 1, 3 and 5.
    EXPECT_EQ(Variant::FromString(big), read[3]);
    EXPECT_EQ(Variant::FromString(L"b"), read[5]);
    EXPECT_TRUE(reader.AtEnd());
}

TEST_F(RowBuffersTest, AnEmptyCursorAndCountsBelowOne)
{
    ComPtr<ITable> table = MemoryTable({{L"n", kavoFieldTypeInteger}}, {});
    // No rows is a success with a byte vector of length 0, not a null variant: BytesOf would fail
    // the test on any other type.
    EXPECT_TRUE(Pack(table.get(), 5, 0).empty());
    LONG packed = -1;
    Variant bytes;
    // A count of 0 or less is answered with S_FALSE. For a caller that tests with SUCCEEDED this
    // passes as success, with a packed count of 0 and a block pointer still null.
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
    // The block is one flat array, row after row: 5 rows of 3 fields make 15 values, and field f
    // of row r is at r * 3 + f. Running out of rows is still S_OK, so the count in read has to be
    // used to know how many rows are filled.
    ASSERT_EQ(S_OK, Object()->ReadRowBlock(cursor.get(), 5, &block, &read));
    ASSERT_EQ(2, read);
    EXPECT_EQ(Variant::FromI4(2), Variant(block[3 + 1]));
    EXPECT_EQ(Variant::FromString(L"two"), Variant(block[3 + 2]));
    // Two rows fill places 0 to 5. The other nine must be VT_EMPTY and not uninitialised, as
    // freeing goes over the whole block.
    for (std::size_t i = 6; i < 15; ++i)
        EXPECT_EQ(VT_EMPTY, block[i].vt) << i;
    // Freed with 5, the count the block was read with, and not with the 2 rows that were found.
    // The cursor is passed again as well.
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
    // Moves the string into the array instead of copying it, so it is the array that owns it from
    // here. The other two values stay empty.
    Variant::FromString(L"changed").detach(&values[2]);
    // The row has fields 0 to 2, so 3 is just past the end and -2 is below the -1 that the next
    // call passes. Both are refused before the accepted call is made.
    EXPECT_EQ(E_INVALIDARG, Object()->SetRowValues(row.get(), 3, values));
    EXPECT_EQ(E_INVALIDARG, Object()->SetRowValues(row.get(), -2, values));
    ASSERT_EQ(S_OK, Object()->SetRowValues(row.get(), -1, values));
    void* storage = nullptr;
    ASSERT_EQ(S_OK, Object()->GetRowValueStorage(row.get(), &storage));
    const auto* entries = static_cast<const RowValueEntry*>(storage);
    // An empty value leaves its entry unmarked and a given one sets the marker to 1. That is how a
    // caller changes one field: n is not marked and keeps its 1 through Store, while s is written.
    EXPECT_EQ(0u, entries[1].setMarker);
    EXPECT_EQ(1u, entries[2].setMarker);
    // The array is freed before Store, and the new text is still what gets stored. The row's
    // storage therefore does not lean on the caller's array.
    EXPECT_EQ(S_OK, Object()->FreeRowValues(row.get(), values));
    ASSERT_EQ(S_OK, row->Store());

    ComPtr<IRow> again;
    // Fetched again by its object id, so the values come from the table and not from the row
    // object that was changed.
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
    // Before the first add there is no array to give, which is E_FAIL and not an empty array.
    // Clearing in that state is still a success.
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
    // Asks the array fetched before the clear. Its count drops to 0, so clearing empties that same
    // object, and a caller that holds it sees its contents go.
    rows->get_Count(&count);
    EXPECT_EQ(0, count);
}

// Every value of every row, in table order.
std::vector<std::vector<Variant>> RowsOf(ITable* table)
{
    // Collects whole tables for comparison, so rows[r][f] is field f of row r with the object id
    // at f = 0. It opens its own cursor and can be called again after further inserts.
    std::vector<std::vector<Variant>> rows;
    ComPtr<ICursor> cursor;
    EXPECT_EQ(S_OK, table->Search(nullptr, VARIANT_FALSE, cursor.put()));
    ComPtr<IFields> fields;
    table->get_Fields(fields.put());
    LONG count = 0;
    fields->get_FieldCount(&count);
    // Ends on the first result that is not S_OK, which covers both the end of the rows and an
    // error. A short result therefore shows up in the callers' checks of the row count.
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


// Prepares one insert cursor and one row buffer that all Unpack calls of a test share. The
// target's fields stand in the order of the packed records, so without a map record i goes to
// field i.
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
        // The bytes are wrapped anew and read from their start on each call, so a second Unpack of
        // the same bytes adds the same rows again. The shape field defaults to -1, as the target
        // has none.
        Variant packed = BytesVariant(bytes);
        return Object()->UnpackRowsFromBytes(insert_.get(), buffer_.get(), shapeField, &packed.get(), rows);
    }
    void Map(std::initializer_list<LONG> targets)
    {
        // Entry i names the target field for record i of a row, and -1 drops that record. The map
        // is set on the object and not passed with the call, so it stays in force for later Unpack
        // calls until another one or null replaces it.
        ComPtr<ILongArray> map;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_LongArray, map));
        for (LONG target : targets)
            map->Add(target);
        ASSERT_EQ(S_OK, Object()->putref_UnpackFieldMap(map.get()));
    }
    void TearDown() override
    {
        // Takes the map off again, so it does not outlast the test on the object.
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
    // Nulls are stored as nulls while the empty text beside them stays a text of length 0.
    EXPECT_EQ(VT_NULL, rows[1][1].vt());
    EXPECT_EQ(Variant::FromString(L""), rows[1][2]);
    EXPECT_EQ(VT_NULL, rows[1][4].vt());
    // And they pack again to the same bytes but the new object ids.
    std::vector<BYTE> again = Pack(target_.get(), 2, 2);
    ASSERT_EQ(bytes_.size(), again.size());
    // Leaves out the first 10 bytes, the object id record, and compares the rest of the first row
    // up to byte 42.
    EXPECT_TRUE(std::equal(bytes_.begin() + 10, bytes_.begin() + 42, again.begin() + 10));
}

TEST_F(UnpackTest, AFieldMappedAwayIsReadOverAndTheNextRecordStaysInStep)
{
    // object id dropped, short dropped, text to text, date dropped, big to big.
    Map({-1, -1, 2, -1, 4});
    ASSERT_EQ(S_OK, Unpack(bytes_, 2));
    const auto rows = RowsOf(target_.get());
    ASSERT_EQ(2u, rows.size());
    // Field 1 was given nothing, so it is null in the new row. The big integer behind two dropped
    // records still arrives, which shows that dropped records are read to their full length.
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
    // Only the header is changed, and it is put back right after the call, because the array was
    // allocated as a vector and has to be freed as one.
    square.get().parray->cDims = 2;
    EXPECT_EQ(E_INVALIDARG, Object()->UnpackRowsFromBytes(insert_.get(), buffer_.get(), -1, &square.get(), 1));
    square.get().parray->cDims = 1;
    // The target has fields 0 to 4, so 5 is the first index past the end. The value -1 means no
    // shape field, which leaves -2 as out of range too.
    EXPECT_EQ(E_INVALIDARG, Unpack(bytes_, 1, 5));
    EXPECT_EQ(E_INVALIDARG, Unpack(bytes_, 1, -2));
    EXPECT_EQ(S_FALSE, Unpack(bytes_, 0));
    // The second row is cut inside its text: the first row goes in, the
    // second not.
    EXPECT_EQ(E_INVALIDARG, Unpack(std::vector<BYTE>(bytes_.begin(), bytes_.begin() + 42 + 15), 2));
    EXPECT_EQ(1u, RowsOf(target_.get()).size());
    // More rows asked for than the bytes hold.
    EXPECT_EQ(E_INVALIDARG, Unpack(bytes_, 3));
    // One row from the cut bytes and two from this call make three. The third row asked for finds
    // no bytes and adds nothing.
    EXPECT_EQ(3u, RowsOf(target_.get()).size());
    // One map points at field 5, past the last field, and the other holds -2, below the -1 that
    // drops a record. A bad map is refused before any row goes in, so the count stays at 3.
    for (auto bad : {std::initializer_list<LONG>{0, 5}, std::initializer_list<LONG>{-2}}) {
        Map(bad);
        EXPECT_EQ(E_INVALIDARG, Unpack(bytes_, 1));
    }
    EXPECT_EQ(3u, RowsOf(target_.get()).size());
}

TEST_F(UnpackTest, ARecordOfAnotherTypeIsStoredAsItsFieldsKindOrRefused)
{
    // A long into the text field, a text into the short field; then a text
    // that is no number into the short field, which the insert refuses.
    Map({-1, 2, 1});
    // The row holds three records, as many as the map has entries, though the target has five
    // fields. The long 7 goes to field 2 and becomes the text "7"; the text 3132, "12", goes to
    // field 1 and becomes the short 12.
    ASSERT_EQ(S_OK, Unpack(Hex("0600 0100000000000000 0100 07000000 0400 02000000 3132"), 1));
    const auto rows = RowsOf(target_.get());
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(Variant::FromString(L"7"), rows[0][2]);
    EXPECT_EQ(Variant::FromI2(12), rows[0][1]);
    // The bytes 6162 are the text "ab", which gives no short. The insert's own error comes back
    // unchanged, and it differs from the E_INVALIDARG that badly formed bytes get.
    EXPECT_EQ(DISP_E_TYPEMISMATCH, Unpack(Hex("0600 0100000000000000 ffff 0400 02000000 6162"), 1));
    EXPECT_EQ(1u, RowsOf(target_.get()).size());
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
    // With three fields the highest shape index is 2. The refused call inserts nothing, as the
    // final count of two rows shows.
    EXPECT_EQ(E_INVALIDARG, Object()->InsertRowBlock(insert.get(), buffer.get(), 3, block, read));
    // The object ids read are VT_EMPTY for the new rows, which get their own.
    for (LONG row = 0; row < read; ++row)
        VariantClear(&block[row * 3]);
    ASSERT_EQ(S_OK, Object()->InsertRowBlock(insert.get(), buffer.get(), -1, block, read));
    // InsertRowBlock leaves the block to its caller, so it is freed here, with the cursor and the
    // count of 2 it was read with.
    EXPECT_EQ(S_OK, Object()->FreeRowBlock(cursor.get(), block, 2));
    const auto rows = RowsOf(target.get());
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(Variant::FromString(L"one"), rows[0][2]);
    EXPECT_EQ(Variant::FromI4(2), rows[1][1]);
}

// The records of packed bytes, each as its bytes.
std::vector<std::vector<BYTE>> RecordsOf(const std::vector<BYTE>& bytes)
{
    // Cuts packed bytes at the places where the reader stops, so that two packings can be compared
    // record by record with the object ids left out.
    std::vector<std::vector<BYTE>> records;
    packed::RecordReader reader(bytes.data(), bytes.size());
    while (!reader.AtEnd()) {
        const std::size_t begin = reader.position();
        std::uint16_t tag = 0;
        Variant value;
        EXPECT_EQ(S_OK, reader.Read(tag, value));
        // A refused record leaves the position where it was. Without this check the loop would try
        // the same record for ever.
        if (reader.position() == begin)
            break;
        records.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                             bytes.begin() + static_cast<std::ptrdiff_t>(reader.position()));
    }
    return records;
}

// Takes a reference for the variant beside the one the caller keeps, so object must not be null.
Variant ObjectVariant(IUnknown* object)
{
    Variant value;
    value.get().vt = VT_UNKNOWN;
    value.get().punkVal = object;
    object->AddRef();
    return value;
}

TEST_F(RowBuffersTest, ShapesAndOffsetTimestampsPackToTheirPinnedBytesAndComeBackAsNewObjects)
{
    ComPtr<IPnt> point;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_Point, point));
    ASSERT_EQ(S_OK, point->PutCoords(1, 2));
    ComPtr<IDateWithOffset> stamp;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DateWithOffset, stamp));
    DATE date = 0;
    ASSERT_EQ(S_OK, GeoprocessingUtil::UnixTimeToVariantTime(1577934245, &date));
    ASSERT_EQ(S_OK, stamp->put_Date(date));
    // A negative offset shows the sign being kept: -90 is ffa6 in 16 bits, packed as a6ff.
    ASSERT_EQ(S_OK, stamp->put_Offset(-90));
    std::vector<BYTE> bytes;
    packed::WriteRecord(bytes, kavoFieldTypeGeometry, ObjectVariant(point.get()).get());
    packed::WriteRecord(bytes, kavoFieldTypeTimestampOffset, ObjectVariant(stamp.get()).get());
    // A plain date holds no date-with-offset object: both parts 0.
    packed::WriteRecord(bytes, kavoFieldTypeTimestampOffset, Variant::FromDate(date).get());
    // A shape in a text field, a blob in a shape field: not packed.
    packed::WriteRecord(bytes, kavoFieldTypeGeometry, Variant::FromString(L"POINT (1 2)").get());
    // A shape has a tag, a four-byte shape type, a four-byte length and its well-known binary. For
    // the point that is 1 byte of byte order, 4 of type and two doubles, 21 in all, or 15 in hex.
    // The timestamp is 8 bytes of seconds and 2 of offset.
    EXPECT_EQ(Hex("0700 01000000 15000000 0101000000 000000000000f03f 0000000000000040"
                  "1000 a55d0d5e00000000 a6ff"
                  "1000 0000000000000000 0000"
                  "ffff"),
              bytes);

    packed::RecordReader reader(bytes.data(), bytes.size());
    std::uint16_t tag = 0;
    Variant shape;
    ASSERT_EQ(S_OK, reader.Read(tag, shape));
    ASSERT_EQ(VT_UNKNOWN, shape.vt());
    auto readPoint = QueryAs<IPnt>(shape.get().punkVal);
    ASSERT_TRUE(readPoint);
    EXPECT_NE(readPoint.get(), point.get());
    double x = 0, y = 0;
    readPoint->get_X(&x);
    readPoint->get_Y(&y);
    EXPECT_EQ(1, x);
    EXPECT_EQ(2, y);
    Variant offsetStamp;
    ASSERT_EQ(S_OK, reader.Read(tag, offsetStamp));
    auto readStamp = QueryAs<IDateWithOffset>(offsetStamp.get().punkVal);
    ASSERT_TRUE(readStamp);
    DATE readDate = 0;
    SHORT offset = 0;
    readStamp->get_Date(&readDate);
    readStamp->get_Offset(&offset);
    EXPECT_NEAR(date, readDate, 1e-9);
    EXPECT_EQ(-90, offset);

    // Shapes of an unlisted type, or bytes that make no shape of theirs,
    // end the reading; a shape record cut short is refused where it began.
    for (const char* bad : {"0700 06000000 15000000 0101000000 000000000000f03f 0000000000000040",
                            "0700 04000000 15000000 0101000000 000000000000f03f 0000000000000040",
                            "0700 01000000 03000000 010203"}) {
        const std::vector<BYTE> record = Hex(bad);
        packed::RecordReader badReader(record.data(), record.size());
        Variant value;
        EXPECT_EQ(E_FAIL, badReader.Read(tag, value)) << bad;
        EXPECT_TRUE(value.IsEmpty());
    }
    // The point's record is 2 + 4 + 4 + 21 = 31 bytes long, so 20 bytes end within its
    // coordinates.
    packed::RecordReader cut(bytes.data(), 20);
    Variant value;
    EXPECT_EQ(E_INVALIDARG, cut.Read(tag, value));
    EXPECT_EQ(0u, cut.position());
}

TEST_F(RowBuffersTest, AGeoPackageFeatureClassOfEveryTypeRoundTripsIntoAnInMemoryOne)
{
    ComPtr<ITable> source = EveryTypeTable();
    ASSERT_TRUE(source);
    const std::vector<BYTE> bytes = Pack(source.get(), 10, 3);
    ComPtr<IFields> fields;
    ASSERT_EQ(S_OK, source->get_Fields(fields.put()));
    // The field count is asked for and not written out, as it turns a record's place into row and
    // field: record i is field i % fieldCount of row i / fieldCount.
    LONG fieldCount = 0;
    fields->get_FieldCount(&fieldCount);

    const ComPtr<ITable> target = UnpackIntoMemoryCopy(source.get(), L"copy", bytes, 3);
    ASSERT_TRUE(target);
    const auto made = target.query<IFeatureClass>();

    // Every record but the object ids packs again to the same bytes.
    const auto before = RecordsOf(bytes);
    const auto after = RecordsOf(Pack(target.get(), 10, 3));
    ASSERT_EQ(3u * static_cast<std::size_t>(fieldCount), before.size());
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (i % static_cast<std::size_t>(fieldCount) != 0) {
            EXPECT_EQ(before[i], after[i]) << i;
        }
    }
    // The shape is a polygon with its hole and the blob keeps its zero byte.
    EXPECT_EQ(Hex("0700 04000000"), std::vector<BYTE>(before[1].begin(), before[1].begin() + 6));
    EXPECT_EQ(Hex("0800 04000000 000102ff"), before[11]);
    EXPECT_EQ(Hex("ffff"), before[static_cast<std::size_t>(fieldCount) + 1]); // no shape

    ComPtr<IFeatureCursor> features;
    ASSERT_EQ(S_OK, made->Search(nullptr, VARIANT_FALSE, features.put()));
    ComPtr<IFeature> feature;
    ASSERT_EQ(S_OK, features->NextFeature(feature.put()));
    ComPtr<IGeometry> shape;
    ASSERT_EQ(S_OK, feature->get_Shape(shape.put()));
    LONG rings = 0;
    ASSERT_EQ(S_OK, shape.query<IGeometryCollection>()->get_GeometryCount(&rings));
    // The outer ring and the hole, counted on a shape read from the copy and not from the source.
    EXPECT_EQ(2, rings);
}

TEST_F(RowBuffersTest, ReusedRowsAndBuffersKeepNothingOfTheRowBefore)
{
    // Shapes of any kind: a point, none, a multipoint (whose bytes are not
    // the form a shape writes), a point; a long text before a null and a
    // shorter one.
    const std::string path = (folder_ / "mixed.gpkg").string();
    GDALAllRegister();
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GPKG"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(dataset, nullptr);
    // The unknown geometry type lets one layer hold points, a multipoint and a row without a
    // shape.
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "mixed", nullptr, wkbUnknown, nullptr);
    OGRFieldDefnH label = OGR_Fld_Create("label", OFTString);
    OGR_L_CreateField(layer, label, TRUE);
    OGR_Fld_Destroy(label);
    const std::pair<const char*, const char*> rows[] = {
        {"POINT (1 2)", "a longer text"}, {nullptr, nullptr}, {"MULTIPOINT ((5 6))", "c"}, {"POINT (7 8)", "d"}};
    for (const auto& [wkt, text] : rows) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        if (wkt) {
            OGRGeometryH geometry = nullptr;
            // GDAL moves the pointer and leaves the characters alone, so the cast from a literal
            // does no writing.
            char* cursor = const_cast<char*>(wkt);
            ASSERT_EQ(OGRERR_NONE, OGR_G_CreateFromWkt(&cursor, nullptr, &geometry));
            OGR_F_SetGeometryDirectly(feature, geometry);
        }
        if (text)
            OGR_F_SetFieldString(feature, 0, text);
        else
            OGR_F_SetFieldNull(feature, 0);
        ASSERT_EQ(OGRERR_NONE, OGR_L_CreateFeature(layer, feature));
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
    ComPtr<ITable> source = OpenTable(CLSID_SqlWorkspaceFactory, folder_ / "mixed.gpkg", L"mixed");
    ASSERT_TRUE(source);

    // A recycled row packs what a new row each time packs.
    const std::vector<BYTE> bytes = Pack(source.get(), 10, 4);
    ComPtr<ICursor> recycling;
    ASSERT_EQ(S_OK, source->Search(nullptr, VARIANT_TRUE, recycling.put()));
    LONG packedCount = 0;
    Variant recycled;
    ASSERT_EQ(S_OK, Object()->PackRowsToBytes(recycling.get(), 10, &packedCount, recycled.put()));
    EXPECT_EQ(bytes, BytesOf(recycled.get()));
    const auto before = RecordsOf(bytes);
    // Four rows of three records: object id, shape, label. Row r starts at 3 * r, so 4 and 5 are
    // the null shape and text of the second row, 7 is the multipoint and 11 the last label, "d" or
    // 64 in hex.
    ASSERT_EQ(12u, before.size());
    EXPECT_EQ(Hex("0700 01000000 15000000 0101000000 000000000000f03f 0000000000000040"), before[1]);
    EXPECT_EQ(Hex("ffff"), before[4]);
    EXPECT_EQ(Hex("ffff"), before[5]);
    EXPECT_EQ(Hex("0700 02000000"), std::vector<BYTE>(before[7].begin(), before[7].begin() + 6));
    EXPECT_EQ(Hex("0400 01000000 64"), before[11]);

    // One buffer takes every row: the row without a shape or text gets
    // none, and the rows after it their own.
    ComPtr<IRowBuffer> buffer;
    // The buffer is handed back to look at what it holds after the last row.
    const ComPtr<ITable> target = UnpackIntoMemoryCopy(source.get(), L"mixed", bytes, 4, &buffer);
    ASSERT_TRUE(target && buffer);
    const auto after = RecordsOf(Pack(target.get(), 10, 4));
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (i % 3 != 0) {
            EXPECT_EQ(before[i], after[i]) << i;
        }
    }
    // The shape a buffer is left holding is the last row's.
    ComPtr<IGeometry> last;
    // Read from the buffer and not from the table: the point (7 8) shows that neither the missing
    // shape nor the multipoint stayed behind in it.
    ASSERT_EQ(S_OK, buffer.query<IFeatureBuffer>()->get_Shape(last.put()));
    const auto point = last.query<IPnt>();
    ASSERT_TRUE(point);
    double x = 0, y = 0;
    point->get_X(&x);
    point->get_Y(&y);
    EXPECT_EQ(7, x);
    EXPECT_EQ(8, y);
}

TEST_F(RowBuffersTest, AFileGeodatabaseFeatureClassRoundTripsBlockAndBytesIntoItsOwnWorkspace)
{
    const std::string path = (folder_ / "survey.gdb").string();
    GDALAllRegister();
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("OpenFileGDB"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(dataset, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "roads", nullptr, wkbMultiLineString25D, nullptr);
    ASSERT_NE(layer, nullptr);
    for (auto [name, type] : {std::pair{"lanes", OFTInteger}, {"name", OFTString}, {"opened", OFTDateTime}}) {
        OGRFieldDefnH field = OGR_Fld_Create(name, type);
        OGR_L_CreateField(layer, field, TRUE);
        OGR_Fld_Destroy(field);
    }
    const char* shapes[] = {"MULTILINESTRING Z ((0 0 1,1 1 2),(5 5 3,6 6 4,7 5 5))", "MULTILINESTRING Z ((9 9 0,8 8 0))"};
    for (int i = 0; i < 2; ++i) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldInteger(feature, 0, i + 2);
        OGR_F_SetFieldString(feature, 1, i == 0 ? "Route 66" : "");
        OGR_F_SetFieldDateTime(feature, 2, 2001, 2, 3, 4, 5, 6, 0);
        OGRGeometryH shape = nullptr;
        // A copy, because the parser needs a pointer to writable characters and the list holds
        // literals.
        std::string wkt = shapes[i];
        char* cursor = wkt.data();
        OGR_G_CreateFromWkt(&cursor, nullptr, &shape);
        OGR_F_SetGeometryDirectly(feature, shape);
        ASSERT_EQ(OGRERR_NONE, OGR_L_CreateFeature(layer, feature));
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);

    ComPtr<ITable> source = OpenTable(CLSID_FileGDBWorkspaceFactory, folder_ / "survey.gdb", L"roads");
    ASSERT_TRUE(source);
    ComPtr<IDataset> sourceDataset = source.query<IDataset>();
    ComPtr<IWorkspace> workspace;
    ASSERT_EQ(S_OK, sourceDataset->get_Workspace(workspace.put()));
    ComPtr<IFields> fields;
    ASSERT_EQ(S_OK, source->get_Fields(fields.put()));
    LONG fieldCount = 0;
    fields->get_FieldCount(&fieldCount);
    // Makes the copies in the workspace the source came from, with the source's own fields, so
    // that shape and attributes keep their places.
    auto copyOf = [&](const wchar_t* name) {
        ComPtr<IFeatureClass> made;
        EXPECT_EQ(S_OK, workspace.query<IFeatureWorkspace>()->CreateFeatureClass(BString(name).get(), fields.get(),
                                                                                made.put()));
        return made.query<ITable>();
    };
    const std::vector<BYTE> bytes = Pack(source.get(), 5, 2);

    // By bytes.
    ComPtr<ITable> unpacked = copyOf(L"roads_unpacked");
    ASSERT_TRUE(unpacked);
    {
        ComPtr<ICursor> insert;
        ASSERT_EQ(S_OK, unpacked->Insert(VARIANT_TRUE, insert.put()));
        ComPtr<IRowBuffer> buffer;
        ASSERT_EQ(S_OK, unpacked->CreateRowBuffer(buffer.put()));
        Variant packed = BytesVariant(bytes);
        ASSERT_EQ(S_OK, Object()->UnpackRowsFromBytes(insert.get(), buffer.get(), 1, &packed.get(), 2));
    }
    // By a block, its shapes set through the buffer's shape.
    ComPtr<ITable> blocked = copyOf(L"roads_blocked");
    ASSERT_TRUE(blocked);
    {
        VARIANT* block = nullptr;
        LONG read = 0;
        ComPtr<ICursor> cursor = Search(source.get());
        ASSERT_EQ(S_OK, Object()->ReadRowBlock(cursor.get(), 2, &block, &read));
        ASSERT_EQ(2, read);
        ComPtr<ICursor> insert;
        ASSERT_EQ(S_OK, blocked->Insert(VARIANT_TRUE, insert.put()));
        ComPtr<IRowBuffer> buffer;
        ASSERT_EQ(S_OK, blocked->CreateRowBuffer(buffer.put()));
        // fieldCount is the first index past the last field and is refused. The accepted call
        // names the shape by its index, 1.
        EXPECT_EQ(E_INVALIDARG, Object()->InsertRowBlock(insert.get(), buffer.get(), fieldCount, block, read));
        ASSERT_EQ(S_OK, Object()->InsertRowBlock(insert.get(), buffer.get(), 1, block, read));
        EXPECT_EQ(S_OK, Object()->FreeRowBlock(cursor.get(), block, 2));
    }
    const auto before = RecordsOf(bytes);
    // Both ways in must give what the source gives. The object ids are left out, as they belong to
    // each table.
    for (ITable* copy : {unpacked.get(), blocked.get()}) {
        const auto after = RecordsOf(Pack(copy, 5, 2));
        ASSERT_EQ(before.size(), after.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (i % static_cast<std::size_t>(fieldCount) != 0) {
                EXPECT_EQ(before[i], after[i]) << i;
            }
        }
    }
    // The shape went whole, both paths with their Z values.
    EXPECT_EQ(Hex("0700 03000000"), std::vector<BYTE>(before[1].begin(), before[1].begin() + 6));
}

TEST_F(RowBuffersTest, GlobalIdsAreKeptThroughTheAlternativeInsertAndMadeAnewByThePlainOne)
{
    ComPtr<ITable> source = MemoryTable({{L"gid", kavoFieldTypeGlobalID}, {L"when", kavoFieldTypeTimestampOffset}}, {});
    ComPtr<IFields> fields;
    ASSERT_EQ(S_OK, source->get_Fields(fields.put()));
    ComPtr<IField> field;
    ASSERT_EQ(S_OK, fields->get_Field(1, field.put()));
    LONG type = 0;
    field->get_Type(&type);
    ASSERT_EQ(kavoFieldTypeGlobalID, type);

    const std::wstring id = L"{0B4F6E1A-2C3D-4E5F-8A9B-0C1D2E3F4A5B}";
    ComPtr<IDateWithOffset> stamp;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DateWithOffset, stamp));
    stamp->put_Date(44000.5);
    stamp->put_Offset(120);
    ComPtr<IRowBuffer> buffer;
    ASSERT_EQ(S_OK, source->CreateRowBuffer(buffer.put()));
    ComPtr<ICursor> insert;
    ASSERT_EQ(S_OK, source->Insert(VARIANT_FALSE, insert.put()));
    // The plain insert gives a new id.
    ASSERT_EQ(S_OK, buffer->put_Value(1, Variant::FromString(id).get()));
    Variant newId;
    ASSERT_EQ(S_OK, insert->InsertRow(buffer.get(), newId.put()));
    // A block goes through the alternative insert and keeps it.
    VARIANT block[3];
    // A plain VARIANT array starts with arbitrary contents. VariantInit makes the values safe to
    // copy over, and leaves block[0], the object id, empty so that the table assigns one.
    for (VARIANT& v : block)
        VariantInit(&v);
    Variant given = Variant::FromString(id);
    Variant when = ObjectVariant(stamp.get());
    // The block gets copies of its own, which the loop after the insert clears, while given and
    // when free theirs.
    given.CopyTo(&block[1]);
    when.CopyTo(&block[2]);
    ASSERT_EQ(S_OK, Object()->InsertRowBlock(insert.get(), buffer.get(), -1, block, 1));
    for (VARIANT& v : block)
        VariantClear(&v);

    const auto rows = RowsOf(source.get());
    ASSERT_EQ(2u, rows.size());
    ASSERT_EQ(VT_BSTR, rows[0][1].vt());
    // The first row came through the plain insert, so its id must differ from the one given,
    // though it was set in the same buffer. The second came from the block and has to match.
    EXPECT_NE(id, rows[0][1].get().bstrVal);
    EXPECT_EQ(Variant::FromString(id), rows[1][1]);
    ASSERT_EQ(VT_UNKNOWN, rows[1][2].vt());
    auto read = QueryAs<IDateWithOffset>(rows[1][2].get().punkVal);
    ASSERT_TRUE(read);
    DATE date = 0;
    SHORT offset = 0;
    read->get_Date(&date);
    read->get_Offset(&offset);
    EXPECT_NEAR(44000.5, date, 1e-9);
    EXPECT_EQ(120, offset);
}

TEST(UnixTimeTest, DatesAndSecondsBothWays)
{
    struct Case {
        DATE date;
        LONGLONG seconds;
    };
    // A DATE counts days from 1899-12-30, and 25569 of them lead to 1970-01-01. Before day 0 the
    // fraction still counts forward within its day: -1.25 is 06:00 on the day before, so -25570
    // days plus 21600 seconds, and not 1.25 days back.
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
        // 1e-9 of a day is under a tenth of a millisecond, far finer than the whole seconds being
        // converted.
        EXPECT_NEAR(c.date, back, 1e-9) << c.date;
    }
    LONGLONG seconds = 0;
    // NaN, and numbers far outside the range of a DATE, are refused in both directions rather than
    // converted to a wrapped or clamped value.
    EXPECT_EQ(E_INVALIDARG, GeoprocessingUtil::VariantTimeToUnixTime(NAN, &seconds));
    EXPECT_EQ(E_INVALIDARG, GeoprocessingUtil::VariantTimeToUnixTime(1e12, &seconds));
    DATE date = 0;
    EXPECT_EQ(E_INVALIDARG, GeoprocessingUtil::UnixTimeToVariantTime(1LL << 62, &date));
}

} // namespace
