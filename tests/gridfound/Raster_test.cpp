// Rasters read through GDAL from a GeoTIFF the test writes, the raster
// helpers that snap and measure with them, and the data connection road
// from a text to a raster.
#include "gridfound/Raster.h"

#include "com/com.h"
#include "docmodel/DataConnection.h"
#include "gridfound/RasterProperties.h"
#include "geometry/Geometry.h"
#include "geometry/IGeoDataset.h"
#include "geometry/ISpatialReference.h"
#include "gridscope/GeoUtil.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "support/GeoTiff.h"
#include "support/LoopbackListener.h"
#include "toolrunner/GPCoreUtility.h"
#include "viewfound/Tavrin.h"

#include <gtest/gtest.h>

#include "storefound/StorefoundTypes.h"

#include <cpl_http.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace kavo::testing;

namespace {

// Each test starts with a freshly written dem.tif in its own folder_, because gtest builds a new
// fixture object and runs SetUp for each test. Tests add further files beside it, open them
// through gridfound::OpenRaster and compare what the raster answers with numbers worked out from
// the grid in SetUp. The helpers report a failure but still return, so a test has to check a
// raster before using it.
class RasterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 4 x 3 cells of 30 x 40 m, top-left corner at (500000, 4000120).
        WriteGeoTiff(folder_.path() / "dem.tif", {4, 3, 500000, 4000120, 30, 40, 32633});
    }

    // Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns one. After a failed open the returned pointer is null, which is why
    // callers follow up with ASSERT_TRUE.
    ComPtr<IRaster> Open(const std::wstring& path)
    {
        ComPtr<IRaster> raster;
        EXPECT_EQ(S_OK, gridfound::OpenRaster(path, raster.put())) << path;
        return raster;
    }
    std::wstring Dem() const { return (folder_.path() / "dem.tif").wstring(); }

    // The order is both minimums, then both maximums. The values are passed on unsorted, and the
    // validity checks below use that to make an envelope with xMin above xMax.
    ComPtr<IEnvelope> Box(double xMin, double yMin, double xMax, double yMax)
    {
        ComPtr<IEnvelope> envelope;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_Envelope, envelope));
        EXPECT_EQ(S_OK, envelope->PutCoords(xMin, yMin, xMax, yMax));
        return envelope;
    }

    ScopedFolder folder_;
};

TEST_F(RasterTest, CellSizeAndExtentFromTheGeotransformSpatialReferenceFromTheWkt)
{
    auto raster = Open(Dem());
    ASSERT_TRUE(raster);
    LONG columns = 0;
    ASSERT_EQ(S_OK, raster->get_Width(&columns));
    EXPECT_EQ(4, columns);

    ComPtr<IPnt> cell;
    // Both steps come back as positive lengths. The cells are deliberately not square, so swapped
    // axes would show up here.
    ASSERT_EQ(S_OK, QueryAs<IRasterProperties>(raster.get())->get_MeanCellSize(cell.put()));
    double x = 0;
    double y = 0;
    ASSERT_EQ(S_OK, cell->get_X(&x));
    ASSERT_EQ(S_OK, cell->get_Y(&y));
    EXPECT_EQ(30, x);
    EXPECT_EQ(40, y);

    ComPtr<IEnvelope> extent;
    ASSERT_EQ(S_OK, QueryAs<IGeoDataset>(raster.get())->get_Extent(extent.put()));
    double box[4] = {};
    ASSERT_EQ(S_OK, extent->QueryCoords(&box[0], &box[1], &box[2], &box[3]));
    // The far corner follows from the cell counts: 500000 + 4 * 30 = 500120 to the east and
    // 4000120 - 3 * 40 = 4000000 to the south.
    EXPECT_EQ(500000, box[0]);
    EXPECT_EQ(4000000, box[1]);
    EXPECT_EQ(500120, box[2]);
    EXPECT_EQ(4000120, box[3]);

    ComPtr<ISpatialReference> sr;
    // Asked of the extent rather than of the raster, so this also checks that the extent carries
    // the raster's reference along.
    ASSERT_EQ(S_OK, extent->get_SpatialReference(sr.put()));
    ASSERT_TRUE(sr);
    BString name;
    ASSERT_EQ(S_OK, sr->get_Name(name.put()));
    EXPECT_EQ(L"WGS 84 / UTM zone 33N", name.view());

    // The support object reads the same properties.
    ComPtr<IGPCoreUtility> support;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPCoreSupport, support));
    double size = 0;
    // One number has to stand for a 30 x 40 cell; the answer is the x size, not the y size or the
    // mean of 35.
    ASSERT_EQ(S_OK, support->GetCellSize(raster.get(), 1, 0, nullptr, &size));
    EXPECT_EQ(30, size);
    ComPtr<IUnknown> ofObject;
    ASSERT_EQ(S_OK, support->GetExtentOfObject(raster.get(), 0, ofObject.put()));
    EXPECT_TRUE(QueryAs<IEnvelope>(ofObject.get()));
    // An envelope is no object with an extent in this sense, and the refusal is E_NOINTERFACE
    // instead of an empty success.
    EXPECT_EQ(E_NOINTERFACE, support->GetExtentOfObject(Box(0, 0, 1, 1).get(), 0, ofObject.put()));
}

