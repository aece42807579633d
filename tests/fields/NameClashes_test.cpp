// Tables whose column names clash, written with GDAL as other programs write
// them: a shapefile with the "FID" attribute GDAL gives a layer without
// attributes, one with the "fid" of a GML source, a dBASE table whose names
// repeat once cut to ten characters, a dotted name, a reserved word, and the
// lengths and areas of shapes. Every column stays reachable through the
// table, the default field maps, a record set's in-memory copy and the
// field choice list.
#include "fields/FieldMappingFixture.h"

#include "com/activation.h"
#include "domains/GPFieldDomain.h"
#include "elemfound/TableElement.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/Variant.h"
#include "storefound/IRecordSet.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "support/ValueProbes.h"
#include "veltraxis/IGPCodedValueDomain.h"

#include <gdal.h>
#include <ogr_api.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace fieldmapping_test;
using Texts = std::vector<std::wstring>;

struct Column {
    const char* name;
    OGRFieldType type;
};

// The value the fixture writes into its k-th column, as the table reads it.
Variant WrittenValue(const Column& column, int k)
{
    if (column.type == OFTInteger)
        return Variant::FromI4(k + 1);
    if (column.type == OFTReal)
        return Variant::FromR8(10.0 * (k + 1));
    return Variant::FromString(L"v" + std::to_wstring(k));
}

struct ClashCase {
    const char* label;
    const char* driver;
    const char* file; // what GDAL writes, in the test's folder
    const char* layer;
    OGRwkbGeometryType geometry;
    std::vector<Column> columns;
    const wchar_t* table; // the table's catalog path, from the folder
    Texts fields;         // the table's field names
    Texts readOnly;       // its attributes that cannot be edited
    Texts maps;           // the output names of the default field maps
    // dBASE: every stored name of a column after the first made the first's,
    // as when names are cut to ten characters.
    bool repeatFirstName = false;
    const char* const* options = nullptr;
    // Where the written columns stand among the table's fields; after the
    // object id and the shape unless the format puts its own columns first.
    std::size_t written = 0;
};

void PrintTo(const ClashCase& c, std::ostream* out) { *out << c.label; }

const char* const kShapeMeasures[] = {"CREATE_SHAPE_AREA_AND_LENGTH_FIELDS=YES", nullptr};

const ClashCase kCases[] = {
    {"ShapefileFid", "ESRI Shapefile", "fid.shp", "fid", wkbPoint,
     {{"FID", OFTInteger}, {"Shape_Area", OFTReal}, {"name", OFTString}}, L"fid.shp",
     {L"FID_1", L"Shape", L"FID", L"Shape_Area", L"name"}, {}, {L"FID", L"Shape_Area", L"name"}},
    {"ShapefileGmlFid", "ESRI Shapefile", "gml.shp", "gml", wkbPoint, {{"fid", OFTString}, {"select", OFTString}},
     L"gml.shp", {L"FID_1", L"Shape", L"fid", L"select"}, {}, {L"fid", L"select"}},
    {"DbaseCutNames", "ESRI Shapefile", "weights.dbf", "weights", wkbNone,
     {{"weight_ab1", OFTReal}, {"weight_ab2", OFTReal}, {"weight_ab3", OFTReal}, {"dist.m", OFTReal}},
     L"weights.dbf", {L"FID", L"weight_ab1", L"weight_a_1", L"weight_a_2", L"dist.m"}, {},
     {L"weight_ab1", L"weight_a_1", L"weight_a_2", L"dist_m"}, true},
    {"GeoPackage", "GPKG", "clash.gpkg", "clash", wkbPoint,
     {{"dist.m", OFTReal}, {"select", OFTString}, {"Shape_Area", OFTReal}}, L"clash.gpkg/clash",
     {L"fid", L"geom", L"dist.m", L"select", L"Shape_Area"}, {}, {L"dist_m", L"select", L"Shape_Area"}},
    // The geodatabase keeps the lengths and areas of its shapes itself.
    {"FileGdb", "OpenFileGDB", "clash.gdb", "clash", wkbPolygon, {{"FID", OFTInteger}, {"name", OFTString}},
     L"clash.gdb/clash", {L"OBJECTID", L"SHAPE", L"Shape_Area", L"Shape_Length", L"FID", L"name"},
     {L"Shape_Area", L"Shape_Length"}, {L"FID", L"name"}, false, kShapeMeasures, 4},
};

class NameClashTest : public FieldMappingTest, public ::testing::WithParamInterface<ClashCase> {
protected:
    void SetUp() override
    {
        FieldMappingTest::SetUp();
        folder_ = std::filesystem::temp_directory_path() /
                  ("veltraxis-clashes-" + std::to_string(getpid()) + "-" + GetParam().label);
        std::filesystem::create_directories(folder_);
        Write(GetParam());
    }
    void TearDown() override
    {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
        FieldMappingTest::TearDown();
    }

