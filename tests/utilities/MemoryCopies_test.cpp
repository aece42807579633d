// Copies of in-memory values into a GeoPackage GDAL made: the free names
// of the copies, the values that are copied and those left alone, and the
// parameters of a tool copied in turn.
#include "elemfound/DataElement.h"
#include "framework/GPParameter.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "server/Unknown.h"
#include "storefound/IRecordSet.h"
#include "storefound/IField.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "support/UtilitiesObjectFixture.h"
#include "support/ValueProbes.h"
#include "tables/GPRecordSet.h"
#include "tables/GPValueTable.h"
#include "toolrunner/IGPParameter.h"
#include "toolrunner/IGPValueTable.h"
#include "values/GPString.h"
#include "veltraxis/IGPRecordSet.h"

#include <gdal.h>
#include <ogr_api.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// The layers GDAL finds in the GeoPackage, with their row counts (opened
// for update, as GDAL opens a GeoPackage without tables only so).
std::vector<std::pair<std::string, GIntBig>> LayersOf(const std::string& path)
{
    std::vector<std::pair<std::string, GIntBig>> layers;
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr);
    EXPECT_NE(dataset, nullptr);
    // EXPECT_NE records the failure but does not stop the helper, so a file that would not open
    // has to be left here before the null handle is used.
    if (!dataset)
        return layers;
    for (int i = 0; i < GDALDatasetGetLayerCount(dataset); ++i) {
        OGRLayerH layer = GDALDatasetGetLayer(dataset, i);
        // TRUE makes GDAL count the rows even when the driver has no ready answer. Name and count
        // are copied now, because the layer handle belongs to the dataset and ends with the close
        // below.
        layers.emplace_back(OGR_L_GetName(layer), OGR_L_GetFeatureCount(layer, TRUE));
    }
    GDALClose(dataset);
    return layers;
}

// A record set loaded from a service address: its rows are the service's.
class ServiceRecords final : public Unknown, public IGPValue, public IGPRecordSet2 {
    KAVO_INTERFACES(ServiceRecords, IGPValue, IGPRecordSet2)

public:
    explicit ServiceRecords(IUnknown* outer) : Unknown(outer) {}

