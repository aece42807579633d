// The host over data GDAL writes: one path rule for every command, and
// failed opens that say why.
#include "HostRun.h"

#include "com/utf8.h"
#include "support/GdalLayers.h"
#include "support/LayerProject.h"
#include "support/GeoTiff.h"
#include "support/RasterFixtures.h"
#include "support/NetworkFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using kavo::testing::Host;
using kavo::testing::HostRun;
using kavo::testing::ScopedFolder;
using kavo::testing::WriteLayers;

class HostDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::vector<kavo::testing::LayerSpec> counties = {
            {"nc.gpkg", wkbPoint, {{"name", OFTString}, {"area", OFTReal}}, {"POINT (1 2)"}}};
        WriteLayers("GPKG", Path("nc.gpkg"), counties);
        const std::vector<kavo::testing::LayerSpec> parcels = {
            {"parcels", wkbPolygon, {{"owner", OFTString}}, {"POLYGON ((0 0,10 0,10 5,0 5,0 0))"}}};
        WriteLayers("GPKG", Path("city.gpkg"), parcels);
        WriteLayers("ESRI Shapefile", Path("wells.shp"), counties);
        WriteLayers("MapInfo File", Path("parcels.tab"), counties);
        fs::copy_file(Path("wells.shp"), Path("lost.shp"));
        fs::copy_file(Path("wells.dbf"), Path("lost.dbf"));
        fs::create_directory(Path("folder.csv"));
        ASSERT_EQ(0, ::mkfifo(Path("pipe.csv").c_str(), 0600));
    }
    std::string Path(const std::string& name) const { return (folder_.path() / name).string(); }

    ScopedFolder folder_;
};

// A GeoPackage table named like its file opens by its path as a table, as
// a data element and as a field mapping's table.
TEST_F(HostDataTest, EveryCommandReadsAPathByOneRule)
{
    const std::string table = Path("nc.gpkg") + "/nc.gpkg";
    HostRun run = Host("", {"table", table});
    EXPECT_EQ(0, run.code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("table: nc.gpkg\n")) << run.output;
    run = Host("", {"value", "--element", table, "--featureclass-domain", "1"});
    EXPECT_EQ(0, run.code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("checked:   yes")) << run.output;
    run = Host("", {"value", "GPFieldMapping", "#", "--table", table});
    EXPECT_EQ(0, run.code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("field maps: 2\n")) << run.output;
    // A folder is a workspace of shapefiles for every command.
    run = Host("", {"table", folder_.path().string()});
    EXPECT_NE(std::string::npos, run.output.find("table: wells.shp\n")) << run.output;
}

// Paths with letters beyond ASCII open like any other (the host ran in the
// C locale, where such a wide path did not convert).
TEST_F(HostDataTest, PathsWithLettersBeyondAsciiOpen)
{
    const std::vector<kavo::testing::LayerSpec> towns = {
        {"st\u00e4dte", wkbPoint, {{"name", OFTString}}, {"POINT (1 2)"}}};
    WriteLayers("GPKG", Path("orte \u00e4\u00f6.gpkg"), towns);
    const HostRun run = Host("", {"table", Path("orte \u00e4\u00f6.gpkg") + "/st\u00e4dte"});
    EXPECT_EQ(0, run.code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("table: st\u00e4dte\n")) << run.output;
}

// A layer type makes its layer of the feature class the path names.
TEST_F(HostDataTest, ALayerOfAPathHoldsItsFeatureClass)
{
    const std::string path = Path("city.gpkg") + "/parcels";
    const HostRun run = Host("", {"value", "GPTopologyLayer", path});
    EXPECT_EQ(0, run.code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("element:   " + path + " (")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("extent:    0 0 10 5\n")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("kept:")) << run.output;
}

// A raster layer of a path shows the raster's properties; a point and a
// field name after the path take that attribute field.
TEST_F(HostDataTest, ARasterLayerOfAPathShowsItsBandsAndCells)
{
    const auto rasters = kavo::testing::WriteRasterSamples(folder_);
    const std::string dem = fs::path(rasters.dem).string();
    HostRun run = Host("", {"value", "GPRasterLayer", dem});
    EXPECT_EQ(0, run.code) << run.output;
    for (const char* line : {"bands:     3\n", "cells:     10 wide, 20 high\n", "size:      2 rows, 5 columns\n",
                             "integer:   no\n", "extent:    0 60 50 100\n"})
        EXPECT_NE(std::string::npos, run.output.find(line)) << line << run.output;
    run = Host("", {"value", "GPRasterLayer", fs::path(rasters.landcover).string() + ".Value"});
    EXPECT_EQ(0, run.code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("field:     Value\n")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("integer:   yes\n")) << run.output;
}

