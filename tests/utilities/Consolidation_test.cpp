// Consolidation changes written back over GeoPackages GDAL writes: a
// consolidated geodatabase with its four tables and tables of changed rows,
// and two source GeoPackages (points and a table in one, polygons in the
// other).
#include "com/registry.h"
#include "elemfound/DataElement.h"
#include "elemfound/IGPMessage.h"
#include "oxbase/BString.h"
#include "oxbase/CancelTracker.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "server/Unknown.h"
#include "storefound/IField.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "support/UtilitiesObjectFixture.h"

#include <gdal.h>
#include <ogr_api.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;
namespace fs = std::filesystem;

// One layer to write: its geometry kind, its text and number fields, and
// rows of (fid, values by field, WKT or "").
struct Row {
    // Written as given rather than handed out by GDAL, because the changes find their target rows
    // by this id.
    long long fid;
    // All values are text, numbers too: GDAL converts "2" when the field is an integer one. Fields
    // not listed stay unset.
    std::map<std::string, std::string> values;
    std::string wkt;
};
// With wkbNone as its geometry a layer is a plain table. Text fields are created before number
// fields, whatever the rows list first.
struct Layer {
    std::string name;
    OGRwkbGeometryType geometry;
    std::vector<std::string> textFields;
    std::vector<std::string> numberFields;
    std::vector<Row> rows;
};

// Writes a whole GeoPackage in one go. A failed ASSERT leaves only this function, not the test
// that called it.
void WriteGeoPackage(const fs::path& path, const std::vector<Layer>& layers)
{
    GDALDriverH driver = GDALGetDriverByName("GPKG");
    // No width, height, bands or pixel type: this is how GDAL is asked for a dataset that holds
    // vector layers only.
    GDALDatasetH dataset = GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(dataset, nullptr);
    for (const Layer& wanted : layers) {
        OGRLayerH layer = GDALDatasetCreateLayer(dataset, wanted.name.c_str(), nullptr, wanted.geometry, nullptr);
        ASSERT_NE(layer, nullptr) << wanted.name;
        for (const std::string& name : wanted.textFields) {
            OGRFieldDefnH field = OGR_Fld_Create(name.c_str(), OFTString);
            OGR_L_CreateField(layer, field, TRUE);
            // The layer has taken a copy of the definition, so this one has to be freed here.
            OGR_Fld_Destroy(field);
        }
        for (const std::string& name : wanted.numberFields) {
            OGRFieldDefnH field = OGR_Fld_Create(name.c_str(), OFTInteger);
            OGR_L_CreateField(layer, field, TRUE);
            OGR_Fld_Destroy(field);
        }
        for (const Row& row : wanted.rows) {
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            // Without an id set, GDAL would choose one, and the expectations that name rows by id
            // would no longer hold.
            OGR_F_SetFID(feature, row.fid);
            for (const auto& [name, value] : row.values)
                OGR_F_SetFieldString(feature, OGR_F_GetFieldIndex(feature, name.c_str()), value.c_str());
            if (!row.wkt.empty()) {
                OGRGeometryH shape = nullptr;
                // OGR_G_CreateFromWkt moves the pointer along as it reads, so it gets a local one;
                // the cast only satisfies the signature.
                char* text = const_cast<char*>(row.wkt.c_str());
                OGR_G_CreateFromWkt(&text, nullptr, &shape);
                // Hands the geometry over to the feature, which frees it with itself; destroying
                // the shape here as well would free it twice.
                OGR_F_SetGeometryDirectly(feature, shape);
            }
            // EXPECT and not ASSERT, so that the feature is still destroyed and the dataset closed
            // after a failure.
            EXPECT_EQ(OGR_L_CreateFeature(layer, feature), OGRERR_NONE);
            OGR_F_Destroy(feature);
        }
    }
    // Closing writes out what GDAL still holds; until then the code under test might not see the
    // rows.
    GDALClose(dataset);
}

