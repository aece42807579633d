// Tables through each workspace kind: types both ways, nulls, dates,
// non-ASCII names, filters, refused names and clauses, threads.
#include "StorefoundFixture.h"

#include "com/variant_convert.h"
#include "geometry/Geometry.h"
#include "geometry/IGeoDataset.h"
#include "geometry/ISpatialReference.h"
#include "storefound/DateWithOffset.h"
#include "storefound/FeatureClassWriting.h"
#include "storefound/ITableGenerations.h"
#include "storefound/ITransactions.h"
#include "storefound/StorefoundTypes.h"

#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using namespace storefound_test;

namespace {

// The lists indexed by kCreated's order make one case: position i of readBack answers for position
// i of kCreated. A test that does not read readBack may leave it empty. The factory is held by
// address, and the tests compare that address to tell the in-memory kind from those that live on
// disk.
struct KindCase {
    const char* label;
    const CLSID* factory;
    const wchar_t* workspace;
    // Appended to the workspace's path when it is opened again, since Make is given the bare name.
    // It is empty where the workspace is a plain folder, and unused for the in-memory kind, which
    // is reopened by name.
    const wchar_t* suffix;
    // The type each created type reads back as, in the order of kCreated
    // (-1: the format does not take it).
    std::vector<LONG> readBack;
    // Whether a date keeps its time of day.
    bool keepsTime = true;
};

// Small integer, integer, single, double, text, date, GUID, big integer,
// date only, time only, blob.
const std::vector<LONG> kCreated = {0, 1, 2, 3, 4, 5, 10, 13, 14, 15, 8};

// Goes through SYSTEMTIME to the OLE date, which counts days from 30 December 1899 with the time
// of day as the fraction. A bare clock time therefore uses that day: 13:14:15 on it is 47655 /
// 86400, about 0.5516.
DATE DateOf(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0)
{
    // Zeroed first because the milliseconds and the day of the week are not set below.
    SYSTEMTIME time{};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    DATE date = 0;
    SystemTimeToVariantTime(&time, &date);
    return date;
}

class KindTest : public StorefoundTest, public ::testing::WithParamInterface<KindCase> {};

// Creates a table with the field types the format takes, stores a full row and an empty one, lets
// go of the workspace, opens it again and compares types and values. The arrays names, kCreated,
// readBack and given run in parallel by i, while a separate index counts the table's own fields.
TEST_P(KindTest, TypesValuesAndNullsComeBackThroughTheWorkspace)
{
    const KindCase& kind = GetParam();
    ComPtr<IWorkspace> workspace = Make(*kind.factory, kind.workspace);
    ASSERT_TRUE(workspace);
    ComPtr<IFieldsEdit> fields = Create<IFieldsEdit>(CLSID_Fields);
    // The object id goes in first and so takes index 0, which is why the counting of the other
    // fields starts at 1 further down.
    fields->AddField(MakeField({L"OBJECTID", kavoFieldTypeOID}).get());
    const wchar_t* names[] = {L"small", L"whole", L"single", L"real", L"text", L"stamp",
                              L"guid", L"big", L"day", L"clock", L"bytes"};
    std::size_t created = 0;
    for (std::size_t i = 0; i < kCreated.size(); ++i) {
        // A refused type takes no place in the table. For the shapefile case, "clock" and "bytes"
        // are left out, so nine fields follow the object id and the field count expected later is
        // ten.
        if (kind.readBack[i] < 0)
            continue;
        // Text (type 4) is the one type given a length here, 40 characters, which leaves room for
        // the non-ASCII sample.
        fields->AddField(MakeField({names[i], kCreated[i], kCreated[i] == 4 ? 40 : 0}).get());
        ++created;
    }
    ComPtr<IFeatureWorkspace> features = workspace.query<IFeatureWorkspace>();
    ComPtr<ITable> table;
    ASSERT_EQ(features->CreateTable(BString(L"readings").get(), fields.query<IFields>().get(), table.put()), S_OK);

    // The samples survive exact comparison: 1.5 and 2.25 have exact binary forms, and 1 << 40 is
    // 1099511627776, too large for 32 bits, so a narrowed big integer would show. The last, empty
    // value holds the blob's place and is not stored.
    const Variant given[] = {Variant::FromI2(-7),
                             Variant::FromI4(123456),
                             Variant::FromR4(1.5f),
                             Variant::FromR8(2.25),
                             Variant::FromString(L"Zürich – 東京"),
                             Variant::FromDate(DateOf(2021, 3, 4, 5, 6, 7)),
                             Variant::FromString(L"{1B2C3D4E-0000-4000-8000-0123456789AB}"),
                             Variant::FromI8(1LL << 40),
                             Variant::FromDate(DateOf(1999, 12, 31)),
                             Variant::FromDate(DateOf(1899, 12, 30, 13, 14, 15)),
                             Variant()};
    std::vector<std::pair<LONG, Variant>> row;
    LONG index = 1;
    for (std::size_t i = 0; i < kCreated.size(); ++i)
        if (kind.readBack[i] >= 0) {
            // The blob is not written, but its field exists, so the index must still move past it.
            // Skipping the increment as well would send later values to the wrong field if the
            // order of kCreated changed.
            if (kCreated[i] != 8)
                row.emplace_back(index, given[i]);
            ++index;
        }
    StoreRow(table.get(), row);
    // A row without any values: its fields must all read back as null, whatever their type.
    StoreRow(table.get(), {});
    // The table and both workspace pointers are released before reopening, so the values below are
    // read through newly opened objects. An in-memory workspace has to outlive these references,
    // because it is found again by its name.
    table.reset();
    features.reset();
    workspace.reset();

    // Opened again, by name without extension.
    workspace = Open(*kind.factory, kind.factory == &CLSID_InMemoryWorkspaceFactory ? std::wstring(kind.workspace)
                                                                                     : Path(kind.workspace) + kind.suffix);
    ASSERT_TRUE(workspace);
    ASSERT_EQ(workspace.query<IFeatureWorkspace>()->OpenTable(BString(L"readings").get(), table.put()), S_OK);
    ComPtr<IFields> read;
    ASSERT_EQ(table->get_Fields(read.put()), S_OK);
    LONG count = 0;
    read->get_FieldCount(&count);
    // The extra one is the object id.
    ASSERT_EQ(count, static_cast<LONG>(created + 1));
    index = 1;
    const auto rows = ReadAll(table.get());
    ASSERT_EQ(rows.size(), 2u);
    for (std::size_t i = 0; i < kCreated.size(); ++i) {
        if (kind.readBack[i] < 0)
            continue;
        ComPtr<IField> field;
        read->get_Field(index, field.put());
        LONG type = -1;
        field->get_Type(&type);
        EXPECT_EQ(type, kind.readBack[i]) << names[i];
        const Variant& value = rows[0][static_cast<std::size_t>(index)];
        // Values are compared just where the comparison means something. A format without time of
        // day turns 2021-03-04 05:06:07 into midnight of that day. Otherwise the value must match
        // when the type came back unchanged; a GUID read as text or a big integer read as a real
        // is checked by its type alone.
        if (kCreated[i] == 5 && !kind.keepsTime) {
            EXPECT_TRUE(value == Variant::FromDate(DateOf(2021, 3, 4)));
        } else if (kCreated[i] != 8 && type == kCreated[i]) {
            EXPECT_TRUE(value == given[i]) << names[i];
        }
        // VT_NULL is required, not VT_EMPTY: the field was fetched and holds no value. The filter
        // test further down relies on the same difference.
        EXPECT_EQ(rows[1][static_cast<std::size_t>(index)].vt(), VT_NULL) << names[i];
        ++index;
    }
    // The object id arrives as a 32-bit integer, in the first place of the row.
    EXPECT_EQ(rows[0][0].vt(), VT_I4);
}

// What each format keeps: file geodatabases keep GUIDs as text, big
// integers as reals and days and times as dates; GeoPackages store times as text and no GUID
// subtype; text tables keep GUIDs and bytes as text; dBASE tables keep no
// small integers or singles, dates without time, no times and no bytes.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KindTest,
    ::testing::Values(
        KindCase{"FileGdb", &CLSID_FileGDBWorkspaceFactory, L"kinds", L".gdb", {0, 1, 2, 3, 4, 5, 4, 3, 5, 5, 8}},
        KindCase{"GeoPackage", &CLSID_SqlWorkspaceFactory, L"kinds", L".gpkg", {0, 1, 2, 3, 4, 5, 4, 13, 14, 4, 8}},
        KindCase{"InMemory", &CLSID_InMemoryWorkspaceFactory, L"kinds", L"", {0, 1, 2, 3, 4, 5, 10, 13, 14, 15, 8}},
        KindCase{"Text", &CLSID_TextFileWorkspaceFactory, L"kinds", L"", {0, 1, 2, 3, 4, 5, 4, 13, 14, 15, 4}},
        KindCase{"Shapefile", &CLSID_ShapefileWorkspaceFactory, L"kinds", L"", {1, 1, 3, 3, 4, 5, 4, 13, 5, -1, -1}, false}),
    [](const auto& test) { return std::string(test.param.label); });

