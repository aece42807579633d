// CreateDefaultOutputValue of feature class outputs in a folder that the
// "workspace" environment names: (a) for 100,000 distinct inputs with
// nothing taken, against building the same paths with GPCatalogPath and
// one stat each; (b) for one input whose name and the next 999 numbers are
// taken by shapefiles there (1,000 probes before the free one), against
// 1,000 stats.
#include "benchmarks/LibraryClasses.h"
#include "com/activation.h"
#include "com/utf8.h"
#include "dataelements/DEUtilities.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/GPDataType.h"
#include "framework/GPEnvironment.h"
#include "framework/GPParameter.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "server/ClassFactory.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "toolrunner/IGPParameter.h"
#include "veltraxis/IGPEnvironment.h"
#include "veltraxis/IGPUtilities.h"

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Times how fast a free output path is found, first in an empty folder and then in one where the
// wanted name and its numbered successors exist. A static Fixture makes both folders and the lists
// of paths. A Tool is then built on one folder as its workspace, and the library loops call its
// Default method, while the baseline loops use Fixture alone. Setup stays in front of the loops,
// so only the search for a name is timed. A Tool that could not be completed has a null output,
// which the benchmarks test before they start.
constexpr int kInputs = 100000;
// Counts the taken names including the bare one: roads, then roads_1 to roads_999.
constexpr int kTaken = 1000;

struct Fixture {
    // A folder of this process's own: a run side by side never removes
    // another's files.
    Fixture()
        : root(std::filesystem::temp_directory_path() / ("default-output-names-bench-" + std::to_string(getpid())))
    {
        // Clears what a killed run may have left under the same process id, as ids come round
        // again and stale files would change which names are free.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "empty");
        std::filesystem::create_directories(root / "taken");
        // The workspace environment is made from wide text, while the stat calls of the baseline
        // take the system's narrow form, so each folder is held in the form its user needs.
        empty = platform::WideFromSystem((root / "empty").native());
        taken = platform::WideFromSystem((root / "taken").native());
        // These paths are names only. Nothing creates a file under /source.
        for (int i = 0; i < kInputs; ++i)
            inputs.push_back(L"/source/in_" + std::to_wstring(i) + L".shp");
        // roads.shp, roads_1.shp ... roads_999.shp, each with its table.
        for (int i = 0; i < kTaken; ++i) {
            const std::string name = i == 0 ? "roads" : "roads_" + std::to_string(i);
            std::ofstream(root / "taken" / (name + ".shp")) << "x";
            // Each stream is a temporary, so its file is written and closed by the end of the
            // statement. Only the .shp goes into probes, which gives the baseline one stat for a
            // name.
            std::ofstream(root / "taken" / (name + ".dbf")) << "x";
            probes.push_back((root / "taken" / (name + ".shp")).string());
        }
    }
    ~Fixture() { std::filesystem::remove_all(root); }
    std::filesystem::path root;
    std::wstring empty;
    std::wstring taken;
    std::vector<std::wstring> inputs;
    std::vector<std::string> probes;
};

// The first caller pays for making the files, so call this before the timed loop. The folders go
// when the static is destroyed at exit.
Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

void InstallClasses()
{
    bench::InstallLibraryClasses();
    // The initializer of a function-local static runs once, so making further Tool objects does
    // not register these three classes again.
    static const bool installed = [] {
        IClassFactory* factories[] = {new kavo::SingletonClassFactory<kavo::DEUtilities>(),
                                      new kavo::ClassFactory<kavo::GPParameter>(),
                                      new kavo::ClassFactory<kavo::GPEnvironment>()};
        CoRegisterPlatformClass(CLSID_DEUtilities, factories[0]);
        CoRegisterPlatformClass(kavo::CLSID_GPParameter, factories[1]);
        CoRegisterPlatformClass(kavo::CLSID_GPEnvironment, factories[2]);
        // Gives up the reference that came with new, now that registration is done.
        for (IClassFactory* factory : factories)
            factory->Release();
        return true;
    }();
    (void)installed;
}