    void Write(const ClashCase& c)
    {
        GDALAllRegister();
        const std::string path = (folder_ / c.file).string();
        GDALDatasetH dataset = GDALCreate(GDALGetDriverByName(c.driver), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        ASSERT_NE(dataset, nullptr);
        OGRLayerH layer = GDALDatasetCreateLayer(dataset, c.layer, nullptr, c.geometry, const_cast<char**>(c.options));
        ASSERT_NE(layer, nullptr);
        for (const Column& column : c.columns) {
            OGRFieldDefnH defn = OGR_Fld_Create(column.name, column.type);
            if (column.type != OFTInteger) {
                OGR_Fld_SetWidth(defn, 12);
                OGR_Fld_SetPrecision(defn, column.type == OFTReal ? 2 : 0);
            }
            ASSERT_EQ(OGR_L_CreateField(layer, defn, TRUE), OGRERR_NONE);
            OGR_Fld_Destroy(defn);
        }
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        for (int k = 0; k < static_cast<int>(c.columns.size()); ++k) {
            const Column& column = c.columns[static_cast<std::size_t>(k)];
            const Variant value = WrittenValue(column, k);
            const int at = OGR_F_GetFieldIndex(feature, column.name);
            if (value.vt() == VT_BSTR) {
                const std::string text = std::string("v").append(std::to_string(k));
                OGR_F_SetFieldString(feature, at, text.c_str());
            } else {
                OGR_F_SetFieldDouble(feature, at, value.vt() == VT_I4 ? value.get().lVal : value.get().dblVal);
            }
        }
        if (c.geometry != wkbNone) {
            char* wkt = const_cast<char*>(c.geometry == wkbPoint ? "POINT (1 2)" : "POLYGON ((0 0,2 0,2 2,0 0))");
            OGRGeometryH shape = nullptr;
            ASSERT_EQ(OGR_G_CreateFromWkt(&wkt, nullptr, &shape), OGRERR_NONE);
            OGR_F_SetGeometryDirectly(feature, shape);
        }
        ASSERT_EQ(OGR_L_CreateFeature(layer, feature), OGRERR_NONE);
        OGR_F_Destroy(feature);
        GDALClose(dataset);
        if (c.repeatFirstName)
            RepeatFirstName(path, c.columns.size());
    }

    // The dBASE header's field descriptors (32 bytes each from offset 32,
    // the name in the first 11) all named as the first.
    static void RepeatFirstName(const std::string& path, std::size_t count)
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        char name[11] = {};
        file.seekg(32);
        file.read(name, sizeof name);
        for (std::size_t i = 1; i + 1 < count; ++i) {
            file.seekp(static_cast<std::streamoff>(32 + 32 * i));
            file.write(name, sizeof name);
        }
        file.close();
        GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        ASSERT_NE(dataset, nullptr);
        OGRFeatureDefnH defn = OGR_L_GetLayerDefn(GDALDatasetGetLayer(dataset, 0));
        EXPECT_STREQ(OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(defn, 0)), OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(defn, 1)));
        GDALClose(dataset);
    }

    std::wstring CatalogPath() const { return (folder_ / GetParam().table).wstring(); }

    ComPtr<ITable> OpenTable() const
    {
        const std::wstring path = CatalogPath();
        const std::size_t slash = path.rfind(L'/');
        const std::wstring container = path.substr(0, slash);
        const CLSID& factoryClass = container.ends_with(L".gpkg") ? CLSID_SqlWorkspaceFactory
                                    : container.ends_with(L".gdb") ? CLSID_FileGDBWorkspaceFactory
                                                                   : CLSID_ShapefileWorkspaceFactory;
        auto factory = Create<IWorkspaceFactory>(factoryClass);
        ComPtr<IWorkspace> workspace;
        EXPECT_EQ(S_OK, factory->OpenFromFile(BString(container).get(), 0, workspace.put()));
        ComPtr<ITable> table;
        if (workspace) {
            EXPECT_EQ(S_OK, workspace.query<IFeatureWorkspace>()->OpenTable(BString(path.substr(slash + 1)).get(),
                                                                             table.put()));
        }
        return table;
    }

    std::filesystem::path folder_;
};

