// Default field maps from tables the test writes with GDAL: GeoPackage
// tables, a file geodatabase feature class and a CSV table with its .csvt
// types, through the platform's table elements of their paths. Same-named
// fields merge or (keep-all) stay apart, incompatible types get maps of
// their own, fields that cannot be edited stay out in the ordinary mode,
// the fixed-field-maps flag, dropped tables, the open map's field order and
// aliases, and the target-table mode.
#include "fields/FieldMappingFixture.h"

#include "com/activation.h"
#include "elemfound/TableElement.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "server/Unknown.h"
#include "storefound/IWorkspace.h"
#include "support/ExpressionDoubles.h"
#include "toolrunner/IGPTableView.h"
#include "veltraxis/IGPFieldInfo.h"
#include "viewfound/Tavrin.h"

#include <gdal.h>
#include <ogr_api.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace fieldmapping_test;
using kavo::testing::ScopedUtilitiesDoubles;

// One column to create. For text the width becomes the field length the tests compare; 0 sets no
// width. A false nullable makes the column NOT NULL.
struct FieldSpec {
    const char* name;
    OGRFieldType type;
    int width;
    bool nullable;
};

// Adds one layer to the dataset at path and creates the dataset if it cannot be opened. Repeated
// calls with one path thus collect several tables in one file, as for data.gpkg. A failed ASSERT
// leaves only this function, so the caller goes on with its next layer.
void WriteLayer(const char* driver, const std::string& path, const char* name, OGRwkbGeometryType geometry,
                std::initializer_list<FieldSpec> fields, const char* const* options = nullptr)
{
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr);
    if (!dataset)
        dataset = GDALCreate(GDALGetDriverByName(driver), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(dataset, nullptr) << path;
    // Options are a list ended by a null pointer, or null for none. The cast only fits the C
    // signature.
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, name, nullptr, geometry, const_cast<char**>(options));
    ASSERT_NE(layer, nullptr) << name;
    for (const FieldSpec& spec : fields) {
        OGRFieldDefnH field = OGR_Fld_Create(spec.name, spec.type);
        OGR_Fld_SetWidth(field, spec.width);
        OGR_Fld_SetNullable(field, spec.nullable);
        // TRUE lets the driver settle for a near match of the definition. The layer keeps its own
        // copy, so the definition is destroyed here each time.
        EXPECT_EQ(OGRERR_NONE, OGR_L_CreateField(layer, field, TRUE));
        OGR_Fld_Destroy(field);
    }
    // Closing writes out what is still pending; the tests later open the data again by path.
    GDALClose(dataset);
}

// Written once for the test program, removed at its end.
struct Data {
    std::filesystem::path folder;
    std::wstring geoPackage;
    std::wstring fileGdb;
    std::wstring csv;

