// Copies of datasets over data GDAL writes: a GeoPackage feature class into
// a file geodatabase, a shapefile through a table view's field info into a
// GeoPackage, a copy that fails half-way and its retry, GeoTIFFs through the
// tool runner, and targets that may not be written.
#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "elemfound/IDETable.h"
#include "elemfound/RasterElements.h"
#include "elemfound/TableElement.h"
#include "fields/GPFieldInfo.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "server/Unknown.h"
#include "storefound/IRecordSet.h"
#include "storefound/ITable.h"
#include "storefound/StorefoundTypes.h"
#include "support/GdalLayers.h"
#include "support/GeoTiff.h"
#include "support/UtilitiesObjectFixture.h"
#include "support/ValueProbes.h"
#include "tables/GPRecordSet.h"
#include "tables/GPTableView.h"
#include "toolrunner/IGPTableView.h"
#include "toolrunner/ToolRunner.h"
#include "veltraxis/IGPFieldInfo.h"
#include "veltraxis/IGPRecordSet.h"

#include <cpl_string.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// Table and feature class copies answer this when the target name is taken. The GeoTIFF copy is
// expected to answer STOREFOUND_E_ALREADY_EXISTS instead.
constexpr HRESULT kTargetExists = MakeHresult(0x80040404u);

// A row read back with GDAL: its values as GDAL's texts by field name
// ("<null>" for a null), its geometry as WKT under "@shape".
using ReadRow = std::map<std::string, std::string>;

// Opens the dataset anew, so a test sees what a reader finds after the copy. An open that fails is
// noted as a test failure and gives no rows. GDAL's drivers must be registered by then, which
// WriteLayer and CreateEmpty do.
std::vector<ReadRow> ReadLayer(const std::string& path, const char* layerName)
{
    std::vector<ReadRow> rows;
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    EXPECT_NE(dataset, nullptr) << path;
    if (!dataset)
        return rows;
    OGRLayerH layer = GDALDatasetGetLayerByName(dataset, layerName);
    if (layer) {
        // The definition belongs to the layer and is not released here, while each feature from
        // OGR_L_GetNextFeature belongs to this loop and must be destroyed.
        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
        OGR_L_ResetReading(layer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            ReadRow row;
            // Unset and null fields both become "<null>", while an empty text stays "", so a copy
            // that turns one into the other is noticed. The text GDAL returns is only lent, so it
            // is copied into the row at once.
            for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i)
                row[OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(definition, i))] =
                    OGR_F_IsFieldSetAndNotNull(feature, i) ? OGR_F_GetFieldAsString(feature, i) : "<null>";
            // The geometry is borrowed from the feature and goes with it. Only the WKT text is
            // allocated for the caller, and CPLFree accepts the null left by an export that fails.
            if (OGRGeometryH shape = OGR_F_GetGeometryRef(feature)) {
                char* wkt = nullptr;
                OGR_G_ExportToIsoWkt(shape, &wkt);
                row["@shape"] = wkt ? wkt : "";
                CPLFree(wkt);
            } else {
                row["@shape"] = "<none>";
            }
            rows.push_back(std::move(row));
            OGR_F_Destroy(feature);
        }
    } else {
        // A missing layer gives one marker row rather than none, so a check that a layer is empty
        // cannot pass because the layer is absent.
        rows.push_back({{"@missing", layerName}});
    }
    GDALClose(dataset);
    return rows;
}

// Answers false both for a dataset that does not open and for one without the layer, and notes no
// test failure itself.
bool HasLayer(const std::string& path, const char* layerName)
{
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (!dataset)
        return false;
    const bool found = GDALDatasetGetLayerByName(dataset, layerName) != nullptr;
    GDALClose(dataset);
    return found;
}

// An empty dataset of the driver, as a workspace to copy into.
void CreateEmpty(const char* driver, const std::string& path)
{
    GDALAllRegister();
    // No raster size, no bands and GDT_Unknown is how GDAL is asked for a dataset that holds only
    // vector layers.
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName(driver), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(dataset, nullptr) << path;
    // Closing writes the dataset out and lets go of the file, so the copy can open it afterwards.
    GDALClose(dataset);
}

struct Field {
    const char* name;
    OGRFieldType type;
};

// One feature: its field texts (null: a null value) and its WKT (null: no
// geometry).
struct Feature {
    // Values match the layer's fields by position. The pointers are not copied, so the texts must
    // live until WriteLayer returns.
    std::vector<const char*> values;
    const char* wkt;
};