// The files GDAL reads beside a raster are the ones the path's check
// listed: a world file and an auxiliary file of the raster's stem place it
// and give its spatial reference, read when first asked for.
TEST_F(RasterTest, AWorldFileAndAnAuxiliaryFileBesideTheRasterAreRead)
{
    const auto path = folder_.path() / "plain.tif";
    GDALAllRegister();
    // The file gets 4 columns and 2 rows but neither a geotransform nor a spatial reference, so
    // whatever the raster reports about its place must come from the files beside it.
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GTiff"), path.string().c_str(), 4, 2, 1, GDT_Byte, nullptr);
    ASSERT_TRUE(dataset);
    // Closing is what completes the TIFF on disk; the raster is opened again by path further down.
    GDALClose(dataset);
    // A world file gives the x step, two rotation terms, the y step and then the centre of the
    // top-left cell, not its corner. The corner is therefore 1005 - 10 / 2 = 1000 and 2090 + 20 /
    // 2 = 2100. The temporary stream closes at the end of the statement, so the text is on disk
    // before the raster opens.
    std::ofstream(folder_.path() / "plain.tfw") << "10\n0\n0\n-20\n1005\n2090\n";
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    char* wkt = nullptr;
    ASSERT_EQ(OGRERR_NONE, OSRImportFromEPSG(srs, 32633));
    ASSERT_EQ(OGRERR_NONE, OSRExportToWkt(srs, &wkt));
    // The WKT goes in as element text, where its double quotes need no escaping.
    std::ofstream(folder_.path() / "plain.tif.aux.xml") << "<PAMDataset><SRS>" << wkt << "</SRS></PAMDataset>";
    // OSRExportToWkt allocates the string with GDAL's allocator, so it has to go back through
    // CPLFree.
    CPLFree(wkt);
    OSRDestroySpatialReference(srs);

    auto raster = Open(path.wstring());
    ASSERT_TRUE(raster);
    ComPtr<IEnvelope> extent;
    ASSERT_EQ(S_OK, QueryAs<IGeoDataset>(raster.get())->get_Extent(extent.put()));
    double box[4] = {};
    ASSERT_EQ(S_OK, extent->QueryCoords(&box[0], &box[1], &box[2], &box[3]));
    // From the corner (1000, 2100), 4 cells of 10 reach x 1040 and 2 cells of 20 reach down to y
    // 2060. Taking the world file's point for the corner would give 1005 and 2090 instead.
    EXPECT_EQ(1000, box[0]);
    EXPECT_EQ(2060, box[1]);
    EXPECT_EQ(1040, box[2]);
    EXPECT_EQ(2100, box[3]);
    ComPtr<ISpatialReference> sr;
    ASSERT_EQ(S_OK, QueryAs<IGeoDataset>(raster.get())->get_SpatialReference(sr.put()));
    ASSERT_TRUE(sr);
    BString name;
    ASSERT_EQ(S_OK, sr->get_Name(name.put()));
    EXPECT_EQ(L"WGS 84 / UTM zone 33N", name.view());
}

