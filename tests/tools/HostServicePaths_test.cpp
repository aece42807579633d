// The host over service paths through the connection files the tests
// write: a server connection file, the task services root over the portal's
// servers, a geodata service file naming a GeoPackage GDAL writes, and a web
// coverage file and its coverage's element. Nothing connects: every address
// is a test name.
#include "HostRun.h"

#include "support/GdalLayers.h"
#include "support/GeoTiff.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;
using kavo::testing::Host;
using kavo::testing::HostRun;
using kavo::testing::ScopedFolder;

constexpr char kServer[] = R"(<ServerConnection>
  <Properties><Property name="URL">https://h.test/server</Property></Properties>
  <Catalog>
    <Service name="Roads" type="MapServer" url="https://h.test/server/rest/services/Roads/MapServer"/>
    <Folder name="Transport">
      <Service name="Transport/Lines" type="MapServer" url="https://h.test/server/rest/services/Transport/Lines/MapServer"/>
      <Service name="Route" type="GPServer" url="https://h.test/server/rest/services/Transport/Route/GPServer"/>
    </Folder>
  </Catalog>
</ServerConnection>)";

constexpr char kCoverages[] = R"(<WCS_GDAL>
  <ServiceURL>https://coverage.test/wcs</ServiceURL>
  <Title>Terrain</Title>
  <CoverageName>DEM</CoverageName>
  <DataWindow><SizeX>10</SizeX><SizeY>10</SizeY></DataWindow>
</WCS_GDAL>)";

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class HostServicePathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(folder_.path() / "conns");
        WriteText(folder_.path() / "conns" / "server.rud", kServer);
        const std::vector<kavo::testing::LayerSpec> parcels = {
            {"parcels", wkbPolygon, {{"owner", OFTString}}, {"POLYGON ((0 0,10 0,10 5,0 5,0 0))"}}};
        kavo::testing::WriteLayers("GPKG", Path("city view.gpkg"), parcels);
        WriteText(folder_.path() / "service.wex", "<GeodataService><Workspace>city view.gpkg</Workspace></GeodataService>");
        WriteText(folder_.path() / "elev.wcs", kCoverages);
    }
    std::string Path(const std::string& below) const { return (folder_.path() / below).string(); }
    std::string Servers() const { return Path("conns/server.rud"); }
    static void ExpectOutput(const HostRun& run, const std::string& pattern)
    {
        EXPECT_EQ(0, run.code) << run.output;
        EXPECT_TRUE(std::regex_search(run.output, std::regex(pattern))) << run.output;
    }

    ScopedFolder folder_;
};

// A connection file relative to the working folder: its element holds the
// root's services (a folder's services are reached through their paths),
// and a folder's service parses to its service name.
TEST_F(HostServicePathsTest, AServerConnectionFileShowsItsServices)
{
    ExpectOutput(Host("", {"element", "conns/server.rud", "--expand", "1"}, folder_.path().string()),
                 "^DEServerConnection\tserver\tconns/server.rud\t\\[expanded\\]\n"
                 "  DEMapServer\tRoads\tconns/server.rud/Roads.MapServer\t\\[expanded\\]\n$");
    ExpectOutput(Host("", {"parse", "conns/server.rud/Transport/Lines.MapServer"}, folder_.path().string()),
                 "\nRudCatalogPathParser: CanParse yes\n"
                 "  Parse 0x00000000, server object name, conns/server/Transport/Lines.MapServer\n");
}

// The task services root finds its folder among the portal's servers named
// for the run; without them no server holds it.
TEST_F(HostServicePathsTest, TaskServicesPathsFindThePortalsServers)
{
    const std::string service = "Quillon Services\\Transport\\Transport\\Lines.MapServer";
    ExpectOutput(Host("", {"parse", service, "--servers", Servers()}),
                 "\nTaskServicesCatalogPathParser: CanParse yes\n  Parse 0x00000000, server object name, [^\n]*"
                 "/conns/server/Transport/Lines.MapServer\n");
    ExpectOutput(Host("", {"parse", service}), "\nTaskServicesCatalogPathParser: CanParse yes\n  Parse 0x80004005\n");

    ExpectOutput(Host("", {"element", "Quillon Services\\Transport", "--servers", Servers()}),
                 "^DEServerConnection\tserver\tQuillon Services.Transport\t\\[\\]\n$");
    ExpectOutput(Host("", {"element", "Quillon Services/Transport/Transport/Lines.MapServer", "--servers", Servers()}),
                 "^DEMapServer\tTransport/Lines\tQuillon Services.Transport.Transport.Lines.MapServer\t\\[expanded\\]\n$");
    const HostRun missing = Host("", {"element", "Quillon Services\\Transport", "--servers", Path("none.rud")});
    EXPECT_EQ(1, missing.code) << missing.output;
}

// A geodata service file names a GeoPackage beside it: a qualified view's
// feature class parses to its dataset name in that workspace, and its
// element is the GeoPackage's feature class.
TEST_F(HostServicePathsTest, AGeodataServicePathNamesItsGeoPackagesData)
{
    const std::string view = Path("service.wex") + "\\Default (VERSION: v1)";
    ExpectOutput(Host("", {"parse", view + "\\parcels"}),
                 "\nWexCatalogPathParser: CanParse yes\n  Parse 0x00000000, dataset name, type 5, [^\n]*"
                 "city view.gpkg/parcels\n");
    ExpectOutput(Host("", {"parse", view + "\\missing"}), "\nWexCatalogPathParser: CanParse yes\n  Parse 0x00000000\n");
    ExpectOutput(Host("", {"element", view + "\\parcels"}), "^DEFeatureClass\tparcels\t[^\n]*service.wex.Default \\(VERSION: v1\\).parcels\t\\[full\\]\n$");
}

// A coverage of a web coverage file parses to its coverage name, read from
// the file alone.
TEST_F(HostServicePathsTest, AWebCoveragePathNamesItsCoverage)
{
    ExpectOutput(Host("", {"parse", Path("elev.wcs") + "/Terrain/DEM"}),
                 "\nWCSCatalogPathParser: CanParse yes\n  Parse 0x00000000, coverage name, ");
    const HostRun other = Host("", {"parse", Path("elev.wcs") + "/Terrain/Slope"});
    EXPECT_NE(std::string::npos, other.output.find("WCSCatalogPathParser: CanParse yes\n  Parse 0x80004005\n"))
        << other.output;
}

// The element of a coverage is the coverage service's, kept under the
// coverage's path; a coverage the file does not list has none.
TEST_F(HostServicePathsTest, AWebCoveragePathBecomesItsServicesElement)
{
    ExpectOutput(Host("", {"element", Path("elev.wcs") + "/Terrain/DEM", "--expand", "1"}),
                 "^DEWCSServer\t[^\t]*\t[^\n]*elev.wcs/Terrain/DEM\t\\[expanded\\]\n$");
    const HostRun missing = Host("", {"element", Path("elev.wcs") + "/Terrain/Slope"});
    EXPECT_EQ(1, missing.code) << missing.output;
    EXPECT_NE(std::string::npos, missing.output.find("no element")) << missing.output;
}

} // namespace