// Writes a new dataset with a single layer. The assertions inside leave only this function when
// they fail; the calling test goes on.
void WriteLayer(const char* driver, const std::string& path, const char* layerName, OGRwkbGeometryType geometry,
                const std::vector<Field>& fields, const std::vector<Feature>& features)
{
    GDALAllRegister();
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName(driver), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(dataset, nullptr) << path;
    // Stays null for a plain table, which then gets no coordinate system.
    OGRSpatialReferenceH wgs84 = nullptr;
    if (geometry != wkbNone) {
        wgs84 = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(wgs84, 4326);
        // EPSG:4326 itself puts latitude first. With this order the WKT "POINT (1 2)" means
        // longitude 1, latitude 2.
        OSRSetAxisMappingStrategy(wgs84, OAMS_TRADITIONAL_GIS_ORDER);
    }
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, layerName, wgs84, geometry, nullptr);
    ASSERT_NE(layer, nullptr);
    for (const Field& field : fields) {
        OGRFieldDefnH definition = OGR_Fld_Create(field.name, field.type);
        // TRUE lets the driver adapt a field its format cannot hold exactly. The layer takes its
        // own copy of the definition, so the one made here is destroyed right after.
        OGR_L_CreateField(layer, definition, TRUE);
        OGR_Fld_Destroy(definition);
    }
    for (const Feature& row : features) {
        // Made only after the fields exist, so that index i in the feature is the i-th entry of
        // the fields list.
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        for (std::size_t i = 0; i < row.values.size(); ++i) {
            // OGR turns the text into the field's type, so "12.5" becomes a number in an OFTReal
            // field. A null is set explicitly, because a field left alone would be unset rather
            // than null.
            if (row.values[i])
                OGR_F_SetFieldString(feature, static_cast<int>(i), row.values[i]);
            else
                OGR_F_SetFieldNull(feature, static_cast<int>(i));
        }
        if (row.wkt) {
            OGRGeometryH shape = nullptr;
            // OGR_G_CreateFromWkt moves the pointer it is given past the text it has read, so it
            // gets a local one and the row keeps its own.
            char* text = const_cast<char*>(row.wkt);
            ASSERT_EQ(OGRERR_NONE, OGR_G_CreateFromWkt(&text, wgs84, &shape));
            // The feature takes over the shape, which must not be destroyed separately.
            OGR_F_SetGeometryDirectly(feature, shape);
        }
        ASSERT_EQ(OGRERR_NONE, OGR_L_CreateFeature(layer, feature));
        OGR_F_Destroy(feature);
    }
    // Gives up only this function's reference; the layer holds its own until the dataset closes.
    if (wgs84)
        OSRRelease(wgs84);
    GDALClose(dataset);
}

// Makes a value that CopyDataset accepts from a path of the form container/layer, such as
// city.gpkg/parcels. A failure is noted without stopping the test.
ComPtr<IGPValue> TableValue(const std::wstring& path)
{
    ComPtr<IDataElement> element;
    EXPECT_EQ(S_OK, CreateTableElement(path.c_str(), element.put()));
    return QueryAs<IGPValue>(element.get());
}

// Forwards to a real table; its cursors fail at the row numbered failAt
// (from 1; 0 never).
class FailingTable final : public Unknown, public ITable {
    KAVO_INTERFACES(FailingTable, ITable)

public:
    explicit FailingTable(IUnknown* outer) : Unknown(outer) {}
    // Must be called before any other method, since they all forward to table_ without a check.
    void Wrap(ComPtr<ITable> table) { table_ = std::move(table); }
    // Public so that a test can change it between copies. Search hands it to each cursor as that
    // cursor is made, so a change does not reach cursors already open.
    int failAt = 0;

    HRESULT get_Fields(IFields** fields) override { return table_->get_Fields(fields); }
    HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;
    HRESULT RowCount(IQueryFilter* filter, LONG* count) override { return table_->RowCount(filter, count); }
    HRESULT CreateRow(IRow** row) override { return table_->CreateRow(row); }
    HRESULT GetRow(LONG oid, IRow** row) override { return table_->GetRow(oid, row); }
    HRESULT get_OIDFieldName(BSTR* name) override { return table_->get_OIDFieldName(name); }
    HRESULT get_HasOID(VARIANT_BOOL* hasOID) override { return table_->get_HasOID(hasOID); }
    HRESULT FindField(BSTR name, LONG* index) override { return table_->FindField(name, index); }
    // Insert cursors are passed on unwrapped; only reading through Search can be made to fail.
    HRESULT Insert(VARIANT_BOOL buffering, ICursor** cursor) override { return table_->Insert(buffering, cursor); }
    HRESULT CreateRowBuffer(IRowBuffer** buffer) override { return table_->CreateRowBuffer(buffer); }

private:
    // Private, because the object's life is ruled by its reference count; it can be neither a
    // local variable nor deleted from outside.
    ~FailingTable() override = default;
    ComPtr<ITable> table_;
};