    HRESULT get_DataType(IGPDataType**) override { return E_NOTIMPL; }
    HRESULT IsEmpty(VARIANT_BOOL* empty) override
    {
        *empty = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT Empty() override { return S_OK; }
    HRESULT GetAsText(BSTR* text) override
    {
        return CopyToBstr(L"https://example.invalid/services/Parcels/FeatureServer/0/query", text);
    }
    HRESULT SetAsText(BSTR, IGPMessage**) override { return E_NOTIMPL; }
    HRESULT SerializeJSONObject(BSTR*) override { return E_NOTIMPL; }
    HRESULT DeserializeJSONObject(BSTR) override { return E_NOTIMPL; }

    // The rows cannot be had from this object: a copy that asked for them would get E_NOTIMPL. The
    // test with several parameters can thus tell whether such a value is passed over without
    // spoiling the run for the ones after it.
    HRESULT get_RecordSet(IRecordSet**) override { return E_NOTIMPL; }
    HRESULT putref_RecordSet(IRecordSet*) override { return E_NOTIMPL; }
    HRESULT get_OIDFieldName(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_OIDFieldName(BSTR) override { return E_NOTIMPL; }
    HRESULT get_ExceededTransferLimit(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT put_ExceededTransferLimit(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT SetURL(BSTR, BSTR, BSTR) override { return E_NOTIMPL; }
    HRESULT GetURL(BSTR*, BSTR*, BSTR*) override { return E_NOTIMPL; }
    HRESULT get_QueryFilter(IQueryFilter**) override { return E_NOTIMPL; }
    HRESULT putref_QueryFilter(IQueryFilter*) override { return E_NOTIMPL; }
    // Together with the address given as text, this marks the rows as the service's, in contrast
    // to the GPRecordSet filled from a table in a later test, which is copied.
    HRESULT get_HasURL(VARIANT_BOOL* hasURL) override
    {
        *hasURL = VARIANT_TRUE;
        return S_OK;
    }

private:
    // Private, so that neither a stack instance nor a delete from outside compiles; holders give
    // up their reference instead.
    ~ServiceRecords() override = default;
};

// Gives each test a folder of its own with an empty GeoPackage in it, so that the layers found
// afterwards are just the copies the test made. Counters in the expected names, such as t0, rely
// on that fresh start.
class MemoryCopiesTest : public UtilitiesObjectTest {
protected:
    void SetUp() override
    {
        UtilitiesObjectTest::SetUp();
        // The folder carries the name of the running test, which keeps tests run at the same time
        // in separate processes from sharing a GeoPackage.
        folder_ = std::filesystem::temp_directory_path() /
                  ("memory-copies-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that broke off may have left its folder behind. Old layers in it would take names
        // and shift the counters the tests expect.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        workspace_ = (folder_ / "work.gpkg").string();
        GDALAllRegister();
        // Zero width, height and bands with an unknown pixel type ask GDAL for a dataset without a
        // raster, which is how a vector container is created.
        GDALDatasetH made =
            GDALCreate(GDALGetDriverByName("GPKG"), workspace_.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        ASSERT_NE(made, nullptr);
        // Closing flushes the file and ends this handle, so that the code under test and LayersOf
        // can each open the GeoPackage by its path.
        GDALClose(made);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // A table of the thread's in-memory workspace holding rows labels.
    void MemoryTable(const wchar_t* name, std::initializer_list<const wchar_t*> labels)
    {
        ComPtr<IWorkspace> workspace;
        // The ASSERT macros return from this helper alone. After a failure here the test body goes
        // on, with the failure already recorded.
        ASSERT_EQ(S_OK, Object()->GetInMemoryWorkspace(workspace.put()));
        ComPtr<IFieldsEdit> fields;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_Fields, fields));
        // The first pair fixes the element type of the list, which is why the second can be
        // written as bare braces. The order also fixes the columns: OBJECTID first, then label.
        for (const auto& [fieldName, type] :
             {std::pair{L"OBJECTID", kavoFieldTypeOID}, {L"label", kavoFieldTypeString}}) {
            ComPtr<IFieldEdit> field;
            ASSERT_EQ(S_OK, OxCreateInstance(CLSID_Field, field));
            ASSERT_EQ(S_OK, field->put_Name(BString(fieldName).get()));
            ASSERT_EQ(S_OK, field->put_Type(type));
            ASSERT_EQ(S_OK, fields->AddField(QueryAs<IField>(field.get()).get()));
        }
        ComPtr<ITable> table;
        ASSERT_EQ(S_OK, workspace.query<IFeatureWorkspace>()->CreateTable(BString(name).get(),
                                                                         fields.query<IFields>().get(), table.put()));
        // The column's index is asked for by name instead of being assumed from the order above.
        // Rows get a value for label alone; nothing is written to OBJECTID.
        LONG label = -1;
        ASSERT_EQ(S_OK, table->FindField(BString(L"label").get(), &label));
        for (const wchar_t* text : labels) {
            ComPtr<IRow> row;
            ASSERT_EQ(S_OK, table->CreateRow(row.put()));
            ASSERT_EQ(S_OK, row->put_Value(label, Variant::FromString(text).get()));
            ASSERT_EQ(S_OK, row->Store());
        }
    }
    // A table element on a catalog path, as a value.
    static ComPtr<IGPValue> PathValue(const std::wstring& path)
    {
        // ASSERT macros return void and cannot be used in a function that returns a value, so the
        // steps here are checked with EXPECT.
        ComPtr<IDataElement> element;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_DETable, element));
        EXPECT_EQ(S_OK, element->put_CatalogPath(BString(path).get()));
        // The same object is asked for its value interface; the returned pointer keeps it alive
        // once element goes out of scope.
        return QueryAs<IGPValue>(element.get());
    }
    // Goes through a filesystem path to turn the narrow name GDAL takes into the wide text the
    // utilities object takes.
    BString Workspace() const { return BString(std::filesystem::path(workspace_).wstring()); }
    // The last component of the copy's text; empty when the value was kept.
    std::wstring CopiedName(const std::wstring& path)
    {
        auto value = PathValue(path);
        ComPtr<IGPValue> copy;
        // The call succeeds whether or not anything is copied, so the result code cannot tell the
        // two apart. The text can: a value that was kept still shows the path it was given.
        EXPECT_EQ(S_OK, Object()->CopyMemoryValue(value.get(), Workspace().get(), copy.put()));
        const std::wstring text = TextOf(copy.get());
        if (text == path)
            return {};
        // Both separators are accepted. A copy at work.gpkg/t0 gives t0, and a text without a
        // separator comes back whole, since npos plus one wraps to zero.
        return text.substr(text.find_last_of(L"\\/") + 1);
    }

    std::filesystem::path folder_;
    std::string workspace_;
};

// One table is copied three times into the same GeoPackage. The first copy gets the plain name t;
// after that a number starting at 0 is appended until the name is free, giving t0 and then t1.
// Either slash may follow the in-memory prefix.
TEST_F(MemoryCopiesTest, CopiesTakeTheNameAndACounterOnceItIsTaken)
{
    MemoryTable(L"t", {L"a", L"b"});
    EXPECT_EQ(L"t", CopiedName(L"in_memory\\t"));
    EXPECT_EQ(L"t0", CopiedName(L"in_memory/t"));
    // The prefix in capitals still names the in-memory workspace.
    EXPECT_EQ(L"t1", CopiedName(L"IN_MEMORY\\t"));
    // Past the first character it is only a folder's name.
    EXPECT_EQ(L"", CopiedName(L"/data/in_memory\\t"));
    const auto layers = LayersOf(workspace_);
    // Four paths were tried but three layers exist: the last path was handed back unchanged and
    // left nothing in the GeoPackage.
    ASSERT_EQ(3u, layers.size());
    // Each copy must carry both rows, a and b, which rules out a layer that was created but not
    // filled.
    for (const auto& [name, rows] : layers)
        EXPECT_EQ(2, rows) << name;
}

TEST_F(MemoryCopiesTest, LongNamesAreCutAndCutShorterForTheCounter)
{
    // 26 letters, 10 digits and 4 capitals make 40 characters, enough to pass the limit of 32 with
    // room to see where the cut falls.
    const std::wstring name = L"abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    ASSERT_EQ(40u, name.size());
    MemoryTable(name.c_str(), {L"only"});
    // The first copy keeps 32 characters, the alphabet followed by 012345.
    EXPECT_EQ(name.substr(0, 32), CopiedName(L"in_memory\\" + name));
    // That name is now taken, so the base is cut to 28 characters before the counter is added: the
    // alphabet, then 01, then the counter 0, which makes 29 characters. The spare places leave
    // room for counters of more digits within the same 32.
    EXPECT_EQ(name.substr(0, 28) + L"0", CopiedName(L"in_memory\\" + name));
    EXPECT_EQ(name.substr(0, 28) + L"1", CopiedName(L"in_memory\\" + name));
}

// A value that cannot be copied is no error: the call returns S_OK with the value itself, so a
// caller can use the result without asking which case it was. Null pointers are the exception and
// give E_POINTER.
TEST_F(MemoryCopiesTest, ValuesThatCannotBeCopiedAreHandedOutThemselves)
{
    MemoryTable(L"t", {L"a"});
    // Names that would leave the workspace, a table that is not there, no
    // workspace at all.
    for (const wchar_t* path : {L"in_memory\\..", L"in_memory\\.", L"in_memory\\", L"in_memory\\gone"})
        EXPECT_EQ(L"", CopiedName(path)) << path;
    auto value = PathValue(L"in_memory\\t");
    ComPtr<IGPValue> copy;
    ASSERT_EQ(S_OK, Object()->CopyMemoryValue(value.get(), BString(L"").get(), copy.put()));
    EXPECT_EQ(L"in_memory\\t", TextOf(copy.get()));
    // Covers the four paths of the loop as well as the empty workspace: none of them may leave a
    // layer behind, not even an empty one.
    EXPECT_TRUE(LayersOf(workspace_).empty());

    // Null for the value and null for the result are tested separately, each with the other
    // arguments valid, so that each check is reached by itself.
    EXPECT_EQ(E_POINTER, Object()->CopyMemoryValue(nullptr, Workspace().get(), copy.put()));
    EXPECT_EQ(E_POINTER, Object()->CopyMemoryValue(value.get(), Workspace().get(), nullptr));
}

// The parameters are walked in order, and the property set receives an entry, under the
// parameter's name, for each value that was replaced. The parameters keep their own values, which
// is why the same array can be used for a second pass below.
TEST_F(MemoryCopiesTest, ParametersAreCopiedInTurnAndTheirNewValuesHandedBack)
{
    MemoryTable(L"roads", {L"a", L"b", L"c"});
    MemoryTable(L"result", {L"x"});
    struct Entry {
        const wchar_t* name;
        kavoGPParameterDirection direction;
        ComPtr<IGPValue> value;
    };
    // The service comes first on purpose: a value that is not copied must not end the walk before
    // roads is reached. The stored path ends in the same table name as the in-memory one, but lies
    // outside the in-memory workspace.
    const std::vector<Entry> entries = {
        {L"service", kavoGPParameterDirectionInput, QueryAs<IGPValue>(New<ServiceRecords, IGPRecordSet2>().get())},
        {L"roads", kavoGPParameterDirectionInput, PathValue(L"in_memory\\roads")},
        {L"out", kavoGPParameterDirectionOutput, PathValue(L"in_memory\\result")},
        {L"stored", kavoGPParameterDirectionInput, PathValue(L"/data/roads.gpkg/roads")},
    };
    ComPtr<IArray> parameters;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, parameters));
    for (const Entry& entry : entries) {
        auto parameter = New<kavo::GPParameter, IGPParameterEdit3>();
        ASSERT_EQ(S_OK, parameter->put_Name(BString(entry.name).get()));
        ASSERT_EQ(S_OK, parameter->put_Direction(entry.direction));
        ASSERT_EQ(S_OK, parameter->putref_Value(entry.value.get()));
        ASSERT_EQ(S_OK, parameters->Add(parameter.get()));
    }
    // Asking for a name that was not handed back succeeds too, with a variant that holds no
    // object. The helper turns that into an empty text, which the checks read as not copied.
    const auto handedBack = [](IPropertySet* values, const wchar_t* name) {
        Variant value;
        EXPECT_EQ(S_OK, values->GetProperty(BString(name).get(), value.put()));
        return value.vt() == VT_UNKNOWN ? TextOf(value.get().punkVal) : std::wstring();
    };
    // A copy's catalog path is the GeoPackage's path, a slash and the layer's name.
    const std::wstring copied = std::filesystem::path(workspace_).wstring() + L"/roads";

    // Inputs only: the service's record set and the stored data stay, the
    // output is left alone, the in-memory input after the service is copied.
    ComPtr<IPropertySet> values;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_PropertySet, values));
    // This form takes no workspace and has to find one through the project. There is none here, so
    // it succeeds and hands nothing back.
    ASSERT_EQ(S_OK, Object()->CopyMemoryInputValues(parameters.get(), values.get()));
    LONG count = -1;
    EXPECT_EQ(S_OK, values->get_Count(&count));
    EXPECT_EQ(0, count) << "no project, so no workspace";
    ASSERT_EQ(S_OK, Object()->CopyMemoryParameterValuesTo(parameters.get(), values.get(), VARIANT_TRUE,
                                                          Workspace().get()));
    EXPECT_EQ(S_OK, values->get_Count(&count));
    // One entry out of four parameters: service and stored are inputs that need no copy, and out
    // is passed over because VARIANT_TRUE limits the walk to inputs.
    EXPECT_EQ(1, count);
    EXPECT_EQ(copied, handedBack(values.get(), L"roads"));

    // Every direction: the output too.
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_PropertySet, values));
    // VARIANT_FALSE lifts the limit to inputs, so in_memory\result is now copied along with roads.
    ASSERT_EQ(S_OK, Object()->CopyMemoryParameterValuesTo(parameters.get(), values.get(), VARIANT_FALSE,
                                                          Workspace().get()));
    // The first pass left a layer named roads in the same GeoPackage, so this copy takes the
    // counter and ends in roads0. That it is copied again shows that the parameter still held its
    // in-memory value.
    EXPECT_EQ(copied + L"0", handedBack(values.get(), L"roads"));
    EXPECT_EQ(std::filesystem::path(workspace_).wstring() + L"/result", handedBack(values.get(), L"out"));
    EXPECT_EQ(L"", handedBack(values.get(), L"service"));

    // An empty workspace is refused here with E_INVALIDARG, whereas CopyMemoryValue accepts it and
    // hands the value back.
    EXPECT_EQ(E_INVALIDARG, Object()->CopyMemoryParameterValuesTo(parameters.get(), values.get(), VARIANT_TRUE,
                                                                  BString(L"").get()));
    EXPECT_EQ(E_POINTER, Object()->CopyMemoryParameterValuesTo(nullptr, values.get(), VARIANT_TRUE,
                                                               Workspace().get()));
    EXPECT_EQ(E_POINTER, Object()->CopyMemoryParameterValues(parameters.get(), nullptr, VARIANT_TRUE));
}