// Global ids and timestamps with offset, which OGR keeps as UUID texts and
// date-times with their zone, come back as their own types; an offset OGR's
// zones cannot hold is kept as the same instant in UTC, a plain date as one
// at offset 0.
class OffsetKindTest : public StorefoundTest, public ::testing::WithParamInterface<KindCase> {};

// The date is the local time and the offset its distance from UTC in minutes, so -330 means five
// and a half hours behind. The pair travels as an object inside a VT_UNKNOWN variant.
Variant Stamp(DATE date, SHORT offset)
{
    auto stamp = Create<IDateWithOffset>(CLSID_DateWithOffset);
    stamp->put_Date(date);
    stamp->put_Offset(offset);
    Variant value;
    value.get().vt = VT_UNKNOWN;
    // detach passes the reference on to the variant. With get instead, the temporary pointer would
    // release its reference at the end of this statement while the variant still pointed at the
    // object.
    value.get().punkVal = stamp.query<IUnknown>().detach();
    return value;
}

// Stores three timestamps that take different paths through OGR, reopens the workspace, and checks
// the declared types before the values. Types come first because a format could hand back a
// readable text while having lost what kind of field it was.
TEST_P(OffsetKindTest, GlobalIdsAndTimestampsWithOffsetKeepTheirTypes)
{
    const KindCase& kind = GetParam();
    ComPtr<IWorkspace> workspace = Make(*kind.factory, kind.workspace);
    ASSERT_TRUE(workspace);
    ComPtr<IFieldsEdit> fields = Create<IFieldsEdit>(CLSID_Fields);
    fields->AddField(MakeField({L"OBJECTID", kavoFieldTypeOID}).get());
    fields->AddField(MakeField({L"gid", kavoFieldTypeGlobalID}).get());
    fields->AddField(MakeField({L"when", kavoFieldTypeTimestampOffset}).get());
    ComPtr<ITable> table;
    ASSERT_EQ(S_OK, workspace.query<IFeatureWorkspace>()->CreateTable(BString(L"stamps").get(),
                                                                      fields.query<IFields>().get(), table.put()));
    const DATE noon = DateOf(2022, 5, 6, 12, 0, 0);
    const wchar_t id[] = L"{1B2C3D4E-0000-4000-8000-0123456789AB}";
    // OGR keeps a zone in steps of 15 minutes. An offset of -330 is 22 such steps and stays as it
    // is; 7 is no multiple of 15, so that row has to move to UTC. The second and third rows leave
    // the global id unset.
    StoreRow(table.get(), {{1, Variant::FromString(id)}, {2, Stamp(noon, -330)}});
    StoreRow(table.get(), {{2, Stamp(noon, 7)}});
    StoreRow(table.get(), {{2, Variant::FromDate(noon)}});
    table.reset();
    workspace.reset();

    workspace = Open(*kind.factory, kind.factory == &CLSID_InMemoryWorkspaceFactory ? std::wstring(kind.workspace)
                                                                                     : Path(kind.workspace) + kind.suffix);
    ASSERT_TRUE(workspace);
    ASSERT_EQ(S_OK, workspace.query<IFeatureWorkspace>()->OpenTable(BString(L"stamps").get(), table.put()));
    ComPtr<IFields> read;
    ASSERT_EQ(S_OK, table->get_Fields(read.put()));
    for (auto [index, type] : {std::pair{1L, kavoFieldTypeGlobalID}, {2L, kavoFieldTypeTimestampOffset}}) {
        ComPtr<IField> field;
        read->get_Field(index, field.put());
        LONG readType = -1;
        field->get_Type(&readType);
        EXPECT_EQ(type, readType);
    }
    const auto rows = ReadAll(table.get());
    ASSERT_EQ(3u, rows.size());
    EXPECT_TRUE(rows[0][1] == Variant::FromString(id));
    // A day has 1440 minutes, so noon at offset 7 becomes noon - 7 / 1440, which is 11:53 at
    // offset 0. The instant is the same, though both stored numbers differ from those given.
    const struct {
        DATE date;
        SHORT offset;
    } expected[] = {{noon, -330}, {noon - 7 / 1440.0, 0}, {noon, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        // A date coming back as a plain VT_DATE would have lost its offset, so the variant's type
        // is checked before its pointer is used.
        ASSERT_EQ(VT_UNKNOWN, rows[i][2].vt()) << i;
        auto stamp = QueryAs<IDateWithOffset>(rows[i][2].get().punkVal);
        ASSERT_TRUE(stamp) << i;
        DATE date = 0;
        SHORT offset = 0;
        stamp->get_Date(&date);
        stamp->get_Offset(&offset);
        // The tolerance is half a second expressed in days. Fractions such as 7 / 1440 have no
        // exact binary form and the value passes through calendar fields, so exact equality would
        // be too strict.
        EXPECT_NEAR(expected[i].date, date, 0.5 / 86400) << i;
        EXPECT_EQ(expected[i].offset, offset) << i;
    }
}

// The empty braces leave readBack without entries, which is fine because this test names its two
// expected types itself. The list holds just the kinds whose storage brings both types back.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OffsetKindTest,
    ::testing::Values(KindCase{"GeoPackage", &CLSID_SqlWorkspaceFactory, L"offsets", L".gpkg", {}},
                      KindCase{"InMemory", &CLSID_InMemoryWorkspaceFactory, L"offsets", L"", {}}),
    [](const auto& test) { return std::string(test.param.label); });

} // namespace

