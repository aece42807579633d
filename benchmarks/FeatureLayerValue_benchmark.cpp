// A feature layer value made by its type from a GeoPackage layer's path
// (the data element with its extent and fields) against opening the same
// layer with OGR and reading its extent and fields.
#include "benchmarks/LibraryClasses.h"

#include "com/activation.h"
#include "com/com_ptr.h"
#include "geometry/Geometry.h"
#include "layers/GPFeatureLayers.h"
#include "oxbase/BString.h"
#include "server/ClassFactory.h"
#include "storefound/IField.h"

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// "parcels": 1,000 polygons with two fields in EPSG:4326, written once;
// the folder goes at exit.
struct ParcelsFixture {
    // Writes the file and closes it, so that the benchmarks can open it by path. The flag ok turns
    // true only when the transaction starts, and stays true only if each polygon and the commit
    // succeed. A missing dataset or layer leaves it false.
    ParcelsFixture()
    {
        folder = std::filesystem::temp_directory_path() / ("layer-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        path = (folder / "city.gpkg").string();
        // Drivers must be registered before GDALGetDriverByName can find GPKG.
        GDALAllRegister();
        GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GPKG"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(wgs84, 4326);
        OGRLayerH layer = dataset ? GDALDatasetCreateLayer(dataset, "parcels", wgs84, wkbPolygon, nullptr) : nullptr;
        // The layer has its own hold on the reference system by now, so the caller's handle is
        // released here whether or not a layer was made.
        OSRDestroySpatialReference(wgs84);
        if (layer) {
            for (auto [name, type] : {std::pair{"owner", OFTString}, {"area", OFTReal}}) {
                OGRFieldDefnH field = OGR_Fld_Create(name, type);
                // The layer copies the definition, which is why it can be destroyed right after.
                OGR_L_CreateField(layer, field, TRUE);
                OGR_Fld_Destroy(field);
            }
            // One transaction around all the inserts spares a commit to disk for each row.
            ok = OGR_L_StartTransaction(layer) == OGRERR_NONE;
            for (int i = 0; i < 1000; ++i) {
                OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
                // For i = 5 this is POLYGON ((5 0,6 0,5 1,5 0)), a triangle whose ring closes on
                // its first point. Together the shapes span x from 0 to 1000 and y from 0 to 1.
                const std::string wkt = "POLYGON ((" + std::to_string(i) + " 0," + std::to_string(i + 1) + " 0," +
                                        std::to_string(i) + " 1," + std::to_string(i) + " 0))";
                OGRGeometryH shape = nullptr;
                // OGR moves this pointer forward as it parses, so it gets a separate variable and
                // wkt itself keeps its start.
                char* text = const_cast<char*>(wkt.c_str());
                OGR_G_CreateFromWkt(&text, nullptr, &shape);
                // The feature takes ownership of the shape, so OGR_F_Destroy below frees both and
                // the shape must not be destroyed separately.
                OGR_F_SetGeometryDirectly(feature, shape);
                OGR_F_SetFieldString(feature, 0, "owner");
                // After one failure ok stays false and no further row is inserted, though the loop
                // still runs to its end.
                ok = ok && OGR_L_CreateFeature(layer, feature) == OGRERR_NONE;
                OGR_F_Destroy(feature);
            }
            ok = ok && OGR_L_CommitTransaction(layer) == OGRERR_NONE;
        }
        // Closing completes the file, so it has to happen before a benchmark opens it.
        if (dataset)
            GDALClose(dataset);
    }
    ~ParcelsFixture()
    {
        // The overload with an error code reports a failed removal without throwing, which matters
        // in a destructor.
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    std::filesystem::path folder;
    std::string path;
    bool ok = false;
};

const ParcelsFixture& Fixture()
{
    static ParcelsFixture fixture;
    return fixture;
}

void InstallFeatureLayerClasses()
{
    // Runs the registration once, however often the benchmark function is entered.
    static const bool installed = [] {
        bench::InstallLibraryClasses();
        IClassFactory* value = new kavo::ClassFactory<kavo::GPFeatureLayer>();
        IClassFactory* type = new kavo::ClassFactory<kavo::GPFeatureLayerType>();
        CoRegisterPlatformClass(kavo::CLSID_GPFeatureLayer, value);
        CoRegisterPlatformClass(kavo::CLSID_GPFeatureLayerType, type);
        value->Release();
        type->Release();
        return true;
    }();
    (void)installed;
}

void FeatureLayerValueLibrary(benchmark::State& state)
{
    InstallFeatureLayerClasses();
    // The layer name follows the file path like a file in a folder, ending in city.gpkg/parcels.
    const BString path(std::filesystem::path(Fixture().path).wstring() + L"/parcels");
    ComPtr<IGPDataType> type;
    CoCreateInstance(kavo::CLSID_GPFeatureLayerType, nullptr, CLSCTX_INPROC_SERVER, IGPDataType::iid, type.put_void());
    if (!Fixture().ok || !type) {
        state.SkipWithError("no feature layer type or data");
        return;
    }
    for (auto _ : state) {
        // The value lives for one iteration, so its creation and its release are both timed.
        ComPtr<IGPValue> value;
        type->CreateValue(path.get(), value.put());
        ComPtr<IEnvelope> extent;
        // Only the third coordinate is kept, and the other three share one throwaway variable.
        // Reading it back shows that the value really holds an extent.
        double xMax = 0, ignored = 0;
        auto dataset = QueryAs<IDEGeoDataset>(value.get());
        if (!dataset || FAILED(dataset->get_Extent(extent.put())) || !extent ||
            FAILED(extent->QueryCoords(&ignored, &ignored, &xMax, &ignored))) {
            state.SkipWithError("the value holds no extent");
            return;
        }
        benchmark::DoNotOptimize(xMax);
    }
}
BENCHMARK(FeatureLayerValueLibrary)->Name("FeatureLayerValue/Library")->Unit(benchmark::kMicrosecond);

void FeatureLayerValueBaseline(benchmark::State& state)
{
    if (!Fixture().ok) {
        state.SkipWithError("no data");
        return;
    }
    for (auto _ : state) {
        // Opening and closing are inside the loop on purpose, because the library's side also
        // starts from a path each time.
        GDALDatasetH dataset = GDALOpenEx(Fixture().path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH layer = dataset ? GDALDatasetGetLayerByName(dataset, "parcels") : nullptr;
        // Starts at zero, so MaxX is defined even if the layer cannot be read.
        OGREnvelope extent{};
        int fields = 0;
        // TRUE lets OGR scan the features if it has no extent at hand.
        if (layer && OGR_L_GetExtent(layer, &extent, TRUE) == OGRERR_NONE)
            fields = OGR_FD_GetFieldCount(OGR_L_GetLayerDefn(layer));
        benchmark::DoNotOptimize(extent.MaxX);
        benchmark::DoNotOptimize(fields);
        if (dataset)
            GDALClose(dataset);
    }
}
BENCHMARK(FeatureLayerValueBaseline)->Name("FeatureLayerValue/Baseline")->Unit(benchmark::kMicrosecond);

} // namespace
