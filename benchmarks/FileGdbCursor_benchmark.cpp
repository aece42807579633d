// 100,000 rows of a file geodatabase table read through the geodatabase
// core (a recycling cursor, three values per row as VARIANTs) against the
// same reading straight through OGR.
#include "com/activation.h"
#include "com/com_ptr.h"
#include "oxbase/BString.h"
#include "oxbase/Variant.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kRows = 100000;

// The table "rows" (an integer, a real and a text field) in a file
// geodatabase written once with GDAL; the folder goes at exit.
struct GdbFixture {
    GdbFixture()
    {
        folder = std::filesystem::temp_directory_path() / ("gdb-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        path = (folder / "bench.gdb").string();
        GDALAllRegister();
        GDALDatasetH dataset =
            GDALCreate(GDALGetDriverByName("OpenFileGDB"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH layer = dataset ? GDALDatasetCreateLayer(dataset, "rows", nullptr, wkbNone, nullptr) : nullptr;
        // Returning here leaves ok false, which both benchmarks test before they read rows.
        if (!layer) {
            if (dataset)
                GDALClose(dataset);
            return;
        }
        // The order of creation fixes OGR's field indexes: n is 0, x is 1 and label is 2, as the
        // setters below and the baseline use them.
        for (auto [name, type] : {std::pair{"n", OFTInteger}, {"x", OFTReal}, {"label", OFTString}}) {
            OGRFieldDefnH field = OGR_Fld_Create(name, type);
            OGR_L_CreateField(layer, field, TRUE);
            OGR_Fld_Destroy(field);
        }
        ok = layer && OGR_L_StartTransaction(layer) == OGRERR_NONE;
        for (int i = 0; i < kRows; ++i) {
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            OGR_F_SetFieldInteger(feature, 0, i);
            OGR_F_SetFieldDouble(feature, 1, i * 0.5);
            OGR_F_SetFieldString(feature, 2, "row label");
            // After a failure the && skips the remaining writes and the commit, so ok ends true
            // when the start of the transaction, all 100,000 rows and the commit succeeded.
            ok = ok && OGR_L_CreateFeature(layer, feature) == OGRERR_NONE;
            OGR_F_Destroy(feature);
        }
        ok = ok && OGR_L_CommitTransaction(layer) == OGRERR_NONE;
        // Closed before the table is read: closing writes out what GDAL still buffers, and both
        // benchmarks open the path anew.
        GDALClose(dataset);
    }
    ~GdbFixture()
    {
        // With the error_code, remove_all reports a failure there and does not throw it out of the
        // destructor.
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    std::filesystem::path folder;
    std::string path;
    bool ok = false;
};

const GdbFixture& Fixture()
{
    static GdbFixture fixture;
    return fixture;
}

void FileGdbCursorLibrary(benchmark::State& state)
{
    const std::wstring path = std::filesystem::path(Fixture().path).wstring();
    ComPtr<IWorkspaceFactory> factory;
    CoCreateInstance(CLSID_FileGDBWorkspaceFactory, nullptr, CLSCTX_INPROC_SERVER, IWorkspaceFactory::iid,
                     factory.put_void());
    ComPtr<IWorkspace> workspace;
    ComPtr<ITable> table;
    if (!Fixture().ok || !factory || FAILED(factory->OpenFromFile(BString(path).get(), 0, workspace.put())) ||
        FAILED(workspace.query<IFeatureWorkspace>()->OpenTable(BString(L"rows").get(), table.put()))) {
        state.SkipWithError("the file geodatabase does not open");
        return;
    }
    for (auto _ : state) {
        ComPtr<ICursor> cursor;
        table->Search(nullptr, VARIANT_TRUE, cursor.put());
        ComPtr<IRow> row;
        // The numbers 0 to 99,999 add up to 4,999,950,000, more than 32 bits hold, hence the wider
        // sum.
        long long sum = 0;
        int rows = 0;
        // The loop ends at the first answer other than S_OK, be it the end or an error; the row
        // count checked after it tells the two apart.
        while (cursor->NextRow(row.put()) == S_OK) {
            Variant n, x, label;
            // Indexes 1 to 3 are n, x and label, one higher than in OGR. The values are fetched
            // before the next NextRow, since a recycling cursor may refill the same row.
            row->get_Value(1, n.put());
            row->get_Value(2, x.put());
            row->get_Value(3, label.put());
            sum += n.get().lVal;
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
        if (rows != kRows)
            state.SkipWithError("the cursor did not give every row");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(FileGdbCursorLibrary)->Name("FileGdbCursor/Library")->Unit(benchmark::kMillisecond);

void FileGdbCursorBaseline(benchmark::State& state)
{
    // The null-ended list limits the open to this driver, so no other GDAL driver that reads file
    // geodatabases takes part in the comparison.
    const char* const drivers[] = {"OpenFileGDB", nullptr};
    GDALDatasetH dataset = GDALOpenEx(Fixture().path.c_str(), GDAL_OF_VECTOR, drivers, nullptr, nullptr);
    OGRLayerH layer = dataset ? GDALDatasetGetLayerByName(dataset, "rows") : nullptr;
    if (!Fixture().ok || !layer) {
        if (dataset)
            GDALClose(dataset);
        state.SkipWithError("the file geodatabase does not open");
        return;
    }
    for (auto _ : state) {
        // The dataset stays open across iterations, so the reading position has to go back to the
        // start; without this the second iteration would find no rows.
        OGR_L_ResetReading(layer);
        long long sum = 0;
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            sum += OGR_F_GetFieldAsInteger(feature, 0);
            benchmark::DoNotOptimize(OGR_F_GetFieldAsDouble(feature, 1));
            // The string belongs to the feature and ends with OGR_F_Destroy, so it is used before
            // that.
            benchmark::DoNotOptimize(OGR_F_GetFieldAsString(feature, 2));
            OGR_F_Destroy(feature);
        }
        benchmark::DoNotOptimize(sum);
    }
    GDALClose(dataset);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(FileGdbCursorBaseline)->Name("FileGdbCursor/Baseline")->Unit(benchmark::kMillisecond);

} // namespace
