// 100,000 rows of a GeoPackage feature class (an integer, a real, a
// 40-character text, a date-time and a point each) packed into bytes and
// unpacked into a new in-memory feature class through the utilities object,
// against OGR reading the same rows and writing them into a layer of its
// Memory driver.
#include "benchmarks/GeoPackageFile.h"
#include "benchmarks/LibraryClasses.h"
#include "com/activation.h"
#include "com/com_ptr.h"
#include "oxbase/BString.h"
#include "oxbase/Variant.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "veltraxis/IGPUtilities.h"

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include <filesystem>
#include <string>

namespace {

constexpr int kRows = 100000;

// Fields are set by position, so the indexes 0 to 3 must follow the order of the field list in
// Fixture(): n, x, label, stamp. The first feature that can't be added stops the writing and
// returns false.
bool WriteRows(OGRLayerH layer)
{
    const std::string label(40, 'r');
    for (int i = 0; i < kRows; ++i) {
        OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(point, 0, i * 0.001, -i * 0.002);
        if (!bench::AddFeature(layer, point, [&](OGRFeatureH feature) {
                OGR_F_SetFieldInteger(feature, 0, i);
                OGR_F_SetFieldDouble(feature, 1, i * 0.5);
                OGR_F_SetFieldString(feature, 2, label.c_str());
                // The remainders keep each part in range, and a day of at most 28 exists in every
                // month. Row 45 gets month 10, day 18, at 21:45:45.
                OGR_F_SetFieldDateTime(feature, 3, 2020, 1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 60, 100);
            }))
            return false;
    }
    return true;
}

// The file is made on the first call and shared by both benchmarks, so they read the same rows.
const bench::GeoPackageFile& Fixture()
{
    static const bench::GeoPackageFile file(
        "packed-bench", "rows.gpkg", "rows", wkbPoint, 0,
        {{"n", OFTInteger}, {"x", OFTReal}, {"label", OFTString}, {"stamp", OFTDateTime}}, WriteRows);
    return file;
}

// The classes are installed before the object is asked for. The result of CoCreateInstance is
// dropped; a failure shows as a null pointer, which the caller tests.
ComPtr<IGPUtilities4> Utilities()
{
    bench::InstallLibraryClasses();
    ComPtr<IGPUtilities4> utilities;
    CoCreateInstance(CLSID_GPUtilities, nullptr, CLSCTX_INPROC_SERVER, IGPUtilities4::iid, utilities.put_void());
    return utilities;
}

void PackedRowsLibrary(benchmark::State& state)
{
    const ComPtr<IGPUtilities4> utilities = Utilities();
    ComPtr<IWorkspaceFactory> factory;
    CoCreateInstance(CLSID_SqlWorkspaceFactory, nullptr, CLSCTX_INPROC_SERVER, IWorkspaceFactory::iid,
                     factory.put_void());
    ComPtr<IWorkspace> workspace;
    ComPtr<ITable> table;
    ComPtr<IWorkspace> memory;
    // The order matters: each test guards the next, so factory is used only once known to be
    // non-null, and workspace only after OpenFromFile succeeded.
    if (!Fixture().ok() || !utilities || !factory ||
        FAILED(factory->OpenFromFile(BString(std::filesystem::path(Fixture().path()).wstring()).get(), 0,
                                     workspace.put())) ||
        FAILED(workspace.query<IFeatureWorkspace>()->OpenTable(BString(L"rows").get(), table.put())) ||
        FAILED(utilities->GetInMemoryWorkspace(memory.put()))) {
        state.SkipWithError("the GeoPackage does not open");
        return;
    }
    ComPtr<IFields> fields;
    table->get_Fields(fields.put());
    int round = 0;
    for (auto _ : state) {
        ComPtr<IFeatureClass> made;
        // Counts up, giving "copy1", "copy2" and so on, so no round asks for a name used earlier
        // in the run.
        const std::wstring name = L"copy" + std::to_wstring(++round);
        if (FAILED(memory.query<IFeatureWorkspace>()->CreateFeatureClass(BString(name).get(), fields.get(),
                                                                        made.put()))) {
            state.SkipWithError("no in-memory feature class");
            return;
        }
        const auto target = made.query<ITable>();
        ComPtr<ICursor> cursor;
        table->Search(nullptr, VARIANT_TRUE, cursor.put());
        // Starts at 0 because the results of Search and PackRowsToBytes are not looked at; if no
        // rows were packed, the comparison with kRows below catches it.
        LONG packed = 0;
        Variant bytes;
        utilities->PackRowsToBytes(cursor.get(), kRows, &packed, bytes.put());
        ComPtr<ICursor> insert;
        target->Insert(VARIANT_TRUE, insert.put());
        ComPtr<IRowBuffer> buffer;
        target->CreateRowBuffer(buffer.put());
        // Unpacking is tried only when all 100,000 rows were packed, and either failure ends the
        // run.
        if (packed != kRows ||
            FAILED(utilities->UnpackRowsFromBytes(insert.get(), buffer.get(), 1, &bytes.get(), packed))) {
            state.SkipWithError("the rows did not pack and unpack");
            return;
        }
        // Removing the round's feature class is not part of the work measured. The insert cursor
        // and the row buffer made from it are let go before the class is deleted.
        state.PauseTiming();
        insert.reset();
        buffer.reset();
        made.query<IDataset>()->Delete();
        state.ResumeTiming();
    }
    // Counts rows, not rounds, so the reported rate is rows per second and compares directly with
    // the baseline's.
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(PackedRowsLibrary)->Name("PackedRows/Library")->Unit(benchmark::kMillisecond);

void PackedRowsBaseline(benchmark::State& state)
{
    // The source layer is opened once and read again in each round; only the target is new.
    const bench::OpenedLayer opened(Fixture(), "rows");
    OGRLayerH layer = opened.layer();
    if (!layer) {
        state.SkipWithError("the GeoPackage does not open");
        return;
    }
    for (auto _ : state) {
        GDALDatasetH memory = GDALCreate(GDALGetDriverByName("Memory"), "copy", 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH target = GDALDatasetCreateLayer(memory, "copy", nullptr, wkbPoint, nullptr);
        OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
        // The target's fields must exist before its first feature is made, since OGR_F_Create lays
        // a feature out by the layer's definition and OGR_F_SetFrom matches fields by name.
        for (int i = 0; i < OGR_FD_GetFieldCount(defn); ++i)
            OGR_L_CreateField(target, OGR_FD_GetFieldDefn(defn, i), TRUE);
        // The previous round left the reading position at the end. Without the reset, the second
        // round would copy no rows and fail the count below.
        OGR_L_ResetReading(layer);
        int rows = 0;
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            // OGR_L_CreateFeature does not take over the feature passed to it, and
            // OGR_L_GetNextFeature gives its feature to the caller, so both are destroyed here on
            // each pass.
            OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(target));
            OGR_F_SetFrom(copy, feature, TRUE);
            rows += OGR_L_CreateFeature(target, copy) == OGRERR_NONE ? 1 : 0;
            OGR_F_Destroy(copy);
            OGR_F_Destroy(feature);
        }
        // Freeing the memory dataset is kept out of the time, as the library's benchmark does with
        // its deletion.
        state.PauseTiming();
        GDALClose(memory);
        state.ResumeTiming();
        if (rows != kRows)
            state.SkipWithError("OGR did not copy every row");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(PackedRowsBaseline)->Name("PackedRows/Baseline")->Unit(benchmark::kMillisecond);

} // namespace