namespace {

// A layer written with GDAL itself: points with a text and an integer
// field, names holding non-ASCII letters.
void WriteWithGdal(const char* driver, const std::string& path, const char* layerName, OGRwkbGeometryType geometry,
                   const char* const* layerOptions = nullptr)
{
    GDALAllRegister();
    GDALDriverH made = GDALGetDriverByName(driver);
    // ASSERT_NE leaves the function with a plain return, so a helper that uses it has to return
    // void.
    ASSERT_NE(made, nullptr);
    // A dataset for vector data has no raster size, bands or pixel type, hence the zeros and
    // GDT_Unknown.
    GDALDatasetH dataset = GDALCreate(made, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(dataset, nullptr) << path;
    OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(wgs84, 4326);
    // A plain table gets neither geometry nor spatial reference; wkbNone is what makes the
    // shapefile driver write a .dbf alone.
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, layerName, geometry == wkbNone ? nullptr : wgs84, geometry,
                                             const_cast<char**>(layerOptions));
    // Creating the layer does not take ownership of the spatial reference, so it is released here,
    // before the assertion that could leave the function early.
    OSRDestroySpatialReference(wgs84);
    ASSERT_NE(layer, nullptr);
    OGRFieldDefnH name = OGR_Fld_Create("Straße", OFTString);
    OGR_Fld_SetWidth(name, 30);
    OGR_L_CreateField(layer, name, TRUE);
    OGR_Fld_Destroy(name);
    OGRFieldDefnH count = OGR_Fld_Create("count", OFTInteger);
    OGR_L_CreateField(layer, count, TRUE);
    OGR_Fld_Destroy(count);
    const char* names[] = {"Bahnhofstraße", "Åsgatan", "Main"};
    for (int i = 0; i < 3; ++i) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldString(feature, 0, names[i]);
        OGR_F_SetFieldInteger(feature, 1, (i + 1) * 10);
        if (geometry != wkbNone) {
            // The points are (0, 0), (1, 1) and (2, 2), which gives the extent a largest x of 2
            // for the reading test to check.
            OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
            OGR_G_SetPoint_2D(point, 0, i, i);
            // The feature takes ownership of the point here, so the point must not be destroyed
            // separately; destroying the feature frees it.
            OGR_F_SetGeometryDirectly(feature, point);
        }
        ASSERT_EQ(OGR_L_CreateFeature(layer, feature), OGRERR_NONE);
        // Writing a feature leaves it with the caller, so it is freed after each row.
        OGR_F_Destroy(feature);
    }
    // Closing writes out what GDAL still buffers. It has to happen before a workspace opens the
    // same path, or rows and header could be incomplete on disk.
    GDALClose(dataset);
}

// What GDAL writes and what the workspace opens are named separately because they differ by
// format: a .gdb or .gpkg is itself the workspace, while for shapefiles, dBASE and CSV the
// workspace is the folder and the file is a table in it.
struct FixtureCase {
    const char* label;
    const char* driver;
    const char* file;       // what GDAL writes
    const CLSID* factory;
    const wchar_t* opened;  // the workspace path, relative to the test folder
    const wchar_t* table;   // the name the table opens by
    bool featureClass;
};

class GdalFixtureTest : public StorefoundTest, public ::testing::WithParamInterface<FixtureCase> {};