// The "label" of each row by fid, as GDAL reads them back.
std::map<long long, std::string> Labels(const fs::path& path, const char* layerName)
{
    std::map<long long, std::string> labels;
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    EXPECT_NE(dataset, nullptr);
    // EXPECT does not stop the function. An empty map is returned, so the caller's comparison
    // fails as well.
    if (!dataset)
        return labels;
    OGRLayerH layer = GDALDatasetGetLayerByName(dataset, layerName);
    // A missing layer ends the loop at once and gives an empty map. Each feature read belongs to
    // this function and is destroyed in the loop.
    while (OGRFeatureH feature = layer ? OGR_L_GetNextFeature(layer) : nullptr) {
        // The text GDAL returns belongs to the feature; storing it as a std::string copies it
        // before the feature goes.
        labels[OGR_F_GetFID(feature)] = OGR_F_GetFieldAsString(feature, OGR_F_GetFieldIndex(feature, "label"));
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
    return labels;
}

// Says stop the first time it is asked, so a run that gets it must end at its first check.
class StopTracker final : public Unknown, public ICancelTracker {
    KAVO_INTERFACES(StopTracker, ICancelTracker)

public:
    explicit StopTracker(IUnknown* outer) : Unknown(outer) {}
    HRESULT Continue(VARIANT_BOOL* keepGoing) override
    {
        *keepGoing = VARIANT_FALSE;
        return S_OK;
    }

private:
    ~StopTracker() override = default;
};

// A table "name" of the fields OBJECTID, GlobalID (a global key) and
// label, made through the geodatabase core so that the key is one, with
// rows of (key, label).
void WriteKeyedTable(const fs::path& geoPackage, const wchar_t* name,
                     const std::vector<std::pair<std::wstring, std::wstring>>& rows)
{
    ComPtr<IWorkspaceFactory> factory;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_SqlWorkspaceFactory, factory));
    ComPtr<IWorkspace> workspace;
    ASSERT_EQ(S_OK, factory->OpenFromFile(BString(geoPackage.wstring()).get(), 0, workspace.put()));
    ComPtr<IFieldsEdit> fields;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_Fields, fields));
    // The place in this list is the index put_Value uses below: 1 is GlobalID, 2 is label. The
    // row's own id, at 0, is not set.
    const std::pair<const wchar_t*, LONG> specs[] = {{L"OBJECTID", 6}, {L"GlobalID", 11}, {L"label", 4}};
    for (const auto& [fieldName, type] : specs) {
        ComPtr<IFieldEdit> field;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_Field, field));
        field->put_Name(BString(fieldName).get());
        field->put_Type(type);
        field->put_Length(type == 4 ? 20 : 0);
        fields->AddField(QueryAs<IField>(field.get()).get());
    }
    ComPtr<ITable> table;
    ASSERT_EQ(S_OK, QueryAs<IFeatureWorkspace>(workspace.get())
                        ->CreateTable(BString(name).get(), QueryAs<IFields>(fields.get()).get(), table.put()));
    ComPtr<ICursor> insert;
    ASSERT_EQ(S_OK, table->Insert(VARIANT_FALSE, insert.put()));
    // Rows go in through this face to keep the keys they are given. The keyed test needs that: its
    // first change can match only if the target holds exactly kFirst.
    const auto keeping = QueryAs<ICursorAlternativeInsert>(insert.get());
    for (const auto& [key, label] : rows) {
        ComPtr<IRowBuffer> buffer;
        ASSERT_EQ(S_OK, table->CreateRowBuffer(buffer.put()));
        ASSERT_EQ(S_OK, buffer->put_Value(1, Variant::FromString(key).get()));
        ASSERT_EQ(S_OK, buffer->put_Value(2, Variant::FromString(label).get()));
        Variant id;
        ASSERT_EQ(S_OK, keeping->InsertRowBuffer(buffer.get(), id.put()));
    }
    // Sends on rows the cursor may still hold, because the file is next opened by others.
    insert->Flush();
}

// Holds the list of workspaces that may be written to. Allow creates it and TearDown deletes it,
// so each test starts without any permission.
constexpr wchar_t kAllowKey[] = L"Software\\KAVO\\Veltraxis\\Consolidation";