// Stands in front of a real cursor and counts the NextRow calls, so a read breaks off at a chosen
// row while the rows before it are genuine.
class FailingCursor final : public Unknown, public ICursor {
    KAVO_INTERFACES(FailingCursor, ICursor)

public:
    explicit FailingCursor(IUnknown* outer) : Unknown(outer) {}
    void Wrap(ComPtr<ICursor> cursor, int failAt)
    {
        cursor_ = std::move(cursor);
        failAt_ = failAt;
    }

    HRESULT InsertRow(IRowBuffer* buffer, VARIANT* id) override { return cursor_->InsertRow(buffer, id); }
    HRESULT Flush() override { return cursor_->Flush(); }
    HRESULT NextRow(IRow** row) override
    {
        // The count goes up before the comparison, so the first call is number 1 and a failAt of 0
        // never matches. With failAt 2 the first row is delivered and the second call fails. The
        // real cursor does not move on the failing call.
        if (++read_ == failAt_) {
            *row = nullptr;
            return E_FAIL;
        }
        return cursor_->NextRow(row);
    }
    HRESULT get_Fields(IFields** fields) override { return cursor_->get_Fields(fields); }
    HRESULT FindField(BSTR name, LONG* index) override { return cursor_->FindField(name, index); }

private:
    ~FailingCursor() override = default;
    ComPtr<ICursor> cursor_;
    int failAt_ = 0;
    int read_ = 0;
};

// Opens the real cursor first and returns its error unchanged if that fails. Otherwise the caller
// gets a FailingCursor around it, with its own count starting at zero.
HRESULT FailingTable::Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor)
{
    ComPtr<ICursor> rows;
    RETURN_IF_FAILED(table_->Search(filter, recycling, rows.put()));
    // attach takes over the reference the new object starts with. QueryInterface adds the caller's
    // reference, so the cursor lives on when this pointer goes.
    auto made = ComPtr<FailingCursor>::attach(new FailingCursor(nullptr));
    made->Wrap(std::move(rows), failAt);
    return made->QueryInterface(ICursor::iid, reinterpret_cast<void**>(cursor));
}

