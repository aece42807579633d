// The layer values of a map of 1,000 feature layers over one GeoPackage, as
// the utilities object makes them from the project's map (reading the map
// and each value's field info and data element), against opening the same
// 1,000 layers with OGR and reading each one's fields and extent.
#include "benchmarks/LibraryClasses.h"

#include "com/activation.h"
#include "com/com_ptr.h"
#include "dataelements/DEUtilities.h"
#include "fields/GPFieldInfo.h"
#include "layers/GPFeatureLayers.h"
#include "server/ClassFactory.h"
#include "storefound/ITable.h"
#include "veltraxis/IGPUtilities.h"
#include "viewfound/ProjectLayers.h"

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kLayers = 1000;

// "points" with two fields and a few points, and a project text whose map
// lists it 1,000 times; the folder goes at exit.
struct MapFixture {
    MapFixture()
    {
        // The process id in the name keeps two runs at the same time from sharing, and later
        // deleting, one folder.
        folder = std::filesystem::temp_directory_path() / ("layer-support-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        path = (folder / "town.gpkg").string();
        GDALAllRegister();
        // A vector dataset has no raster size, bands or pixel type, hence the zeros and
        // GDT_Unknown.
        GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GPKG"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(wgs84, 4326);
        // A failed creation leaves the layer null, which skips the block below and leaves ok
        // false.
        OGRLayerH layer = dataset ? GDALDatasetCreateLayer(dataset, "points", wgs84, wkbPoint, nullptr) : nullptr;
        OSRDestroySpatialReference(wgs84);
        if (layer) {
            for (auto [name, type] : {std::pair{"name", OFTString}, {"code", OFTInteger}}) {
                OGRFieldDefnH field = OGR_Fld_Create(name, type);
                OGR_L_CreateField(layer, field, TRUE);
                // OGR_L_CreateField works from the definition without taking it over, so it is
                // destroyed here for each field.
                OGR_Fld_Destroy(field);
            }
            ok = true;
            for (int i = 0; i < 10; ++i) {
                OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
                OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
                OGR_G_SetPoint_2D(point, 0, i, i);
                // The feature takes ownership of the point, so only the feature is destroyed
                // below. Destroying the point too would free it twice.
                OGR_F_SetGeometryDirectly(feature, point);
                // One failed write makes ok false for good, and both benchmarks then skip with an
                // error instead of timing incomplete data.
                ok = ok && OGR_L_CreateFeature(layer, feature) == OGRERR_NONE;
                OGR_F_Destroy(feature);
            }
        }
        // Closing flushes the GeoPackage to disk, so it has to come before anything opens the path
        // again.
        if (dataset)
            GDALClose(dataset);
        // Each entry names the same table and differs only in name and id: i = 0 gives Layer0 with
        // layerId 1 and no leading comma, i = 999 gives Layer999 with layerId 1000.
        project = L"{\"maps\": [{\"name\": \"Bench\", \"path\": \"CIMPATH=map/bench.json\", \"layers\": [";
        for (int i = 0; i < kLayers; ++i)
            project += (i ? L"," : L"") + std::wstring(L"{\"name\": \"Layer") + std::to_wstring(i) +
                       L"\", \"layerKind\": \"Feature\", \"data\": \"town.gpkg/points\", \"layerId\": " +
                       std::to_wstring(i + 1) + L"}";
        project += L"]}]}";
    }
    ~MapFixture()
    {
        // The overload that takes an error code reports a failed removal there instead of throwing
        // out of the destructor.
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    std::filesystem::path folder;
    std::string path;
    std::wstring project;
    bool ok = false;
};

const MapFixture& Fixture()
{
    // Constructed on the first call and destroyed at program exit, so both benchmarks share one
    // GeoPackage. The constructor also registers the GDAL drivers, so Fixture() has to run before
    // the baseline opens the file.
    static MapFixture fixture;
    return fixture;
}

void InstallLayerSupportClasses()
{
    // The static guard makes the factories and registers them once, however often the benchmark
    // function is entered. The shared library classes go in first, then the three that only this
    // benchmark adds.
    static const bool installed = [] {
        bench::InstallLibraryClasses();
        struct Row {
            const CLSID* clsid;
            IClassFactory* factory;
        };
        const Row rows[] = {
            {&kavo::CLSID_GPFeatureLayer, new kavo::ClassFactory<kavo::GPFeatureLayer>()},
            {&CLSID_GPFieldInfo, new kavo::ClassFactory<kavo::GPFieldInfo>()},
            {&CLSID_DEUtilities, new kavo::SingletonClassFactory<kavo::DEUtilities>()},
        };
        for (const Row& row : rows) {
            CoRegisterPlatformClass(*row.clsid, row.factory);
            row.factory->Release();
        }
        return true;
    }();
    (void)installed;
}

void LayerValuesLibrary(benchmark::State& state)
{
    InstallLayerSupportClasses();
    ComPtr<IGPUtilities4> utilities;
    CoCreateInstance(CLSID_GPUtilities, nullptr, CLSCTX_INPROC_SERVER, IGPUtilities4::iid, utilities.put_void());
    if (!Fixture().ok || !utilities) {
        state.SkipWithError("no utilities object or data");
        return;
    }
    for (auto _ : state) {
        // The list starts empty in each round, so reading the project text and making the layers
        // are timed along with their values.
        std::vector<ComPtr<IDataset>> layers;
        viewfound::MapLayersFromText(Fixture().project, Fixture().folder.wstring(), L"Bench", layers);
        int made = 0;
        for (const ComPtr<IDataset>& layer : layers) {
            ComPtr<IGPLayer> value;
            utilities->GetLayerValues(layer.get(), value.put());
            made += value ? 1 : 0;
        }
        // A layer that is missing or gives no value lowers the count, so a round that did less
        // than the full work is reported as an error instead of as a fast time.
        if (made != kLayers) {
            state.SkipWithError("a layer gave no value");
            return;
        }
        benchmark::DoNotOptimize(made);
    }
}
BENCHMARK(LayerValuesLibrary)->Name("LayerValues/Library")->Unit(benchmark::kMillisecond);

void LayerValuesBaseline(benchmark::State& state)
{
    if (!Fixture().ok) {
        state.SkipWithError("no data");
        return;
    }
    for (auto _ : state) {
        // Opened and closed in every round, to match the library side, which reads its map anew
        // each time.
        GDALDatasetH dataset = GDALOpenEx(Fixture().path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        int fields = 0;
        for (int i = 0; i < kLayers && dataset; ++i) {
            // The same table is fetched 1,000 times. The handle belongs to the dataset and is not
            // released here.
            OGRLayerH layer = GDALDatasetGetLayerByName(dataset, "points");
            OGREnvelope extent{};
            // TRUE lets OGR compute the extent by a scan if it is not stored. With two attribute
            // fields per layer, a full round adds up to 2,000.
            if (layer && OGR_L_GetExtent(layer, &extent, TRUE) == OGRERR_NONE)
                fields += OGR_FD_GetFieldCount(OGR_L_GetLayerDefn(layer));
            benchmark::DoNotOptimize(extent.MaxX);
        }
        benchmark::DoNotOptimize(fields);
        if (dataset)
            GDALClose(dataset);
    }
}
BENCHMARK(LayerValuesBaseline)->Name("LayerValues/Baseline")->Unit(benchmark::kMillisecond);

} // namespace