// A record set has no catalog path to recognise it by; it is copied because it holds its rows
// itself, with no service address set on it.
TEST_F(MemoryCopiesTest, ARecordSetHoldingItsRowsIsCopied)
{
    MemoryTable(L"stops", {L"a", L"b", L"c", L"d"});
    ComPtr<IWorkspace> workspace;
    ASSERT_EQ(S_OK, Object()->GetInMemoryWorkspace(workspace.put()));
    ComPtr<ITable> stops;
    ASSERT_EQ(S_OK, workspace.query<IFeatureWorkspace>()->OpenTable(BString(L"stops").get(), stops.put()));
    ComPtr<IRecordSetBuilder> builder;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_RecordSet, builder));
    // The null second argument means that no filter is given, so all four stops are expected in
    // the copy.
    ASSERT_EQ(S_OK, builder->SetSourceTable(stops.get(), nullptr));
    auto records = New<kavo::GPRecordSet, IGPRecordSet2>();
    ASSERT_EQ(S_OK, records->putref_RecordSet(builder.query<IRecordSet>().get()));

    ComPtr<IGPValue> copy;
    ASSERT_EQ(S_OK, Object()->CopyMemoryValue(QueryAs<IGPValue>(records.get()).get(), Workspace().get(), copy.put()));
    // A different object shows that a new value was made, rather than the record set being handed
    // back as in the cases that are not copied.
    EXPECT_NE(copy.get(), QueryAs<IGPValue>(records.get()).get());
    const auto layers = LayersOf(workspace_);
    ASSERT_EQ(1u, layers.size());
    EXPECT_EQ(4, layers[0].second);
    // The layer's name is not laid down by this test. It is read from the GeoPackage, and the text
    // of the copy must lead to that one layer.
    EXPECT_EQ(std::filesystem::path(workspace_).wstring() + L"/" + std::filesystem::path(layers[0].first).wstring(),
              TextOf(copy.get()));
}