// Gives each test an empty folder of its own under the system's temporary directory, and short
// ways to name files in it and to run a copy.
class DatasetCopiesTest : public UtilitiesObjectTest {
protected:
    void SetUp() override
    {
        UtilitiesObjectTest::SetUp();
        folder_ = std::filesystem::temp_directory_path() /
                  ("dataset-copies-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted run of the same test may have left; old files would disturb
        // tests that expect a target to be free.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string At(const char* name) const { return (folder_ / name).string(); }
    // Runs CopyDataset without the output environments. A test that wants them has to call the
    // object directly with VARIANT_TRUE.
    HRESULT Copy(IGPValue* value, const std::string& target)
    {
        return Object()->CopyDataset(value, VARIANT_FALSE, BString(std::filesystem::path(target).wstring()).get());
    }

    // A record set value over the table at the path, read through failing,
    // whose cursors then fail where it is told; null when it cannot be made.
    static ComPtr<IGPValue> FailingRecords(const std::filesystem::path& path, FailingTable* failing)
    {
        // The chain is real table, failing table, record set, value. The caller keeps its own
        // pointer to the failing table and so can switch the failure on and off after the value is
        // made.
        ComPtr<ITable> real;
        ComPtr<IRecordSetBuilder> builder;
        if (FAILED(OpenTableOfPath(path.wstring().c_str(), real.put())) ||
            FAILED(OxCreateInstance(CLSID_RecordSet, builder)))
            return {};
        // Done before SetSourceTable, so that whatever the builder asks of the failing table finds
        // a real one behind it.
        failing->Wrap(real);
        auto records = New<kavo::GPRecordSet, IGPRecordSet2>();
        if (FAILED(builder->SetSourceTable(static_cast<ITable*>(failing), nullptr)) ||
            FAILED(records->putref_RecordSet(builder.query<IRecordSet>().get())))
            return {};
        return QueryAs<IGPValue>(records.get());
    }

    std::filesystem::path folder_;
};

// Compares the copy with the source field by field, both read back through GDAL, so the same text
// form applies to both sides.
TEST_F(DatasetCopiesTest, AGeoPackageFeatureClassArrivesWholeInAFileGeodatabase)
{
    // A layer name beyond ASCII, every kind of value, a null row and a
    // feature without a shape.
    WriteLayer("GPKG", At("city.gpkg"), "pärcels", wkbPoint,
               {{"code", OFTInteger}, {"area", OFTReal}, {"name", OFTString}, {"seen", OFTDateTime}},
               {{{"7", "12.5", "Nord ü", "2024/03/01 10:20:30"}, "POINT (1 2)"},
                {{nullptr, nullptr, nullptr, nullptr}, "POINT (3 4)"},
                {{"9", "0.25", "", "1999/12/31 23:59:59"}, nullptr}});
    // The target workspace has to exist before the copy, which does not make one.
    CreateEmpty("OpenFileGDB", At("out.gdb"));
    // Written as a wide literal with an escape for the letter, so this name does not pass through
    // a narrow string on its way to the copy.
    const auto source = TableValue(folder_.wstring() + L"/city.gpkg/p\u00e4rcels");
    ASSERT_TRUE(source);

    ASSERT_EQ(S_OK, Copy(source.get(), At("out.gdb") + "/parcels2"));

    const auto copied = ReadLayer(At("out.gdb"), "parcels2");
    const auto original = ReadLayer(At("city.gpkg"), "pärcels");
    // Stops here on a wrong count, since the loop below indexes the copied rows by the source's
    // row numbers.
    ASSERT_EQ(3u, copied.size());
    // The file geodatabase keeps its times as UTC, which GDAL tells by "+00".
    const auto withoutZone = [](std::string text) {
        // Turns "2024/03/01 10:20:30+00" into "2024/03/01 10:20:30". Texts with another ending,
        // such as "12.5" or "POINT (1 2)", pass unchanged.
        return text.ends_with("+00") ? text.substr(0, text.size() - 3) : text;
    };
    for (std::size_t i = 0; i < original.size(); ++i)
        for (const char* name : {"code", "area", "name", "seen", "@shape"})
            EXPECT_EQ(original[i].at(name), withoutZone(copied[i].at(name))) << "row " << i << " field " << name;
}

// "<x>.gdb/<feature dataset>/<name>" puts a feature class copy in that
// feature dataset (named in any case); a table or a missing feature dataset
// makes nothing.
TEST_F(DatasetCopiesTest, AFeatureClassArrivesInAFeatureDatasetOfAFileGeodatabase)
{
    WriteLayer("GPKG", At("city.gpkg"), "parcels", wkbPoint, {{"code", OFTInteger}},
               {{{"7"}, "POINT (1 2)"}, {{"8"}, "POINT (3 4)"}});
    WriteLayer("GPKG", At("notes.gpkg"), "notes", wkbNone, {{"code", OFTInteger}}, {{{"1"}, nullptr}});
    // A layer creation option of the OpenFileGDB driver, in the null-terminated form GDAL expects
    // for string lists. Writing "wells" with it is what brings the feature dataset Infra into
    // being.
    static const char* const inInfra[] = {"FEATURE_DATASET=Infra", nullptr};
    WriteLayers("OpenFileGDB", At("out.gdb"), {{"wells", wkbPoint, {{"name", OFTString}}, {"POINT (5 6)"}, inInfra}});

    const auto parcels = TableValue(folder_.wstring() + L"/city.gpkg/parcels");
    const auto notes = TableValue(folder_.wstring() + L"/notes.gpkg/notes");
    // Given in lower case here and as "Infra" in the next copy. That one meets an existing target,
    // so both spellings lead to the same place.
    ASSERT_EQ(S_OK, Copy(parcels.get(), At("out.gdb") + "/infra/parcels2"));
    EXPECT_EQ(kTargetExists, Copy(parcels.get(), At("out.gdb") + "/Infra/parcels2"));
    EXPECT_EQ(E_INVALIDARG, Copy(notes.get(), At("out.gdb") + "/Infra/notes2"));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), Copy(parcels.get(), At("out.gdb") + "/Roads/parcels3"));

