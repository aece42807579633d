// ValidateOutputName of 100,000 distinct new names in a file geodatabase
// GDAL writes (its workspace opened once, then kept by the dataset cache)
// against the baseline of the same character rules plus one OGR layer
// look-up per name; and of 100,000 names in a personal geodatabase, which
// no workspace opens, against the character rules alone.
#include "benchmarks/LibraryClasses.h"
#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/utf8.h"
#include "dataelements/DEUtilities.h"
#include "elemfound/IGPMessage.h"
#include "framework/GPParameter.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "server/ClassFactory.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "toolrunner/IGPParameter.h"
#include "values/GPString.h"
#include "veltraxis/IGPUtilities.h"

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include <cwctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Both the number of names and the fixed iteration count of the four benchmarks, so a run takes
// each name exactly once. Changing one use without the other would repeat names or leave some out.
constexpr int kNames = 100000;

// The characters a dataset name in a database may not hold.
constexpr std::wstring_view kForbidden = L"~@#$^&*()-+=|\\,<>?/{}.!'[]:; \r\n";

// The environment object handed to ValidateOutputName; it answers that overwriting output is on.
class Overwrite final : public platform::PlatformObject<IGPEnvironmentOverwrite> {
public:
    HRESULT get_OverwriteOutput(VARIANT_BOOL* overwrite) override
    {
        if (!overwrite)
            return E_POINTER;
        *overwrite = VARIANT_TRUE;
        return S_OK;
    }

private:
    ~Overwrite() override = default;
};