TEST_F(RasterTest, OnlyPlainLocalPathsOfRastersOpen)
{
    // An ordinary local file with no raster in it, to separate unreadable content from a refused
    // path.
    std::ofstream(folder_.path() / "notes.txt") << "not a raster";
    // A pipe with no writer would hold an open for ever.
    ASSERT_EQ(0, ::mkfifo((folder_.path() / "pipe.tif").c_str(), 0600));
    // So would a pipe among the files GDAL reads beside a raster.
    std::filesystem::copy_file(Dem(), folder_.path() / "side.tif");
    // side.tif is a good copy of dem.tif, so only the pipe beside it can be the reason for its
    // refusal. The name is the one GDAL looks for when it reads auxiliary data of side.tif.
    ASSERT_EQ(0, ::mkfifo((folder_.path() / "side.tif.aux.xml").c_str(), 0600));
    struct Case {
        std::wstring path;
        HRESULT expected;
    };
    // The codes tell two stages apart. STOREFOUND_E_PATH_REFUSED answers texts that are no plain
    // local path, and GRIDFOUND_E_NOT_RASTER answers local paths that yield no raster, a missing
    // file included. The GTIFF_DIR row names a real file after its prefix, so the prefix itself
    // causes the refusal.
    const Case cases[] = {
        {L"", E_INVALIDARG},
        {L"/vsicurl/http://example.invalid/dem.tif", STOREFOUND_E_PATH_REFUSED},
        {L"http://example.invalid/dem.tif", STOREFOUND_E_PATH_REFUSED},
        {L"GTIFF_DIR:1:" + Dem(), STOREFOUND_E_PATH_REFUSED},
        {(folder_.path() / "notes.txt").wstring(), GRIDFOUND_E_NOT_RASTER},
        {(folder_.path() / "missing.tif").wstring(), GRIDFOUND_E_NOT_RASTER},
        {(folder_.path() / "pipe.tif").wstring(), GRIDFOUND_E_NOT_RASTER},
        {(folder_.path() / "side.tif").wstring(), GRIDFOUND_E_NOT_RASTER},
    };
    for (const Case& c : cases) {
        ComPtr<IRaster> raster;
        EXPECT_EQ(c.expected, gridfound::OpenRaster(c.path, raster.put())) << c.path;
        EXPECT_FALSE(raster);
    }
}

