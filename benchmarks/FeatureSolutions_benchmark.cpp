// The endpoint pairs of 200,000 lines (400,000 endpoints) of a GeoPackage
// written here, found by the feature solutions, against reading the same
// endpoints with OGR and sorting them in memory with std::sort.
#include "benchmarks/GeoPackageFile.h"
#include "com/activation.h"
#include "com/com_ptr.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "utilities/core/GPFeatureSolutions.h"
#include "veltraxis/IGPFeatureSolutions.h"

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int kLines = 200000;

// Lines on a grid, each from one grid point to the next, so that most
// endpoints meet one other line's.
bool WriteLines(OGRLayerH layer)
{
    for (int i = 0; i < kLines; ++i) {
        OGRGeometryH line = OGR_G_CreateGeometry(wkbLineString);
        // Remainder and quotient by 1,000 give column and row: i = 2003 starts at x = 30, y = 20.
        const double x = (i % 1000) * 10.0;
        const double y = (i / 1000) * 10.0;
        OGR_G_AddPoint_2D(line, x, y);
        OGR_G_AddPoint_2D(line, x + 10.0, y + (i % 3 == 0 ? 0.0 : 3.0));
        // AddFeature takes the geometry over, so it is not destroyed here. Returning false keeps
        // GeoPackageFile from committing, and ok() then stays false.
        if (!bench::AddFeature(layer, line))
            return false;
    }
    return true;
}

const bench::GeoPackageFile& Fixture()
{
    // Written at the first call and shared by both benchmarks, whichever runs first. The
    // constructor also registers GDAL's drivers, which the baseline's GDALOpenEx relies on.
    static const bench::GeoPackageFile file("solutions-bench", "lines.gpkg", "lines", wkbLineString, 3857, {},
                                            WriteLines);
    return file;
}

void FeatureSolutionsLibrary(benchmark::State& state)
{
    if (!Fixture().ok()) {
        state.SkipWithError("the GeoPackage could not be written");
        return;
    }
    ComPtr<IWorkspaceFactory> factory;
    OxCreateInstance(CLSID_SqlWorkspaceFactory, factory);
    ComPtr<IWorkspace> workspace;
    ComPtr<IFeatureClass> lines;
    // A failure on the way leaves lines null, so the single test below covers the factory, the
    // workspace and the feature class.
    if (factory &&
        SUCCEEDED(factory->OpenFromFile(BString(std::filesystem::path(Fixture().path()).wstring()).get(), 0,
                                        workspace.put())))
        workspace.query<IFeatureWorkspace>()->OpenFeatureClass(BString(L"lines").get(), lines.put());
    const auto solutions = ComPtr<kavo::GPFeatureSolutions>::attach(new kavo::GPFeatureSolutions(nullptr));
    if (!lines || !solutions) {
        state.SkipWithError("no feature class or no feature solutions");
        return;
    }
    for (auto _ : state) {
        ComPtr<IArray> results;
        if (FAILED(solutions->FindEndpointPairs(lines.get(), nullptr, nullptr, nullptr, nullptr, results.put()))) {
            state.SkipWithError("the scan failed");
            return;
        }
        benchmark::DoNotOptimize(results.get());
    }
}
BENCHMARK(FeatureSolutionsLibrary)->Name("FeatureSolutions/Library")->Unit(benchmark::kMillisecond);

void FeatureSolutionsOgr(benchmark::State& state)
{
    if (!Fixture().ok()) {
        state.SkipWithError("the GeoPackage could not be written");
        return;
    }
    for (auto _ : state) {
        // Opening and closing the file belongs to the timed work here, whereas the library
        // benchmark opens its feature class once before the loop.
        GDALDatasetH dataset = GDALOpenEx(Fixture().path().c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH layer = dataset ? GDALDatasetGetLayer(dataset, 0) : nullptr;
        std::vector<std::tuple<double, double, GIntBig>> endpoints;
        endpoints.reserve(2 * kLines);
        while (OGRFeatureH feature = layer ? OGR_L_GetNextFeature(layer) : nullptr) {
            OGRGeometryH line = OGR_F_GetGeometryRef(feature);
            const int count = line ? OGR_G_GetPointCount(line) : 0;
            // A missing or empty geometry adds nothing; without the test, count - 1 would ask for
            // point -1.
            if (count > 0) {
                endpoints.emplace_back(OGR_G_GetX(line, 0), OGR_G_GetY(line, 0), OGR_F_GetFID(feature));
                endpoints.emplace_back(OGR_G_GetX(line, count - 1), OGR_G_GetY(line, count - 1),
                                       OGR_F_GetFID(feature));
            }
            OGR_F_Destroy(feature);
        }
        std::sort(endpoints.begin(), endpoints.end());
        benchmark::DoNotOptimize(endpoints.data());
        if (dataset)
            GDALClose(dataset);
    }
}
BENCHMARK(FeatureSolutionsOgr)->Name("FeatureSolutions/Baseline")->Unit(benchmark::kMillisecond);

} // namespace