// A raster data layer carries a file's bytes and stores them in the older
// product line's form for an older document; the raster type names GDAL's
// drivers only.
TEST_F(HostDataTest, ARasterDataLayerCarriesAFileAndARasterTypeNamesADriver)
{
    const auto rasters = kavo::testing::WriteRasterSamples(folder_);
    const std::string dem = fs::path(rasters.dem).string();
    const auto bytes = std::to_string(fs::file_size(dem));
    HostRun run = Host("", {"value", "GPRasterDataLayer", "", "--data", dem, "--document-version", "3"});
    EXPECT_EQ(0, run.code) << run.output;
    for (const std::string& line : {"data:      " + bytes + " bytes\n", std::string("format:    tif\n"),
                                   std::string("empty:     no\n"), std::string("supported: yes\n"),
                                   std::string("stream:    version 1\n")})
        EXPECT_NE(std::string::npos, run.output.find(line)) << line << run.output;
    run = Host("", {"value", "GPRasterDataLayer", "", "--data", dem, "--document-version", "370"});
    EXPECT_NE(std::string::npos, run.output.find("stream:    version 2\n")) << run.output;
    run = Host("", {"value", "GPRasterDataLayer", "", "--data", Path("missing.tif")});
    EXPECT_EQ(2, run.code) << run.output;

    run = Host("", {"value", "GPRasterBuilder", "GTiff"});
    EXPECT_EQ(0, run.code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("reloaded:  GTiff\n")) << run.output;
    run = Host("", {"value", "GPRasterBuilder", "Nothing"});
    EXPECT_EQ(2, run.code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("message 822")) << run.output;
}

// The field mapping type's value-support XML names each table with its
// fields.
TEST_F(HostDataTest, AFieldMappingTellsItsSources)
{
    std::ofstream(Path("a.csv")) << "NAME,POP\nx,1\n";
    std::ofstream(Path("a.csvt")) << "\"String(12)\",\"Integer\"\n";
    std::ofstream(Path("b.csv")) << "CODE,N\ny,2\n";
    const HostRun run = Host("", {"value", "GPFieldMapping", "#", "--table", Path("a.csv"), "--table", Path("b.csv"),
                                  "--value-support"});
    EXPECT_EQ(0, run.code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("support:   <value-support schema_locked='0'><source value='" +
                                                 Path("a.csv") + "' layer_id='0' path='" + Path("a.csv") + "'>"))
        << run.output;
    EXPECT_NE(std::string::npos, run.output.find("<field name='NAME' type='4' length='12'/>")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("<field name='CODE' type='4' length='0'/>")) << run.output;
}

// A network folder prints its element and its travel modes; a service
// address with no host allowed gives a flagged element and 2982.
TEST_F(HostDataTest, NetworkDataSourcesShowTheirTravelModes)
{
    ASSERT_FALSE(kavo::testing::WriteNetwork(folder_.path().string(), "streets_net", kavo::testing::ThreeModes()).empty());
    const HostRun run = Host("", {"value", "GPNetworkDataSource", Path("streets_net")});
    EXPECT_EQ(0, run.code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("element:   " + Path("streets_net") + " (DENetworkDataset)"))
        << run.output;
    EXPECT_NE(std::string::npos, run.output.find("mode:      Driving Time (time)\nmode:      Walking Distance (distance)\n"
                                                 "mode:      Trucking (other)\n"))
        << run.output;
    EXPECT_NE(std::string::npos, run.output.find("validated: yes")) << run.output;

    // The choices through a travel-mode domain of the listed unit types;
    // without a list, every mode.
    const struct {
        std::vector<std::string> option;
        const char* printed;
    } choices[] = {
        {{"--travel-modes", "time,distance"},
         "choice:    Driving Time\nchoice:    Walking Distance\nchoices:   2\n"},
        {{"--travel-modes", "other"}, "choice:    Trucking\nchoices:   1\n"},
        {{"--travel-modes"}, "choice:    Driving Time\nchoice:    Walking Distance\nchoice:    Trucking\nchoices:   3\n"},
    };
    for (const auto& c : choices) {
        std::vector<std::string> words{"value", "GPNetworkDataSource", Path("streets_net")};
        words.insert(words.end(), c.option.begin(), c.option.end());
        const HostRun listed = Host("", words);
        EXPECT_EQ(0, listed.code) << listed.output;
        EXPECT_NE(std::string::npos, listed.output.find(c.printed)) << listed.output;
    }
    const HostRun unknown = Host("", {"value", "GPNetworkDataSource", Path("streets_net"), "--travel-modes", "speed"});
    EXPECT_EQ(2, unknown.code) << unknown.output;
    EXPECT_EQ(2, Host("", {"value", "GPString", "x", "--travel-modes", "time"}).code);

    const HostRun service = Host("", {"value", "GPNetworkDataSource", "https://127.0.0.1:8443/NAServer"});
    EXPECT_EQ(0, service.code) << service.output;
    EXPECT_NE(std::string::npos, service.output.find("service:   yes")) << service.output;
    EXPECT_NE(std::string::npos, service.output.find("2982")) << service.output;
}