    GDALDatasetH written = GDALOpenEx(At("out.gdb").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    ASSERT_NE(written, nullptr);
    GDALGroupH root = GDALDatasetGetRootGroup(written);
    ASSERT_NE(root, nullptr);
    // The driver shows a feature dataset as a group below the root. Asking this group for its
    // layers proves that parcels2 lies inside Infra; a lookup by name in the whole dataset would
    // not tell.
    GDALGroupH infra = GDALGroupOpenGroup(root, "Infra", nullptr);
    ASSERT_NE(infra, nullptr);
    // The list belongs to the caller and is freed with CSLDestroy. CSLFindString answers -1 for a
    // name that is not in it.
    char** names = GDALGroupGetVectorLayerNames(infra, nullptr);
    EXPECT_NE(-1, CSLFindString(names, "parcels2"));
    CSLDestroy(names);
    // Groups are released before the dataset they came from is closed.
    GDALGroupRelease(infra);
    GDALGroupRelease(root);
    for (const char* missing : {"notes2", "parcels3"})
        EXPECT_EQ(nullptr, GDALDatasetGetLayerByName(written, missing)) << missing;
    GDALClose(written);
    const auto copied = ReadLayer(At("out.gdb"), "parcels2");
    ASSERT_EQ(2u, copied.size());
    EXPECT_EQ("8", copied[1].at("code"));
    EXPECT_EQ("POINT (3 4)", copied[1].at("@shape"));
}

TEST_F(DatasetCopiesTest, AShapefileArrivesThroughItsTableViewsFieldInfo)
{
    WriteLayer("ESRI Shapefile", At("roads.shp"), "roads", wkbLineString,
               {{"kind", OFTString}, {"lanes", OFTInteger}, {"speed", OFTReal}, {"note", OFTString}},
               {{{"main", "2", "50.5", "wide"}, "LINESTRING (0 0,1 1)"},
                {{"lane", "4", "80", "narrow"}, "LINESTRING (2 2,3 5,4 4)"}});
    CreateEmpty("GPKG", At("out.gpkg"));
    // The view hides "kind", renames "lanes" and gives "note" an empty name.
    auto info = New<kavo::GPFieldInfo, IGPFieldInfo>();
    // The indexes are two above the positions in the shapefile's field list: kind 0 becomes 2,
    // lanes 1 becomes 3 and note 3 becomes 5. "speed" is not mentioned at all and is still
    // expected in the copy under its own name.
    ASSERT_EQ(S_OK, info->AddField(2, BString(L"kind").get(), BString(L"kind").get(), VARIANT_FALSE, 0));
    ASSERT_EQ(S_OK, info->AddField(3, BString(L"lanes").get(), BString(L"lane_count").get(), VARIANT_TRUE, 0));
    ASSERT_EQ(S_OK, info->AddField(5, BString(L"note").get(), BString(L"").get(), VARIANT_TRUE, 0));
    auto view = New<kavo::GPTableView, IGPTableView>();
    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, CreateTableElement((folder_ / "roads.shp").wstring().c_str(), element.put()));
    ASSERT_EQ(S_OK, view->putref_DETable(QueryAs<IDETable>(element.get()).get()));
    ASSERT_EQ(S_OK, view->putref_FieldInfo(info.get()));

    ASSERT_EQ(S_OK, Copy(QueryAs<IGPValue>(view.get()).get(), At("out.gpkg") + "/roads2"));

    const auto copied = ReadLayer(At("out.gpkg"), "roads2");
    ASSERT_EQ(2u, copied.size());
    // "lanes" must be gone because it was renamed, and "note" because its new name is empty,
    // although it is marked visible.
    for (const char* gone : {"kind", "lanes", "note"})
        EXPECT_EQ(0u, copied[0].count(gone)) << gone;
    EXPECT_EQ("2", copied[0].at("lane_count"));
    EXPECT_EQ("4", copied[1].at("lane_count"));
    EXPECT_EQ("50.5", copied[0].at("speed"));
    EXPECT_EQ("80", copied[1].at("speed"));
    EXPECT_EQ("LINESTRING (2 2,3 5,4 4)", copied[1].at("@shape"));

