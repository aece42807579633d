// Connection-file paths qualified and unqualified through a database
// workspace double, the "ParseDBCONN" setting, and the release test over
// tables GDAL writes with the newest field types.
#include "com/errors.h"
#include "com/utf8.h"
#include "dataelements/DEUtilities.h"
#include "elemfound/DataElement.h"
#include "elemfound/ElementTypes.h"
#include "elemfound/GPDataType.h"
#include "elemfound/TableElement.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "server/ClassFactory.h"
#include "support/ScopedClassList.h"
#include "support/SqlWorkspaceDouble.h"
#include "support/UtilitiesObjectFixture.h"
#include "tables/GPValueTable.h"
#include "tables/TableKinds.h"
#include "toolrunner/IGPValueTable.h"
#include "utilities/core/GPUtilities.h"
#include "veltraxis/IDEUtilities.h"

#include <gdal.h>
#include <ogr_api.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <string>

namespace {

using namespace kavo;
using namespace kavo::testing;

// Tests catalog paths under database connection files as they gain database and owner parts, a
// setting that switches on their parsing, and a check that refuses data with newer field types.
// The fixture registers the class factories and creates the utilities object and the data-element
// object through them. A workspace double placed in the data-element object's cache under a
// connection file's path is what the utilities object later finds when it qualifies a path below
// that file, so caching has to come first and no database is needed. The last test instead writes
// a real GeoPackage with GDAL and asks about its tables.
template <class I>
ComPtr<I> Create(REFCLSID clsid)
{
    ComPtr<I> object;
    EXPECT_EQ(S_OK, OxCreateInstance(clsid, object));
    return object;
}

const ListedClass kTableClasses[] = {Listed<GPValueTable>(), Listed<GPValueTableType>(false)};

class EnterprisePathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Creation by class identifier works here because the fixture's members, which register
        // the factories, are constructed before SetUp runs.
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, utilities_));
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DEUtilities, elements_));
    }
    void TearDown() override
    {
        // Both objects are let go before the thread's utilities are released, and while the class
        // registrations, which end with the fixture itself, still stand.
        utilities_.reset();
        elements_.reset();
        ReleaseThreadUtilities();
    }
    GPUtilities* Object() { return dynamic_cast<GPUtilities*>(utilities_.get()); }

    // The workspace double, cached under the connection file's path.
    void CacheWorkspace(const wchar_t* connection, SqlWorkspaceSetup setup)
    {
        // attach takes over the reference the new object starts with, so the double is not left
        // with one count too many.
        auto workspace = ComPtr<IWorkspace>::attach(static_cast<IWorkspace*>(new SqlWorkspace(std::move(setup))));
        ASSERT_EQ(S_OK, elements_->AddDatasetToCache(BString(connection).get(), workspace.get()));
    }
    // Returns the output text whatever the status was; a wrong status is reported without ending
    // the test, so a loop over cases goes on to the next path.
    std::wstring Qualified(const wchar_t* path, HRESULT expected = S_OK)
    {
        BString out;
        EXPECT_EQ(expected, utilities_->QualifyCatalogPath(BString(path).get(), out.put())) << path;
        return out.str();
    }

    // Members are destroyed in reverse order of declaration: the two interface pointers go first,
    // then the registrations, and the settings last.
    ScopedUtilitiesSettings settings_;
    ScopedClassList classes_{kTableClasses};
    ScopedClass dataElements_{CLSID_DEUtilities, new SingletonClassFactory<DEUtilities>()};
    ScopedClass object_{CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>()};
    ComPtr<IGPUtilities4> utilities_;
    ComPtr<IDEUtilitiesImpl> elements_;
};