    Data()
    {
        // The process id keeps test programs that run at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("fieldmaps-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        const std::string gpkg = (folder / "data.gpkg").string();
        // NAME appears as text of 20 here, as text of 50 in "owners" and as binary in "docs",
        // which sets up both the merging and the incompatible case. OWNER is the field that does
        // not allow nulls.
        WriteLayer("GPKG", gpkg, "parcels", wkbNone,
                   {{"NAME", OFTString, 20, true}, {"OWNER", OFTString, 30, false}});
        WriteLayer("GPKG", gpkg, "owners", wkbNone, {{"NAME", OFTString, 50, true}});
        WriteLayer("GPKG", gpkg, "docs", wkbNone, {{"NAME", OFTBinary, 0, true}});
        // The geodatabase keeps the lengths of its lines in a field of its
        // own, which cannot be edited.
        const char* const lengths[] = {"CREATE_SHAPE_AREA_AND_LENGTH_FIELDS=YES", nullptr};
        WriteLayer("OpenFileGDB", (folder / "data.gdb").string(), "roads", wkbLineString,
                   {{"NAME", OFTString, 40, true}}, lengths);
        std::ofstream((folder / "plots.csv").string()) << "NAME,POP\nx,1\n";
        // Without this file GDAL would read both columns as text. Each stream is a temporary,
        // closed and flushed at the end of its statement.
        std::ofstream((folder / "plots.csvt").string()) << "\"String(10)\",\"Integer\"\n";
        geoPackage = (folder / "data.gpkg").wstring();
        fileGdb = (folder / "data.gdb").wstring();
        csv = (folder / "plots.csv").wstring();
    }
    ~Data()
    {
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not end the program from within a destructor.
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
};

// The data is written at the first call and removed when static objects are destroyed, so a run
// that needs no table writes nothing.
const Data& Written()
{
    static const Data data;
    return data;
}

// The path is printed through PrintToString because the failure message is a narrow stream. A
// failed creation is reported here, and the caller then gets an empty pointer.
ComPtr<IDEGdbTable7> TableAt(const std::wstring& path)
{
    ComPtr<IDataElement> element;
    EXPECT_EQ(S_OK, CreateTableElement(path.c_str(), element.put())) << ::testing::PrintToString(path);
    return element.query<IDEGdbTable7>();
}

// A table inside a container is named by the container's path plus the layer name; the CSV table
// is the file itself.
ComPtr<IDEGdbTable7> Parcels() { return TableAt(Written().geoPackage + L"/parcels"); }
ComPtr<IDEGdbTable7> Owners() { return TableAt(Written().geoPackage + L"/owners"); }
ComPtr<IDEGdbTable7> Docs() { return TableAt(Written().geoPackage + L"/docs"); }
ComPtr<IDEGdbTable7> Roads() { return TableAt(Written().fileGdb + L"/roads"); }
ComPtr<IDEGdbTable7> Plots() { return TableAt(Written().csv); }

// The output field names of the mapping's maps, with each map's entry count.
std::vector<std::pair<std::wstring, LONG>> MapsOf(IGPFieldMapping* mapping)
{
    // A list of pairs keeps the order of the maps and allows a name twice, both of which the tests
    // check.
    std::vector<std::pair<std::wstring, LONG>> maps;
    for (LONG i = 0; i < CountOf(mapping); ++i) {
        auto map = MapAt(mapping, i);
        maps.emplace_back(NameOf(OutputOf(map.get()).get()), CountOf(map.get()));
    }
    return maps;
}

using Maps = std::vector<std::pair<std::wstring, LONG>>;

// Makes a mapping and initializes it with tables. The tests here use mode 0 as the ordinary one, 1
// to take in fields that cannot be edited, 3 to keep same-named fields apart and 4 to leave out
// the lookup in the open map; mode 2, with a target, goes through Targeted.
ComPtr<IGPFieldMapping> Initialized(LONG mode, std::initializer_list<IUnknown*> tables, IUnknown* target = nullptr)
{
    auto mapping = Create<IGPFieldMapping>(kavo::CLSID_GPFieldMapping);
    EXPECT_EQ(S_OK, mapping->Initialize(mode, target, ArrayOf(tables).get()));
    return mapping;
}

LONG LengthOf(IField* field)
{
    // Starts at -1 so that a failed call cannot pass for a real length.
    LONG length = -1;
    EXPECT_EQ(S_OK, field->get_Length(&length));
    return length;
}

using DefaultFieldMapsTest = FieldMappingTest;

TEST_F(DefaultFieldMapsTest, SameNamedTextFieldsMergeIntoTheLongerOutput)
{
    auto parcels = Parcels();
    auto owners = Owners();
    auto mapping = Initialized(0, {parcels.get(), owners.get()});
    EXPECT_EQ((Maps{{L"NAME", 2}, {L"OWNER", 1}}), MapsOf(mapping.get()));
    auto name = MapAt(mapping.get(), 0);
    // The inputs are 20 and 50 long, and the merged output takes the longer.
    EXPECT_EQ(50, LengthOf(OutputOf(name.get()).get()));
    // Entries count from 0 but table numbers from 1: entry 0 comes from table 1 (parcels) and
    // entry 1 from table 2 (owners).
    for (LONG entry : {0L, 1L}) {
        LONG number = 0;
        EXPECT_EQ(S_OK, name->GetTableNumber(entry, &number));
        EXPECT_EQ(entry + 1, number);
    }
    ComPtr<IArray> copies;
    // The mapping holds both tables, not just their fields.
    ASSERT_EQ(S_OK, mapping.query<IGPFieldMappingImpl>()->GetTableCopies(copies.put()));
    LONG tables = 0;
    EXPECT_EQ(S_OK, copies->get_Count(&tables));
    EXPECT_EQ(2, tables);

    // Keep-all: the second NAME has a map of its own.
    auto keepAll = Initialized(3, {parcels.get(), owners.get()});
    EXPECT_EQ((Maps{{L"NAME", 1}, {L"OWNER", 1}, {L"NAME", 1}}), MapsOf(keepAll.get()));
}

// With an output workspace the field checker makes the output names valid
// and unique there; a rebuild checks for the same workspace.
TEST_F(DefaultFieldMapsTest, TheFieldCheckerCorrectsTheOutputNames)
{
    auto parcels = Parcels();
    auto owners = Owners();
    auto factory = Create<IWorkspaceFactory>(CLSID_SqlWorkspaceFactory);
    ComPtr<IWorkspace> workspace;
    ASSERT_EQ(S_OK, factory->OpenFromFile(BString(Written().geoPackage).get(), 0, workspace.put()));
    // Starts without tables because Initialize takes no workspace; UpdateTables brings in the
    // tables and the workspace together.
    auto mapping = Initialized(3, {});
    EXPECT_EQ(S_OK, mapping->UpdateTables(ArrayOf({parcels.get(), owners.get()}).get(), workspace.get()));
    const Maps corrected = MapsOf(mapping.get());
    ASSERT_EQ(3u, corrected.size());
    EXPECT_EQ((std::pair<std::wstring, LONG>{L"NAME", 1}), corrected[0]);
    // The second NAME clashes with the first in the output and must be renamed. The test leaves
    // open what the checker calls it.
    EXPECT_NE(L"NAME", corrected[2].first);
    // Rebuild is given no workspace, so equal names show that the mapping has remembered the one
    // from UpdateTables.
    EXPECT_EQ(S_OK, mapping.query<IGPFieldMappingImpl>()->Rebuild());
    EXPECT_EQ(corrected, MapsOf(mapping.get()));
}

TEST_F(DefaultFieldMapsTest, ABlobAfterATextOfTheSameNameGetsAMapOfItsOwn)
{
    auto parcels = Parcels();
    auto docs = Docs();
    // The order matters: the text field comes first and sets the type of the first NAME map, which
    // the binary field cannot join.
    auto mapping = Initialized(0, {parcels.get(), docs.get()});
    EXPECT_EQ((Maps{{L"NAME", 1}, {L"OWNER", 1}, {L"NAME", 1}}), MapsOf(mapping.get()));
    LONG type = -1;
    // Index 2 is the map of the docs table, and 8 is the type of a blob field.
    EXPECT_EQ(S_OK, OutputOf(MapAt(mapping.get(), 2).get())->get_Type(&type));
    EXPECT_EQ(8, type);
}

TEST_F(DefaultFieldMapsTest, FieldsThatCannotBeEditedStayOutInTheOrdinaryMode)
{
    auto roads = Roads();
    // The object id and the shape never map; the shape's length only when
    // the mode is not the ordinary one.
    EXPECT_EQ((Maps{{L"NAME", 1}}), MapsOf(Initialized(0, {roads.get()}).get()));
    // Shape_Length comes first because the maps follow the order of the table's fields.
    EXPECT_EQ((Maps{{L"Shape_Length", 1}, {L"NAME", 1}}), MapsOf(Initialized(1, {roads.get()}).get()));
}

TEST_F(DefaultFieldMapsTest, OutputFieldsOutsideAGeodatabaseAreNullable)
{
    auto parcels = Parcels();
    ComPtr<IFields> fields;
    ComPtr<IField> owner;
    LONG at = -1;
    ASSERT_EQ(S_OK, parcels->get_Fields(fields.put()));
    ASSERT_EQ(S_OK, fields->FindField(BString(L"OWNER").get(), &at));
    ASSERT_EQ(S_OK, fields->get_Field(at, owner.put()));
    // Starts as true, so that the false required below must come from the source field. That false
    // then stays in the variable, and the true expected at the end can only come from the output
    // field.
    VARIANT_BOOL nullable = VARIANT_TRUE;
    EXPECT_EQ(S_OK, owner->get_IsNullable(&nullable));
    ASSERT_EQ(VARIANT_FALSE, nullable);
    // A GeoPackage is no geodatabase.
    auto mapping = Initialized(0, {parcels.get()});
    // Index 1 is OWNER, the second field of parcels that maps.
    EXPECT_EQ(S_OK, OutputOf(MapAt(mapping.get(), 1).get())->get_IsNullable(&nullable));
    EXPECT_EQ(VARIANT_TRUE, nullable);
}

TEST_F(DefaultFieldMapsTest, FixedFieldMapsTakeOnlyMatchingFieldsAndOutliveTheirTables)
{
    auto parcels = Parcels();
    auto owners = Owners();
    auto plots = Plots();
    auto mapping = Initialized(0, {parcels.get()});
    // The flag is set after the maps of parcels exist, so these become the fixed set that later
    // tables can join but not extend.
    EXPECT_EQ(S_OK, mapping.query<IGPFieldMappingImpl>()->put_FixedFieldMaps(VARIANT_TRUE));
    EXPECT_EQ(S_OK, mapping->UpdateTables(ArrayOf({parcels.get(), owners.get(), plots.get()}).get(), nullptr));
    // POP matches nothing; both NAMEs join.
    EXPECT_EQ((Maps{{L"NAME", 3}, {L"OWNER", 1}}), MapsOf(mapping.get()));
    // Without parcels OWNER has no input left but stays.
    EXPECT_EQ(S_OK, mapping->UpdateTables(ArrayOf({owners.get(), plots.get()}).get(), nullptr));
    // NAME loses the entry from parcels and keeps those from owners and plots, so its count falls
    // from 3 to 2.
    EXPECT_EQ((Maps{{L"NAME", 2}, {L"OWNER", 0}}), MapsOf(mapping.get()));
    EXPECT_EQ(S_OK, mapping.query<IGPFieldMappingImpl>()->put_FixedFieldMaps(VARIANT_FALSE));
    // With the flag off, a map without inputs is dropped again, and OWNER goes. NAME keeps the one
    // entry from owners.
    EXPECT_EQ(S_OK, mapping->UpdateTables(ArrayOf({owners.get()}).get(), nullptr));
    EXPECT_EQ((Maps{{L"NAME", 1}}), MapsOf(mapping.get()));
}

// A table view of the open map: its table and the field info it shows.
class TableValue final : public kavo::Unknown, public IGPTableView {
    KAVO_INTERFACES(TableValue, IGPTableView)

public:
    // Both pointers are moved in, and the view holds its references until it is destroyed.
    TableValue(ComPtr<IDEGdbTable7> table, ComPtr<IGPFieldInfo> info)
        : Unknown(nullptr), table_(std::move(table)), info_(std::move(info))
    {
    }

