// 100,000 rows of a GeoPackage feature class (an integer, a double, a
// 40-character text, a date and a point) copied into a new GeoPackage by the
// utilities object against OGR's own layer copy in one transaction; each
// run into a GeoPackage made anew outside the timing.
#include "benchmarks/GeoPackageFile.h"
#include "benchmarks/LibraryClasses.h"
#include "com/activation.h"
#include "com/com_ptr.h"
#include "elemfound/DataElement.h"
#include "elemfound/TableElement.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/IGPUtilitiesImpl.h"

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include <filesystem>
#include <string>

namespace {

constexpr int kRows = 100000;

bool WritePoints(OGRLayerH layer)
{
    for (int i = 0; i < kRows; ++i) {
        OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(point, 0, (i % 360) - 180.0, (i % 180) - 90.0);
        if (!bench::AddFeature(layer, point, [i](OGRFeatureH feature) {
                OGR_F_SetFieldInteger(feature, 0, i);
                OGR_F_SetFieldDouble(feature, 1, i * 0.5);
                OGR_F_SetFieldString(feature, 2, "a label of forty characters, every row.");
                OGR_F_SetFieldDateTime(feature, 3, 2024, 1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 60, 0);
            }))
            return false;
    }
    return true;
}

// The source GeoPackage, written once.
const bench::GeoPackageFile& Fixture()
{
    static const bench::GeoPackageFile file(
        "copy-bench", "source.gpkg", "points", wkbPoint, 4326,
        {{"n", OFTInteger}, {"x", OFTReal}, {"label", OFTString}, {"seen", OFTDateTime}}, WritePoints);
    return file;
}

// A new, empty target GeoPackage beside the source.
std::string FreshTarget(const char* name)
{
    const std::string path = (Fixture().folder() / name).string();
    std::filesystem::remove(path);
    GDALDatasetH made = GDALCreate(GDALGetDriverByName("GPKG"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (made)
        GDALClose(made);
    return path;
}

// OGR's layer copy in one transaction: the layer made from the source's
// definition, then every feature written into it. GDALDatasetCopyLayer is
// not used, as inside a transaction of the caller's it writes no row.
OGRLayerH CopyLayerInOneTransaction(GDALDatasetH to, OGRLayerH from, const char* name)
{
    if (GDALDatasetStartTransaction(to, FALSE) != OGRERR_NONE)
        return nullptr;
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(from);
    OGRLayerH copy = GDALDatasetCreateLayer(to, name, OGR_L_GetSpatialRef(from), OGR_L_GetGeomType(from), nullptr);
    for (int i = 0; copy && i < OGR_FD_GetFieldCount(definition); ++i)
        if (OGR_L_CreateField(copy, OGR_FD_GetFieldDefn(definition, i), TRUE) != OGRERR_NONE)
            copy = nullptr;
    OGR_L_ResetReading(from);
    while (OGRFeatureH feature = copy ? OGR_L_GetNextFeature(from) : nullptr) {
        OGRFeatureH written = OGR_F_Create(OGR_L_GetLayerDefn(copy));
        if (OGR_F_SetFrom(written, feature, TRUE) != OGRERR_NONE || OGR_L_CreateFeature(copy, written) != OGRERR_NONE)
            copy = nullptr;
        OGR_F_Destroy(written);
        OGR_F_Destroy(feature);
    }
    if (GDALDatasetCommitTransaction(to) != OGRERR_NONE)
        return nullptr;
    return copy;
}

// The rows of the target's "copy" layer, read outside the timing, so that a
// copy that writes nothing does not pass for a fast one.
GIntBig CopiedRows(const std::string& target)
{
    GDALDatasetH dataset = GDALOpenEx(target.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    OGRLayerH layer = dataset ? GDALDatasetGetLayerByName(dataset, "copy") : nullptr;
    const GIntBig rows = layer ? OGR_L_GetFeatureCount(layer, TRUE) : -1;
    if (dataset)
        GDALClose(dataset);
    return rows;
}

void DatasetCopyLibrary(benchmark::State& state)
{
    if (!Fixture().ok()) {
        state.SkipWithError("the GeoPackage could not be written");
        return;
    }
    bench::InstallLibraryClasses();
    ComPtr<IGPUtilitiesImpl> utilities;
    OxCreateInstance(CLSID_GPUtilities, nullptr, CLSCTX_ALL, IGPUtilitiesImpl::iid, utilities.put_void());
    ComPtr<IDataElement> element;
    CreateTableElement((std::filesystem::path(Fixture().path()).wstring() + L"/points").c_str(), element.put());
    auto value = element.query<IGPValue>();
    if (!utilities || !value) {
        state.SkipWithError("no utilities object or source value");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const std::wstring target = std::filesystem::path(FreshTarget("library.gpkg")).wstring() + L"/copy";
        state.ResumeTiming();
        const HRESULT copied = utilities->CopyDataset(value.get(), VARIANT_FALSE, BString(target).get());
        state.PauseTiming();
        const bool whole = SUCCEEDED(copied) && CopiedRows((Fixture().folder() / "library.gpkg").string()) == kRows;
        state.ResumeTiming();
        if (!whole) {
            state.SkipWithError("the copy failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(DatasetCopyLibrary)->Name("DatasetCopy/Library")->Unit(benchmark::kMillisecond);

void DatasetCopyOgr(benchmark::State& state)
{
    if (!Fixture().ok()) {
        state.SkipWithError("the GeoPackage could not be written");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const std::string target = FreshTarget("ogr.gpkg");
        state.ResumeTiming();
        GDALDatasetH from = GDALOpenEx(Fixture().path().c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        GDALDatasetH to = GDALOpenEx(target.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr);
        OGRLayerH layer = from ? GDALDatasetGetLayerByName(from, "points") : nullptr;
        OGRLayerH copy = to && layer ? CopyLayerInOneTransaction(to, layer, "copy") : nullptr;
        benchmark::DoNotOptimize(copy);
        if (to)
            GDALClose(to);
        if (from)
            GDALClose(from);
        state.PauseTiming();
        const bool whole = copy && CopiedRows(target) == kRows;
        state.ResumeTiming();
        if (!whole) {
            state.SkipWithError("OGR's copy failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(DatasetCopyOgr)->Name("DatasetCopy/Baseline")->Unit(benchmark::kMillisecond);

} // namespace