// A feature layer shows its feature class and what its table view face
// reads; a feature class of feature type 1 is no annotation layer's value.
TEST_F(HostDataTest, AFeatureLayerShowsItsTableView)
{
    const std::string path = Path("city.gpkg") + "/parcels";
    const HostRun run = Host("", {"value", "GPFeatureLayer", path});
    EXPECT_EQ(0, run.code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("class:     " + path + "\nfeatures:  shape type 4, feature type 1\n"))
        << run.output;
    EXPECT_NE(std::string::npos, run.output.find("fields:    (none)\nwhere:     \nvalidated: yes\n")) << run.output;

    const HostRun annotation = Host("", {"value", "--element", path, "--type", "GPAnnotationLayer"});
    EXPECT_EQ(0, annotation.code) << annotation.output;
    EXPECT_NE(std::string::npos, annotation.output.find("feature type 1\nvalidated: no, ")) << annotation.output;
    const HostRun feature = Host("", {"value", "--element", path, "--type", "GPFeatureLayer"});
    EXPECT_NE(std::string::npos, feature.output.find("validated: yes\n")) << feature.output;
}

// A feature set of a feature class's records: its shapes described, its
// shape form without the attributes.
TEST_F(HostDataTest, AFeatureSetOfAFeatureClassShowsItsShapes)
{
    const HostRun run = Host("", {"value", "GPFeatureRecordSetLayer", "", "--records", Path("city.gpkg") + "/parcels"});
    EXPECT_EQ(0, run.code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("shape:     type 4, z no, m no\n")) << run.output;
    const std::size_t xy = run.output.find("jsonxy:    ");
    ASSERT_NE(std::string::npos, xy) << run.output;
    const std::string shapes = run.output.substr(xy, run.output.find('\n', xy) - xy);
    EXPECT_NE(std::string::npos, shapes.find("POLYGON ((0 0,10 0,10 5,0 5,0 0))")) << shapes;
    EXPECT_EQ(std::string::npos, shapes.find("owner")) << shapes;
}

TEST_F(HostDataTest, FailedOpensSayWhy)
{
    struct Case {
        std::vector<std::string> words;
        const char* said;
    };
    const Case cases[] = {
        {{"table", Path("parcels.tab")}, "it is no table or workspace of a kind the host knows"},
        {{"table", Path("folder.csv")}, "it is no table or workspace of a kind the host knows"},
        {{"table", Path("pipe.csv")}, "it is no table or workspace of a kind the host knows"},
        {{"table", Path("lost.shp")}, "the file is damaged or incomplete"},
        {{"table", Path("absent.csv")}, "it does not exist"},
        {{"table", "/vsicurl/http://127.0.0.1:9/nc.gpkg/nc"}, "such paths are not accepted"},
        {{"value", "--element", Path("lost.shp"), "--featureclass-domain", "1"}, "the file is damaged"},
        {{"value", "GPFieldMapping", "#", "--table", Path("parcels.tab")}, "of a kind the host knows"},
        {{"value", "GPRecordSet", "", "--records", Path("lost.shp")}, "the file is damaged"},
    };
    for (const Case& c : cases) {
        const HostRun run = Host("", c.words);
        EXPECT_NE(0, run.code) << c.words.back();
        EXPECT_NE(std::string::npos, run.output.find(c.said)) << c.words.back() << ": " << run.output;
    }
}