// Gives each test two fresh sources: first.gpkg with points and a plain table, second.gpkg with
// polygons. The consolidated geodatabase is left to the test, which writes it, allows the sources
// and calls Apply.
class ConsolidationTest : public UtilitiesObjectTest {
protected:
    void SetUp() override
    {
        UtilitiesObjectTest::SetUp();
        folder_ = fs::temp_directory_path() / ("consolidation_" + std::to_string(::getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        first_ = folder_ / "first.gpkg";
        second_ = folder_ / "second.gpkg";
        consolidated_ = folder_ / "consolidated.gpkg";
        // Has to come before WriteGeoPackage, which looks the GPKG driver up by name.
        GDALAllRegister();
        // The starting state the expectations are measured against: "pts" holds 1 "a" and 2 "b",
        // "notes" holds 1 "old", and "polys" below holds 1 "p".
        WriteGeoPackage(first_, {{"pts", wkbPoint, {"label"}, {}, {{1, {{"label", "a"}}, "POINT (1 1)"},
                                                                  {2, {{"label", "b"}}, "POINT (2 2)"}}},
                                 {"notes", wkbNone, {"label"}, {}, {{1, {{"label", "old"}}, ""}}}});
        WriteGeoPackage(second_, {{"polys", wkbPolygon, {"label"}, {},
                                   {{1, {{"label", "p"}}, "POLYGON ((0 0,1 0,1 1,0 0))"}}}});
    }
    void TearDown() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, kAllowKey);
        fs::remove_all(folder_);
    }

    // Consolidated datasets: 1 points, 2 polygons, 3 the table "O'Brien",
    // 4 one no mapping lists. Deltas in table order: the polygons first, so
    // that the passes, not the table order, decide.
    void WriteConsolidated(long long polygonItem = 3)
    {
        const std::string one = first_.string();
        const std::string two = second_.string();
        // A delta is followed by ids and names. Delta 4 has ChangeDatasetID 3, the dataset
        // "O'Brien", which the mapping leads back to "notes" in the first source; its
        // RecordsetClassID 4 is the item "notes_updates", the table with the changed rows.
        // ChangeType is 1 for inserts, 2 for updates and 3 for deletions, as the tables named
        // show. Delta 5 leads to dataset 4, which has no mapping, and must leave no trace. With
        // polygonItem 99 delta 1 points at an item that does not exist.
        WriteGeoPackage(consolidated_,
                        {{"GDB_DataChangesDatasets", wkbNone, {"ParentDB", "ParentOwner", "Name"}, {"Type"},
                          {{1, {{"Name", "pts_c"}}, ""},
                           {2, {{"Name", "polys_c"}}, ""},
                           {3, {{"Name", "O'Brien"}}, ""},
                           {4, {{"Name", "unmapped"}}, ""}}},
                         {"consolidationMapping_GDB", wkbNone, {"FromWkspPath", "FromName", "ToName"}, {},
                          {{1, {{"FromWkspPath", one}, {"FromName", "pts"}, {"ToName", "pts_c"}}, ""},
                           {2, {{"FromWkspPath", two}, {"FromName", "polys"}, {"ToName", "polys_c"}}, ""},
                           {3, {{"FromWkspPath", one}, {"FromName", "notes"}, {"ToName", "O'Brien"}}, ""}}},
                         {"GDB_DataChangesDeltas", wkbNone, {}, {"RecordsetClassID", "ChangeType", "ChangeDatasetID"},
                          {{1, {{"RecordsetClassID", std::to_string(polygonItem)}, {"ChangeType", "2"},
                                {"ChangeDatasetID", "2"}}, ""},
                           {2, {{"RecordsetClassID", "1"}, {"ChangeType", "1"}, {"ChangeDatasetID", "1"}}, ""},
                           {3, {{"RecordsetClassID", "2"}, {"ChangeType", "3"}, {"ChangeDatasetID", "1"}}, ""},
                           {4, {{"RecordsetClassID", "4"}, {"ChangeType", "2"}, {"ChangeDatasetID", "3"}}, ""},
                           {5, {{"RecordsetClassID", "4"}, {"ChangeType", "3"}, {"ChangeDatasetID", "4"}}, ""}}},
                         {"GDB_Items", wkbNone, {"Name"}, {},
                          {{1, {{"Name", "pts_inserts"}}, ""},
                           {2, {{"Name", "pts_deletes"}}, ""},
                           {3, {{"Name", "polys_updates"}}, ""},
                           {4, {{"Name", "notes_updates"}}, ""}}},
                         // Row 1 exists in the target: an insert that updates; row 5 is new and
                         // gets the next id.
                         {"pts_inserts", wkbPoint, {"label"}, {},
                          {{1, {{"label", "a2"}}, "POINT (1 1)"}, {5, {{"label", "e"}}, "POINT (5 5)"}}},
                         // Row 9 is missing from the target and is skipped.
                         {"pts_deletes", wkbPoint, {"label"}, {}, {{2, {}, "POINT (2 2)"}, {9, {}, "POINT (9 9)"}}},
                         {"polys_updates", wkbPolygon, {"label"}, {},
                          {{1, {{"label", "p2"}}, "POLYGON ((0 0,2 0,2 2,0 0))"}}},
                         // An update without a match creates the row with its id.
                         {"notes_updates", wkbNone, {"label"}, {},
                          {{1, {{"label", "new"}}, ""}, {7, {{"label", "seven"}}, ""}}}});
    }