// GDAL writes the data and the workspace reads it, so a mistake made alike in this library's own
// writing and reading cannot hide. The same checks run for feature classes and plain tables, with
// the geometry part taken only where a shape is expected.
TEST_P(GdalFixtureTest, TablesWrittenByGdalOpenWithTheirFieldsRowsAndShape)
{
    const FixtureCase& c = GetParam();
    WriteWithGdal(c.driver, Utf8Path(c.file), "streets", c.featureClass ? wkbPoint : wkbNone);
    ComPtr<IWorkspace> workspace = Open(*c.factory, Path(c.opened));
    ASSERT_TRUE(workspace);
    ComPtr<ITable> table;
    ASSERT_EQ(workspace.query<IFeatureWorkspace>()->OpenTable(BString(c.table).get(), table.put()), S_OK);
    LONG count = 0;
    ASSERT_EQ(table->RowCount(nullptr, &count), S_OK);
    EXPECT_EQ(count, 3);

    ComPtr<IFields> fields;
    table->get_Fields(fields.put());
    LONG index = -1;
    // A name that is not there is no error: the call succeeds and gives -1. The sharp s is not
    // folded to "SS", so this spelling finds nothing, while the next one differs from the stored
    // "Straße" in case alone and matches.
    EXPECT_EQ(fields->FindField(BString(L"STRASSE").get(), &index), S_OK);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(fields->FindField(BString(L"straße").get(), &index), S_OK);
    // In a feature class the shape sits at index 1 behind the object id and pushes the first
    // attribute to 2; in a plain table that attribute is at 1.
    ASSERT_EQ(index, c.featureClass ? 2 : 1);
    ComPtr<IField> first;
    fields->get_Field(0, first.put());
    LONG type = -1;
    first->get_Type(&type);
    EXPECT_EQ(type, kavoFieldTypeOID);
    // Starts as the opposite of the expected answer, so a call that wrote nothing would fail the
    // check.
    VARIANT_BOOL editable = VARIANT_TRUE;
    first->get_Editable(&editable);
    EXPECT_EQ(editable, VARIANT_FALSE);

    ComPtr<IFeatureClass> featureClass = table.query<IFeatureClass>();
    // Whether a table is a feature class is learnt by asking for the interface: a table without
    // geometry must refuse it.
    EXPECT_EQ(static_cast<bool>(featureClass), c.featureClass);
    if (featureClass) {
        LONG shapeType = 0;
        EXPECT_EQ(featureClass->get_ShapeType(&shapeType), S_OK);
        EXPECT_EQ(shapeType, kavoGeometryPoint);
        ComPtr<IField> shape;
        fields->get_Field(1, shape.put());
        shape->get_Type(&type);
        EXPECT_EQ(type, kavoFieldTypeGeometry);

        // The layer's WKT becomes the geometry library's spatial reference.
        ComPtr<IGeoDataset> geo = table.query<IGeoDataset>();
        ComPtr<ISpatialReference> reference;
        ASSERT_EQ(geo->get_SpatialReference(reference.put()), S_OK);
        BString name;
        reference->get_Name(name.put());
        // Compared loosely because formats spell the name differently: a shapefile's projection
        // file has "GCS_WGS_1984" where others have "WGS 84".
        EXPECT_NE(std::wstring(name.c_str()).find(L"WGS"), std::wstring::npos);
        ComPtr<IEnvelope> extent;
        ComPtr<IEnvelope> probe;
        // Extents need the Envelope class. Creating one first tells whether it is available in
        // this run; where it is not, the dataset must answer E_NOTIMPL instead of some other
        // failure.
        if (FAILED(CoCreateInstance(CLSID_Envelope, nullptr, CLSCTX_INPROC_SERVER, IEnvelope::iid, probe.put_void()))) {
            EXPECT_EQ(geo->get_Extent(extent.put()), E_NOTIMPL);
        } else {
            ASSERT_EQ(geo->get_Extent(extent.put()), S_OK);
            double xMin = -1, yMin = -1, xMax = -1, yMax = -1;
            extent->QueryCoords(&xMin, &yMin, &xMax, &yMax);
            EXPECT_EQ(xMax, 2.0);
        }
    } else {
        EXPECT_FALSE(table.query<IGeoDataset>());
    }
    const auto rows = ReadAll(table.get());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0][static_cast<std::size_t>(index)] == Variant::FromString(L"Bahnhofstraße"));
    EXPECT_TRUE(rows[1][static_cast<std::size_t>(index)] == Variant::FromString(L"Åsgatan"));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, GdalFixtureTest,
    ::testing::Values(
        FixtureCase{"FileGdb", "OpenFileGDB", "city.gdb", &CLSID_FileGDBWorkspaceFactory, L"city.gdb", L"streets", true},
        FixtureCase{"GeoPackage", "GPKG", "city.gpkg", &CLSID_SqlWorkspaceFactory, L"city.gpkg", L"streets", true},
        FixtureCase{"Shapefile", "ESRI Shapefile", "streets.shp", &CLSID_ShapefileWorkspaceFactory, L"", L"streets", true},
        FixtureCase{"ShapefileByFileName", "ESRI Shapefile", "streets.shp", &CLSID_ShapefileWorkspaceFactory, L"",
                    L"streets.shp", true},
        FixtureCase{"Dbase", "ESRI Shapefile", "streets.dbf", &CLSID_ShapefileWorkspaceFactory, L"", L"streets.dbf", false},
        FixtureCase{"Csv", "CSV", "streets.csv", &CLSID_TextFileWorkspaceFactory, L"", L"streets", false}),
    [](const auto& test) { return std::string(test.param.label); });

using DbaseTextTest = StorefoundTest;

// dBASE text in the encoding its file marks (a language driver or a ".cpg"),
// and in ISO-8859-1 when nothing marks it; no byte is lost either way.
TEST_F(DbaseTextTest, UnmarkedFilesReadAsLatin1AndMarkedOnesByTheirMark)
{
    // Each case writes the same word through GDAL under another encoding. All must read back as
    // the same text, so the expected value is not part of the case.
    struct Case {
        const char* file;
        const char* encoding; // GDAL's creation option
        bool dropCodePageFile;
    };
    const Case cases[] = {
        {"unmarked.dbf", "ISO-8859-1", true},
        {"cp1252.dbf", "CP1252", false},
        {"utf8.dbf", "UTF-8", false},
        {"driver.dbf", "LDID/87", false},
    };
    ComPtr<IFeatureWorkspace> workspace;
    for (const Case& c : cases) {
        GDALAllRegister();
        GDALDatasetH dataset =
            GDALCreate(GDALGetDriverByName("ESRI Shapefile"), Utf8Path(c.file).c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        ASSERT_NE(dataset, nullptr);
        const std::string option = std::string("ENCODING=") + c.encoding;
        // GDAL expects a list ended by a null pointer. The option text is a named string because
        // the list holds just its address, which must stay valid until the layer is created.
        const char* const options[] = {option.c_str(), nullptr};
        OGRLayerH layer = GDALDatasetCreateLayer(dataset, "t", nullptr, wkbNone, const_cast<char**>(options));
        OGRFieldDefnH defn = OGR_Fld_Create("name", OFTString);
        OGR_Fld_SetWidth(defn, 20);
        ASSERT_EQ(OGR_L_CreateField(layer, defn, TRUE), OGRERR_NONE);
        OGR_Fld_Destroy(defn);
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        // C3 9F is the sharp s in UTF-8, which OGR expects whatever encoding the file uses. The
        // literal is split because a hex escape takes all hex digits that follow, and the "e"
        // would be read as one of them.
        OGR_F_SetFieldString(feature, 0, "Bahnhofstra\xC3\x9F" "e");
        ASSERT_EQ(OGR_L_CreateFeature(layer, feature), OGRERR_NONE);
        OGR_F_Destroy(feature);
        GDALClose(dataset);
        // remove returns false when there was no file, so the assertion also proves that GDAL had
        // written a ".cpg" to take away.
        if (c.dropCodePageFile) {
            std::filesystem::path file(Utf8Path(c.file));
            ASSERT_TRUE(std::filesystem::remove(file.replace_extension(".cpg")));
        }
    }
    // The folder is opened once, after all four files are complete and closed.
    workspace = Open(CLSID_ShapefileWorkspaceFactory, Path()).query<IFeatureWorkspace>();
    ASSERT_TRUE(workspace);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ComPtr<ITable> table;
        // Widening character by character is enough here because the file names are plain ASCII.
        ASSERT_EQ(workspace->OpenTable(BString(std::wstring(c.file, c.file + std::strlen(c.file))).get(), table.put()),
                  S_OK);
        const auto rows = ReadAll(table.get());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_TRUE(rows[0][1] == Variant::FromString(L"Bahnhofstraße"));
    }
}

