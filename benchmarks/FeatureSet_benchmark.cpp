// A feature set of 100,000 GeoPackage points: handed its records and made
// into a table of the in-memory workspace, against OGR copying the same
// features into a Memory layer; and its records as JSON, against Boost.JSON
// writing the same records with OGR's ISO WKT of each shape.
#include "benchmarks/LibraryClasses.h"

#include "com/activation.h"
#include "com/com_ptr.h"
#include "oxbase/BString.h"
#include "oxbase/Variant.h"
#include "server/ClassFactory.h"
#include "storefound/IRecordSet.h"
#include "storefound/IWorkspace.h"
#include "storefound/WorkspaceKinds.h"
#include "tables/CopyObjectThroughStream.h"
#include "tables/GPFeatureRecordSetLayer.h"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>
#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Compares two uses of a large feature set, making a table from its records and writing them as
// JSON, with plain OGR and Boost.JSON doing similar work. A static fixture writes the GeoPackage
// once. The library benchmarks register the classes, then take the records from PointRecords and
// hand them to a value from NewFeatureSet. The baselines read the same file through OpenPoints.
// Class registration has to come before the first call of PointRecords, since its result is kept
// for the whole process, even when it is null.
constexpr int kPoints = 100000;

// "points": 100,000 points with a text field in EPSG:4326, written once; the
// folder goes at exit.
struct PointsFixture {
    // Writes the file and closes it before anyone opens it by path. The flag ok ends up true only
    // if the transaction, every insert and the commit succeed.
    PointsFixture()
    {
        folder = std::filesystem::temp_directory_path() / ("featureset-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        path = (folder / "pts.gpkg").string();
        // Must come before the driver lookup, which finds only registered drivers.
        GDALAllRegister();
        GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GPKG"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(wgs84, 4326);
        OGRLayerH layer = dataset ? GDALDatasetCreateLayer(dataset, "points", wgs84, wkbPoint, nullptr) : nullptr;
        OSRDestroySpatialReference(wgs84);
        if (layer) {
            OGRFieldDefnH field = OGR_Fld_Create("label", OFTString);
            OGR_L_CreateField(layer, field, TRUE);
            OGR_Fld_Destroy(field);
            // A single transaction avoids a separate commit for each of the 100,000 rows.
            ok = OGR_L_StartTransaction(layer) == OGRERR_NONE;
            for (int i = 0; i < kPoints && ok; ++i) {
                OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
                OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
                // Point 0 lies at (-180, -85) and point 360 at (-179.99964, -65). The whole-degree
                // pattern repeats every 6,120 points, and the small shift in x keeps the repeats
                // apart. It stays below 0.1, so x remains under 180.
                OGR_G_SetPoint_2D(point, 0, (i % 360) - 180.0 + i * 1e-6, (i % 170) - 85.0);
                // The feature owns the point from here on and frees it in OGR_F_Destroy.
                OGR_F_SetGeometryDirectly(feature, point);
                // The temporary string lives until the call returns, and OGR keeps a copy of the
                // text.
                OGR_F_SetFieldString(feature, 0, ("stop " + std::to_string(i)).c_str());
                ok = OGR_L_CreateFeature(layer, feature) == OGRERR_NONE;
                OGR_F_Destroy(feature);
            }
            ok = ok && OGR_L_CommitTransaction(layer) == OGRERR_NONE;
        }
        // Also closes the dataset after a failed insert, when no commit was made.
        if (dataset)
            GDALClose(dataset);
    }
    ~PointsFixture()
    {
        // Takes an error code so that a failed removal does not throw out of the destructor.
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    std::filesystem::path folder;
    std::string path;
    bool ok = false;
};

const PointsFixture& Fixture()
{
    // Built on first use and destroyed at exit, which is when the folder goes.
    static PointsFixture fixture;
    return fixture;
}

// The GeoPackage opened read-only with OGR; null without it.
GDALDatasetH OpenPoints()
{
    // The caller owns the handle and must close it with GDALClose.
    return Fixture().ok ? GDALOpenEx(Fixture().path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr,
                                     nullptr)
                        : nullptr;
}

void InstallFeatureSetClasses()
{
    // The static's initializer makes repeated calls harmless, as the classes are registered only
    // the first time.
    static const bool installed = [] {
        bench::InstallLibraryClasses();
        IClassFactory* value = new kavo::ClassFactory<kavo::GPFeatureRecordSetLayer>();
        CoRegisterPlatformClass(kavo::CLSID_GPFeatureRecordSetLayer, value);
        value->Release();
        return true;
    }();
    (void)installed;
}

// The points as records arrive in a request: their stored form, holding
// every row, with no table behind them.
ComPtr<IRecordSet> PointRecords()
{
    // Built once and shared by both library benchmarks, so reading the rows is not part of either
    // timing. A failure is kept as well: later calls return the same null pointer and do not try
    // again.
    static const ComPtr<IRecordSet> records = [] {
        ComPtr<IWorkspaceFactory> factory;
        ComPtr<IWorkspace> workspace;
        ComPtr<ITable> table;
        ComPtr<IRecordSetBuilder> builder;
        ComPtr<IUnknown> sent;
        // Each step needs the result of the one before it, and the first failure ends the chain
        // with a null record set.
        if (!Fixture().ok ||
            FAILED(CoCreateInstance(CLSID_SqlWorkspaceFactory, nullptr, CLSCTX_INPROC_SERVER, IWorkspaceFactory::iid,
                                    factory.put_void())) ||
            FAILED(factory->OpenFromFile(BString(std::filesystem::path(Fixture().path).wstring()).get(), 0,
                                         workspace.put())) ||
            FAILED(workspace.query<IFeatureWorkspace>()->OpenTable(BString(L"points").get(), table.put())) ||
            FAILED(CoCreateInstance(CLSID_RecordSet, nullptr, CLSCTX_INPROC_SERVER, IRecordSetBuilder::iid,
                                    builder.put_void())) ||
            FAILED(builder->SetSourceTable(table.get(), nullptr)) ||
            FAILED(kavo::CopyObjectThroughStream(builder.get(), sent.put())))
            return ComPtr<IRecordSet>();
        // Returns the copy that came back from the stream. The builder, table and workspace
        // pointers used to make it are released as the lambda ends.
        return QueryAs<IRecordSet>(sent.get());
    }();
    return records;
}

// Returns null if the object cannot be created, so callers test the pointer. The class must be
// registered first.
ComPtr<IGPRecordSet2> NewFeatureSet()
{
    ComPtr<IGPRecordSet2> value;
    CoCreateInstance(kavo::CLSID_GPFeatureRecordSetLayer, nullptr, CLSCTX_INPROC_SERVER, IGPRecordSet2::iid,
                     value.put_void());
    return value;
}

void FeatureSetMaterializeLibrary(benchmark::State& state)
{
    InstallFeatureSetClasses();
    const ComPtr<IRecordSet> records = PointRecords();
    if (!records) {
        state.SkipWithError("no point records");
        return;
    }
    for (auto _ : state) {
        // A new value is needed in each round, because a value makes the table for its records
        // once and a reused one would have nothing left to build.
        ComPtr<IGPRecordSet2> value = NewFeatureSet();
        BString path;
        // Asking for the text is what calls for the table, as the text is its path. An empty path
        // therefore counts as a failure.
        if (!value || FAILED(value->putref_RecordSet(records.get())) ||
            FAILED(value.query<IGPValue>()->GetAsText(path.put())) || path.view().empty()) {
            state.SkipWithError("the feature set made no table");
            return;
        }
        benchmark::DoNotOptimize(path.get());
    }
}
// Each table made stays in the thread's in-memory workspace: a few rounds.
BENCHMARK(FeatureSetMaterializeLibrary)
    ->Name("FeatureSetMaterialize/Library")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void FeatureSetMaterializeBaseline(benchmark::State& state)
{
    // Opened once ahead of the loop, so only the copying is timed and not the opening of the file.
    GDALDatasetH source = OpenPoints();
    if (!source) {
        state.SkipWithError("no point layer");
        return;
    }
    OGRLayerH points = GDALDatasetGetLayerByName(source, "points");
    for (auto _ : state) {
        GDALDatasetH memory = GDALCreate(GDALGetDriverByName("Memory"), "", 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH copy = GDALDatasetCopyLayer(memory, points, "points", nullptr);
        // Counting the copied features gives a result that depends on the copy, which keeps the
        // work from being optimized away.
        benchmark::DoNotOptimize(OGR_L_GetFeatureCount(copy, TRUE));
        // Frees this round's copy within the timing, so memory does not grow from round to round.
        GDALClose(memory);
    }
    GDALClose(source);
}
BENCHMARK(FeatureSetMaterializeBaseline)
    ->Name("FeatureSetMaterialize/Baseline")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void FeatureSetJsonLibrary(benchmark::State& state)
{
    InstallFeatureSetClasses();
    const ComPtr<IRecordSet> records = PointRecords();
    // One value serves all the iterations, unlike in the table benchmark, because here only the
    // writing of the JSON is of interest.
    ComPtr<IGPRecordSet2> value = NewFeatureSet();
    if (!records || !value || FAILED(value->putref_RecordSet(records.get()))) {
        state.SkipWithError("no feature set");
        return;
    }
    // The records' table is made once, by the first writing (the baseline
    // too has its records at hand before it starts).
    Variant first;
    value.query<IGPDescribe>()->Describe(BString(L"JSON").get(), first.put());
    for (auto _ : state) {
        // Declared inside the loop so that each round frees its own string before the next is
        // made.
        Variant json;
        // Success alone is not enough, since the variant must also hold a string before bstrVal
        // may be read.
        if (FAILED(value.query<IGPDescribe>()->Describe(BString(L"JSON").get(), json.put())) ||
            json.get().vt != VT_BSTR) {
            state.SkipWithError("no JSON");
            return;
        }
        benchmark::DoNotOptimize(json.get().bstrVal);
    }
}
BENCHMARK(FeatureSetJsonLibrary)->Name("FeatureSetJson/Library")->Unit(benchmark::kMillisecond);

// The same records in memory (identifier, label, the shape's WKB) written
// with Boost.JSON, each shape as OGR's ISO WKT, into a wide string.
void FeatureSetJsonBaseline(benchmark::State& state)
{
    // Holds the shape as WKB and not as finished text, so that each round has to do the conversion
    // to WKT.
    struct Record {
        GIntBig fid;
        std::string label;
        std::vector<unsigned char> wkb;
    };
    std::vector<Record> rows;
    GDALDatasetH source = OpenPoints();
    if (!source) {
        state.SkipWithError("no point layer");
        return;
    }
    OGRLayerH points = GDALDatasetGetLayerByName(source, "points");
    while (OGRFeatureH feature = OGR_L_GetNextFeature(points)) {
        // The shape belongs to the feature, so its bytes have to be copied out before the feature
        // is destroyed.
        OGRGeometryH shape = OGR_F_GetGeometryRef(feature);
        // The buffer gets its full size here, 21 bytes for a 2D point (1 for the byte order, 4 for
        // the type, 16 for two doubles). The export below writes into it without being told its
        // length.
        Record row{OGR_F_GetFID(feature), OGR_F_GetFieldAsString(feature, 0),
                   std::vector<unsigned char>(static_cast<std::size_t>(OGR_G_WkbSize(shape)))};
        OGR_G_ExportToIsoWkb(shape, wkbNDR, row.wkb.data());
        rows.push_back(std::move(row));
        OGR_F_Destroy(feature);
    }
    // The rows hold copies of all they need, so the file is closed before the timing starts.
    GDALClose(source);
    for (auto _ : state) {
        boost::json::array list;
        list.reserve(rows.size());
        for (const Record& row : rows) {
            OGRGeometryH shape = nullptr;
            OGR_G_CreateFromWkb(row.wkb.data(), nullptr, &shape, static_cast<int>(row.wkb.size()));
            char* wkt = nullptr;
            OGR_G_ExportToIsoWkt(shape, &wkt);
            // The JSON object copies the label and the WKT, which allows the text to be freed on
            // the next line.
            list.push_back(boost::json::object{{"fid", row.fid}, {"label", row.label}, {"geometry", wkt}});
            // OGR allocated this text, so it goes back through CPLFree and not through free or
            // delete.
            CPLFree(wkt);
            OGR_G_DestroyGeometry(shape);
        }
        // Moving the list avoids copying 100,000 objects into the document.
        boost::json::object document{{"objectIdFieldName", "fid"}, {"records", std::move(list)}};
        const std::string text = boost::json::serialize(document);
        // Widens byte by byte, which is correct only for ASCII. That holds here, as the labels
        // look like stop 12 and the rest is numbers, WKT and fixed keys. Labels with other
        // characters would need real UTF-8 decoding.
        const std::wstring wide(text.begin(), text.end());
        benchmark::DoNotOptimize(wide.data());
    }
}
BENCHMARK(FeatureSetJsonBaseline)->Name("FeatureSetJson/Baseline")->Unit(benchmark::kMillisecond);

} // namespace