    // Replaces the whole list, so the last call decides which workspaces may be written to.
    void Allow(std::initializer_list<fs::path> workspaces)
    {
        std::wstring list;
        // Each path is added with its closing null. The null is added as a character, since a
        // string literal L"\0" would count as empty and add nothing.
        for (const fs::path& path : workspaces)
            list += path.wstring() + L'\0';
        // REG_MULTI_SZ ends with one more null after the last string.
        list += L'\0';
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExW(HKEY_CURRENT_USER, kAllowKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
        // The size is in bytes and counts the nulls: paths of 10 and 12 characters make 11 + 13 +
        // 1 = 25 characters, times sizeof(wchar_t).
        RegSetValueExW(key, L"AllowedWorkspaces", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(list.data()),
                       static_cast<DWORD>(list.size() * sizeof(wchar_t)));
        RegCloseKey(key);
    }

    // Runs the consolidation with an element that carries nothing but the path. The path is read
    // at the call, so a test may point consolidated_ elsewhere first.
    HRESULT Apply(IGPMessages* messages = nullptr, IUnknown* tracker = nullptr)
    {
        ComPtr<IDataElement> element;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_DETable, element));
        element->put_CatalogPath(BString(consolidated_.wstring()).get());
        return Object()->ApplyConsolidationChanges(element.get(), messages, tracker);
    }

    fs::path folder_;
    fs::path first_;
    fs::path second_;
    fs::path consolidated_;
};

TEST_F(ConsolidationTest, WritesInsertsUpdatesAndDeletionsBackToTheirSources)
{
    WriteConsolidated();
    Allow({first_, second_});
    ASSERT_EQ(S_OK, Apply());
    // Row 1 becomes "a2", row 2 is deleted, and the change with id 5 is stored as 3, the next id
    // after 2. The "e" not landing on 2 shows that the deleted id is not used again.
    EXPECT_EQ(Labels(first_, "pts"), (std::map<long long, std::string>{{1, "a2"}, {3, "e"}}));
    EXPECT_EQ(Labels(second_, "polys"), (std::map<long long, std::string>{{1, "p2"}}));
    // The quote in "O'Brien" is part of the test: a query that put the name between quotes as it
    // stands would break on it. Row 7 keeps its id, unlike the inserted point, because it came as
    // an update.
    EXPECT_EQ(Labels(first_, "notes"), (std::map<long long, std::string>{{1, "new"}, {7, "seven"}}));
}

TEST_F(ConsolidationTest, EachPassTellsTheMessageSinkHowManyRowsItApplied)
{
    WriteConsolidated();
    Allow({first_, second_});
    ComPtr<IGPMessages> sink;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPMessageListObject, sink));
    // The sink is set on the object itself, while Apply gets no messages object, so the lines read
    // below can only have come by way of the sink.
    ASSERT_EQ(S_OK, Object()->putref_MessageSink(sink.get()));
    ASSERT_EQ(S_OK, Apply());
    (void)Object()->putref_MessageSink(nullptr);
    std::vector<std::wstring> lines;
    LONG count = 0;
    ASSERT_EQ(S_OK, sink->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPMessage> message;
        BString text;
        ASSERT_EQ(S_OK, sink->GetMessage(i, message.put()));
        ASSERT_EQ(S_OK, message->get_Description(text.put()));
        lines.emplace_back(text.view());
    }
    // Pass 1 counts two inserts and one deletion; the deletion of the missing row 9 does not
    // count. Pass 3 is the one polygon, pass 4 the two table rows. A pass with nothing to do still
    // reports, with 0.
    EXPECT_EQ((std::vector<std::wstring>{L"DEBUG: consolidation pass 1: 3 rows applied",
                                         L"DEBUG: consolidation pass 2: 0 rows applied",
                                         L"DEBUG: consolidation pass 3: 1 rows applied",
                                         L"DEBUG: consolidation pass 4: 2 rows applied"}),
              lines);
}