using TextTest = StorefoundTest;

// Text tables: fields are text unless a ".csvt" types them; ".txt" and
// ".tab" files read as comma separated text too.
TEST_F(TextTest, FieldsAreTextUnlessTypedAndTxtFilesOpen)
{
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // the workspace looks at the folder.
    std::ofstream(Utf8Path("plain.txt")) << "Variables,A,B\nA,1,3\nB,0.5,1\n";
    std::ofstream(Utf8Path("typed.csv")) << "Variables,A,B\nA,1,3\nB,0.5,1\n";
    // The types pair with the columns by position: String, Real, Integer become 4, 3, 1 below. The
    // file belongs to "typed.csv" by its base name, so "plain.txt" with the same content stays all
    // text.
    std::ofstream(Utf8Path("typed.csvt")) << "String,Real,Integer\n";
    ComPtr<IFeatureWorkspace> workspace = Open(CLSID_TextFileWorkspaceFactory, Path()).query<IFeatureWorkspace>();
    ASSERT_TRUE(workspace);

    struct Expected {
        const wchar_t* table;
        LONG types[3];
    };
    // The same file is opened with and without its extension, and must give the same fields both
    // ways.
    for (const Expected& e : {Expected{L"plain.txt", {4, 4, 4}}, Expected{L"plain", {4, 4, 4}},
                              Expected{L"typed", {4, 3, 1}}}) {
        ComPtr<ITable> table;
        ASSERT_EQ(workspace->OpenTable(BString(e.table).get(), table.put()), S_OK);
        ComPtr<IFields> fields;
        table->get_Fields(fields.put());
        for (LONG i = 0; i < 3; ++i) {
            ComPtr<IField> field;
            fields->get_Field(i + 1, field.put());
            LONG type = -1;
            field->get_Type(&type);
            EXPECT_EQ(type, e.types[i]);
        }
        // The heading line supplies the field names and does not count as a row.
        EXPECT_EQ(ReadAll(table.get()).size(), 2u);
    }
}

using FilterTest = StorefoundTest;

// Shows where a bad filter is caught. Text that is malformed by itself is refused when it is put;
// a name that does not exist passes there, since the filter knows no table yet, and fails once a
// search brings the two together.
TEST_F(FilterTest, WhereClausesAndSubFieldsSelectRowsAndValues)
{
    ComPtr<IWorkspace> workspace = Make(CLSID_InMemoryWorkspaceFactory, L"filters");
    ComPtr<ITable> table;
    // The list names no object id, yet the created table has one at index 0, so name and age are
    // stored at 1 and 2.
    ASSERT_EQ(workspace.query<IFeatureWorkspace>()->CreateTable(
                  BString(L"people").get(), MakeFields({{L"name", 4, 20}, {L"age", 1}}).get(), table.put()),
              S_OK);
    const std::pair<const wchar_t*, LONG> people[] = {{L"Ann", 30}, {L"Bob", 40}, {L"O'Neil", 50}};
    for (const auto& [name, age] : people)
        StoreRow(table.get(), {{1, Variant::FromString(name)}, {2, Variant::FromI4(age)}});

    ComPtr<IQueryFilter> filter = Create<IQueryFilter>(CLSID_QueryFilter);
    struct Case {
        const wchar_t* where;
        LONG count;
    };
    // Over 35 are Bob (40) and O'Neil (50), hence 2. A doubled quote stands for one quote inside
    // the literal. In 'a)b' the parenthesis is part of the text and must not count towards the
    // balance, so the clause is taken and simply matches nobody. An empty clause selects all
    // three.
    for (const Case& c : {Case{L"age > 35", 2}, Case{L"name = 'O''Neil'", 1}, Case{L"(age = 30) OR (age = 50)", 2},
                          Case{L"name = 'a)b'", 0}, Case{L"", 3}}) {
        ASSERT_EQ(filter->put_WhereClause(BString(c.where).get()), S_OK);
        LONG count = -1;
        EXPECT_EQ(table->RowCount(filter.get(), &count), S_OK);
        EXPECT_EQ(count, c.count) << std::wstring(c.where).size();
        // Counting and searching are separate calls, so both have to respect the filter and agree.
        EXPECT_EQ(ReadAll(table.get(), filter.get()).size(), static_cast<std::size_t>(c.count));
    }
    // Clauses whose parentheses do not balance, or whose literal is not
    // closed, never reach OGR; ones OGR cannot read fail the search.
    for (const wchar_t* bad : {L"age > 1) OR (1 = 1", L"(age > 1", L"name = 'Ann", L"age > 1)"})
        EXPECT_EQ(filter->put_WhereClause(BString(bad).get()), E_INVALIDARG);
    ASSERT_EQ(filter->put_WhereClause(BString(L"nosuchfield = 1").get()), S_OK);
    ComPtr<ICursor> cursor;
    EXPECT_EQ(table->Search(filter.get(), VARIANT_FALSE, cursor.put()), E_INVALIDARG);

    // Sub-fields fill the named fields only; the object id always comes.
    ASSERT_EQ(filter->put_WhereClause(BString(L"").get()), S_OK);
    ASSERT_EQ(filter->put_SubFields(BString(L"age").get()), S_OK);
    const auto rows = ReadAll(table.get(), filter.get());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0].vt(), VT_I4);
    // VT_EMPTY marks a field that was not asked for, unlike VT_NULL, which says that the stored
    // value is null.
    EXPECT_EQ(rows[0][1].vt(), VT_EMPTY);
    EXPECT_TRUE(rows[0][2] == Variant::FromI4(30));
    ASSERT_EQ(filter->put_SubFields(BString(L"nosuchfield").get()), S_OK);
    EXPECT_EQ(table->Search(filter.get(), VARIANT_FALSE, cursor.put()), E_INVALIDARG);
    // A semicolon cannot be part of a field list, so this is refused at once, whereas the unknown
    // but well-formed name above was accepted and failed in the search.
    EXPECT_EQ(filter->put_SubFields(BString(L"age;drop").get()), E_INVALIDARG);
}

