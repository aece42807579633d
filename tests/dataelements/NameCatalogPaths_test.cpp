// Catalog paths of name objects: workspace names by their kind text, path,
// type and connection, dataset names under their workspace with their
// container and a shapefile folder's extensions, file names by their path.
#include "dataelements/DEUtilitiesFixture.h"

#include "com/PlatformObject.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/UID.h"
#include "oxbase/Variant.h"
#include "storefound/FileName.h"
#include "storefound/INames.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

constexpr GUID kFeatureServiceFactory = MakeGuid("{2057FE25-E199-4F2A-934F-063DAE799BDB}");

// A real table or feature class name of a name, a type and a workspace
// name.
ComPtr<IDatasetName> DatasetNamed(const wchar_t* name, LONG type, IWorkspaceName* workspace)
{
    ComPtr<IDatasetName> made;
    EXPECT_EQ(S_OK, OxCreateInstance(type == kavoDTFeatureClass ? CLSID_FeatureClassName : CLSID_TableName, made));
    made->put_Name(BString(name).get());
    if (workspace)
        made->putref_WorkspaceName(workspace);
    return made;
}

class NameCatalogPathsTest : public DEUtilitiesTest {
protected:
    std::pair<HRESULT, std::wstring> PathOf(IUnknown* name)
    {
        BString path;
        const HRESULT status = impl_->GetCatalogPathFromName(name, path.put());
        return {status, path.str()};
    }
    ComPtr<IDEUtilitiesImpl> impl_ = Impl();
};

TEST_F(NameCatalogPathsTest, WorkspaceNamesByKindPathTypeAndConnection)
{
    struct Row {
        const char* what;
        WorkspaceNameSpec spec;
        std::wstring expected;
    };
    const Row rows[] = {
        {"in-memory kind", {L"C:\\ignored", L"GPInMemoryWorkspace:x", 1}, L"in_memory"},
        {"memory kind", {L"", L"InMemoryDB GPVynMemoryWorkspace", 1}, L"memory"},
        {"arrow kind", {L"C:\\ignored", L"GPArrowTableWorkspace", 1}, L"arrow_table"},
        {"kind tested with case", {L"C:\\d", L"gparrowtableworkspace", 0}, L"C:\\d"},
        {"a path", {L"C:\\d\\x.gdb", L"File Geodatabase", 1}, L"C:\\d\\x.gdb"},
        {"a version of a connection",
         {L"C:\\c\\prod.WEX", L"", 2, GUID_NULL, {{L"VERSION", Variant::FromString(L"sde.DEFAULT")}}},
         L"C:\\c\\prod.WEX (VERSION:sde.DEFAULT)"},
        {"a moment of a connection",
         {L"C:\\c\\prod.wex", L"", 2, GUID_NULL, {{L"HISTORICAL_NAME", Variant::FromString(L"then")}}},
         L"C:\\c\\prod.wex (HISTORICAL_NAME:then)"},
        {"a connection without version", {L"C:\\c\\prod.wex", L"", 2}, L"C:\\c\\prod.wex (HISTORICAL_TIMESTAMP:)"},
        {"a local database by its connection",
         {L"", L"", 1, GUID_NULL, {{L"DATABASE", Variant::FromString(L"D:\\db.gpkg")}}},
         L"D:\\db.gpkg"},
        {"a remote one by its address",
         {L"", L"", 2, GUID_NULL, {{L"url", Variant::FromString(L"https://h/s")}, {L"machine", Variant::FromString(L"m")}}},
         L"https://h/s"},
        {"a remote one by its machine", {L"", L"", 2, GUID_NULL, {{L"machine", Variant::FromString(L"m")}}}, L"m"},
        {"a folder without path", {L"", L"", 0}, L""},
    };
    for (const Row& row : rows) {
        const auto name = WorkspaceNamed(row.spec);
        const auto [status, path] = PathOf(name.get());
        EXPECT_EQ(S_OK, status) << row.what;
        EXPECT_EQ(row.expected, path) << row.what;
    }
}

TEST_F(NameCatalogPathsTest, DatasetNamesLieInTheirWorkspaceWithTheExtensionsOfShapefileFolders)
{
    const auto shapefiles = WorkspaceNamed({L"C:\\shapes", L"", 0, CLSID_ShapefileWorkspaceFactory});
    const auto service = WorkspaceNamed({L"https://h/rest/services/s/FeatureServer", L"", 2, kFeatureServiceFactory});
    const auto database = WorkspaceNamed({L"C:\\d\\x.gpkg", L"", 1});
    struct Row {
        const wchar_t* name;
        LONG type;
        IWorkspaceName* workspace;
        std::wstring expected;
    };
    const Row rows[] = {
        {L"wells", kavoDTFeatureClass, shapefiles.get(), L"C:\\shapes/wells.shp"},
        {L"owners", kavoDTTable, shapefiles.get(), L"C:\\shapes/owners.dbf"},
        {L"L3", kavoDTFeatureClass, service.get(), L"https://h/rest/services/s/FeatureServer/3"},
        {L"L12x", kavoDTTable, service.get(), L"https://h/rest/services/s/FeatureServer/12"},
        {L"parcels", kavoDTFeatureClass, database.get(), L"C:\\d\\x.gpkg/parcels"},
        {L"alone", kavoDTTable, nullptr, L"alone"},
    };
    for (const Row& row : rows) {
        const auto name = DatasetNamed(row.name, row.type, row.workspace);
        const auto [status, path] = PathOf(name.get());
        EXPECT_EQ(S_OK, status) << std::wstring(row.name);
        EXPECT_EQ(row.expected, path) << std::wstring(row.name);
    }
    EXPECT_EQ(L"C:\\shapes/net.ND", DEUtilities::WithShapefileExtension(L"C:\\shapes/net", 19));
}

TEST_F(NameCatalogPathsTest, FileNamesGiveTheirPathAndOtherObjectsNothing)
{
    ComPtr<IFileName> file;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_FileName, file));
    file->put_Path(BString(L"C:\\d\\notes.txt").get());
    EXPECT_EQ((std::pair<HRESULT, std::wstring>{S_OK, L"C:\\d\\notes.txt"}), PathOf(file.get()));

    ComPtr<IPropertySet> other;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_PropertySet, other));
    EXPECT_EQ((std::pair<HRESULT, std::wstring>{E_FAIL, L""}), PathOf(other.get()));
    BString path;
    EXPECT_EQ(E_POINTER, impl_->GetCatalogPathFromName(nullptr, path.put()));
    EXPECT_EQ(E_POINTER, impl_->GetCatalogPathFromName(file.get(), nullptr));
}

} // namespace