Texts NamesOf(IFields* fields)
{
    Texts names;
    LONG count = 0;
    EXPECT_EQ(S_OK, fields->get_FieldCount(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IField> field;
        EXPECT_EQ(S_OK, fields->get_Field(i, field.put()));
        names.push_back(NameOf(field.get()));
    }
    return names;
}

// The values of the table's first row.
std::vector<Variant> FirstRow(ITable* table)
{
    ComPtr<ICursor> cursor;
    EXPECT_EQ(S_OK, table->Search(nullptr, VARIANT_FALSE, cursor.put()));
    ComPtr<IRow> row;
    std::vector<Variant> values;
    if (!cursor || cursor->NextRow(row.put()) != S_OK)
        return values;
    ComPtr<IFields> fields;
    EXPECT_EQ(S_OK, table->get_Fields(fields.put()));
    LONG count = 0;
    fields->get_FieldCount(&count);
    values.resize(static_cast<std::size_t>(count));
    for (LONG i = 0; i < count; ++i)
        EXPECT_EQ(S_OK, row->get_Value(i, values[static_cast<std::size_t>(i)].put()));
    return values;
}

TEST_P(NameClashTest, EveryColumnIsReachableThroughTheTableMapsRecordsAndChoices)
{
    const ClashCase& c = GetParam();
    const std::size_t firstAttribute = c.geometry == wkbNone ? 1 : 2;
    const std::size_t written = c.written ? c.written : firstAttribute;

    // The table: every column under a name of its own, found by that name.
    ComPtr<ITable> table = OpenTable();
    ASSERT_TRUE(table);
    ComPtr<IFields> fields;
    ASSERT_EQ(S_OK, table->get_Fields(fields.put()));
    ASSERT_EQ(c.fields, NamesOf(fields.get()));
    Texts readOnly;
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
        LONG index = -1;
        EXPECT_EQ(S_OK, table->FindField(BString(c.fields[i]).get(), &index));
        EXPECT_EQ(static_cast<LONG>(i), index) << ::testing::PrintToString(c.fields[i]);
        ComPtr<IField> field;
        ASSERT_EQ(S_OK, fields->get_Field(static_cast<LONG>(i), field.put()));
        VARIANT_BOOL editable = VARIANT_TRUE;
        EXPECT_EQ(S_OK, field->get_Editable(&editable));
        if (i >= firstAttribute && !editable)
            readOnly.push_back(c.fields[i]);
    }
    EXPECT_EQ(c.readOnly, readOnly);
    const std::vector<Variant> values = FirstRow(table.get());
    ASSERT_EQ(values.size(), c.fields.size());
    for (std::size_t k = 0; k < c.columns.size(); ++k)
        EXPECT_TRUE(values[written + k] == WrittenValue(c.columns[k], static_cast<int>(k))) << c.columns[k].name;

    // The default field maps: one per column that can be edited, each under
    // a name of its own.
    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, CreateTableElement(CatalogPath().c_str(), element.put()));
    auto mapping = Create<IGPFieldMapping>(kavo::CLSID_GPFieldMapping);
    ASSERT_EQ(S_OK, mapping->UpdateTables(ArrayOf({element.get()}).get(), nullptr));
    Texts maps;
    for (LONG i = 0; i < CountOf(mapping.get()); ++i) {
        auto map = MapAt(mapping.get(), i);
        EXPECT_EQ(1, CountOf(map.get()));
        maps.push_back(NameOf(OutputOf(map.get()).get()));
    }
    EXPECT_EQ(c.maps, maps);

    // A record set of the table: its in-memory copy takes every column (the
    // shape too) and every value, in order.
    ComPtr<IRecordSetBuilder> builder = Create<IRecordSetBuilder>(CLSID_RecordSet);
    ASSERT_EQ(S_OK, builder->SetSourceTable(table.get(), nullptr));
    ComPtr<IClone> snapshot;
    ASSERT_EQ(S_OK, builder.query<IClone>()->Clone(snapshot.put()));
    ComPtr<ITable> copy;
    ASSERT_EQ(S_OK, snapshot.query<IRecordSet>()->get_Table(copy.put()));
    const std::vector<Variant> copied = FirstRow(copy.get());
    ASSERT_EQ(copied.size(), c.fields.size());
    for (std::size_t k = 0; k < c.columns.size(); ++k)
        EXPECT_TRUE(copied[written + k] == WrittenValue(c.columns[k], static_cast<int>(k))) << c.columns[k].name;

    // The field choice list offers every field once, by its own name.
    kavo::testing::DataPathHooks hooks = BaseHooks();
    hooks.getFields = [fields](IUnknown*, IFields** out) { return fields.copy_to(out); };
    kavo::testing::ScopedUtilitiesDoubles::SetDataPathHooks(std::move(hooks));
    auto list = kavo::testing::New<kavo::GPFieldChoiceList, IGPChoiceList>();
    ComPtr<IGPCodedValueDomain> choices;
    ASSERT_EQ(S_OK, list->GetChoices(ArrayOf({element.get()}).get(), nullptr, choices.put()));
    ASSERT_TRUE(choices);
    Texts offered;
    LONG count = 0;
    EXPECT_EQ(S_OK, choices->get_CodeCount(&count));
    for (LONG i = 0; i < count; ++i) {
        BString name;
        EXPECT_EQ(S_OK, choices->get_Name(i, name.put()));
        offered.push_back(name.str());
    }
    EXPECT_EQ(c.fields, offered);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NameClashTest, ::testing::ValuesIn(kCases),
                         [](const auto& tested) { return std::string(tested.param.label); });

} // namespace