TEST_F(ConsolidationTest, PointsAreWrittenBeforePolygonsWhateverTheTableOrder)
{
    // The polygons' changes name an item that is not there: their pass
    // fails after the points' pass was saved.
    WriteConsolidated(99);
    Allow({first_, second_});
    // Only failure is asked for, not a certain code; what matters is the state the sources are
    // left in.
    EXPECT_TRUE(FAILED(Apply()));
    // The points stay changed: a later pass that fails does not undo an earlier one.
    EXPECT_EQ(Labels(first_, "pts"), (std::map<long long, std::string>{{1, "a2"}, {3, "e"}}));
    EXPECT_EQ(Labels(second_, "polys"), (std::map<long long, std::string>{{1, "p"}}));
    // The table's pass comes after the polygons' and is never reached.
    EXPECT_EQ(Labels(first_, "notes"), (std::map<long long, std::string>{{1, "old"}}));
}

TEST_F(ConsolidationTest, WritesNothingOutsideTheAllowedWorkspaces)
{
    WriteConsolidated();
    // The second source is left out, so the points may be written and the polygons may not.
    Allow({first_});
    ComPtr<IGPMessages> messages;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPMessageListObject, messages));
    EXPECT_EQ(E_ACCESSDENIED, Apply(messages.get()));
    EXPECT_EQ(Labels(second_, "polys"), (std::map<long long, std::string>{{1, "p"}}));
    LONG count = 0;
    ASSERT_EQ(S_OK, messages->get_Count(&count));
    // The refusal is told exactly once, and the checks below make sure that the message names the
    // file concerned.
    ASSERT_EQ(1, count);
    ComPtr<IGPMessage> message;
    ASSERT_EQ(S_OK, messages->GetMessage(0, message.put()));
    LONG code = 0;
    message->get_ErrorCode(&code);
    EXPECT_EQ(110, code);
    BString text;
    message->get_Description(text.put());
    EXPECT_NE(std::wstring(text.view()).find(L"second.gpkg"), std::wstring::npos);

    // Without the key nothing is allowed, and without a messages object
    // the status is the same.
    RegDeleteTreeW(HKEY_CURRENT_USER, kAllowKey);
    // Now the first source is refused as well, although the run before was let into it.
    EXPECT_EQ(E_ACCESSDENIED, Apply());
    // Had the second run written the points again, the change with id 5, which still matches no
    // row, would have added another "e".
    EXPECT_EQ(Labels(first_, "pts"), (std::map<long long, std::string>{{1, "a2"}, {3, "e"}})); // first run's points
}

TEST_F(ConsolidationTest, StopsBeforeAnythingWhenCancelledOrWithoutItsTables)
{
    WriteConsolidated();
    Allow({first_, second_});
    // attach takes over the reference the new object starts with, without adding one. The cast
    // picks one of its two bases, since a direct conversion to IUnknown would be ambiguous.
    ComPtr<IUnknown> tracker = ComPtr<IUnknown>::attach(static_cast<ICancelTracker*>(new StopTracker(nullptr)));
    EXPECT_EQ(E_ABORT, Apply(nullptr, tracker.get()));
    // Both original points are there, so the tracker was asked before the first row was written.
    EXPECT_EQ(Labels(first_, "pts"), (std::map<long long, std::string>{{1, "a"}, {2, "b"}}));
    // A null element gives E_FAIL here, not a pointer error.
    EXPECT_EQ(E_FAIL, Object()->ApplyConsolidationChanges(nullptr, nullptr, nullptr));

    // A geodatabase without the change tables reports the first missing one.
    consolidated_ = folder_ / "empty.gpkg";
    WriteGeoPackage(consolidated_, {{"other", wkbNone, {"x"}, {}, {}}});
    ComPtr<IGPMessages> messages;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPMessageListObject, messages));
    EXPECT_TRUE(FAILED(Apply(messages.get())));
    LONG count = 0;
    messages->get_Count(&count);
    // All the change tables are missing, but the run stops at the first, so there is one message
    // and not one for each.
    EXPECT_EQ(1, count);
}

