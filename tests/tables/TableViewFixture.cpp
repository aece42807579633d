/*
 * Gives each table view test a folder of its own with the same two small tables, a CSV file and a
 * GeoPackage layer, and removes it afterwards. The constructor installs the classes and a hook
 * that answers data paths with table elements; SetUp then writes the files that the path helpers
 * name. ViewOf turns such a path into a view by way of the value's text reader.
 */
#include "tables/TableViewFixture.h"

#include "elemfound/DataElement.h"
#include "elemfound/TableElement.h"
#include "elemfound/XmlSerialize.h"
#include "fields/GPFieldInfo.h"
#include "fields/GPFieldInfoProperty.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "tables/GPSubtypeTable.h"
#include "tables/GPTableView.h"

#include <gdal.h>
#include <ogr_api.h>
#include <unistd.h>

#include <fstream>

namespace kavo::testing {
namespace {

const ListedClass kClasses[] = {
    Listed<GPTableView>(), Listed<GPTableViewType>(), Listed<GPSubtypeTable>(),      Listed<GPSubtypeTableType>(),
    Listed<GPFieldInfo>(), Listed<GPFieldInfoType>(), Listed<GPFieldInfoProperty>(),
};

} // namespace

TableViewTest::TableViewTest() : classes_(kClasses)
{
    DataPathHooks hooks;
    hooks.makeDataElement = [](BSTR path, IDEBrowseOptions*, IUnknown** element) {
        // The cast relies on a COM interface pointer also being usable as an IUnknown pointer.
        return CreateTableElement(path, reinterpret_cast<IDataElement**>(element));
    };
    ScopedUtilitiesDoubles::SetDataPathHooks(std::move(hooks));
}

void TableViewTest::SetUp()
{
    // The process id and the test name keep test processes that run side by side out of each
    // other's files.
    folder_ = std::filesystem::temp_directory_path() /
              ("veltraxis-views-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything opens it.
    std::ofstream(folder_ / "roads.csv") << "name,lanes\nMain,2\nRing,4\n";

    GDALAllRegister();
    const std::string path = (folder_ / "city.gpkg").string();
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GPKG"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(nullptr, dataset);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "parcels", nullptr, wkbNone, nullptr);
    ASSERT_NE(nullptr, layer);
    for (const auto& [name, type] : {std::pair{"owner", OFTString}, std::pair{"area", OFTReal}}) {
        OGRFieldDefnH field = OGR_Fld_Create(name, type);
        ASSERT_EQ(OGRERR_NONE, OGR_L_CreateField(layer, field, TRUE));
        // The layer keeps its own copy of the definition, so this one must be freed here.
        OGR_Fld_Destroy(field);
    }
    // Closing writes the GeoPackage out and ends the life of the layer handle too.
    GDALClose(dataset);
}

void TableViewTest::TearDown()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::wstring TableViewTest::CsvPath() const { return (folder_ / "roads.csv").wstring(); }
// The layer name follows the file as if the file were a folder.
std::wstring TableViewTest::GeoPackagePath() const { return (folder_ / "city.gpkg" / "parcels").wstring(); }

ComPtr<IGPTableView> TableViewTest::ViewOf(const std::wstring& text)
{
    ComPtr<IGPValue> view;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPTableView, view));
    ComPtr<IGPMessage> message;
    BString input(text);
    EXPECT_EQ(S_OK, view->SetAsText(input.get(), message.put()));
    return QueryAs<IGPTableView>(view.get());
}

} // namespace kavo::testing