// An address of a record-set file may carry a query; refused, it makes no
// download folder (none could be made here), and the host says it was
// refused.
TEST_F(HostDataTest, ARecordSetAddressWithAQueryIsRefusedBeforeAnythingIsMade)
{
    const HostRun run = Host("TMPDIR=" + Path("absent"),
                         {"value", "GPRecordSet", "", "--records", "https://127.0.0.1:9/records.dat?token=abc"});
    EXPECT_EQ(1, run.code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("the address is refused")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("0x80070005")) << run.output;
}

// The tiles of feature classes for a memory the run names: each with its
// vertices, then the count.
TEST_F(HostDataTest, TilesPrintEachTileAndTheirCount)
{
    WriteLayers("GPKG", Path("spots.gpkg"),
                {{"spots", wkbPoint, {{"name", OFTString}}, {"POINT (0 0)", "POINT (1 1)", "POINT (2 2)"}}});
    HostRun run = Host("", {"tiles", Path("spots.gpkg") + "/spots", "--memory", "1500"});
    EXPECT_EQ(0, run.code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("tile 1: -0.002 1 2.002 2.002, vertices: 2\n")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("tile 2: -0.002 -0.002 2.002 1, vertices: 1\n")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("tiles: 2\n")) << run.output;
    run = Host("", {"tiles", Path("spots.gpkg") + "/spots", "--factor", "100", "--memory", "1500"});
    EXPECT_NE(std::string::npos, run.output.find("tiles: 1\n")) << run.output;
    EXPECT_NE(0, Host("", {"tiles", Path("nc.gpkg") + "/absent"}).code);
    EXPECT_EQ(2, Host("", {"tiles", Path("spots.gpkg") + "/spots", "--factor"}).code);
}

// The feature solutions of a line layer: its endpoint pairs, with and
// without a key, its gaps within a distance and its untouched lines.
TEST_F(HostDataTest, FeatureSolutionsPrintOneLinePerResult)
{
    WriteLayers("GPKG", Path("roads.gpkg"),
                {{"roads", wkbLineString, {{"name", OFTString}},
                  {"LINESTRING (0 0, 10 0)", "LINESTRING (10 0, 20 0)", "LINESTRING (21 0, 30 0)",
                   "LINESTRING (50 50, 60 60)"}}});
    const std::string layer = Path("roads.gpkg") + "/roads";
    HostRun run = Host("", {"feature-solutions", "pairs", layer, "--key", "name"});
    EXPECT_EQ(0, run.code) << run.output;
    EXPECT_EQ("1 2 10 0\n", run.output);
    run = Host("", {"feature-solutions", "gaps", layer, "--distance", "2"});
    EXPECT_EQ("2 -1 20 0\n3 -1 21 0\n", run.output);
    run = Host("", {"feature-solutions", "untouched", layer});
    EXPECT_EQ("3 -1\n4 -1\n", run.output);
    EXPECT_EQ(2, Host("", {"feature-solutions", "pairs", layer, "--key", "absent"}).code);
    EXPECT_EQ(2, Host("", {"feature-solutions", "loops", layer}).code);
    EXPECT_EQ(2, Host("", {"feature-solutions", "gaps", layer, "--distance", "x"}).code);
    // A key that is no text in the locale is refused, not thrown.
    EXPECT_EQ(2, Host("", {"feature-solutions", "pairs", layer, "--key", "\xff"}).code);
}