    // The GeoPackage built the spatial index at the end of the load.
    GDALDatasetH written = GDALOpenEx(At("out.gpkg").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    ASSERT_NE(written, nullptr);
    // The name of the geometry column is asked of the layer, so the query does not depend on what
    // the copy called it.
    const std::string column = OGR_L_GetGeometryColumn(GDALDatasetGetLayerByName(written, "roads2"));
    const std::string query = "SELECT HasSpatialIndex('roads2', '" + column + "')";
    OGRLayerH indexed = GDALDatasetExecuteSQL(written, query.c_str(), nullptr, "SQLite");
    ASSERT_NE(indexed, nullptr);
    OGRFeatureH answer = OGR_L_GetNextFeature(indexed);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(1, OGR_F_GetFieldAsInteger(answer, 0));
    // The feature goes first, then the result set, then the dataset, as each depends on the next.
    OGR_F_Destroy(answer);
    GDALDatasetReleaseResultSet(written, indexed);
    GDALClose(written);

    // With the output environments the copy keeps the source's coordinate
    // system (no environment names another).
    ASSERT_EQ(S_OK, Object()->CopyDataset(QueryAs<IGPValue>(view.get()).get(), VARIANT_TRUE,
                                          BString(std::filesystem::path(At("out.gpkg") + "/roads3").wstring()).get()));
    written = GDALOpenEx(At("out.gpkg").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    ASSERT_NE(written, nullptr);
    OGRLayerH third = GDALDatasetGetLayerByName(written, "roads3");
    ASSERT_NE(third, nullptr);
    OGRSpatialReferenceH reference = OGR_L_GetSpatialRef(third);
    ASSERT_NE(reference, nullptr);
    // The shapefile was written in EPSG:4326, so finding that code shows the coordinate system
    // came through the view and the copy.
    EXPECT_STREQ("4326", OSRGetAuthorityCode(reference, nullptr));
    EXPECT_EQ(2, OGR_L_GetFeatureCount(third, TRUE));
    GDALClose(written);

    // A second copy to the same place meets the first and leaves it be.
    EXPECT_EQ(kTargetExists, Copy(QueryAs<IGPValue>(view.get()).get(), At("out.gpkg") + "/roads2"));
    // Compares every row with those read before the refused copy, so an overwrite or added rows
    // would show.
    EXPECT_EQ(copied, ReadLayer(At("out.gpkg"), "roads2"));
}

// Uses one value for both the failing copy and its retry, and runs the pair against a GeoPackage
// and a shapefile folder, where taking back the output means different things: a layer in one,
// files in the other.
TEST_F(DatasetCopiesTest, ACopyThatFailsHalfWayLeavesNoOutputAndTheRetrySucceeds)
{
    std::vector<Feature> rows;
    std::vector<std::string> labels;
    for (int i = 0; i < 1000; ++i)
        labels.push_back("row " + std::to_string(i));
    std::vector<std::string> numbers;
    for (int i = 0; i < 1000; ++i)
        numbers.push_back(std::to_string(i));
    // The rows keep pointers into both text vectors, so these are filled completely first. Adding
    // to a vector later could move its strings and leave the pointers dangling.
    for (int i = 0; i < 1000; ++i)
        rows.push_back({{numbers[static_cast<std::size_t>(i)].c_str(), labels[static_cast<std::size_t>(i)].c_str()},
                        nullptr});
    WriteLayer("GPKG", At("source.gpkg"), "counts", wkbNone, {{"n", OFTInteger}, {"label", OFTString}}, rows);
    CreateEmpty("GPKG", At("out.gpkg"));

    auto failing = ComPtr<FailingTable>::attach(new FailingTable(nullptr));
    const auto value = FailingRecords(folder_ / "source.gpkg" / "counts", failing.get());
    ASSERT_TRUE(value);

    // Into a shapefile folder the copy is a dBASE table beside others.
    std::filesystem::create_directories(folder_ / "shapes");
    // The neighbours' names, counts and counts2x, are close to the target's counts2, so a clean-up
    // that matches files by the beginning of the name would be caught.
    WriteLayer("ESRI Shapefile", At("shapes/counts.dbf"), "counts", wkbNone, {{"n", OFTInteger}}, {{{"1"}, nullptr}});
    WriteLayer("ESRI Shapefile", At("shapes/counts2x.dbf"), "counts2x", wkbNone, {{"n", OFTInteger}},
               {{{"2"}, nullptr}});
    // Sorted because a directory iterator promises no order, and the lists from before and after
    // are compared directly.
    const auto shapeFiles = [this] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_ / "shapes"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto neighbours = shapeFiles();

    const struct {
        std::string path;
        std::string readFrom;
    } targets[] = {{At("out.gpkg") + "/counts2", At("out.gpkg")}, {At("shapes/counts2.dbf"), At("shapes/counts2.dbf")}};
    for (const auto& target : targets) {
        SCOPED_TRACE(target.path);
        // True for the dBASE target, where the path to copy to is also the file to read. For the
        // GeoPackage the two differ by the layer name.
        const bool folder = target.path == target.readFrom;
        // 499 rows are read before the 500th call fails, so the copy is well under way.
        failing->failAt = 500;
        EXPECT_EQ(E_FAIL, Copy(value.get(), target.path));
        if (folder) {
            // Comparing the whole listing also finds leftover files beside the .dbf.
            EXPECT_EQ(neighbours, shapeFiles());
        } else {
            EXPECT_FALSE(HasLayer(target.readFrom, "counts2"));
        }

        failing->failAt = 0;
        // Leftovers of the failed copy would make this one meet an existing target.
        ASSERT_EQ(S_OK, Copy(value.get(), target.path));
        const auto copied = ReadLayer(target.readFrom, "counts2");
        ASSERT_EQ(1000u, copied.size());
        // Index 499 is the 500th row, the very one whose reading failed the first time. The last
        // row shows that the retry ran to the end.
        EXPECT_EQ("499", copied[499].at("n"));
        EXPECT_EQ("row 999", copied[999].at("label"));
    }
    EXPECT_EQ((std::vector<ReadRow>{{{"n", "1"}, {"@shape", "<none>"}}}), ReadLayer(At("shapes/counts.dbf"), "counts"));
}

// A copy of a table without rows leaves an empty table; a later copy into
// the same GeoPackage that fails after its first row takes only its own
// output away.
TEST_F(DatasetCopiesTest, AnEmptyCopyStaysWhenALaterCopyRollsBack)
{
    WriteLayer("GPKG", At("none.gpkg"), "none", wkbNone, {{"n", OFTInteger}}, {});
    WriteLayer("GPKG", At("some.gpkg"), "some", wkbNone, {{"n", OFTInteger}}, {{{"1"}, nullptr}, {{"2"}, nullptr}});
    CreateEmpty("GPKG", At("out.gpkg"));
    ASSERT_EQ(S_OK, Copy(TableValue((folder_ / "none.gpkg" / "none").wstring()).get(), At("out.gpkg") + "/empty"));

    auto failing = ComPtr<FailingTable>::attach(new FailingTable(nullptr));
    const auto value = FailingRecords(folder_ / "some.gpkg" / "some", failing.get());
    ASSERT_TRUE(value);
    // The first row is delivered and the second read fails, so there is something to take back.
    failing->failAt = 2;
    EXPECT_EQ(E_FAIL, Copy(value.get(), At("out.gpkg") + "/partial"));

    EXPECT_FALSE(HasLayer(At("out.gpkg"), "partial"));
    ASSERT_TRUE(HasLayer(At("out.gpkg"), "empty"));
    // Together with the check above, this means the layer is there and holds no rows.
    EXPECT_TRUE(ReadLayer(At("out.gpkg"), "empty").empty());
}

TEST_F(DatasetCopiesTest, TargetsThatMayNotBeWrittenAreRefused)
{
    WriteLayer("GPKG", At("city.gpkg"), "parcels", wkbNone, {{"n", OFTInteger}}, {{{"1"}, nullptr}});
    const auto source = TableValue(folder_.wstring() + L"/city.gpkg/parcels");
    // None of these names a plain place in a file system: a web address, GDAL's in-memory files, a
    // driver-prefixed connection string and an empty text. Each is refused with E_INVALIDARG.
    for (const std::string& target : {std::string("https://example.invalid/out.gpkg/t"),
                                      std::string("/vsimem/out.gpkg/t"), "GPKG:" + At("city.gpkg") + ":t",
                                      std::string()})
        EXPECT_EQ(E_INVALIDARG, Copy(source.get(), target)) << target;
    // A workspace that does not exist is not made.
    EXPECT_TRUE(FAILED(Copy(source.get(), At("missing.gpkg") + "/t")));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "missing.gpkg"));
    EXPECT_EQ(E_POINTER, Object()->CopyDataset(nullptr, VARIANT_FALSE, BString(L"x").get()));
}