TEST_F(ConsolidationTest, RowsWithAGlobalKeyAreMatchedByTheirKey)
{
    constexpr wchar_t kFirst[] = L"{11111111-0000-4000-8000-000000000001}";
    constexpr wchar_t kSecond[] = L"{11111111-0000-4000-8000-000000000002}";
    const std::string one = first_.string();
    // The smallest set that leads to one change: one dataset, one mapping, one delta of inserts
    // and one item. The table "keyed_inserts" is added further down, because its key field has to
    // be made by the geodatabase core.
    WriteGeoPackage(consolidated_,
                    {{"GDB_DataChangesDatasets", wkbNone, {"ParentDB", "ParentOwner", "Name"}, {"Type"},
                      {{1, {{"Name", "keyed_c"}}, ""}}},
                     {"consolidationMapping_GDB", wkbNone, {"FromWkspPath", "FromName", "ToName"}, {},
                      {{1, {{"FromWkspPath", one}, {"FromName", "keyed"}, {"ToName", "keyed_c"}}, ""}}},
                     {"GDB_DataChangesDeltas", wkbNone, {}, {"RecordsetClassID", "ChangeType", "ChangeDatasetID"},
                      {{1, {{"RecordsetClassID", "1"}, {"ChangeType", "1"}, {"ChangeDatasetID", "1"}}, ""}}},
                     {"GDB_Items", wkbNone, {"Name"}, {}, {{1, {{"Name", "keyed_inserts"}}, ""}}}});
    WriteKeyedTable(first_, L"keyed", {{kFirst, L"x"}});
    // The changed rows' object ids differ from the target's: only the key
    // matches the first; the second is new.
    WriteKeyedTable(consolidated_, L"keyed_inserts", {{L"{00000000-0000-4000-8000-00000000000F}", L"pad"}});
    // Rewritten with GDAL so that the rows carry chosen object ids.
    GDALDatasetH dataset = GDALOpenEx(consolidated_.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr);
    ASSERT_NE(dataset, nullptr);
    OGRLayerH layer = GDALDatasetGetLayerByName(dataset, "keyed_inserts");
    ASSERT_NE(layer, nullptr);
    OGR_L_ResetReading(layer);
    // Removes the "pad" row, which served only to have the table made with a real key field.
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        EXPECT_EQ(OGRERR_NONE, OGR_L_DeleteFeature(layer, OGR_F_GetFID(feature)));
        OGR_F_Destroy(feature);
    }
    const std::pair<const wchar_t*, const char*> changed[] = {{kFirst, "x2"}, {kSecond, "y"}};
    // The changes get the ids 40 and 41, far from that of the target's single row, so a match by
    // object id would find nothing.
    long long fid = 40;
    for (const auto& [key, label] : changed) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFID(feature, fid++);
        std::string text;
        // Narrows the key one character at a time, which is enough because it consists of ASCII
        // characters only.
        for (const wchar_t* c = key; *c; ++c)
            text += static_cast<char>(*c);
        OGR_F_SetFieldString(feature, OGR_F_GetFieldIndex(feature, "GlobalID"), text.c_str());
        OGR_F_SetFieldString(feature, OGR_F_GetFieldIndex(feature, "label"), label);
        ASSERT_EQ(OGR_L_CreateFeature(layer, feature), OGRERR_NONE);
        OGR_F_Destroy(feature);
    }
    // Closed before Apply, so that the rows are in the file when the code under test opens it.
    GDALClose(dataset);

    Allow({first_});
    ASSERT_EQ(S_OK, Apply());
    const auto labels = Labels(first_, "keyed");
    // The ids are dropped, since the target chooses that of the new row. The map runs in id order,
    // so the old row comes first.
    std::vector<std::string> values;
    for (const auto& [id, label] : labels)
        values.push_back(label);
    // "x2" has taken the place of "x". Matched by object id, the first change would have been
    // added as a new row and "x" would still be there.
    EXPECT_EQ(values, (std::vector<std::string>{"x2", "y"}));
}

} // namespace