// Data elements checked against domains made by class name: routes are
// lines with measures; a query table's choices are its tables' fields
// named by table.
TEST_F(HostDataTest, ElementsMeetRouteAndFieldListDomainsByClassName)
{
    WriteLayers("GPKG", Path("r.gpkg"),
                {{"routes", wkbLineStringM, {{"name", OFTString}}, {"LINESTRING M (0 0 0,1 1 5)"}},
                 {"roads", wkbLineString, {{"name", OFTString}}, {"LINESTRING (0 0,1 1)"}}});
    WriteLayers("GPKG", Path("a.gpkg"), {{"A", wkbNone, {{"x", OFTString}}, {}}, {"B", wkbNone, {{"y", OFTString}}, {}}});
    HostRun run = Host("", {"value", "--element", Path("r.gpkg") + "/routes", "--domain-class", "GPRouteDomain"});
    EXPECT_EQ(0, run.code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("checked:   yes\n")) << run.output;
    run = Host("", {"value", "--element", Path("r.gpkg") + "/roads", "--domain-class", "GPRouteDomain"});
    EXPECT_EQ(0, run.code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("checked:   no, message 810")) << run.output;

    run = Host("", {"value", "--element", Path("a.gpkg") + "/A", "--element", Path("a.gpkg") + "/B", "--domain-class",
                    "GPQueryTableFieldsDomain", "--choices"});
    EXPECT_EQ(0, run.code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("checked:   no, message 309")) << run.output;
    for (const char* choice : {"choice:    A.x\n", "choice:    B.y\n"})
        EXPECT_NE(std::string::npos, run.output.find(choice)) << run.output;
    // A field of the table passes a field list domain.
    run = Host("", {"value", "--element", Path("a.gpkg") + "/A", "--field", "x", "--domain-class",
                    "GPRouteIDFieldsDomain"});
    EXPECT_EQ(0, run.code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("checked:   yes\n")) << run.output;
    // A field of several elements, an unknown class, no path.
    EXPECT_EQ(2, Host("", {"value", "--element", Path("a.gpkg") + "/A", "--element", Path("a.gpkg") + "/B", "--field",
                           "x", "--domain-class", "GPRouteIDFieldsDomain"})
                     .code);
    EXPECT_EQ(2, Host("", {"value", "--element", Path("a.gpkg") + "/A", "--domain-class", "GPNoSuchDomain"}).code);
    EXPECT_EQ(2, Host("", {"value", "--element", Path("a.gpkg") + "/A", "--domain-class"}).code);
}

} // namespace

// The layers command shows each layer of a project's map as its layer value,
// children under their parents, and leaner in light mode.
TEST(HostLayersTest, ShowsTheLayerValuesOfAProjectsMap)
{
    kavo::testing::LayerProject project;
    const std::string path = Utf8FromWide(project.projectPath());
    HostRun run = Host("", {"layers", "--project", path, "--map", "City"});
    EXPECT_EQ(0, run.code) << run.output;
    for (const char* expected : {"name \"Points\"  display \"Town points\"  id 3", "field info: ", "Orte.gpkg/points",
                                 "name \"Transport\\Roads\"", "name \"Roads\\Lanes\"", "dem.tif",
                                 "name \"Catalog\\Wells\""})
        EXPECT_NE(std::string::npos, run.output.find(expected)) << expected << "\n" << run.output;
    run = Host("", {"layers", "--project", path, "--light"});
    EXPECT_EQ(0, run.code) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("field info: ")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Transport\\Roads")) << run.output;
    run = Host("", {"layers"});
    EXPECT_EQ(2, run.code) << run.output;
}

namespace {

// A GeoPackage under an awkward name is let go of by every holder in the
// host; replaced on disk, it opens fresh in the next run.
TEST_F(HostDataTest, DisconnectLeavesNothingOpen)
{
    const std::string file = Path("Roads & Rails #2 (old).gpkg");
    WriteLayers("GPKG", file, {{"roads", wkbPoint, {{"name", OFTString}}, {"POINT (3 4)"}}});
    HostRun run = Host("", {"disconnect", file});
    EXPECT_EQ(0, run.code) << run.output;
    EXPECT_EQ("DisconnectWorkspace: S_OK\n" + file + ": 0 open\n", run.output);
    fs::rename(file, Path("old.gpkg"));
    WriteLayers("GPKG", file, {{"streets", wkbPoint, {{"name", OFTString}}, {}}});
    run = Host("", {"table", file + "/streets"});
    EXPECT_EQ(0, run.code) << run.output;
    run = Host("", {"disconnect"});
    EXPECT_EQ(2, run.code) << run.output;
}

// The dataset a path opens: a GeoPackage table, the GeoPackage itself, and
// nothing for an empty path.
TEST_F(HostDataTest, ADatasetShowsItsNameAndType)
{
    HostRun run = Host("", {"dataset", Path("city.gpkg") + "/parcels"});
    EXPECT_EQ(0, run.code) << run.output;
    EXPECT_EQ("status: S_OK\nname: parcels\ntype: 5\n", run.output);
    run = Host("", {"dataset", Path("city.gpkg")});
    EXPECT_EQ("status: S_OK\nname: city.gpkg\ntype: 1\n", run.output);
    run = Host("", {"dataset", ""});
    EXPECT_EQ(1, run.code) << run.output;
    EXPECT_EQ("status: S_FALSE\n", run.output);
}

} // namespace
