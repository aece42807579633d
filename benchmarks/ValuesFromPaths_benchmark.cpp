// Values made from parameter texts: MakeDataElementFromValue (an input, a
// table type) over 10,000 paths to the tables of a GeoPackage GDAL writes,
// against the data element utilities' own MakeDataElementEx of the same
// paths; and of 100,000 texts of GPLong, a type of no data, against the
// type's CreateValue.
#include "benchmarks/GeoPackageFile.h"
#include "benchmarks/LibraryClasses.h"
#include "com/activation.h"
#include "dataelements/DEUtilities.h"
#include "elemfound/ElementTypes.h"
#include "elemfound/GPDataType.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "server/ClassFactory.h"
#include "storefound/IWorkspace.h"
#include "values/ValueKinds.h"
#include "veltraxis/IDEUtilities.h"
#include "veltraxis/IGPUtilities.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kTables = 100;
constexpr int kTablePaths = 10000;
constexpr int kTexts = 100000;

// A GeoPackage of kTables tables, and kTablePaths paths that name them in
// turn.
struct Fixture {
    // The file starts with the table t0 and no rows, as the writer callback adds nothing and
    // reports success. The body then adds the other tables and builds the texts.
    Fixture()
        : file("values-from-paths-bench", "data.gpkg", "t0", wkbNone, 0, {{"n", OFTInteger}},
               [](OGRLayerH) { return true; })
    {
        GDALDatasetH dataset =
            file.ok() ? GDALOpenEx(file.path().c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr)
                      : nullptr;
        ok = dataset != nullptr;
        // Starts at 1 because t0 exists already, and stops at the first layer that fails, which
        // leaves ok false for Ready to report.
        for (int i = 1; ok && i < kTables; ++i) {
            std::string name = std::to_string(i);
            name.insert(name.begin(), 't');
            ok = GDALDatasetCreateLayer(dataset, name.c_str(), nullptr, wkbNone, nullptr);
        }
        // The dataset is closed even after a failed layer, and before any benchmark opens the
        // file, so that the new tables are written out.
        if (dataset)
            GDALClose(dataset);
        const std::wstring base = std::filesystem::path(file.path()).wstring();
        // Path 250 names t50; with 10,000 paths over 100 tables, each table comes up 100 times,
        // and neighbouring paths name different tables.
        for (int i = 0; i < kTablePaths; ++i)
            paths.emplace_back(base + L"/t" + std::to_wstring(i % kTables));
        for (int i = 0; i < kTexts; ++i)
            texts.emplace_back(std::to_wstring(i));
    }
    bench::GeoPackageFile file;
    bool ok = false;
    std::vector<BString> paths;
    std::vector<BString> texts;
};

Fixture& TheFixture()
{
    // Built on the first call. The benchmarks pass its paths or texts as an argument to RunOver,
    // so the GeoPackage is written before the timed loop starts.
    static Fixture fixture;
    return fixture;
}

void InstallClasses()
{
    bench::InstallLibraryClasses();
    // The registrations below happen once per process, however often a benchmark function is
    // entered.
    static const bool installed = [] {
        (void)StorefoundRegisterClasses();
        IClassFactory* factory = new kavo::SingletonClassFactory<kavo::DEUtilities>();
        CoRegisterPlatformClass(CLSID_DEUtilities, factory);
        factory->Release();
        return true;
    }();
    (void)installed;
}

// What one run works with. The pointers are null until Ready fills them and are released when
// RunOver returns.
struct Objects {
    ComPtr<IGPUtilities4> utilities;
    ComPtr<IDEUtilities> elements;
    ComPtr<IGPDataType> tableType;
    ComPtr<IGPDataType> longType;
};

// Registers the classes before it creates anything, since creation goes by class identifier. On
// false the state already carries its error, and the caller must return without entering the loop.
bool Ready(benchmark::State& state, Objects& objects)
{
    InstallClasses();
    if (!TheFixture().ok) {
        state.SkipWithError("the GeoPackage could not be written");
        return false;
    }
    OxCreateInstance(CLSID_GPUtilities, objects.utilities);
    OxCreateInstance(CLSID_DEUtilities, objects.elements);
    OxCreateInstance(CLSID_DETableType, objects.tableType);
    OxCreateInstance(kavo::CLSID_GPLongType, objects.longType);
    // A creation that failed leaves its pointer null, so this one test covers all four results.
    if (!objects.utilities || !objects.elements || !objects.tableType || !objects.longType) {
        state.SkipWithError("an object could not be made");
        return false;
    }
    return true;
}

// Runs make once per iteration over the items in turn; a failure skips the
// run with the text given.
template <class Make>
void RunOver(benchmark::State& state, const std::vector<BString>& items, const char* failure, Make make)
{
    // Set up ahead of the loop, so neither the registration nor the creation of the objects is
    // timed.
    Objects objects;
    if (!Ready(state, objects))
        return;
    std::size_t at = 0;
    for (auto _ : state) {
        if (!make(objects, items[at].get())) {
            state.SkipWithError(failure);
            return;
        }
        // Goes back to the first item after the last, so any iteration count works; items must not
        // be empty, as the remainder by zero is undefined.
        at = (at + 1) % items.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void TablePathsLibrary(benchmark::State& state)
{
    RunOver(state, TheFixture().paths, "a table path made no value", [](Objects& objects, BSTR path) {
        ComPtr<IGPValue> value;
        // Success without a value counts as a failure too, so the run cannot time calls that make
        // nothing.
        return SUCCEEDED(objects.utilities->MakeDataElementFromValue(path, objects.tableType.get(), 0, value.put())) &&
               value;
    });
}
// The fixed count equals the number of paths, so one run takes each path exactly once and both
// sides do the same work.
BENCHMARK(TablePathsLibrary)->Name("ValuesFromPaths/TablePaths/Library")->Iterations(kTablePaths);

void TablePathsBaseline(benchmark::State& state)
{
    RunOver(state, TheFixture().paths, "a table path made no element", [](Objects& objects, BSTR path) {
        ComPtr<IDataElement> element;
        // Takes the same path and the same table type as the library side, so the gap between the
        // two times is what going through the utilities object costs.
        return SUCCEEDED(objects.elements->MakeDataElementEx(path, nullptr, objects.tableType.get(), VARIANT_TRUE,
                                                             element.put())) &&
               element;
    });
}
BENCHMARK(TablePathsBaseline)->Name("ValuesFromPaths/TablePaths/Baseline")->Iterations(kTablePaths);

void LongTextsLibrary(benchmark::State& state)
{
    RunOver(state, TheFixture().texts, "a number made no value", [](Objects& objects, BSTR text) {
        ComPtr<IGPValue> value;
        return SUCCEEDED(objects.utilities->MakeDataElementFromValue(text, objects.longType.get(), 0, value.put()));
    });
}
// One iteration for each text, from 0 to 99999, the same as in the baseline.
BENCHMARK(LongTextsLibrary)->Name("ValuesFromPaths/LongTexts/Library")->Iterations(kTexts);

void LongTextsBaseline(benchmark::State& state)
{
    RunOver(state, TheFixture().texts, "a number made no value", [](Objects& objects, BSTR text) {
        ComPtr<IGPValue> value;
        // Calls the type straight away, with no utilities object between, which makes this the
        // floor for the library's time.
        return SUCCEEDED(objects.longType->CreateValue(text, value.put()));
    });
}
BENCHMARK(LongTextsBaseline)->Name("ValuesFromPaths/LongTexts/Baseline")->Iterations(kTexts);

} // namespace