TEST_F(EnterprisePathsTest, QualifiesTheComponentAfterAConnectionFileOnly)
{
    CacheWorkspace(L"C:\\conn\\prod.zor", {.details = true});
    CacheWorkspace(L"C:\\conn\\props.zor", {.details = false});
    // With details, "roads" lacks database and owner and gets "gisdb" and "editor", while
    // "other.owner.roads" has all three parts and keeps them. Without details the same full name
    // keeps just "roads" from the parse. The connection file's own spelling, as in PROD.ZOR, stays
    // untouched in the result.
    const struct {
        const wchar_t* path;
        const wchar_t* qualified;
    } cases[] = {
        // The connection file itself, and paths of no connection file.
        {L"C:\\conn\\prod.zor", L"C:\\conn\\prod.zor"},
        {L"C:\\data\\x.gdb\\roads", L"C:\\data\\x.gdb\\roads"},
        // The details face fills what the parse left empty only.
        {L"C:\\conn\\prod.zor\\roads", L"C:\\conn\\prod.zor\\gisdb.editor.roads"},
        {L"C:\\conn\\PROD.ZOR\\other.owner.roads", L"C:\\conn\\PROD.ZOR\\other.owner.roads"},
        // Without it the connection properties replace the parsed parts.
        {L"C:\\conn\\props.zor\\other.owner.roads", L"C:\\conn\\props.zor\\gisdb.editor.roads"},
        // A connection whose workspace cannot be had stays as it is.
        {L"C:\\conn\\missing.zor\\roads", L"C:\\conn\\missing.zor\\roads"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.qualified, Qualified(c.path)) << c.path;
    EXPECT_EQ(E_POINTER, utilities_->QualifyCatalogPath(BString(L"x").get(), nullptr));

    // A data element's path is qualified in place; the bare name comes back.
    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DETable, element));
    ASSERT_EQ(S_OK, element->put_CatalogPath(BString(L"C:\\conn\\prod.zor\\roads").get()));
    // The value is another interface of the same element, so the path rewritten through it is read
    // back through the element below.
    auto value = QueryAs<IGPValue>(element.get());
    ASSERT_EQ(S_OK, utilities_->QualifyDataElementPath(value.get()));
    BString path;
    ASSERT_EQ(S_OK, element->get_CatalogPath(path.put()));
    EXPECT_EQ(L"C:\\conn\\prod.zor\\gisdb.editor.roads", path.str());
}

TEST_F(EnterprisePathsTest, GivesTheBareNameOrThePathAsItIs)
{
    // A file system path, and a value of no data element.
    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DETable, element));
    ASSERT_EQ(S_OK, element->put_CatalogPath(BString(L"/data/roads.csv").get()));
    BString name;
    ASSERT_EQ(S_OK, utilities_->GetUnqualifiedName(QueryAs<IGPValue>(element.get()).get(), name.put()));
    EXPECT_EQ(L"/data/roads.csv", name.str());
    // A connection-file path whose workspace cannot be opened.
    ASSERT_EQ(S_OK, element->put_CatalogPath(BString(L"/conn/gone.zor/db.owner.roads").get()));
    // Failing to reach the workspace is no error to the caller: the status is S_OK and the whole
    // path comes back, with "db.owner." still in it.
    ASSERT_EQ(S_OK, utilities_->GetUnqualifiedName(QueryAs<IGPValue>(element.get()).get(), name.put()));
    EXPECT_EQ(L"/conn/gone.zor/db.owner.roads", name.str());
    // Nothing unpacks: an empty text.
    ASSERT_EQ(S_OK, utilities_->GetUnqualifiedName(nullptr, name.put()));
    EXPECT_EQ(L"", name.str());
    EXPECT_EQ(E_POINTER, utilities_->GetUnqualifiedName(nullptr, nullptr));
}

TEST_F(EnterprisePathsTest, TheParseDBCONNSettingIsOnUnlessANumberOtherThanOne)
{
    // Nothing has been set yet, so this reads the default.
    EXPECT_TRUE(GPUtilities::IsParseDBCONNEnabled());
    // The cases run in order over one setting. The text case comes after the number 2 has switched
    // it off, so its "on" shows that a text "0" is not read as the number zero.
    const struct {
        DWORD type;
        DWORD number;
        bool on;
    } cases[] = {{REG_DWORD, 1, true}, {REG_DWORD, 0, false}, {REG_DWORD, 2, false}, {REG_SZ, 0, true}};
    for (const auto& c : cases) {
        // The size is in bytes and covers the digit and its terminating null.
        if (c.type == REG_SZ)
            ScopedUtilitiesSettings::Set(L"ParseDBCONN", REG_SZ, L"0", 2 * sizeof(wchar_t));
        else
            ScopedUtilitiesSettings::SetNumber(L"ParseDBCONN", c.number);
        EXPECT_EQ(c.on, GPUtilities::IsParseDBCONNEnabled()) << c.type << " " << c.number;
    }
}

