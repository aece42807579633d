// A raster layer value made from a GeoTIFF path by its data type (the
// raster opened once, its bands and cell sizes read into the value)
// against opening the raster with GDAL, reading its size, geotransform and
// band types and closing it.
#include "com/activation.h"
#include "com/com_ptr.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "layers/GPRasterLayer.h"
#include "oxbase/BString.h"
#include "server/ClassFactory.h"
#include "utilities/core/GPUtilities.h"

#include <benchmark/benchmark.h>
#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// dem.tif: 64 x 64 cells of 30 m, two float bands, in EPSG:32633, written
// once with GDAL; the folder goes at exit.
struct RasterFixture {
    RasterFixture()
    {
        // The process id in the folder name keeps two runs at the same time from writing over or
        // removing each other's raster.
        folder = std::filesystem::temp_directory_path() / ("raster-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        path = (folder / "dem.tif").string();
        GDALAllRegister();
        GDALDatasetH dataset =
            GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), 64, 64, 2, GDT_Float32, nullptr);
        // Leaving here keeps ok false, but the constructor still completes, so the destructor runs
        // at exit and the folder goes in this case too.
        if (!dataset)
            return;
        // Upper left corner, then cell size, with no rotation. The negative cell height makes rows
        // run south: 64 cells of 30 m are 1920 m, so the raster spans x 500000 to 501920 and y
        // 3998080 to 4000000.
        double transform[6] = {500000, 30, 0, 4000000, 0, -30};
        GDALSetGeoTransform(dataset, transform);
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        // Starts as null because the export is not reached when the import fails, and CPLFree
        // accepts null.
        char* wkt = nullptr;
        if (OSRImportFromEPSG(srs, 32633) == OGRERR_NONE && OSRExportToWkt(srs, &wkt) == OGRERR_NONE)
            GDALSetProjection(dataset, wkt);
        CPLFree(wkt);
        OSRDestroySpatialReference(srs);
        // Closing writes the file out, so it must come before ok is set: both benchmarks open the
        // raster again by its path.
        GDALClose(dataset);
        ok = true;
    }
    ~RasterFixture()
    {
        // The overload with an error code reports a failed removal without throwing; an exception
        // leaving a destructor would end the program.
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    std::filesystem::path folder;
    std::string path;
    bool ok = false;
};

const RasterFixture& Fixture()
{
    static RasterFixture fixture;
    return fixture;
}

void InstallRasterClasses()
{
    // The library may call a benchmark function several times while it settles the iteration
    // count; the static initializer registers the factories on the first call alone.
    static const bool installed = [] {
        const auto install = [](const CLSID& clsid, IClassFactory* factory) {
            CoRegisterPlatformClass(clsid, factory);
            factory->Release();
        };
        install(kavo::CLSID_GPRasterLayer, new kavo::ClassFactory<kavo::GPRasterLayer>());
        install(CLSID_GPUtilities, new kavo::SingletonClassFactory<kavo::GPUtilities>());
        return true;
    }();
    (void)installed;
}

void RasterLayerLibrary(benchmark::State& state)
{
    InstallRasterClasses();
    auto* object = new kavo::GPRasterLayerType(nullptr);
    // The query takes a reference of its own, so the Release below leaves type as the owner. A
    // failed query leaves type null, which the test before the loop catches.
    ComPtr<IGPDataType> type = QueryAs<IGPDataType>(object->NonDelegatingUnknown());
    object->Release();
    const BString path(std::filesystem::path(Fixture().path).wstring());
    if (!Fixture().ok || !type) {
        state.SkipWithError("the raster was not written");
        return;
    }
    for (auto _ : state) {
        // Declared inside the loop so that releasing the layer is timed too, as GDALClose is in
        // the baseline.
        ComPtr<IGPValue> value;
        const HRESULT hr = type->CreateValue(path.get(), value.put());
        LONG bands = 0;
        // The tests run left to right, so the band count is asked only of a value that exists.
        // Success alone is not enough: the count must be the two bands the fixture wrote.
        if (FAILED(hr) || !value || FAILED(QueryAs<IGPRasterLayer2>(value.get())->get_BandCount(&bands)) ||
            bands != 2) {
            state.SkipWithError("no raster layer of two bands was made");
            return;
        }
        benchmark::DoNotOptimize(bands);
    }
}
BENCHMARK(RasterLayerLibrary)->Name("RasterLayer/Library")->Unit(benchmark::kMicrosecond);

void RasterLayerBaseline(benchmark::State& state)
{
    // Limits the open to one driver, so the time holds no probing of other formats.
    const char* const drivers[] = {"GTiff", nullptr};
    for (auto _ : state) {
        GDALDatasetH dataset =
            GDALOpenEx(Fixture().path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, nullptr, nullptr);
        if (!dataset) {
            state.SkipWithError("the raster does not open");
            return;
        }
        double transform[6];
        benchmark::DoNotOptimize(GDALGetGeoTransform(dataset, transform));
        benchmark::DoNotOptimize(GDALGetRasterXSize(dataset) + GDALGetRasterYSize(dataset));
        // GDAL numbers bands from 1, hence the inclusive upper end.
        for (int band = 1; band <= GDALGetRasterCount(dataset); ++band)
            benchmark::DoNotOptimize(GDALGetRasterDataType(GDALGetRasterBand(dataset, band)));
        GDALClose(dataset);
    }
}
BENCHMARK(RasterLayerBaseline)->Name("RasterLayer/Baseline")->Unit(benchmark::kMicrosecond);

} // namespace
