// Name objects of feature classes, tables, generic datasets and rasters for
// paths into folders, a file geodatabase with a feature dataset and a
// GeoPackage that GDAL writes, for "CIMDATA=" texts, service addresses and
// raster function texts.
#include "dataelements/DEUtilitiesFixture.h"
#include "framework/GPCompositeDataType.h"
#include "support/DataFixtures.h"
#include "support/GdalLayers.h"
#include "support/GeoTiff.h"

#include "com/errors.h"
#include "com/utf8.h"
#include "gridfound/RasterNames.h"
#include "oxbase/BString.h"
#include "oxbase/Variant.h"
#include "storefound/FileName.h"
#include "storefound/INames.h"
#include "veltraxis/IGPCompositeDataType.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace kavo;
using namespace kavo::testing;
namespace fs = std::filesystem;

// Handles one character at a time, so an ampersand that the function writes itself is not escaped
// again. Quotes stay as they are, which is enough because the result stands between tags and not
// inside an attribute.
std::wstring Escaped(std::wstring_view text)
{
    std::wstring out;
    for (wchar_t c : text)
        out += c == L'&' ? L"&amp;" : c == L'<' ? L"&lt;" : c == L'>' ? L"&gt;" : std::wstring(1, c);
    return out;
}

// Only the workspace path is escaped. Dataset and parent go in as given, so callers must pass
// names without markup characters. The type is written as a decimal number: 5 for a feature class,
// 10 for a table and 12 for a raster in the cases below.
std::wstring DataText(const std::wstring& workspace, const wchar_t* dataset, LONG type, const wchar_t* parent = L"")
{
    std::wstring text = L"CIMDATA=<DataConnection><WorkspacePath>" + Escaped(workspace) + L"</WorkspacePath><Dataset>" +
                        dataset + L"</Dataset>";
    // An empty parent leaves the element out altogether, so the text of a dataset at the top of
    // its workspace does not mention a feature dataset.
    if (*parent)
        text += std::wstring(L"<ParentDataset>") + parent + L"</ParentDataset>";
    return text + L"<DatasetType>" + std::to_wstring(type) + L"</DatasetType></DataConnection>";
}

// What a dataset name tells: its kind, name, category, workspace path and
// factory, and the feature dataset it lies in.
struct Described {
    // Stays -1 when the described object does not answer IDatasetName, with all texts empty.
    LONG type = -1;
    std::wstring name, category, workspace, factory, featureDataset;
};

// Reads what the name object says about itself and, through the workspace name and the feature
// dataset name it hands out, about its surroundings. Parts that a name does not have stay empty,
// so the result can be compared field by field with a row of expected values.
Described Describe(IName* name)
{
    Described out;
    const auto dataset = QueryAs<IDatasetName>(name);
    if (!dataset)
        return out;
    // One buffer serves all the getters, so each text is copied into the result before the next
    // call overwrites it.
    BString text;
    dataset->get_Type(&out.type);
    dataset->get_Name(text.put());
    out.name = text.str();
    dataset->get_Category(text.put());
    out.category = text.str();
    ComPtr<IWorkspaceName> workspace;
    // Both the status and the pointer are tested, because a successful call may still give no
    // workspace name. Path and factory then stay empty.
    if (SUCCEEDED(dataset->get_WorkspaceName(workspace.put())) && workspace) {
        workspace->get_PathName(text.put());
        out.workspace = text.str();
        workspace->get_WorkspaceFactoryProgID(text.put());
        out.factory = text.str();
    }
    ComPtr<IDatasetName> container;
    // Names that are not feature class names skip this block, and so does a class that lies
    // directly in its workspace. In both cases featureDataset stays empty, which is what the rows
    // for tables and for the hydrants class expect.
    if (const auto featureClass = QueryAs<IFeatureClassName>(name);
        featureClass && SUCCEEDED(featureClass->get_FeatureDatasetName(container.put())) && container) {
        container->get_Name(text.put());
        out.featureDataset = text.str();
    }
    return out;
}