TEST_F(EnterprisePathsTest, DataOfTheNewestFieldTypesPassesOnlyInMemoryOrScratchSpace)
{
    GDALAllRegister();
    // The process id keeps test processes running side by side out of each other's folder;
    // leftovers under a reused id are cleared first.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("enterprise-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string gpkg = (folder / "fields.gpkg").string();
    // Zero width, height and bands with an unknown pixel type make a dataset for vector tables
    // alone.
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GPKG"), gpkg.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(dataset, nullptr);
    // The two tables differ just in their field: 32-bit integers in "plain", 64-bit in "big".
    // wkbNone leaves both without geometry.
    for (const auto& [layerName, type] : {std::pair{"plain", OFTInteger}, std::pair{"big", OFTInteger64}}) {
        OGRLayerH layer = GDALDatasetCreateLayer(dataset, layerName, nullptr, wkbNone, nullptr);
        OGRFieldDefnH field = OGR_Fld_Create("n", type);
        OGR_L_CreateField(layer, field, TRUE);
        // The layer copies the definition, so the caller still owns this one and has to destroy
        // it.
        OGR_Fld_Destroy(field);
    }
    // Closing writes the tables out to the file; the elements made below open it by path.
    GDALClose(dataset);
    const std::wstring base = platform::WideFromSystem(gpkg);
    auto element = [&](const wchar_t* table) {
        ComPtr<IDataElement> made;
        EXPECT_EQ(S_OK, CreateTableElement((base + L"/" + table).c_str(), made.put()));
        return QueryAs<IGPValue>(made.get());
    };
    auto plain = element(L"plain");
    auto big = element(L"big");
    EXPECT_TRUE(GPUtilities::IsGeodatabaseReleaseSupported(utilities_.get(), plain.get()));
    EXPECT_FALSE(GPUtilities::IsGeodatabaseReleaseSupported(utilities_.get(), big.get()));
    // No value at all counts as supported.
    EXPECT_TRUE(GPUtilities::IsGeodatabaseReleaseSupported(utilities_.get(), nullptr));

    // A value table with one newer cell is refused, unless that cell lies in
    // memory or scratch space.
    auto table = Create<IGPValueTable>(CLSID_GPValueTable);
    // The column's type is added before the records, each of which is an array with one cell for
    // that column.
    ASSERT_EQ(S_OK, table->AddDataType(Create<IGPDataType>(CLSID_DETableType).get()));
    for (const auto& cell : {plain, big}) {
        auto record = Create<IArray>(CLSID_ArrayObject);
        ASSERT_EQ(S_OK, record->Add(cell.get()));
        ASSERT_EQ(S_OK, table->AddRecord(record.get()));
    }
    auto tableValue = QueryAs<IGPValue>(table.get());
    // The "plain" row alone would pass; the one "big" cell is enough to refuse the whole table.
    EXPECT_FALSE(GPUtilities::IsGeodatabaseReleaseSupported(utilities_.get(), tableValue.get()));
    for (const wchar_t* scratch : {L"Memory\\big", L"%SCRATCHGDB%\\big", L"in_memory\\big"}) {
        // The table is not rebuilt: changing the path of the element already added as its second
        // cell is what turns the answer, so the check rests on the table holding that same
        // element.
        ASSERT_EQ(S_OK, QueryAs<IDataElement>(big.get())->put_CatalogPath(BString(scratch).get()));
        EXPECT_TRUE(GPUtilities::IsGeodatabaseReleaseSupported(utilities_.get(), tableValue.get())) << scratch;
    }
    std::filesystem::remove_all(folder);
}

} // namespace