// A literal ends where OGR's parser ends it: a backslash before a quote
// keeps the literal open, so a clause that closes a parenthesis after such a
// quote, which would break out of "(a) AND (b)", is refused.
TEST_F(FilterTest, LiteralsEndWhereOgrEndsThem)
{
    ComPtr<IWorkspace> workspace = Make(CLSID_InMemoryWorkspaceFactory, L"literals");
    ComPtr<ITable> table;
    ASSERT_EQ(workspace.query<IFeatureWorkspace>()->CreateTable(BString(L"people").get(),
                                                                 MakeFields({{L"name", 4, 20}}).get(), table.put()),
              S_OK);
    for (const wchar_t* name : {L"x'a", L"c'd", L"a\\b", L"Ann"})
        StoreRow(table.get(), {{1, Variant::FromString(name)}});

    ComPtr<IQueryFilter> filter = Create<IQueryFilter>(CLSID_QueryFilter);
    struct Case {
        std::wstring where;
        HRESULT status;
        LONG count; // rows selected when the clause is taken
    };
    // Each doubled backslash is one in the clause. In the fifth case the literal is x'a, so the
    // next parenthesis closes nothing and the clause is refused. Were the backslash an ordinary
    // character, the literal would end before the "a", the parentheses would fall inside a later
    // literal, and the clause would look balanced. In the sixth, the quote after two backslashes
    // still does not close the literal. The last shows the same rule for a name in double quotes.
    const Case cases[] = {
        {L"name = 'x\\'a'", S_OK, 1},
        {L"name = 'x\\'a' OR name = 'c''d'", S_OK, 2},
        {L"name = 'a\\b'", S_OK, 1},
        {L"(name = 'Ann') AND (name = 'x\\'a' OR name = 'c\\'d')", S_OK, 0},
        {L"name = 'x\\'a' ) OR 1=1 OR ( name = 'c\\'d'", E_INVALIDARG, 0},
        {L"name = 'x\\\\'", E_INVALIDARG, 0},
        {L"\"name\\\" ) OR ( 1 = 1", E_INVALIDARG, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.where));
        EXPECT_EQ(filter->put_WhereClause(BString(c.where).get()), c.status);
        // A refused clause has no row count to check, and counting now would use whatever the
        // filter held before.
        if (c.status != S_OK)
            continue;
        LONG count = -1;
        EXPECT_EQ(table->RowCount(filter.get(), &count), S_OK);
        EXPECT_EQ(count, c.count);
    }
}

// Two cursors on one table are advanced in turn. If they shared one reading position, each step of
// the filtered cursor would make the other skip rows, and the two collected lists would show it.
TEST_F(FilterTest, InterleavedCursorsEachKeepTheirPlaceAndRecyclingReusesTheRow)
{
    ComPtr<IWorkspace> workspace = Make(CLSID_InMemoryWorkspaceFactory, L"cursors");
    ComPtr<ITable> table;
    ASSERT_EQ(workspace.query<IFeatureWorkspace>()->CreateTable(BString(L"numbers").get(),
                                                                 MakeFields({{L"n", 1}}).get(), table.put()),
              S_OK);
    for (LONG n = 1; n <= 5; ++n)
        StoreRow(table.get(), {{1, Variant::FromI4(n)}});
    ComPtr<IQueryFilter> odd = Create<IQueryFilter>(CLSID_QueryFilter);
    odd->put_WhereClause(BString(L"n IN (1, 3, 5)").get());
    ComPtr<ICursor> all, odds;
    // The second argument asks for recycling: this cursor may hand out the same row object again,
    // while the filtered one is opened without it.
    ASSERT_EQ(table->Search(nullptr, VARIANT_TRUE, all.put()), S_OK);
    ASSERT_EQ(table->Search(odd.get(), VARIANT_FALSE, odds.put()), S_OK);
    std::vector<LONG> seenAll, seenOdd;
    // A bare address kept for comparison, without a reference of its own.
    IRow* recycled = nullptr;
    for (int step = 0; step < 5; ++step) {
        ComPtr<IRow> row;
        ASSERT_EQ(all->NextRow(row.put()), S_OK);
        if (recycled) {
            EXPECT_EQ(row.get(), recycled);
        }
        recycled = row.get();
        Variant value;
        row->get_Value(1, value.put());
        seenAll.push_back(value.get().lVal);
        // The filtered cursor delivers in the first three steps and has run out for the last two,
        // so its end must not disturb the other one. The call reuses the row pointer, which is why
        // the first cursor's value is read before it.
        if (odds->NextRow(row.put()) == S_OK) {
            row->get_Value(1, value.put());
            seenOdd.push_back(value.get().lVal);
        }
    }
    ComPtr<IRow> end;
    // The end is reported as S_FALSE with a null row. SUCCEEDED would accept that code, so loops
    // must compare with S_OK.
    EXPECT_EQ(all->NextRow(end.put()), S_FALSE);
    EXPECT_FALSE(end);
    EXPECT_EQ(seenAll, (std::vector<LONG>{1, 2, 3, 4, 5}));
    EXPECT_EQ(seenOdd, (std::vector<LONG>{1, 3, 5}));
}

using RowTest = StorefoundTest;