// Description files of services and of other datasets are no rasters here,
// and GDAL itself reaches no network once the platform set it up.
TEST_F(RasterTest, NoRasterReachesTheNetwork)
{
    // A local listener plays the remote service, so an attempted request is counted here and does
    // not depend on an outside host.
    LoopbackListener listener;
    ASSERT_NE(0, listener.port());
    // Returns the path of the written file in the wide form OpenRaster takes. The temporary stream
    // is closed before the path is returned.
    const auto write = [&](const char* name, const std::string& text) {
        std::ofstream(folder_.path() / name) << text;
        return (folder_.path() / name).wstring();
    };
    // Four small local files with ordinary paths, so the path check has nothing to object to.
    // Their content is what would lead GDAL's WMS, WMTS, WCS and VRT drivers to the listener.
    const std::wstring descriptions[] = {
        write("service.xml", "<GDAL_WMS><Service name=\"WMS\"><ServerUrl>" + listener.Url("/wms?") +
                                 "</ServerUrl><Layers>dem</Layers></Service></GDAL_WMS>"),
        write("tiles.xml", "<GDAL_WMTS><GetCapabilitiesUrl>" + listener.Url("/wmts") +
                               "</GetCapabilitiesUrl></GDAL_WMTS>"),
        write("coverage.xml", "<WCS_GDAL><ServiceURL>" + listener.Url("/wcs?") +
                                  "</ServiceURL><CoverageName>dem</CoverageName></WCS_GDAL>"),
        write("mosaic.vrt", "<VRTDataset rasterXSize=\"1\" rasterYSize=\"1\"><VRTRasterBand dataType=\"Byte\" "
                            "band=\"1\"><SimpleSource><SourceFilename relativeToVRT=\"0\">/vsicurl/" +
                                listener.Url("/dem.tif") +
                                "</SourceFilename><SourceBand>1</SourceBand></SimpleSource></VRTRasterBand>"
                                "</VRTDataset>"),
    };
    for (const std::wstring& path : descriptions) {
        ComPtr<IRaster> raster;
        EXPECT_EQ(GRIDFOUND_E_NOT_RASTER, gridfound::OpenRaster(path, raster.put())) << path;
    }
    // Counted once here, before GDAL is called directly, so that a connection can be traced to
    // OpenRaster or to the later calls.
    EXPECT_EQ(0, listener.connections());

    // The process's GDAL: its network file systems and requests.
    ComPtr<IRaster> raster;
    // Opening a plain raster first makes sure the platform has set up GDAL before the direct calls
    // below test that setup.
    ASSERT_EQ(S_OK, gridfound::OpenRaster(Dem(), raster.put()));
    VSIStatBufL stat{};
    for (const char* system : {"/vsicurl/", "/vsicurl_streaming/"}) {
        // The prefix and the address are simply joined, giving a name such as /vsicurl/ followed
        // by the listener's full URL.
        const std::string file = system + listener.Url("/dem.tif");
        EXPECT_NE(0, VSIStatL(file.c_str(), &stat)) << file;
        EXPECT_EQ(nullptr, VSIFOpenL(file.c_str(), "rb")) << file;
        // The listing's result is not judged, since an empty list looks the same as a refused one;
        // what counts is the number of connections at the end. CSLDestroy accepts null.
        CSLDestroy(VSIReadDir((system + listener.Url("/")).c_str()));
    }
    CPLHTTPResult* answer = CPLHTTPFetch(listener.Url("/page").c_str(), nullptr);
    ASSERT_NE(nullptr, answer);
    // A refused request still gives back a result object, with its failure in nStatus, and that
    // object has to be destroyed.
    EXPECT_NE(0, answer->nStatus);
    CPLHTTPDestroyResult(answer);
    // A mosaic opened by GDAL's own drivers still reads no remote source.
    const std::string mosaic = (folder_.path() / "mosaic.vrt").string();
    // Both outcomes are accepted. GDAL may refuse the mosaic outright, or open it without touching
    // its source, and in that case the failure has to appear when the cell is read.
    if (GDALDatasetH opened = GDALOpen(mosaic.c_str(), GA_ReadOnly)) {
        unsigned char cell = 0;
        EXPECT_NE(CE_None, GDALRasterIO(GDALGetRasterBand(opened, 1), GF_Read, 0, 0, 1, 1, &cell, 1, 1, GDT_Byte, 0, 0));
        GDALClose(opened);
    }
    EXPECT_EQ(0, listener.connections());
}