// A value table is replaced as a whole: the parameter's new value is another table in which the
// in-memory cells point to their copies and the other cells are carried over. The table passed in
// must stay as it was.
TEST_F(MemoryCopiesTest, TheInMemoryCellsOfAValueTableAreCopiedInACopyOfTheTable)
{
    MemoryTable(L"zones", {L"a", L"b"});
    // The copy of the table, its type and its column's type are made by
    // their classes.
    ScopedClass tables(CLSID_GPValueTable, ScopedClass::Plain<kavo::GPValueTable>());
    ScopedClass tableTypes(CLSID_GPValueTableType, ScopedClass::Plain<kavo::GPValueTableType>());
    ScopedClass strings(CLSID_GPStringType, ScopedClass::Plain<kavo::GPStringType>());
    auto table = New<kavo::GPValueTable, IGPValueTable>();
    // The table gets a single column, so each record added below holds exactly one cell.
    ASSERT_EQ(S_OK, table->AddDataType(New<kavo::GPStringType, IGPDataType>().get()));
    // Row 0 is in memory and row 1 is stored data of the same name, so that one table shows both
    // outcomes side by side.
    for (const wchar_t* path : {L"in_memory\\zones", L"/data/kept.gpkg/zones"}) {
        ComPtr<IArray> record;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, record));
        ASSERT_EQ(S_OK, record->Add(PathValue(path).get()));
        ASSERT_EQ(S_OK, table->AddRecord(record.get()));
    }
    auto parameter = New<kavo::GPParameter, IGPParameterEdit3>();
    ASSERT_EQ(S_OK, parameter->put_Name(BString(L"zones").get()));
    ASSERT_EQ(S_OK, parameter->put_Direction(kavoGPParameterDirectionInput));
    ASSERT_EQ(S_OK, parameter->putref_Value(QueryAs<IGPValue>(table.get()).get()));
    ComPtr<IArray> parameters;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, parameters));
    ASSERT_EQ(S_OK, parameters->Add(parameter.get()));
    ComPtr<IPropertySet> values;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_PropertySet, values));

    ASSERT_EQ(S_OK, Object()->CopyMemoryParameterValuesTo(parameters.get(), values.get(), VARIANT_TRUE,
                                                          Workspace().get()));

    Variant handed;
    ASSERT_EQ(S_OK, values->GetProperty(BString(L"zones").get(), handed.put()));
    ASSERT_EQ(VT_UNKNOWN, handed.vt());
    auto copied = QueryAs<IGPValueTable>(handed.get().punkVal);
    ASSERT_TRUE(copied);
    // Were this the same object, the change of cell 0 would show up in the caller's own table.
    EXPECT_NE(copied.get(), table.get());
    const auto cell = [](IGPValueTable* of, LONG row) {
        ComPtr<IGPValue> value;
        EXPECT_EQ(S_OK, of->GetValue(row, 0, value.put()));
        return TextOf(value.get());
    };
    EXPECT_EQ(std::filesystem::path(workspace_).wstring() + L"/zones", cell(copied.get(), 0));
    EXPECT_EQ(L"/data/kept.gpkg/zones", cell(copied.get(), 1));
    // The original row 0 still names the in-memory table, so the new path was written to the copy
    // alone.
    EXPECT_EQ(L"in_memory\\zones", cell(table.get(), 0));
}

} // namespace