// A GeoTIFF GDAL writes with the compression given.
void WriteCompressedTiff(const std::string& path, const char* compression)
{
    GDALAllRegister();
    // GDAL takes creation options as a null-terminated list of NAME=VALUE texts.
    const char* options[] = {compression, nullptr};
    GDALDatasetH dataset =
        GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), 4, 3, 1, GDT_Byte, const_cast<char**>(options));
    ASSERT_NE(dataset, nullptr);
    // The order is left edge, cell width, rotation, top edge, rotation, cell height. The negative
    // height makes rows run southwards: the corner of column 1, row 1 lies at 500010, 4099990.
    double transform[6] = {500000, 10, 0, 4100000, 0, -10};
    GDALSetGeoTransform(dataset, transform);
    GByte cells[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // A null band list with a count of 1 means the first band, and the zero spacings mean tightly
    // packed cells, so the 12 bytes fill 3 rows of 4.
    ASSERT_EQ(CE_None, GDALDatasetRasterIO(dataset, GF_Write, 0, 0, 4, 3, cells, 4, 3, GDT_Byte, 1, nullptr, 0, 0, 0));
    GDALClose(dataset);
}

TEST_F(DatasetCopiesTest, AGeoTiffIsCopiedWithItsCompressionAndTheRunnerIsPutBack)
{
    WriteCompressedTiff(At("dem.tif"), "COMPRESS=DEFLATE");
    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, elemfound::CreateRasterElement((folder_ / "dem.tif").wstring(), element.put()));
    const auto raster = QueryAs<IGPValue>(element.get());

    ComPtr<IGPToolRunner> runner;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPToolRunner, runner));
    // Differs from the source's DEFLATE on purpose. If the copy used the runner's setting as it
    // stands, the output's compression would show it.
    ASSERT_EQ(S_OK, runner->SetEnvironmentValue(BString(L"Compression").get(),
                                                Variant::FromString(L"'JPEG' 80").get()));
    ASSERT_EQ(S_OK, runner->put_TemporaryMapLayers(VARIANT_FALSE));

    ASSERT_EQ(S_OK, Copy(raster.get(), At("copy.tif")));
    EXPECT_EQ("DEFLATE", CompressionOf(At("copy.tif")));

    Variant compression;
    // Asked for in lower case though set as "Compression"; the names are expected to match in any
    // case.
    ASSERT_EQ(S_OK, runner->GetEnvironmentValue(BString(L"compression").get(), compression.put()));
    ASSERT_EQ(VT_BSTR, compression.vt());
    EXPECT_EQ(L"'JPEG' 80", BstrView(compression.get().bstrVal));
    // Starts as the opposite of the expected answer, so the getter has to write it. The FALSE it
    // leaves does the same for the AddOutputsToMap check, which expects TRUE.
    VARIANT_BOOL flag = VARIANT_TRUE;
    EXPECT_EQ(S_OK, runner->get_TemporaryMapLayers(&flag));
    EXPECT_EQ(VARIANT_FALSE, flag);
    EXPECT_EQ(S_OK, runner->get_AddOutputsToMap(&flag));
    EXPECT_EQ(VARIANT_TRUE, flag);

    // An uncompressed source stays so; nothing at the target is replaced.
    WriteCompressedTiff(At("plain.tif"), "COMPRESS=NONE");
    ASSERT_EQ(S_OK, elemfound::CreateRasterElement((folder_ / "plain.tif").wstring(), element.put()));
    ASSERT_EQ(S_OK, Copy(QueryAs<IGPValue>(element.get()).get(), At("plain copy.tif")));
    EXPECT_EQ("NONE", CompressionOf(At("plain copy.tif")));
    const auto size = std::filesystem::file_size(folder_ / "copy.tif");
    // The source is now the uncompressed raster and the target the DEFLATE copy, so a replacement
    // would change the compression checked below, and likely the size too.
    EXPECT_EQ(STOREFOUND_E_ALREADY_EXISTS, Copy(QueryAs<IGPValue>(element.get()).get(), At("copy.tif")));
    EXPECT_EQ(size, std::filesystem::file_size(folder_ / "copy.tif"));
    EXPECT_EQ("DEFLATE", CompressionOf(At("copy.tif")));
    (void)runner->SetEnvironmentValue(BString(L"Compression").get(), Variant().get());
}