// Each test gets its own folder tree and a fresh utilities object. The tests compare names as
// text, so many of the paths they use need no file behind them.
class DatasetNamesOfPathTest : public DEUtilitiesTest {
protected:
    DatasetNamesOfPathTest()
    {
        // The name objects need these classes, so they are registered before anything else is
        // made. A constructor cannot use the ASSERT macros, which return from a void function, so
        // a failure is only recorded here.
        EXPECT_EQ(S_OK, StorefoundRegisterClasses());
        impl_ = Fresh();
        // The space, the ampersand and the non-ASCII letter make the shapefile cases check that
        // such characters come through name making unchanged.
        fs::create_directories(folder_.path() / "Straßen & Wege");
        // Of the shapefile layers, only wells is written here. The cases ask for roads.shp and
        // owners.dbf in this folder and still expect names, so making those names must not depend
        // on the file being there.
        WriteLayers("ESRI Shapefile", Utf8FromWide(In(L"Straßen & Wege/wells.shp")),
                    {{"wells", wkbPoint, {{"label", OFTString}}, {"POINT (1 2)"}}});
        fs::create_directories(folder_.path() / "tables");
        std::ofstream(folder_.path() / "tables" / "rows.csv") << "id,label\n1,a\n";
        fs::create_directories(folder_.path() / "old.zor");
        WriteGeoTiff(folder_.path() / "dem.tif", GeoTiffGrid{});
    }
    ~DatasetNamesOfPathTest() override { StorefoundUnregisterClasses(); }

    // Joins with a forward slash. Expected workspaces are compared as exact text, so a name must
    // give the folder part back with the same separators.
    std::wstring In(std::wstring_view name) const { return folder_.path().wstring() + L"/" + std::wstring(name); }
    DEUtilities* object() const { return Object(impl_.get()); }

    using Maker = HRESULT (IDEUtilitiesImpl::*)(BSTR, IName**);
    // Keeps the status beside the pointer so that a test can check both, such as a failure that
    // must leave the name empty.
    struct Made {
        HRESULT status;
        ComPtr<IName> name;
    };
    // Takes the method as a member pointer, which lets one table of cases run through several name
    // makers. The temporary path string lives until the call has returned, and the initial
    // E_UNEXPECTED is overwritten by the call's status.
    Made Make(Maker maker, const std::wstring& path)
    {
        Made made{E_UNEXPECTED, {}};
        made.status = (impl_.get()->*maker)(BString(path).get(), made.name.put());
        return made;
    }

    // Declared before the folder and the utilities object, so it is constructed first and
    // destroyed after both.
    ScopedClass composite_{CLSID_GPCompositeDataType, ScopedClass::Plain<GPCompositeDataType>()};
    ScopedFolder folder_;
    ComPtr<IDEUtilitiesImpl> impl_;
};

// Shared by the shapefile and dBASE rows: a .dbf table in a folder is expected to have the same
// workspace factory as a .shp class there.
constexpr const wchar_t* kShapefileFactory = L"kavoDataSourcesFile.ShapefileWorkspaceFactory";

