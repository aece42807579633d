// Whether values denote data and whether their data exists, over tables GDAL
// writes (a CSV, a GeoPackage and a file geodatabase with awkward names),
// and copies of a value's data to an output path.
#include "com/errors.h"
#include "com/utf8.h"
#include "elemfound/DataElement.h"
#include "elemfound/ElementTypes.h"
#include "elemfound/GPDataType.h"
#include "elemfound/IGPMessage.h"
#include "elemfound/ServiceElements.h"
#include "elemfound/TableElement.h"
#include "framework/DataTypeClassIds.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StandIn.h"
#include "server/Unknown.h"
#include "dataelements/DEUtilities.h"
#include "framework/GPCompositeDataType.h"
#include "server/ClassFactory.h"
#include "support/UtilitiesObjectFixture.h"
#include "layers/GPFeatureLayers.h"
#include "layers/GPLayers.h"
#include "layers/GPSceneServiceLayer.h"
#include "support/GdalLayers.h"
#include "support/ScopedClassList.h"
#include "tables/GPRecordSet.h"
#include "tables/GPValueTable.h"
#include "values/GPLong.h"
#include "values/GPString.h"
#include "tables/TableKinds.h"
#include "toolrunner/IGPValueTable.h"
#include "toolrunner/ServerObjectAdmin.h"
#include "utilities/core/GPUtilities.h"
#include "values/ValueKinds.h"
#include "veltraxis/IDEUtilities.h"
#include "veltraxis/IGPCompositeDataType.h"
#include "veltraxis/IGPUtilities.h"

#include <gdal.h>
#include <ogr_api.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// The value classes and data types that the tests make by class identifier; the fixture's class
// list takes them, while the data element utilities and the utilities object get singleton
// factories of their own. The tests build values from these classes, hand them to the one
// utilities object, and compare its status and its answer with a table of cases. A test that
// creates a further value class of this kind needs its class listed here, usually together with
// its type.
const ListedClass kDataClasses[] = {
    Listed<GPString>(),          Listed<GPStringType>(false),        Listed<GPLong>(),
    Listed<GPLongType>(false),   Listed<GPFeatureLayerType>(false), Listed<GPRecordSet>(),
    Listed<GPRecordSetType>(false), Listed<GPCompositeDataType>(false), Listed<GPValueTable>(),
    Listed<GPValueTableType>(false), Listed<GPVectorLayer>(),
    Listed<GPSceneServiceLayer>(),
};

// Failures are recorded with EXPECT because a function that returns a value cannot use ASSERT. The
// test therefore runs on after a failed creation, and the returned pointer should not be taken as
// proof that the class was found.
template <class I>
ComPtr<I> Create(REFCLSID clsid)
{
    ComPtr<I> object;
    EXPECT_EQ(S_OK, OxCreateInstance(clsid, object));
    return object;
}

// Makes a string value, the plainest way to hand over a path: the value is no data element, so the
// utilities object has only its text to go by. The message is received but not looked at; the
// status alone decides.
ComPtr<IGPValue> Text(const std::wstring& text)
{
    auto value = Create<IGPValue>(CLSID_GPString);
    ComPtr<IGPMessage> message;
    EXPECT_EQ(S_OK, value->SetAsText(BString(text).get(), message.put()));
    return value;
}

// A value that names a service by its address, or a value whose text
// cannot be read and that notes the data element utilities' option C
// while it is asked.
class AddressValue final : public Unknown, public IGPValue, public IDEServiceAddress {
    KAVO_INTERFACES(AddressValue, IGPValue, IDEServiceAddress)

public:
    // The tests take a new object over with attach, so the reference it starts with belongs to the
    // ComPtr. The address and the failing text are used separately: one test gives an address and
    // readable text, the other an empty address and text that fails.
    AddressValue(std::wstring url, bool failText) : Unknown(nullptr), url_(std::move(url)), failText_(failText) {}
    // Starts as true so that false can only come from a reading taken in GetAsText while the
    // option was off.
    VARIANT_BOOL optionCSeen = VARIANT_TRUE;

