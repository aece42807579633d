/*
 * Sets up and clears away the surroundings of a graph test, and wraps the value interfaces in
 * short calls for the test bodies. The constructor puts the classes and the data path hook in
 * place before SetUp writes the two tables to disk; TearDown deletes them again. CsvPath and
 * GeoPackagePath spell out the same names that SetUp writes, so a renamed file has to change in
 * both places.
 */
#include "tables/GraphFixture.h"

#include "elemfound/TableElement.h"
#include "framework/GPCompositeDataType.h"
#include "framework/GPDataTypeFactory.h"
#include "layers/GPFeatureLayers.h"
#include "layers/GPRasterLayer.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "server/ClassFactory.h"
#include "support/GdalLayers.h"
#include "tables/GPGraph.h"
#include "tables/GPGraphDataTable.h"
#include "tables/GPTableView.h"
#include "utilities/core/GraphStore.h"

#include <unistd.h>

#include <fstream>

namespace kavo::testing {
namespace {

const ListedClass kClasses[] = {
    Listed<GPGraph>(),
    Listed<GPGraphType>(false),
    Listed<GPGraphDataTable>(false),
    Listed<GPGraphDataTableType>(false),
    Listed<GPGraphDataTableTypeName>(),
    Listed<GPTableView>(),
    Listed<GPTableViewType>(false),
    Listed<GPCompositeDataType>(false),
    Listed<GPFeatureLayer>(),
    Listed<GPFeatureLayerType>(false),
    Listed<GPRasterLayerType>(false),
};

} // namespace

GraphTest::GraphTest()
    : classes_(kClasses), factory_(CLSID_GPDataTypeFactory, new SingletonClassFactory<GPDataTypeFactory>())
{
    // The hook is installed in the constructor's body, when doubles_ already exists. It ignores
    // the browse options and makes the element from the path alone.
    DataPathHooks hooks;
    hooks.makeDataElement = [](BSTR path, IDEBrowseOptions*, IUnknown** element) {
        return CreateTableElement(path, reinterpret_cast<IDataElement**>(element));
    };
    ScopedUtilitiesDoubles::SetDataPathHooks(std::move(hooks));
}

void GraphTest::SetUp()
{
    // Process id and test name together keep parallel runs apart: test Reads in process 4321 works
    // in "veltraxis-graphs-4321-Reads".
    folder_ = std::filesystem::temp_directory_path() /
              ("veltraxis-graphs-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    // The literals are split because a hex escape swallows the hex digits after it: joined, \x9f
    // and "en" would read as \x9fe. The stream is a temporary, so the file is flushed and closed
    // when this statement ends.
    std::ofstream(folder_.string() + "/Stra\xc3\x9f" "en S\xc3\xbc" "d.csv") << "name,lanes\nMain,2\n\xC3\x9C" "berweg,4\n";

    WriteLayers("GPKG", folder_.string() + "/city & co.gpkg",
                {{"parcels", wkbNone, {{"owner", OFTString}, {"area", OFTReal}}, {}}});
}

void GraphTest::TearDown()
{
    // With an error code passed in, remove_all reports failure there instead of throwing, so a
    // leftover folder does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// Built by hand: the path's own conversions follow the locale.
std::wstring GraphTest::CsvPath() const { return folder_.wstring() + L"/Stra\u00dfen S\u00fcd.csv"; }

// "parcels" is no file on disk but the table's name inside the GeoPackage, added as one more path
// part.
std::wstring GraphTest::GeoPackagePath() const { return (folder_ / "city & co.gpkg" / "parcels").wstring(); }

ComPtr<IGPValue> GraphTest::NewTable()
{
    ComPtr<IGPValue> table;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPGraphDataTable, table));
    return table;
}

HRESULT GraphTest::Read(IGPValue* value, const std::wstring& text)
{
    // The message is received and dropped; the caller gets the status.
    ComPtr<IGPMessage> message;
    return value->SetAsText(BString(text).get(), message.put());
}

std::wstring GraphTest::Text(IGPValue* value)
{
    BString text;
    EXPECT_EQ(S_OK, value->GetAsText(text.put()));
    return text.str();
}

ComPtr<IGraphContent> GraphTest::StoredChart(IGPDataTable* table)
{
    Variant stored;
    EXPECT_EQ(S_OK, table->get_Metadata(stored.put()));
    ComPtr<IUnknown> chart;
    // Empty metadata and a chart that fails to load both come back as null.
    if (stored.IsEmpty() || FAILED(LoadGraphObject(stored.get(), chart.put())))
        return nullptr;
    return QueryAs<IGraphContent>(chart.get());
}

bool GraphTest::Equal(IUnknown* a, IUnknown* b)
{
    // Starting from false makes a failed comparison that leaves the flag alone count as unequal.
    VARIANT_BOOL equal = VARIANT_FALSE;
    EXPECT_EQ(S_OK, QueryAs<IClone>(a)->IsEqual(QueryAs<IClone>(b).get(), &equal));
    return equal == VARIANT_TRUE;
}

} // namespace kavo::testing