// The feature class, table and generic dataset names of paths of each kind,
// with the status and what the name tells.
TEST_F(DatasetNamesOfPathTest, NamesFeatureClassesTablesAndDatasetsOfEachKindOfPath)
{
    const std::wstring shapes = In(L"Straßen & Wege");
    // What follows the geodatabase path is split into parts. One part is a class at the top, as in
    // hydrants. Two parts are a feature dataset and its class, so water/mains gives the class
    // mains in the dataset water, with the geodatabase as workspace.
    const std::wstring gdb = FeatureDatasetGdb();
    // This file is not written by the fixture. A parquet path is expected to be its own workspace:
    // the whole file path is the workspace path, and the dataset name keeps the extension.
    const std::wstring parquet = In(L"tables/points.parquet");
    // The expected values stand in the order of Described: type, name, category, workspace,
    // factory, feature dataset. Rows that fail leave them at their defaults, which the loop does
    // not read.
    const struct {
        const char* label;
        Maker maker;
        std::wstring path;
        HRESULT status;
        Described expected;
    } cases[] = {
        {"shapefile", &IDEUtilitiesImpl::CreateFeatureClassName, shapes + L"/roads.shp", S_OK,
         {kavoDTFeatureClass, L"roads", L"Shapefile Feature Class", shapes, kShapefileFactory, L""}},
        {"parquet keeps its extension", &IDEUtilitiesImpl::CreateFeatureClassName, parquet, S_OK,
         {kavoDTFeatureClass, L"points.parquet", L"", parquet, L"", L""}},
        {"class in a geodatabase", &IDEUtilitiesImpl::CreateFeatureClassName, gdb + L"/hydrants", S_OK,
         {kavoDTFeatureClass, L"hydrants", L"", gdb, L"kavoDataSourcesGDB.FileGDBWorkspaceFactory", L""}},
        {"class in a feature dataset", &IDEUtilitiesImpl::CreateFeatureClassName, gdb + L"/water/mains", S_OK,
         {kavoDTFeatureClass, L"mains", L"", gdb, L"kavoDataSourcesGDB.FileGDBWorkspaceFactory", L"water"}},
        {"cimdata class in its feature dataset", &IDEUtilitiesImpl::CreateFeatureClassName,
         DataText(gdb, L"pipes", 5, L"water"), S_OK,
         {kavoDTFeatureClass, L"pipes", L"", gdb, L"kavoDataSourcesGDB.FileGDBWorkspaceFactory", L"water"}},
        {"cimdata table of a geopackage", &IDEUtilitiesImpl::CreateTableName,
         DataText(CityGeoPackage(), L"owners", 10), S_OK,
         {kavoDTTable, L"owners", L"", CityGeoPackage(), L"kavoDataSourcesGDB.SqlWorkspaceFactory", L""}},
        {"cimdata raster", &IDEUtilitiesImpl::CreateRasterDatasetName, DataText(CityGeoPackage(), L"relief", 12),
         S_OK, {kavoDTRasterDataset, L"relief", L"", CityGeoPackage(), L"kavoDataSourcesGDB.SqlWorkspaceFactory", L""}},
        {"dbase table", &IDEUtilitiesImpl::CreateTableName, shapes + L"/owners.dbf", S_OK,
         {kavoDTTable, L"owners", L"", shapes, kShapefileFactory, L""}},
        {"text table", &IDEUtilitiesImpl::CreateTableName, In(L"tables/rows.csv"), S_OK,
         {kavoDTTable, L"rows.csv", L"", In(L"tables"), L"kavoDataSourcesFile.TextFileWorkspaceFactory", L""}},
        {"parquet table", &IDEUtilitiesImpl::CreateTableName, parquet, S_OK,
         {kavoDTTable, L"points.parquet", L"", parquet, L"", L""}},
        {"table in a geopackage", &IDEUtilitiesImpl::CreateTableName, CityGeoPackage() + L"/visits", S_OK,
         {kavoDTTable, L"visits", L"", CityGeoPackage(), L"kavoDataSourcesGDB.SqlWorkspaceFactory", L""}},
        // A table does not lie in a feature dataset.
        {"table in a feature dataset", &IDEUtilitiesImpl::CreateTableName, gdb + L"/water/readings", E_FAIL, {}},
        // No INFO workspace factory is installed here to make the folder's
        // workspace.
        {"info table", &IDEUtilitiesImpl::CreateTableName, In(L"tables/coverage"), E_FAIL, {}},
        // A ".zor" folder never takes the file branches, and a folder is no
        // workspace name.
        {"zor path", &IDEUtilitiesImpl::CreateTableName, In(L"old.zor/owners.dbf"), E_FAIL, {}},
        {"generic dataset", &IDEUtilitiesImpl::CreateDatasetName, CityGeoPackage() + L"/network", S_OK,
         {kavoDTAny, L"network", L"", CityGeoPackage(), L"kavoDataSourcesGDB.SqlWorkspaceFactory", L""}},
        {"generic dataset of a folder", &IDEUtilitiesImpl::CreateDatasetName, In(L"tables/x"), E_FAIL, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Made made = Make(c.maker, c.path);
        EXPECT_EQ(c.status, made.status);
        // A failing case must not hand out a name, and there is nothing further to compare.
        if (FAILED(c.status)) {
            EXPECT_FALSE(made.name);
            continue;
        }
        ASSERT_TRUE(made.name);
        const Described got = Describe(made.name.get());
        EXPECT_EQ(c.expected.type, got.type);
        EXPECT_EQ(c.expected.name, got.name);
        EXPECT_EQ(c.expected.category, got.category);
        EXPECT_EQ(c.expected.workspace, got.workspace);
        // An empty factory in a row means that it is not checked, as for the parquet paths. It
        // does not claim that the name's factory is empty.
        if (*c.expected.factory.c_str()) {
            EXPECT_EQ(c.expected.factory, got.factory);
        }
        EXPECT_EQ(c.expected.featureDataset, got.featureDataset);
    }
}

// A generic dataset name answers its mark, and the class names that lie in
// a feature dataset open in their workspace.
TEST_F(DatasetNamesOfPathTest, NamesAnswerTheirMarksAndOpen)
{
    // The temporary that owns the name lives to the end of the whole expression, so the raw
    // pointer stays valid while its interface is asked for.
    EXPECT_TRUE(Answers(Make(&IDEUtilitiesImpl::CreateDatasetName, CityGeoPackage() + L"/n").name.get(),
                        IGenericDatasetName::iid));
    const Made pipes = Make(&IDEUtilitiesImpl::CreateFeatureClassName, FeatureDatasetGdb() + L"/water/pipes");
    ASSERT_EQ(S_OK, pipes.status);
    ComPtr<IUnknown> opened;
    // Goes further than the comparison of texts: the name must carry enough of its workspace and
    // feature dataset to find the class and open it.
    EXPECT_EQ(S_OK, pipes.name->Open(opened.put()));
    EXPECT_TRUE(opened);
}

// Only a text that begins with "CIMDATA=" is a data connection, and only
// the dataset type codes 5, 10 and 12 name a dataset.
TEST_F(DatasetNamesOfPathTest, DataConnectionTextsNameOnlyTheirKindsAndOnlyAtTheStart)
{
    const std::wstring gdb = FeatureDatasetGdb();
    ComPtr<IName> name;
    // The accepted text comes first, so that the refusals below can be put down to the one thing
    // each changes in it.
    EXPECT_EQ(S_OK, object()->GetNameFromDataConnectionPath(DataText(gdb, L"valves", 5), name.put()));
    EXPECT_EQ(L"valves", Describe(name.get()).name);
    // The prefix is eight characters long, so substr(8) leaves the bare XML, and a lower-case
    // prefix goes in front. The text must still be accepted, so the prefix is compared without
    // regard to case.
    EXPECT_EQ(S_OK, object()->GetNameFromDataConnectionPath(L"cimdata=" + DataText(gdb, L"valves", 5).substr(8),
                                                            name.put()));
    // In order: a type code that names no dataset, a space and then a letter before the prefix, a
    // workspace that does not exist, XML that breaks off, and a different root element.
    for (const std::wstring& refused :
         {DataText(gdb, L"valves", 11), L" " + DataText(gdb, L"valves", 5), L"x" + DataText(gdb, L"valves", 5),
          DataText(In(L"missing.gdb"), L"valves", 5), std::wstring(L"CIMDATA=<DataConnection>"),
          std::wstring(L"CIMDATA=<WorkspaceConnection/>")}) {
        SCOPED_TRACE(Utf8FromWide(refused));
        EXPECT_EQ(E_FAIL, object()->GetNameFromDataConnectionPath(refused, name.put()));
        // The pointer held a name from the accepted texts before the loop. It must be empty after
        // each refusal, so a caller cannot go on with an old name.
        EXPECT_FALSE(name);
    }
    // A text that is otherwise accepted still gives E_POINTER when there is nowhere to put the
    // name.
    EXPECT_EQ(E_POINTER, object()->GetNameFromDataConnectionPath(DataText(gdb, L"valves", 5), nullptr));
}

// The second argument asks for the extension to be dropped. Slashes and backslashes both separate
// parts, and a last part without an extension comes back whole.
TEST_F(DatasetNamesOfPathTest, FileOrBaseNameOfAPath)
{
    EXPECT_EQ(L"rows.csv", DEUtilities::GetFileOrBaseName(L"/d/t/rows.csv", false));
    EXPECT_EQ(L"rows", DEUtilities::GetFileOrBaseName(L"/d/t/rows.csv", true));
    EXPECT_EQ(L"rows", DEUtilities::GetFileOrBaseName(L"C:\\t\\rows", true));
}

// Raster names: of an existing GeoTIFF, of a new raster in a folder, of
// service addresses and of raster function texts.
TEST_F(DatasetNamesOfPathTest, NamesRastersOfEachKindOfText)
{
    const std::wstring dem = In(L"dem.tif");
    const std::wstring service = L"https://example.com/arcgis/rest/services/Elevation/ImageServer";
    // Says which interface the name must answer. None stands for no name at all, with either a
    // failure or S_FALSE as status.
    enum Kind { None, Dataset, PathObject, Function };
    // Leading spaces are allowed before a service address and before a function text, unlike
    // before the CIMDATA prefix. A bare image service gives S_FALSE, a number after it picks a
    // raster, and the number 0 is refused. A function text needs a function or renderingRule
    // member, and a uri alone is not enough.
    const struct {
        const char* label;
        std::wstring text;
        HRESULT status;
        Kind kind;
    } cases[] = {
        {"empty", L"", E_INVALIDARG, None},
        {"geotiff", dem, S_OK, Dataset},
        {"new raster of a folder", In(L"tables/slope.tif"), S_OK, Dataset},
        {"image service", service, S_FALSE, None},
        {"image service raster", L"   " + service + L"/3", S_OK, Function},
        {"image service number 0", service + L"/0", E_INVALIDARG, None},
        {"feature service", L"https://example.com/arcgis/rest/services/Roads/MapServer/FeatureServer", S_FALSE, None},
        {"function with uri", L"  {\"function\": {\"name\": \"Slope\"}, \"uri\": \"" + dem + L"\"}", S_OK, Function},
        {"rendering rule", L"{\"renderingRule\": {\"rasterFunction\": \"Hillshade\"}}", S_OK, Function},
        // Neither member: an ordinary path, which names nothing.
        {"neither member", L"{\"uri\": \"" + dem + L"\"}", E_FAIL, None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Made made = Make(&IDEUtilitiesImpl::CreateRasterDatasetName, c.text);
        EXPECT_EQ(c.status, made.status);
        // Checked apart from the status because S_FALSE counts as success and yet comes without a
        // name.
        EXPECT_EQ(c.kind != None, static_cast<bool>(made.name));
        if (c.kind == Dataset) {
            EXPECT_TRUE(made.name.query<IDatasetName>() || made.name.query<IRasterPathName>());
        }
        if (c.kind == Function) {
            EXPECT_TRUE(made.name.query<IFunctionRasterName>());
        }
    }
    // No slope.tif is written, so the name has to come from the path alone: the folder becomes the
    // workspace and the file name keeps its extension, where a shapefile name drops it.
    const Made slope = Make(&IDEUtilitiesImpl::CreateRasterDatasetName, In(L"tables/slope.tif"));
    const Described described = Describe(slope.name.get());
    EXPECT_EQ(L"slope.tif", described.name);
    EXPECT_EQ(In(L"tables"), described.workspace);
    EXPECT_EQ(L"kavoDataSourcesRaster.RasterWorkspaceFactory", described.factory);
}

// A function text keeps its template as text and names the raster it
// reads; texts naming their rasters by further texts stop at a depth.
TEST_F(DatasetNamesOfPathTest, FunctionTextsKeepTheirTemplateAndNestOnlySoDeep)
{
    const std::wstring dem = In(L"dem.tif");
    const Made made = Make(&IDEUtilitiesImpl::CreateRasterDatasetName,
                           L"{\"function\": {\"name\": \"Slope\"}, \"uri\": \"" + dem + L"\"}");
    // The lines below call through the interface queried from the name, so the test has to stop
    // here when none was made.
    ASSERT_EQ(S_OK, made.status);
    const auto function = made.name.query<IFunctionRasterName>();
    ComPtr<IUnknown> held;
    ASSERT_EQ(S_OK, function->get_RasterFunction(held.put()));
    BString text;
    ASSERT_EQ(S_OK, QueryAs<IRasterFunction>(held.get())->get_TemplateText(text.put()));
    // Looks for the function's name inside the template and not for the whole text, so the spacing
    // and member order of the template are left open.
    EXPECT_NE(std::wstring::npos, text.str().find(L"Slope"));
    ASSERT_EQ(S_OK, function->get_Arguments(held.put()));
    Variant raster;
    ASSERT_EQ(S_OK, QueryAs<IRasterFunctionArguments>(held.get())->GetValue(BString(L"Raster").get(), raster.put()));
    // The variant's kind is checked before the object pointer is read from it. The raster argument
    // must be a name object and not the path text.
    ASSERT_EQ(VT_UNKNOWN, raster.get().vt);
    EXPECT_TRUE(QueryAs<IName>(raster.get().punkVal));

    // Each level names its raster by the text of the next, escaped again.
    auto nested = [&](int levels) {
        std::string inner = Utf8FromWide(dem);
        // Builds from the inside out: the first round wraps the raster path, and each later round
        // wraps the text made so far.
        for (int level = 0; level < levels; ++level) {
            std::string quoted;
            // A quote with n backslashes before it comes out with 2n + 1, so the counts run 0, 1,
            // 3, 7. With ten levels the innermost quotes are escaped nine times and carry 511
            // backslashes, which is still a small text to build.
            for (char c : inner)
                quoted += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
            inner = "{\"function\": {\"name\": \"F\"}, \"uri\": \"" + quoted + "\"}";
        }
        return WideFromUtf8(inner);
    };
    // Eight levels must work and ten must be refused. Nine is not tried, so the test leaves open
    // on which side of the limit it falls.
    EXPECT_EQ(S_OK, Make(&IDEUtilitiesImpl::CreateRasterDatasetName, nested(8)).status);
    const Made deep = Make(&IDEUtilitiesImpl::CreateRasterDatasetName, nested(10));
    EXPECT_EQ(E_INVALIDARG, deep.status);
    EXPECT_FALSE(deep.name);
}

} // namespace