// The file geodatabase with one table, in a folder of its own.
struct Fixture {
    // Clears what an earlier run may have left, writes the geodatabase, and then builds the three
    // lists in step: entry 7 is "name7" in names and the last part of the path in both others. No
    // generated name equals "roads", the one layer there is, so each counts as new. The ".mdb"
    // paths are only text; nothing is created for them.
    Fixture() : folder(std::filesystem::temp_directory_path() / "output-names-bench")
    {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        GDALAllRegister();
        GDALDatasetH gdb = GDALCreate(GDALGetDriverByName("OpenFileGDB"), (folder / "x.gdb").c_str(), 0, 0, 0,
                                      GDT_Unknown, nullptr);
        // ok turns true only when both the dataset and its layer were made. wkbNone gives a table
        // without geometry.
        ok = gdb && GDALDatasetCreateLayer(gdb, "roads", nullptr, wkbNone, nullptr);
        // Closing writes out what GDAL still holds, so the geodatabase is complete on disk before
        // a benchmark opens it.
        if (gdb)
            GDALClose(gdb);
        const std::wstring gdbPath = (folder / "x.gdb").wstring();
        for (int i = 0; i < kNames; ++i) {
            const std::wstring name = L"name" + std::to_wstring(i);
            names.push_back(name);
            gdbPaths.push_back(gdbPath + L"/" + name);
            mdbPaths.push_back(L"C:\\data\\x.mdb\\" + name);
        }
    }
    ~Fixture() { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
    bool ok = false;
    std::vector<std::wstring> names;
    std::vector<std::wstring> gdbPaths;
    std::vector<std::wstring> mdbPaths;
};

// Made on the first call and kept to the end of the program, when its destructor deletes the
// folder. The first call also registers the GDAL drivers, which the baseline's GDALOpenEx needs.
Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

// The same rules on the name's characters: no digit first, none of the
// forbidden characters.
bool NamePasses(std::wstring_view name)
{
    // The empty test must come first, because front() on an empty view is undefined. "name7"
    // passes, "7name" fails on its first character, and "a b" fails on the space.
    return !name.empty() && !std::iswdigit(static_cast<std::wint_t>(name.front())) &&
           name.find_first_of(kForbidden) == std::wstring_view::npos;
}

void InstallClasses()
{
    bench::InstallLibraryClasses();
    // The static's initializer runs once, however often Validate is called, so the two classes are
    // registered a single time. After registration the loop gives up the references that new
    // returned.
    static const bool installed = [] {
        IClassFactory* factories[] = {new kavo::SingletonClassFactory<kavo::DEUtilities>(),
                                      new kavo::ClassFactory<kavo::GPParameter>()};
        CoRegisterPlatformClass(CLSID_DEUtilities, factories[0]);
        CoRegisterPlatformClass(kavo::CLSID_GPParameter, factories[1]);
        for (IClassFactory* factory : factories)
            factory->Release();
        return true;
    }();
    (void)installed;
}

// Everything before the loop is setup and stays out of the timing. The classes must be installed
// before the first OxCreateInstance. A failed step reports through SkipWithError and returns, so
// the loop never starts with a null object. Both path lists need the fixture's ok, even the ".mdb"
// one.
void Validate(benchmark::State& state, const std::vector<std::wstring>& paths)
{
    if (!TheFixture().ok) {
        state.SkipWithError("the file geodatabase could not be written");
        return;
    }
    InstallClasses();
    ComPtr<IGPUtilities4> utilities;
    ComPtr<IGPParameterEdit> parameter;
    ComPtr<IGPMessage> message;
    OxCreateInstance(CLSID_GPUtilities, utilities);
    OxCreateInstance(kavo::CLSID_GPParameter, parameter);
    OxCreateInstance(CLSID_GPMessageObject, message);
    if (!utilities || !parameter || !message) {
        state.SkipWithError("no utilities object, parameter or message");
        return;
    }
    (void)parameter->put_DisplayName(BString(L"Output Table").get());
    auto environments = ComPtr<IUnknown>::attach(static_cast<IGPEnvironmentOverwrite*>(new Overwrite()));
    // The values are made outside the timing, one per name.
    std::vector<ComPtr<IGPValue>> values(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        OxCreateInstance(kavo::CLSID_GPString, values[i]);
        // Takes the message SetAsText may hand out and lets it go at the end of each pass.
        ComPtr<IGPMessage> dropped;
        if (!values[i] || FAILED(values[i]->SetAsText(BString(paths[i]).get(), dropped.put()))) {
            state.SkipWithError("a value could not be made");
            return;
        }
    }
    auto face = parameter.query<IGPParameter>();
    std::size_t at = 0;
    for (auto _ : state) {
        VARIANT_BOOL exists = VARIANT_FALSE;
        const HRESULT status =
            utilities->ValidateOutputName(face.get(), values[at].get(), message.get(), environments.get(), &exists);
        // A new name must give S_FALSE with exists still false. Any other answer ends the run, so
        // a time is reported only for names that took the expected path. exists is reset each
        // round so that an old answer can't be read as a new one.
        if (status != S_FALSE || exists) {
            state.SkipWithError("a new name did not pass");
            return;
        }
        // Wraps to the first path after the last: (99999 + 1) % 100000 is 0.
        at = (at + 1) % paths.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void OutputNamesGdb(benchmark::State& state) { Validate(state, TheFixture().gdbPaths); }
BENCHMARK(OutputNamesGdb)->Name("OutputNames/Gdb/Library")->Iterations(kNames);

void OutputNamesGdbBaseline(benchmark::State& state)
{
    const Fixture& fixture = TheFixture();
    // Opened once, outside the loop, so a round costs only the character rules and the layer
    // look-up.
    GDALDatasetH gdb = fixture.ok ? GDALOpenEx((fixture.folder / "x.gdb").c_str(), GDAL_OF_VECTOR, nullptr, nullptr,
                                               nullptr)
                                  : nullptr;
    if (!gdb) {
        state.SkipWithError("the file geodatabase could not be opened");
        return;
    }
    std::size_t at = 0;
    for (auto _ : state) {
        const std::wstring& name = fixture.names[at];
        bool fresh = NamePasses(name);
        // The look-up is made only for names that pass the rules. All the fixture's names do, so
        // each round pays for one conversion to UTF-8 and one search.
        if (fresh)
            fresh = GDALDatasetGetLayerByName(gdb, Utf8FromWide(name).c_str()) == nullptr;
        benchmark::DoNotOptimize(fresh);
        at = (at + 1) % fixture.names.size();
    }
    GDALClose(gdb);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(OutputNamesGdbBaseline)->Name("OutputNames/Gdb/Baseline")->Iterations(kNames);

void OutputNamesMdb(benchmark::State& state) { Validate(state, TheFixture().mdbPaths); }
BENCHMARK(OutputNamesMdb)->Name("OutputNames/Mdb/Library")->Iterations(kNames);

// The character scan of the ".mdb" names: the name after the last
// separator, tested by the same rules.
void OutputNamesMdbBaseline(benchmark::State& state)
{
    const Fixture& fixture = TheFixture();
    std::size_t at = 0;
    for (auto _ : state) {
        const std::wstring_view path = fixture.mdbPaths[at];
        // For "C:\data\x.mdb\name7" the last separator is at 13, so the name starts at 14 and is
        // "name7". With no separator, npos + 1 wraps to 0 and the whole text is tested.
        bool fresh = NamePasses(path.substr(path.find_last_of(L"\\/") + 1));
        benchmark::DoNotOptimize(fresh);
        at = (at + 1) % fixture.mdbPaths.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(OutputNamesMdbBaseline)->Name("OutputNames/Mdb/Baseline")->Iterations(kNames);

} // namespace