    HRESULT get_DataType(IGPDataType**) override { return E_NOTIMPL; }
    HRESULT IsEmpty(VARIANT_BOOL* empty) override
    {
        *empty = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT Empty() override { return S_OK; }
    // The failing branch reads option C at the very moment the utilities object asks for the text.
    // That works because the data element utilities come from a singleton factory, so this is the
    // same object whose option the test sets. The call still ends in E_FAIL, which makes the
    // surrounding existence test fail.
    HRESULT GetAsText(BSTR* text) override
    {
        if (failText_) {
            ComPtr<IDEUtilitiesImpl> elements;
            if (SUCCEEDED(OxCreateInstance(CLSID_DEUtilities, elements)))
                (void)elements->get_OptionC(&optionCSeen);
            return E_FAIL;
        }
        // The text is the same for every address, so two such values can only get different
        // answers through get_ServiceURL.
        return CopyToBstr(L"service", text);
    }
    HRESULT SetAsText(BSTR, IGPMessage**) override { return E_NOTIMPL; }
    HRESULT SerializeJSONObject(BSTR*) override { return E_NOTIMPL; }
    HRESULT DeserializeJSONObject(BSTR) override { return E_NOTIMPL; }
    HRESULT get_ServiceURL(BSTR* url) override { return CopyToBstr(url_, url); }

private:
    // Private, so that an instance ends through its reference count alone and cannot be put on the
    // stack or deleted by a test.
    ~AddressValue() override = default;
    std::wstring url_;
    bool failText_;
};

// A portal's item search holding vector tile services, each under one
// field ("url" or "id"); it notes every lookup as "type field text".
class PortalItems final : public Unknown, public IYatServerObjectAdminItems {
    KAVO_INTERFACES(PortalItems, IYatServerObjectAdminItems)

public:
    explicit PortalItems(std::vector<std::pair<std::wstring, std::wstring>> items)
        : Unknown(nullptr), items_(std::move(items))
    {
    }
    std::vector<std::wstring> lookups;