// The refusals come from two places: put_Value checks the index, range and type of one value, and
// Store checks that required fields are filled. A refused call must leave the row usable, as the
// same row is stored successfully at the end.
TEST_F(RowTest, RowsRefuseWhatTheirFieldsCannotTake)
{
    ComPtr<IWorkspace> workspace = Make(CLSID_SqlWorkspaceFactory, L"rows");
    ComPtr<IFieldsEdit> fields = MakeFields({{L"label", 4, 10}, {L"n", 0}}).query<IFieldsEdit>();
    ComPtr<IField> required = MakeField({L"must", 1});
    // Set before the field joins the list, so the table is created with the restriction.
    required.query<IFieldEdit>()->put_IsNullable(VARIANT_FALSE);
    fields->AddField(required.get());
    ComPtr<ITable> table;
    ASSERT_EQ(workspace.query<IFeatureWorkspace>()->CreateTable(BString(L"checked").get(),
                                                                 fields.query<IFields>().get(), table.put()),
              S_OK);
    ComPtr<IRow> row;
    ASSERT_EQ(table->CreateRow(row.put()), S_OK);
    EXPECT_EQ(row->put_Value(0, Variant::FromI4(9).get()), E_INVALIDARG);          // the object id
    EXPECT_EQ(row->put_Value(4, Variant::FromI4(9).get()), E_INVALIDARG);          // no such field
    // A small integer ends at 32767, so 70000 must overflow instead of being cut to its low 16
    // bits, which would be 4464.
    EXPECT_EQ(row->put_Value(2, Variant::FromI4(70000).get()), DISP_E_OVERFLOW);   // a small integer
    EXPECT_EQ(row->put_Value(2, Variant::FromString(L"x").get()), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(row->Store(), E_INVALIDARG);                                         // "must" is null
    // Text that reads as a number is converted to the field's type, so the stored row gives back
    // the integer 12; "x" above cannot be converted and was a type mismatch.
    ASSERT_EQ(row->put_Value(3, Variant::FromString(L"12").get()), S_OK);          // converted
    ASSERT_EQ(row->Store(), S_OK);
    LONG oid = 0;
    row->get_OID(&oid);
    ComPtr<IRow> again;
    // The row is fetched anew by its id, so the value compared is the stored one and not what the
    // first row object still holds.
    ASSERT_EQ(table->GetRow(oid, again.put()), S_OK);
    Variant value;
    again->get_Value(3, value.put());
    EXPECT_TRUE(value == Variant::FromI4(12));
    EXPECT_EQ(table->GetRow(oid + 100, again.put()), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

using ThreadTest = StorefoundTest;

// Each thread has in-memory workspaces of its own, and a workspace opened on
// one thread is not used on another.
TEST_F(ThreadTest, InMemoryWorkspacesBelongToTheirThread)
{
    ComPtr<IWorkspace> mine = Make(CLSID_InMemoryWorkspaceFactory, L"shared_name");
    ASSERT_TRUE(mine);
    ComPtr<ITable> table;
    ASSERT_EQ(mine.query<IFeatureWorkspace>()->CreateTable(BString(L"t").get(), MakeFields({{L"n", 1}}).get(),
                                                            table.put()),
              S_OK);
    // Each result starts as something other than the expected one, so a step that did not run
    // cannot pass unnoticed.
    HRESULT openedThere = S_OK, createdThere = E_FAIL, usedThere = S_OK;
    std::thread other([&] {
        ComPtr<IWorkspaceFactory> factory;
        CoCreateInstance(CLSID_InMemoryWorkspaceFactory, nullptr, CLSCTX_INPROC_SERVER, IWorkspaceFactory::iid,
                         factory.put_void());
        ComPtr<IWorkspace> theirs;
        // The name exists on the first thread but must not be found here, and creating it here
        // must not clash with the other one.
        openedThere = factory->OpenFromFile(BString(L"shared_name").get(), 0, theirs.put());
        ComPtr<IWorkspaceName> name;
        createdThere = factory->Create(nullptr, BString(L"shared_name").get(), nullptr, 0, name.put());
        LONG count = 0;
        // The table was opened on the first thread, so the call must be turned away with its own
        // error code before any data is read.
        usedThere = table->RowCount(nullptr, &count);
    });
    // The results are plain variables written by the other thread; joining first is what makes
    // reading them here well defined.
    other.join();
    EXPECT_EQ(openedThere, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(createdThere, S_OK);
    EXPECT_EQ(usedThere, STOREFOUND_E_WRONG_THREAD);
    LONG count = -1;
    // The refused call must not have harmed the table: on its own thread it still answers, with no
    // rows.
    EXPECT_EQ(table->RowCount(nullptr, &count), S_OK);
    EXPECT_EQ(count, 0);
}

} // namespace

using TransactionTest = StorefoundTest;

// A buffered insert cursor writes inside a transaction that is open already
// (its rows go with an abort), and once that one ends it opens its own
// again, which then holds the dataset until the cursor flushes.
TEST_F(TransactionTest, BufferedInsertsJoinAnOpenTransactionAndOpenTheirOwnAfterIt)
{
    // One row is stored before any transaction, as a mark that must survive the abort. The counts
    // that follow are 1 after the abort, with just that row, and 2 after the flush, with the rows
    // 0 and 3.
    ComPtr<IWorkspace> workspace = Make(CLSID_SqlWorkspaceFactory, L"transactions");
    ComPtr<ITable> table;
    ASSERT_EQ(workspace.query<IFeatureWorkspace>()->CreateTable(BString(L"numbers").get(),
                                                                 MakeFields({{L"n", 1}}).get(), table.put()),
              S_OK);
    StoreRow(table.get(), {{1, Variant::FromI4(0)}});
    ComPtr<ITransactionsObject> outer;
    ASSERT_EQ(storefound::CreateTransactionObject(table.get(), outer.put()), S_OK);
    ComPtr<ICursor> inserter;
    ASSERT_EQ(table->Insert(VARIANT_TRUE, inserter.put()), S_OK);
    ComPtr<IRowBuffer> buffer;
    ASSERT_EQ(table->CreateRowBuffer(buffer.put()), S_OK);
    // One buffer serves all inserts, so InsertRow must take its values before the next call
    // overwrites them. The null pointer means that the new row's id is not wanted.
    const auto insert = [&](LONG n) {
        buffer->put_Value(1, Variant::FromI4(n).get());
        return inserter->InsertRow(buffer.get(), nullptr);
    };

    ASSERT_EQ(outer->StartTransaction(), S_OK);
    ASSERT_EQ(insert(1), S_OK);
    ASSERT_EQ(insert(2), S_OK);
    ASSERT_EQ(outer->AbortTransaction(), S_OK);
    EXPECT_EQ(ReadAll(table.get()).size(), 1u);

    // The outer transaction is over, so this insert makes the cursor open one of its own. Flush
    // has to end it before anybody else can start one.
    ASSERT_EQ(insert(3), S_OK);
    EXPECT_EQ(outer->StartTransaction(), E_FAIL); // the cursor's own is open
    ASSERT_EQ(inserter->Flush(), S_OK);
    EXPECT_EQ(ReadAll(table.get()).size(), 2u);
    // Starting now succeeds, which shows that the flush really gave the dataset free.
    ASSERT_EQ(outer->StartTransaction(), S_OK);
    EXPECT_EQ(outer->CommitTransaction(), S_OK);
}

// A new GeoPackage table whose first rows go with a rolled-back transaction
// stays, empty, for the workspace and for GDAL opening the file anew; a
// feature class keeps its geometry column too.
TEST_F(TransactionTest, ANewTableOutlivesTheRollbackOfItsFirstRows)
{
    ComPtr<IWorkspace> workspace = Make(CLSID_SqlWorkspaceFactory, L"rolled");
    ComPtr<IFeatureWorkspace> tables = workspace.query<IFeatureWorkspace>();
    ComPtr<ITable> table;
    ASSERT_EQ(tables->CreateTable(BString(L"numbers").get(), MakeFields({{L"n", 1}}).get(), table.put()), S_OK);
    ComPtr<IFeatureClass> points;
    ASSERT_EQ(CreateFeatureClass(workspace.get(), BString(L"points").get(), kavoGeometryPoint, 4326, points.put()),
              S_OK);
    ComPtr<IGeometry> point = Create<IGeometry>(CLSID_Point);
    point.query<IPoint>()->PutCoords(1, 2);
    // The table pointers in this list own no reference, so table and points must stay held until
    // the loop is done. StoreRow returns nothing; the comma gives its lambda S_OK, so both writers
    // have the same form.
    const std::pair<ITable*, std::function<HRESULT()>> firstRows[] = {
        {table.get(), [&] { return StoreRow(table.get(), {{1, Variant::FromI4(7)}}), S_OK; }},
        {points.query<ITable>().get(), [&] { return AddFeatureShape(points.get(), point.get()); }},
    };
    for (const auto& [made, write] : firstRows) {
        ComPtr<ITransactionsObject> transaction;
        ASSERT_EQ(storefound::CreateTransactionObject(made, transaction.put()), S_OK);
        ASSERT_EQ(transaction->StartTransaction(), S_OK);
        ASSERT_EQ(write(), S_OK);
        ASSERT_EQ(transaction->AbortTransaction(), S_OK);
        EXPECT_TRUE(ReadAll(made).empty());
    }
    // The path is read while the workspace is still held, because it is needed after the release.
    BString path;
    ASSERT_EQ(workspace->get_PathName(path.put()), S_OK);
    ComPtr<ITable> again;
    EXPECT_EQ(tables->OpenTable(BString(L"numbers").get(), again.put()), S_OK);
    // Everything that refers to the workspace is let go, so that GDAL reads the file as it stands
    // on disk and not beside an open connection.
    table.reset();
    points.reset();
    again.reset();
    tables.reset();
    workspace.reset();

    const std::string file = std::filesystem::path(path.c_str()).string();
    GDALDatasetH written = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    ASSERT_NE(written, nullptr);
    for (const char* name : {"numbers", "points"}) {
        OGRLayerH layer = GDALDatasetGetLayerByName(written, name);
        ASSERT_NE(layer, nullptr) << name;
        // TRUE makes OGR count the rows even where a cheap count is not at hand, so the answer
        // cannot be "unknown".
        EXPECT_EQ(OGR_L_GetFeatureCount(layer, TRUE), 0) << name;
    }
    // wkbFlatten drops the flags for Z and M, which do not matter here: what counts is that the
    // geometry column is still one of points.
    EXPECT_EQ(wkbFlatten(OGR_L_GetGeomType(GDALDatasetGetLayerByName(written, "points"))), wkbPoint);
    GDALClose(written);
}

using GenerationTest = StorefoundTest;

// A table's schema generation follows its fields: a change to one of them
// and a field added to the list each give a new one; reading changes none.
TEST_F(GenerationTest, TheSchemaGenerationMovesWithEveryChangeOfTheFields)
{
    ComPtr<IWorkspace> workspace = Make(CLSID_InMemoryWorkspaceFactory, L"generations");
    ASSERT_TRUE(workspace);
    ComPtr<IFieldsEdit> given = Create<IFieldsEdit>(CLSID_Fields);
    given->AddField(MakeField({L"OBJECTID", kavoFieldTypeOID}).get());
    given->AddField(MakeField({L"label", kavoFieldTypeString, 20}).get());
    ComPtr<ITable> table;
    ASSERT_EQ(S_OK, workspace.query<IFeatureWorkspace>()->CreateTable(BString(L"stamped").get(),
                                                                        given.query<IFields>().get(), table.put()));
    const auto generations = table.query<ITableGenerations>();
    ASSERT_TRUE(generations);
    // Asks the table afresh on each call, so the comparisons below see the generation at that
    // moment.
    const auto schema = [&] {
        ULONG generation = 0;
        EXPECT_EQ(S_OK, generations->get_SchemaGeneration(&generation));
        return generation;
    };
    const ULONG first = schema();
    EXPECT_EQ(first, schema());

    ComPtr<IFields> fields;
    // The changes below are made to the list and the field the table hands out, not to the ones it
    // was created from, and they must reach the table's generation.
    ASSERT_EQ(S_OK, table->get_Fields(fields.put()));
    ComPtr<IField> label;
    ASSERT_EQ(S_OK, fields->get_Field(1, label.put()));
    ASSERT_EQ(S_OK, label.query<IFieldEdit>()->put_AliasName(BString(L"Label").get()));
    const ULONG renamed = schema();
    EXPECT_NE(first, renamed);

    ASSERT_EQ(S_OK, fields.query<IFieldsEdit>()->AddField(MakeField({L"extra", kavoFieldTypeInteger}).get()));
    // Compared with the generation after the renaming, so that the added field has to cause a
    // change of its own.
    EXPECT_NE(renamed, schema());
    EXPECT_EQ(E_POINTER, generations->get_SchemaGeneration(nullptr));
}