// VARIANT_TRUE is -1, and the property counts nothing else as true: 1 and -2 are accepted with
// S_OK but read back as VARIANT_FALSE.
TEST_F(DatasetCopiesTest, TheMatchingFlagIsSetOnlyByTrue)
{
    VARIANT_BOOL initial = VARIANT_TRUE;
    ASSERT_EQ(S_OK, Object()->get_MatchingFlag(&initial));
    EXPECT_EQ(VARIANT_FALSE, initial);
    struct Case {
        VARIANT_BOOL given;
        VARIANT_BOOL read;
    };
    // The order matters: FALSE follows TRUE and so must clear the flag, while 1 and -2 arrive when
    // it is already clear and must not set it.
    for (const Case c : {Case{VARIANT_TRUE, VARIANT_TRUE}, Case{VARIANT_FALSE, VARIANT_FALSE},
                         Case{1, VARIANT_FALSE}, Case{-2, VARIANT_FALSE}}) {
        ASSERT_EQ(S_OK, Object()->put_MatchingFlag(c.given));
        // Neither of the two valid answers, so a getter that returned S_OK without writing would
        // be noticed.
        VARIANT_BOOL read = 7;
        ASSERT_EQ(S_OK, Object()->get_MatchingFlag(&read));
        EXPECT_EQ(c.read, read) << c.given;
    }
    EXPECT_EQ(E_POINTER, Object()->get_MatchingFlag(nullptr));
}

} // namespace