    // Answers S_OK with an item only when type, field and text all match exactly, and S_FALSE with
    // a null item otherwise. For an entry {"id", X}, a search for X under "url" finds nothing.
    HRESULT FindItem(BSTR itemType, BSTR field, BSTR text, IUnknown** item) override
    {
        *item = nullptr;
        // Noted before the search, so that lookups that find nothing are recorded too.
        lookups.push_back(std::wstring(itemType) + L" " + field + L" " + text);
        for (const auto& [key, value] : items_)
            if (std::wstring_view(itemType) == L"Vector Tile Service" && key == field && value == text) {
                *item = static_cast<IYatServerObjectAdminItems*>(this);
                // The object hands itself out as the found item, and the caller owns the reference
                // it receives, so one is added here.
                AddRef();
                return S_OK;
            }
        return S_FALSE;
    }

private:
    ~PortalItems() override = default;
    std::vector<std::pair<std::wstring, std::wstring>> items_;
};

// Gives each test its own folder with a two-row CSV and an empty GeoPackage table, and a utilities
// object to ask about them. The class registrations are members, so they are in place before SetUp
// creates the object and are undone only after TearDown has released it.
class DataTestsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GDALAllRegister();
        // The test's name is part of the folder's name, so tests of this fixture do not share
        // files. Removing the folder first clears what an interrupted run may have left, which
        // matters because the copy test needs its target to be absent.
        folder_ = std::filesystem::temp_directory_path() /
                  ("data-tests-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        // A CSV with a space and a letter beyond ASCII in its name, and a
        // GeoPackage table of no rows.
        csv_ = folder_ / "städte liste.csv";
        std::FILE* file = std::fopen(csv_.c_str(), "w");
        ASSERT_NE(file, nullptr);
        // One header line and two rows; the copy test counts these two rows in its output.
        std::fputs("name,count\nA,1\nB,2\n", file);
        std::fclose(file);
        gpkg_ = folder_ / "data.gpkg";
        // No raster size, no bands and an unknown pixel type: the dataset is created for vector
        // layers only. The layer below has wkbNone, so it is a plain table without a geometry
        // column.
        GDALDatasetH dataset =
            GDALCreate(GDALGetDriverByName("GPKG"), gpkg_.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        ASSERT_NE(dataset, nullptr);
        OGRLayerH layer = GDALDatasetCreateLayer(dataset, "empty_table", nullptr, wkbNone, nullptr);
        OGRFieldDefnH field = OGR_Fld_Create("label", OFTString);
        OGR_L_CreateField(layer, field, TRUE);
        OGR_Fld_Destroy(field);
        // Closing writes the GeoPackage out; the tests open the file anew through its path, so it
        // has to be complete by then.
        GDALClose(dataset);
        utilities_ = Create<IGPUtilities4>(CLSID_GPUtilities);
    }
    void TearDown() override
    {
        platform::ClearStandInAnswers();
        utilities_.reset();
        ReleaseThreadUtilities();
        std::filesystem::remove_all(folder_);
    }

    std::wstring At(const std::filesystem::path& path) const { return platform::WideFromSystem(path.native()); }

    // A value table of one column of the type, a row per text (null: an
    // empty cell of the type's value).
    ComPtr<IGPValue> Table(REFCLSID columnType, const std::vector<const wchar_t*>& cells)
    {
        auto table = Create<IGPValueTable>(CLSID_GPValueTable);
        auto type = Create<IGPDataType>(columnType);
        EXPECT_EQ(S_OK, table->AddDataType(type.get()));
        for (const wchar_t* cell : cells) {
            ComPtr<IGPValue> value;
            // The column's type makes the cell from the text, so a path in a table column becomes
            // a value of that type rather than a string. If the type makes no value, the string
            // value below fills the cell and the row keeps its one entry.
            EXPECT_EQ(S_OK, type->CreateValue(BString(cell ? cell : L"").get(), value.put()));
            if (!value)
                value = Text(cell ? cell : L"");
            auto record = Create<IArray>(CLSID_ArrayObject);
            EXPECT_EQ(S_OK, record->Add(value.get()));
            EXPECT_EQ(S_OK, table->AddRecord(record.get()));
        }
        return QueryAs<IGPValue>(table.get());
    }

    VARIANT_BOOL Exists(IGPValue* value, HRESULT expected = S_OK)
    {
        // Starts as true, so a false answer must have been written by the call. The status is
        // checked here as well, S_OK unless the caller names another.
        VARIANT_BOOL exists = VARIANT_TRUE;
        EXPECT_EQ(expected, utilities_->ValueDataExists(value, VARIANT_FALSE, &exists));
        return exists;
    }

    // Members are destroyed in reverse order, so these registrations outlast the utilities pointer
    // declared after them. The singleton factories matter too: code that creates the data element
    // utilities elsewhere reaches the same object and sees the same option C.
    ScopedClassList classes_{kDataClasses};
    ScopedClass dataElements_{CLSID_DEUtilities, new SingletonClassFactory<DEUtilities>()};
    ScopedClass object_{CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>()};
    std::filesystem::path folder_, csv_, gpkg_;
    ComPtr<IGPUtilities4> utilities_;
};

TEST_F(DataTestsTest, TellsWhichKindsDenoteData)
{
    // The order of the members is kept, and the cases depend on it: a record set type before a
    // feature layer type gives false, a feature layer type before a number type gives true. The
    // first member decides.
    auto composite = [](std::initializer_list<CLSID> members) {
        auto type = Create<IGPCompositeDataType>(CLSID_GPCompositeDataType);
        for (const CLSID& member : members)
            EXPECT_EQ(S_OK, type->AddDataType(Create<IGPDataType>(member).get()));
        return ComPtr<IUnknown>(type.get());
    };
    auto tableType = [](const CLSID& column) {
        auto type = Create<IGPValueTableType>(CLSID_GPValueTableType);
        EXPECT_EQ(S_OK, type->AddDataType(Create<IGPDataType>(column).get(), nullptr, 0, nullptr));
        return ComPtr<IUnknown>(type.get());
    };
    const struct {
        const char* what;
        ComPtr<IUnknown> object;
        VARIANT_BOOL data;
    } cases[] = {
        {"a table element type", Create<IUnknown>(CLSID_DETableType), VARIANT_TRUE},
        {"a feature layer type", Create<IUnknown>(CLSID_GPFeatureLayerType), VARIANT_TRUE},
        {"a table element", Create<IUnknown>(CLSID_DETable), VARIANT_TRUE},
        {"a number type", Create<IUnknown>(CLSID_GPLongType), VARIANT_FALSE},
        {"a record set type", Create<IUnknown>(CLSID_GPRecordSetType), VARIANT_FALSE},
        {"a record set", Create<IUnknown>(CLSID_GPRecordSet), VARIANT_FALSE},
        {"a composite led by a record set type", composite({CLSID_GPRecordSetType, CLSID_GPFeatureLayerType}),
         VARIANT_FALSE},
        {"a composite led by a layer type", composite({CLSID_GPFeatureLayerType, CLSID_GPLongType}), VARIANT_TRUE},
        {"a table type of layers", tableType(CLSID_GPFeatureLayerType), VARIANT_TRUE},
        {"a table type of numbers", tableType(CLSID_GPLongType), VARIANT_FALSE},
        {"a table of table elements", ComPtr<IUnknown>(Table(CLSID_DETableType, {}).get()), VARIANT_TRUE},
        {"a table of no columns", Create<IUnknown>(CLSID_GPValueTable), VARIANT_FALSE},
        {"nothing", ComPtr<IUnknown>(), VARIANT_FALSE},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so a call that leaves it untouched fails
        // the case whichever answer is expected.
        VARIANT_BOOL data = VARIANT_FALSE == c.data ? VARIANT_TRUE : VARIANT_FALSE;
        EXPECT_EQ(S_OK, utilities_->IsDataValue(c.object.get(), &data)) << c.what;
        EXPECT_EQ(c.data, data) << c.what;
    }
    // Only the missing place for the answer is an error; a missing object is a valid question and
    // is answered with false in the last case above.
    EXPECT_EQ(E_POINTER, utilities_->IsDataValue(nullptr, nullptr));
}

TEST_F(DataTestsTest, TellsWhetherTheDataOfAValueExists)
{
    const std::wstring csv = At(csv_);
    const std::wstring missing = At(folder_ / "missing.csv");
    ComPtr<IDataElement> element;
    // The path goes on inside the GeoPackage file to the table's name. The table has no rows, so
    // the case that expects true shows that existence means the table is there, not that it holds
    // data.
    ASSERT_EQ(S_OK, CreateTableElement(At(gpkg_ / "empty_table").c_str(), element.put()));
    // A number column and a table column, one row of values.
    auto mixed = [](IGPValue* number, IGPValue* table) {
        // The types are added in column order, and each record must list its values in the same
        // order. The cells are put in as they are, without the column type converting them, so a
        // string value can stand in a table column.
        auto made = Create<IGPValueTable>(CLSID_GPValueTable);
        EXPECT_EQ(S_OK, made->AddDataType(Create<IGPDataType>(CLSID_GPLongType).get()));
        EXPECT_EQ(S_OK, made->AddDataType(Create<IGPDataType>(CLSID_DETableType).get()));
        auto record = Create<IArray>(CLSID_ArrayObject);
        EXPECT_EQ(S_OK, record->Add(number));
        EXPECT_EQ(S_OK, record->Add(table));
        EXPECT_EQ(S_OK, made->AddRecord(record.get()));
        return QueryAs<IGPValue>(made.get());
    };
    // Two cases with the same missing path differ by how the cell was made. Table lets the column
    // type create it, so it is a table element whose data is looked for, and the answer is false.
    // The mixed table holds the path as a string value, which is no data value and counts because
    // it is filled, so the answer is true.
    const struct {
        const char* what;
        ComPtr<IGPValue> value;
        VARIANT_BOOL exists;
    } cases[] = {
        {"a path of a CSV", Text(csv), VARIANT_TRUE},
        {"a path of nothing", Text(missing), VARIANT_FALSE},
        {"a table element of a GeoPackage table", QueryAs<IGPValue>(element.get()), VARIANT_TRUE},
        {"a record set", Create<IGPValue>(CLSID_GPRecordSet), VARIANT_TRUE},
        {"a table of existing tables", Table(CLSID_DETableType, {csv.c_str(), csv.c_str()}), VARIANT_TRUE},
        {"a table with one missing table", Table(CLSID_DETableType, {csv.c_str(), missing.c_str()}), VARIANT_FALSE},
        {"a table with one empty cell", Table(CLSID_DETableType, {csv.c_str(), nullptr}), VARIANT_FALSE},
        {"a table of no data column", Table(CLSID_GPLongType, {L"1", L"2"}), VARIANT_FALSE},
        {"a table of no rows", Table(CLSID_DETableType, {}), VARIANT_FALSE},
        // Only data columns are looked at; a cell that is no data value
        // counts by being filled, not by its text.
        {"an empty number beside an existing table",
         mixed(Create<IGPValue>(CLSID_GPLong).get(), QueryAs<IGPValue>(element.get()).get()), VARIANT_TRUE},
        {"a text of nothing in a table column", mixed(Text(L"1").get(), Text(missing).get()), VARIANT_TRUE},
        {"an empty text in a table column", mixed(Text(L"1").get(), Text(L"").get()), VARIANT_FALSE},
        {"an address text", Text(L"https://example.invalid/a.csv"), VARIANT_FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.exists, Exists(c.value.get())) << c.what;

    // Whether a value is tested as a value or by its text as a path, the
    // answer for a path is the same.
    auto* object = dynamic_cast<GPUtilities*>(utilities_.get());
    // The switch between the two ways of testing is part of the object's state, which is reached
    // through the class and not the interface. It is set back to true afterwards because the
    // checks that follow use the same object.
    ASSERT_TRUE(object);
    object->State().valueBasedExistence = false;
    EXPECT_EQ(VARIANT_TRUE, Exists(Text(csv).get()));
    EXPECT_EQ(VARIANT_FALSE, Exists(Text(missing).get()));
    object->State().valueBasedExistence = true;

    // A service given by its address exists as it stands, one given by
    // anything else does not.
    auto address = ComPtr<IGPValue>::attach(new AddressValue(L"https://example.invalid/service", false));
    // Both values have the same text and differ only in the service address, so the address alone
    // explains why one exists and the other does not.
    auto notAddress = ComPtr<IGPValue>::attach(new AddressValue(L"item-7", false));
    EXPECT_EQ(VARIANT_TRUE, Exists(address.get()));
    EXPECT_EQ(VARIANT_FALSE, Exists(notAddress.get()));

    // Nothing to unpack: S_FALSE and false.
    EXPECT_EQ(VARIANT_FALSE, Exists(nullptr, S_FALSE));
    // The value itself is valid here, so the error can only come from the missing place for the
    // answer.
    EXPECT_EQ(E_POINTER, utilities_->ValueDataExists(Text(csv).get(), VARIANT_FALSE, nullptr));
}

// The answer comes from the form of the address: names under "invalid" are reserved and never
// resolve, so no server can have confirmed it. The refused texts each miss one part: the first
// names a MapServer, the second has no service name between "services" and "SceneServer", and the
// third is no address at all.
TEST_F(DataTestsTest, SceneServiceLayerExistsWhenItsAddressResolves)
{
    auto layer = [](const wchar_t* text) {
        auto made = Create<IGPLayer>(CLSID_GPSceneServiceLayer);
        EXPECT_EQ(S_OK, made->put_NameString(BString(text).get()));
        return QueryAs<IGPValue>(made.get());
    };
    // A scene service address names a service without any connection.
    EXPECT_EQ(VARIANT_TRUE, Exists(layer(L"https://h.invalid/server/rest/services/Hosted/Town/SceneServer").get()));
    // Text that names no scene service leaves it to the layer's dataset
    // (none here).
    for (const wchar_t* text : {L"https://h.invalid/server/rest/services/Hosted/Town/MapServer",
                                L"https://h.invalid/server/rest/services/SceneServer", L"Town"})
        EXPECT_EQ(VARIANT_FALSE, Exists(layer(text).get())) << Utf8FromWide(text);
}

// The form of the layer's text chooses the field that is searched: an address goes to "url", any
// other text to "id". The test first shows that nothing is found without a usable item search,
// then checks both the answer and the exact lookup.
TEST_F(DataTestsTest, AsksThePortalForAVectorTileServiceByAddressOrByItem)
{
    const std::wstring address = L"https://tiles.example.invalid/server/rest/services/streets/VectorTileServer";
    const std::wstring item = L"0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    auto layer = [](const std::wstring& text) {
        auto made = Create<IGPLayer>(CLSID_GPVectorLayer);
        EXPECT_EQ(S_OK, made->put_NameString(BString(text).get()));
        return QueryAs<IGPValue>(made.get());
    };

    // No portal: no administration object, and the layer's own dataset
    // (none here) decides.
    EXPECT_EQ(VARIANT_FALSE, Exists(layer(address).get()));
    EXPECT_EQ(VARIANT_FALSE, Exists(layer(item).get()));
    // An administration object without the item search finds nothing.
    platform::SetStandInAnswer(L"ServiceUtilities::GetYatServerObjectAdmin", S_OK, Text(address).get());
    EXPECT_EQ(VARIANT_FALSE, Exists(layer(address).get()));

    auto portal = ComPtr<PortalItems>::attach(new PortalItems({{L"url", address}, {L"id", item}}));
    platform::SetStandInAnswer(L"ServiceUtilities::GetYatServerObjectAdmin", S_OK,
                               static_cast<IYatServerObjectAdminItems*>(portal.get()));
    const struct {
        std::wstring text;
        VARIANT_BOOL exists;
        std::wstring lookup;
    } cases[] = {
        {address, VARIANT_TRUE, L"Vector Tile Service url " + address},
        {item, VARIANT_TRUE, L"Vector Tile Service id " + item},
        // The item's identifier is no address, the address no identifier.
        {L"www.example.invalid/" + item, VARIANT_FALSE, L"Vector Tile Service url www.example.invalid/" + item},
        {L"streets", VARIANT_FALSE, L"Vector Tile Service id streets"},
    };
    for (const auto& c : cases) {
        portal->lookups.clear();
        EXPECT_EQ(c.exists, Exists(layer(c.text).get())) << Utf8FromWide(c.text);
        // The whole list is compared, so each question makes exactly one lookup: after a miss
        // under one field, the other is not tried.
        EXPECT_EQ(std::vector<std::wstring>{c.lookup}, portal->lookups) << Utf8FromWide(c.text);
    }
    // Only a vector tile layer is looked up in the portal.
    portal->lookups.clear();
    // The same address that was found for a vector tile layer is now a plain string value; it gets
    // false, and the empty list shows that the portal was not asked.
    EXPECT_EQ(VARIANT_FALSE, Exists(Text(address).get()));
    EXPECT_TRUE(portal->lookups.empty());
}

TEST_F(DataTestsTest, TheTestWithoutCacheSwitchesOptionCOffAndPutsItBack)
{
    ComPtr<IDEUtilitiesImpl> elements;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DEUtilities, elements));
    // The plain pointer gives access to optionCSeen, which the value interface does not show. The
    // ComPtr below owns the object, so the pointer is good for as long as that one lives.
    auto* probe = new AddressValue(L"", true);
    auto failing = ComPtr<IGPValue>::attach(probe);
    const auto csv = Text(At(csv_));
    // Tested by its text as a path, a value of no text fails the test.
    auto* object = dynamic_cast<GPUtilities*>(utilities_.get());
    ASSERT_TRUE(object);
    object->State().valueBasedExistence = false;
    // Whatever the option was, and whether the test fails, finds nothing
    // to unpack or finds the data, the option is put back as it was.
    for (const VARIANT_BOOL saved : {VARIANT_TRUE, VARIANT_FALSE}) {
        const struct {
            const char* what;
            IGPValue* value;
            HRESULT status; // S_OK, S_FALSE, or E_FAIL for any failure
            VARIANT_BOOL exists;
        } cases[] = {
            {"a failing test", failing.get(), E_FAIL, VARIANT_FALSE},
            {"nothing to unpack", nullptr, S_FALSE, VARIANT_FALSE},
            {"an existing CSV", csv.get(), S_OK, VARIANT_TRUE},
        };
        for (const auto& c : cases) {
            // Set anew for every case, so that a case does not start from whatever the one before
            // it left behind.
            ASSERT_EQ(S_OK, elements->put_OptionC(saved));
            probe->optionCSeen = VARIANT_TRUE;
            VARIANT_BOOL exists = c.exists == VARIANT_FALSE ? VARIANT_TRUE : VARIANT_FALSE;
            const HRESULT status = utilities_->ValueDataExistsNoCache(c.value, &exists);
            // Failure codes are folded into E_FAIL because the case asks only that the test fails,
            // while S_OK and S_FALSE stay distinct.
            EXPECT_EQ(c.status, FAILED(status) ? E_FAIL : status) << c.what;
            EXPECT_EQ(c.exists, exists) << c.what;
            // Starts as the opposite of the saved option, so the comparison holds only if the
            // option was really read back.
            VARIANT_BOOL option = saved == VARIANT_FALSE ? VARIANT_TRUE : VARIANT_FALSE;
            ASSERT_EQ(S_OK, elements->get_OptionC(&option));
            EXPECT_EQ(saved, option) << c.what;
            // Only the failing value reads the option during the call. With the option saved as
            // true, a false reading shows that it was switched off for the test; the comparison
            // above shows that it came back despite the failure.
            if (c.value == failing.get()) {
                EXPECT_EQ(VARIANT_FALSE, probe->optionCSeen) << "the option is off while the test runs";
            }
        }
    }
    object->State().valueBasedExistence = true;
    EXPECT_EQ(E_POINTER, utilities_->ValueDataExistsNoCache(failing.get(), nullptr));
}