TEST_F(RasterTest, SnappingMovesEachSideOutwardOntoTheGrid)
{
    auto grid = Box(500000, 4000000, 500120, 4000120);
    struct Case {
        double in[4];
        double out[4];
    };
    const Case cases[] = {
        {{500010, 4000010, 500050, 4000050}, {500000, 4000000, 500060, 4000060}},
        // Sides already on grid lines stay; the grid reaches past the raster.
        {{500030, 4000030, 500090, 4000090}, {500030, 4000030, 500090, 4000090}},
        {{499990, 3999999, 500200, 4000121}, {499970, 3999970, 500210, 4000150}},
    };
    for (const Case& c : cases) {
        auto envelope = Box(c.in[0], c.in[1], c.in[2], c.in[3]);
        // The envelope is changed in place, so its coordinates are read back from the same object.
        ASSERT_EQ(S_OK, GEOUTIL_SnapExtent2(envelope.get(), 1, nullptr, grid.get(), 30, 0, nullptr, nullptr, nullptr));
        double box[4] = {};
        ASSERT_EQ(S_OK, envelope->QueryCoords(&box[0], &box[1], &box[2], &box[3]));
        for (int i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(c.out[i], box[i]) << c.in[0] << " side " << i;
    }
    // A cell size of zero has no grid lines to snap to and is an argument error.
    EXPECT_EQ(E_INVALIDARG,
              GEOUTIL_SnapExtent2(Box(0, 0, 1, 1).get(), 1, nullptr, grid.get(), 0, 0, nullptr, nullptr, nullptr));
    // Null and an envelope with xMin above xMax are invalid, while one shrunk to a single point is
    // still valid.
    EXPECT_FALSE(GEOUTIL_IsValidExtent(nullptr, false));
    EXPECT_FALSE(GEOUTIL_IsValidExtent(Box(2, 0, 1, 1).get(), false));
    EXPECT_TRUE(GEOUTIL_IsValidExtent(Box(1, 1, 1, 1).get(), false));
}

TEST_F(RasterTest, ADataConnectionTextNamesARasterInsideItsWorkspace)
{
    ComPtr<IXmlTextSerializer> serializer;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_XmlTextSerializer, serializer));
    // Expects the text to parse whatever the dataset name is, and returns only the code of the
    // second step. A bad dataset name is therefore refused by GetRasterFromDataConnection, not by
    // the serializer.
    auto read = [&](const std::wstring& dataset, ComPtr<IRaster>& raster) {
        const std::wstring text = L"<DataConnection><WorkspacePath>" + folder_.path().wstring() +
                                  L"</WorkspacePath><Dataset>" + dataset + L"</Dataset></DataConnection>";
        ComPtr<IUnknown> object;
        EXPECT_EQ(S_OK, serializer->ReadFromText(BString(text).get(), 0, 0, object.put()));
        auto connection = QueryAs<ICIMDataConnection>(object.get());
        EXPECT_TRUE(connection);
        return Tavrin::GetRasterFromDataConnection(connection.get(), raster.put());
    };
    ComPtr<IRaster> raster;
    EXPECT_EQ(S_OK, read(L"dem.tif", raster));
    EXPECT_TRUE(raster);
    // A name that climbs out of the workspace and an absolute path are both argument errors,
    // answered differently from a raster that is missing.
    EXPECT_EQ(E_INVALIDARG, read(L"../dem.tif", raster));
    EXPECT_EQ(E_INVALIDARG, read(L"/etc/passwd", raster));

    // Numbers, a document type and a connection without its dataset are no
    // data connection.
    const wchar_t* refused[] = {
        L"30 40",
        (L"<!DOCTYPE d [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><DataConnection><WorkspacePath>&e;"
         L"</WorkspacePath><Dataset>x</Dataset></DataConnection>"),
        L"<DataConnection><WorkspacePath>/tmp</WorkspacePath></DataConnection>",
    };
    for (const wchar_t* text : refused) {
        ComPtr<IUnknown> object;
        // These fail earlier than the dataset names above: the serializer itself refuses them and
        // hands out no object. The text with the document type has both a workspace and a dataset
        // element, so it is not turned away for a missing part.
        EXPECT_EQ(E_INVALIDARG, serializer->ReadFromText(BString(text).get(), 0, 0, object.put())) << text;
        EXPECT_FALSE(object);
    }
}

} // namespace