// The utilities, a feature class output parameter and the environments
// with the workspace, made outside the timing.
struct Tool {
    // Stops at the first step that fails and leaves output null, since output is assigned last.
    // The registration has to come first, because the objects below are created by class id.
    explicit Tool(const std::wstring& workspace)
    {
        InstallClasses();
        ComPtr<IGPParameterEdit> edit;
        ComPtr<IGeoProcessor> geoprocessor;
        ComPtr<IGPEnvironment> environment;
        ComPtr<IGPDataType> folderType;
        ComPtr<IGPValue> folder;
        ComPtr<IGPValue> empty;
        // The order matters, as later steps use earlier results: the geoprocessor hands out the
        // environment list, and the two data types make the folder and the empty output value.
        if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) ||
            FAILED(OxCreateInstance(kavo::CLSID_GPParameter, edit)) ||
            FAILED(OxCreateInstance(CLSID_DEFeatureClassType, type)) ||
            FAILED(OxCreateInstance(CLSID_DEFolderType, folderType)) ||
            FAILED(OxCreateInstance(CLSID_GeoProcessor, geoprocessor)) ||
            FAILED(geoprocessor->GetEnvironments(environments.put())) ||
            FAILED(OxCreateInstance(kavo::CLSID_GPEnvironment, environment)) ||
            FAILED(folderType->CreateValue(BString(workspace).get(), folder.put())) ||
            FAILED(type->CreateValue(BString(L"").get(), empty.put())))
            return;
        // Drops entries already in the list, so that the workspace added below is not mixed with
        // others.
        environments->RemoveAll();
        (void)environment->put_Name(BString(L"workspace").get());
        (void)environment->putref_Value(folder.get());
        (void)environments->AddEnvironment(environment.get());
        (void)edit->put_Direction(kavoGPParameterDirectionOutput);
        (void)edit->putref_DataType(type.get());
        (void)edit->putref_Value(empty.get());
        output = edit.query<IGPParameter3>();
    }
    // Empties the list again so that this workspace does not stay in it. The pointer is null if
    // the constructor stopped before it got the list.
    ~Tool()
    {
        if (environments)
            environments->RemoveAll();
    }
    // Uses the same data type object as the output parameter, so call it only once the constructor
    // has completed.
    ComPtr<IGPValue> Input(const std::wstring& path) const
    {
        ComPtr<IGPValue> value;
        (void)type->CreateValue(BString(path).get(), value.put());
        return value;
    }
    // Asks for exactly S_OK and a value, so another success code such as S_FALSE counts as no
    // default.
    bool Default(IGPValue* input) const
    {
        ComPtr<IGPValue> value;
        return utilities->CreateDefaultOutputValue(environments.get(), nullptr, output.get(), input, nullptr, 0,
                                                   value.put()) == S_OK &&
               value;
    }
    ComPtr<IGPUtilities4> utilities;
    ComPtr<IGPDataType> type;
    ComPtr<IGPEnvironmentManager> environments;
    ComPtr<IGPParameter3> output;
};

void DistinctInputs(benchmark::State& state)
{
    const Fixture& fixture = TheFixture();
    const Tool tool(fixture.empty);
    if (!tool.output) {
        state.SkipWithError("no utilities object, parameter or environments");
        return;
    }
    // The input values are made ahead of the loop, which keeps their creation out of the timing.
    std::vector<ComPtr<IGPValue>> inputs;
    inputs.reserve(fixture.inputs.size());
    for (const std::wstring& path : fixture.inputs)
        inputs.push_back(tool.Input(path));
    std::size_t at = 0;
    for (auto _ : state) {
        if (!tool.Default(inputs[at].get())) {
            state.SkipWithError("no default was made");
            return;
        }
        // Steps to the next input and wraps from 99,999 to 0, so the index stays valid for any
        // number of iterations.
        at = (at + 1) % inputs.size();
    }
    state.SetItemsProcessed(state.iterations());
}
// With as many iterations as inputs, a full run uses each input once.
BENCHMARK(DistinctInputs)->Name("DefaultOutputNames/DistinctInputs/Library")->Iterations(kInputs);

// The same paths built with GPCatalogPath and tested with one stat each.
void DistinctInputsBaseline(benchmark::State& state)
{
    const Fixture& fixture = TheFixture();
    std::size_t at = 0;
    for (auto _ : state) {
        // For /source/in_7.shp this gives in_7.shp in the empty folder.
        GPCatalogPath path(fixture.empty);
        path.AppendFile(GPCatalogPath(fixture.inputs[at]).GetBaseName());
        path.SetExtension(L".shp");
        struct stat info {};
        // A nonzero result from stat is taken as a free name.
        const bool free = ::stat(platform::SystemPathFromWide(path.str()).c_str(), &info) != 0;
        benchmark::DoNotOptimize(free);
        at = (at + 1) % fixture.inputs.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DistinctInputsBaseline)->Name("DefaultOutputNames/DistinctInputs/Baseline")->Iterations(kInputs);

void TakenNames(benchmark::State& state)
{
    const Fixture& fixture = TheFixture();
    const Tool tool(fixture.taken);
    if (!tool.output) {
        state.SkipWithError("no utilities object, parameter or environments");
        return;
    }
    // Its base name, roads, is the first of the taken names.
    const auto input = tool.Input(L"/source/roads.shp");
    for (auto _ : state)
        if (!tool.Default(input.get())) {
            state.SkipWithError("no default was made");
            return;
        }
    // One iteration counts as kTaken items, so 20 iterations report 20,000 and the rate compares
    // with the baseline's rate per stat.
    state.SetItemsProcessed(state.iterations() * kTaken);
}
BENCHMARK(TakenNames)->Name("DefaultOutputNames/TakenNames/Library")->Iterations(20);

// The paths are ready-made strings, so this measures the file system calls without any building of
// names.
void TakenNamesBaseline(benchmark::State& state)
{
    const Fixture& fixture = TheFixture();
    for (auto _ : state)
        for (const std::string& probe : fixture.probes) {
            struct stat info {};
            benchmark::DoNotOptimize(::stat(probe.c_str(), &info));
        }
    state.SetItemsProcessed(state.iterations() * kTaken);
}
BENCHMARK(TakenNamesBaseline)->Name("DefaultOutputNames/TakenNames/Baseline")->Iterations(20);

} // namespace