    HRESULT get_DETable(IDETable** table) override { return table_.copy_to(table); }
    HRESULT get_FieldInfo(IGPFieldInfo** info) override { return info_.copy_to(info); }
    // This and the next two getters succeed with an empty answer, so the table and the field info
    // are the only things a caller can learn from the view.
    HRESULT get_LayerID(LONG* id) override
    {
        *id = 0;
        return S_OK;
    }
    HRESULT get_TableDefinition(ICIMDefinition** definition) override
    {
        *definition = nullptr;
        return S_OK;
    }
    HRESULT get_TableDataConnection(IUnknown** connection) override
    {
        *connection = nullptr;
        return S_OK;
    }

private:
    ~TableValue() override = default;
    ComPtr<IDEGdbTable7> table_;
    ComPtr<IGPFieldInfo> info_;
};

TEST_F(DefaultFieldMapsTest, AValueForAKnownTableIsTheSameTable)
{
    auto parcels = Parcels();
    // The value is an object of its own, distinct from parcels, so the mapping can recognize the
    // table only by asking the hook.
    kavo::testing::SourceSpec spec;
    spec.faces = kavo::testing::kTableViewSource;
    auto value = kavo::testing::MakeSource(spec);
    auto hooks = BaseHooks();
    // Any object with the table view interface leads to parcels, and other objects lead to
    // themselves. The capture is by reference, so parcels must outlive every call of the hook.
    hooks.getReportDataSource = [&](IUnknown* asked, IUnknown** table) -> HRESULT {
        IUnknown* source = QueryAs<IGPTableView>(asked) ? static_cast<IUnknown*>(parcels.get()) : asked;
        return QueryTo<IUnknown>(source, table);
    };
    // Must come before Initialized, which already resolves the value.
    ScopedUtilitiesDoubles::SetDataPathHooks(hooks);
    IGPValue* view = value.get();
    auto mapping = Initialized(0, {view});
    ASSERT_EQ((Maps{{L"NAME", 1}, {L"OWNER", 1}}), MapsOf(mapping.get()));
    // An edited map stays: the value is not taken for a new table.
    auto map = MapAt(mapping.get(), 0);
    // The changed rule serves as a mark: had UpdateTables taken the value for a new table and
    // built the maps afresh, the 7 would be lost.
    EXPECT_EQ(S_OK, map->put_MergeRule(7));
    EXPECT_EQ(S_OK, mapping->ReplaceFieldMap(0, map.get()));
    EXPECT_EQ(S_OK, mapping->UpdateTables(ArrayOf({view}).get(), nullptr));
    LONG rule = 0;
    EXPECT_EQ(S_OK, MapAt(mapping.get(), 0)->get_MergeRule(&rule));
    EXPECT_EQ(7, rule);
}

TEST_F(DefaultFieldMapsTest, TheOpenMapsFieldInfoOrdersAndNamesTheFields)
{
    auto parcels = Parcels();
    // The table view shows OWNER first, under an alias; it describes every
    // field, the object id too.
    ComPtr<IFields> fields;
    ComPtr<IField> objectId;
    ASSERT_EQ(S_OK, parcels->get_Fields(fields.put()));
    // Field 0 is the object id. Its name is read from the table so that the test does not depend
    // on what the driver calls it.
    ASSERT_EQ(S_OK, fields->get_Field(0, objectId.put()));
    auto info = fieldinfo_test::FieldInfoOf({{-1, L"OWNER", L"Owner of record", VARIANT_TRUE, 0},
                                             {-1, NameOf(objectId.get()), L"", VARIANT_TRUE, 0},
                                             {-1, L"NAME", L"", VARIANT_TRUE, 0}});
    auto view = ComPtr<TableValue>::attach(new TableValue(parcels, info));
    auto hooks = BaseHooks();
    // Answers every path with the view and fills only the value slot, leaving the map member slot
    // as it was.
    hooks.getMapMemberAndDatasetFromPath = [&](BSTR, IUnknown**, IUnknown** value) -> HRESULT {
        return QueryTo<IUnknown>(view, value);
    };
    ScopedUtilitiesDoubles::SetDataPathHooks(hooks);
    auto mapping = Initialized(0, {parcels.get()});
    // The order comes from the field info. The object id gets no map although the info lists it as
    // visible.
    ASSERT_EQ((Maps{{L"OWNER", 1}, {L"NAME", 1}}), MapsOf(mapping.get()));
    BString alias;
    EXPECT_EQ(S_OK, OutputOf(MapAt(mapping.get(), 0).get())->get_AliasName(alias.put()));
    EXPECT_EQ(L"Owner of record", alias.view());
    // Without map lookups the table's own order.
    EXPECT_EQ((Maps{{L"NAME", 1}, {L"OWNER", 1}}), MapsOf(Initialized(4, {parcels.get()}).get()));
}

// Has no data of its own. It is only an identity under which Tavrin::SetFieldInfos can store field
// infos for the target table.
class DisplayTable final : public kavo::Unknown, public ILayerDataSource {
    KAVO_INTERFACES(DisplayTable, ILayerDataSource)

public:
    DisplayTable() : Unknown(nullptr) {}

private:
    ~DisplayTable() override = default;
};

// The target's maps have no inputs of their own: the fixed-field-maps flag
// keeps them.
ComPtr<IGPFieldMapping> Targeted(std::initializer_list<IUnknown*> tables, IUnknown* target)
{
    auto mapping = Create<IGPFieldMapping>(kavo::CLSID_GPFieldMapping);
    // The flag must be set before Initialize; otherwise the target's maps, which have no inputs
    // yet, would be dropped there.
    EXPECT_EQ(S_OK, mapping.query<IGPFieldMappingImpl>()->put_FixedFieldMaps(VARIANT_TRUE));
    EXPECT_EQ(S_OK, mapping->Initialize(2, target, ArrayOf(tables).get()));
    return mapping;
}

TEST_F(DefaultFieldMapsTest, TargetTableModeMapsTheTargetsFields)
{
    auto parcels = Parcels();
    auto owners = Owners();
    // parcels supplies the output fields but no entries. NAME therefore has just the entry from
    // owners, and OWNER has none.
    auto mapping = Targeted({owners.get()}, parcels.get());
    // The target's maps first, the other table's NAME joining.
    EXPECT_EQ((Maps{{L"NAME", 1}, {L"OWNER", 0}}), MapsOf(mapping.get()));
    // The target stays in the table list though the tables leave it out.
    EXPECT_EQ(S_OK, mapping->UpdateTables(ArrayOf({owners.get()}).get(), nullptr));
    ComPtr<IArray> copies;
    ASSERT_EQ(S_OK, mapping.query<IGPFieldMappingImpl>()->GetTableCopies(copies.put()));
    LONG tables = 0;
    EXPECT_EQ(S_OK, copies->get_Count(&tables));
    // The two are owners and the target, parcels.
    EXPECT_EQ(2, tables);

    // As the open map shows the target: its listed fields, under the map's
    // aliases.
    auto displayTable = ComPtr<ILayerDataSource>::attach(new DisplayTable());
    ComPtr<IFields> fields;
    ASSERT_EQ(S_OK, parcels->get_Fields(fields.put()));
    ComPtr<IField> owner;
    LONG at = -1;
    ASSERT_EQ(S_OK, fields->FindField(BString(L"OWNER").get(), &at));
    ASSERT_EQ(S_OK, fields->get_Field(at, owner.put()));
    // Lists OWNER alone, under another alias, so both the choice of fields and the alias can be
    // told from those of the table itself.
    Tavrin::SetFieldInfos(displayTable.get(), {{owner, L"Holder", at}});
    auto hooks = BaseHooks();
    // The lookup takes two steps: this hook leads from the path to the map member, and the next
    // from the member to its table. Both end at displayTable, where the field infos are stored.
    hooks.getMapMemberAndDatasetFromPath = [&](BSTR, IUnknown** member, IUnknown**) -> HRESULT {
        return QueryTo<IUnknown>(displayTable, member);
    };
    hooks.getLayerValueDatasetEx = [&](IUnknown*, IUnknown** table) -> HRESULT {
        return displayTable->QueryInterface(ILayerDataSource::iid, reinterpret_cast<void**>(table));
    };
    ScopedUtilitiesDoubles::SetDataPathHooks(hooks);
    auto shown = Targeted({}, parcels.get());
    // Cleared before the assertion, because a failing ASSERT leaves the test at once and the infos
    // would stay behind for an object that is gone.
    Tavrin::SetFieldInfos(displayTable.get(), {});
    // NAME is missing because the open map does not list it, and OWNER has no entry because no
    // other tables were given.
    ASSERT_EQ((Maps{{L"OWNER", 0}}), MapsOf(shown.get()));
    BString alias;
    EXPECT_EQ(S_OK, OutputOf(MapAt(shown.get(), 0).get())->get_AliasName(alias.put()));
    EXPECT_EQ(L"Holder", alias.view());
}

TEST_F(DefaultFieldMapsTest, AMappingReadWithoutTablesFindsThemAgain)
{
    const std::wstring parcels = Written().geoPackage + L"/parcels";
    const std::wstring owners = Written().geoPackage + L"/owners";
    tables_[parcels] = Parcels();
    tables_[owners] = Owners();
    // The ranges are zero-based and include their end: 0 to 19 covers the 20 characters of NAME in
    // parcels, and 0 to 49 the 50 in owners. NAME has two entries and OWNER one.
    auto read = Read(L"NAME \"NAME\" true true false 50 Text 0 0,First,#," + parcels + L",NAME,0,19," + owners +
                     L",NAME,0,49;OWNER \"OWNER\" true true false 30 Text 0 0,First,#," + parcels + L",OWNER,0,29");
    auto mapping = read.query<IGPFieldMapping>();
    // An empty table list leaves the mapping with nothing but the paths in its entries, from which
    // UpdateTables has to find the tables.
    EXPECT_EQ(S_OK, mapping.query<IGPFieldMappingImpl>()->putref_Tables(Create<IArray>(CLSID_ArrayObject).get()));
    auto hooks = BaseHooks();
    hooks.makeOutputDataElement = [](BSTR path, IGPDataType*, IUnknown** element) -> HRESULT {
        return CreateTableElement(path, reinterpret_cast<IDataElement**>(element));
    };
    ScopedUtilitiesDoubles::SetDataPathHooks(hooks);
    EXPECT_EQ(S_OK, mapping->UpdateTables(ArrayOf({tables_[parcels].get(), tables_[owners].get()}).get(), nullptr));
    // One table per distinct path, and the maps as they were.
    EXPECT_EQ(2, ScopedUtilitiesDoubles::Calls("MakeOutputDataElement"));
    EXPECT_EQ((Maps{{L"NAME", 2}, {L"OWNER", 1}}), MapsOf(mapping.get()));
}

TEST_F(DefaultFieldMapsTest, QualifiedNamesAreCleaned)
{
    // Gives the field its full qualified name as alias too, so the test can follow what happens to
    // each of them.
    const auto aliased = [](const wchar_t* name, LONG type) {
        auto field = NewField(name, type, 10);
        EXPECT_EQ(S_OK, field.query<IFieldEdit>()->put_AliasName(BString(name).get()));
        return field;
    };
    // Fields of "Shape." are the shape's own and stay out.
    auto table = NewTable(L"C:\\data\\a.gdb\\parcels", {aliased(L"parcels.OWNER", 4), aliased(L"owners.NAME", 4),
                                                       aliased(L"SHAPE.STArea()", 3), aliased(L"Shape.len", 3)});
    struct Case {
        VARIANT_BOOL qualify;
        Maps maps;
        const wchar_t* secondAlias;
    };
    // With the flag, owners.NAME becomes owners_NAME, as the dot cannot stay in the name, while
    // the alias keeps its dot. Without it, both are cut to NAME. VARIANT_TRUE is -1, so the plain
    // 1 is a different nonzero value.
    const Case cases[] = {
        {VARIANT_TRUE, {{L"OWNER", 1}, {L"owners_NAME", 1}}, L"owners.NAME"},
        // Any nonzero flag qualifies.
        {1, {{L"OWNER", 1}, {L"owners_NAME", 1}}, L"owners.NAME"},
        {VARIANT_FALSE, {{L"OWNER", 1}, {L"NAME", 1}}, L"NAME"},
    };
    for (const Case& c : cases) {
        auto mapping = Create<IGPFieldMapping>(kavo::CLSID_GPFieldMapping);
        // Set before UpdateTables, which makes the output names.
        EXPECT_EQ(S_OK, mapping.query<IGPFieldMappingImpl>()->put_QualifyNames(c.qualify));
        EXPECT_EQ(S_OK, mapping->UpdateTables(ArrayOf({table.get()}).get(), nullptr));
        EXPECT_EQ(c.maps, MapsOf(mapping.get()));
        BString alias;
        // Index 1 is the field from owners, the one whose name and alias change with the flag.
        EXPECT_EQ(S_OK, OutputOf(MapAt(mapping.get(), 1).get())->get_AliasName(alias.put()));
        EXPECT_EQ(c.secondAlias, alias.view());
    }
}

} // namespace