TEST_F(DataTestsTest, CopiesTheDataOfAValueToAnOutputPathAndNeverOverAnExistingOne)
{
    ComPtr<IDataElement> csv;
    ASSERT_EQ(S_OK, CreateTableElement(At(csv_).c_str(), csv.put()));
    // The target is a new table in the GeoPackage that already exists: an existing container is
    // accepted, while an existing table in it is refused further down.
    const std::wstring target = At(gpkg_ / "copied");
    ASSERT_EQ(S_OK, utilities_->CopyValueToOutput(QueryAs<IGPValue>(csv.get()).get(), Text(target).get()));
    EXPECT_EQ(VARIANT_TRUE, Exists(Text(target).get()));
    // The copy has the CSV's rows.
    GDALDatasetH dataset = GDALOpenEx(gpkg_.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    ASSERT_NE(dataset, nullptr);
    OGRLayerH layer = GDALDatasetGetLayerByName(dataset, "copied");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(2, OGR_L_GetFeatureCount(layer, TRUE));
    GDALClose(dataset);

    // A GeoPackage table into a folder, as a dBASE table.
    ComPtr<IDataElement> table;
    ASSERT_EQ(S_OK, CreateTableElement(At(gpkg_ / "empty_table").c_str(), table.put()));
    // Here the container is the folder and the table is a file of its own. The source has no rows,
    // so this also shows that an empty table still produces a file.
    const std::wstring dbase = At(folder_ / "from gpkg.dbf");
    EXPECT_EQ(S_OK, utilities_->CopyValueToOutput(QueryAs<IGPValue>(table.get()).get(), Text(dbase).get()));
    EXPECT_TRUE(std::filesystem::exists(folder_ / "from gpkg.dbf"));

    // Existing data, addresses and GDAL's prefixes are not written to.
    auto source = QueryAs<IGPValue>(csv.get());
    // The same source and target succeeded above; the only difference is that the table now
    // exists.
    EXPECT_TRUE(FAILED(utilities_->CopyValueToOutput(source.get(), Text(target).get())));
    for (const wchar_t* refused : {L"https://example.invalid/out.csv", L"/vsimem/out.csv", L"GPKG:x.gpkg:t"})
        EXPECT_TRUE(FAILED(utilities_->CopyValueToOutput(source.get(), Text(refused).get()))) << refused;
    EXPECT_EQ(E_POINTER, utilities_->CopyValueToOutput(nullptr, Text(target).get()));
    EXPECT_EQ(E_POINTER, utilities_->CopyValueToOutput(source.get(), nullptr));
}

} // namespace
