// Feeds arbitrary bytes as a chart file: the first byte picks the name
// (".tee", ".TEE" or ".grf"), the rest is the file, written in the run's
// empty folder. Each chart class reads it or refuses it and stays as it
// was; the utilities object makes a graph value of it or fails with
// nothing handed out. No exception may escape and nothing may leak.
#include "ValueFuzzing.h"

#include "ScratchFolder.h"
#include "charting/GraphObjects.h"
#include "veltraxis/IGPGraph.h"
#include "veltraxis/IGPGraphUtilities.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace valuefuzzing;

constexpr const wchar_t* kNames[] = {L"chart.tee", L"Chart Q1.TEE", L"matrix.grf"};

fuzztarget::ScratchFolder& Folder()
{
    static fuzztarget::ScratchFolder folder("ChartFile_fuzz");
    return folder;
}

ComPtr<IGraphContent> SampleChart(REFCLSID clsid)
{
    ComPtr<IGraphContent> chart;
    VALUE_FUZZ_CHECK(OxCreateInstance(clsid, chart) == S_OK && chart);
    VALUE_FUZZ_CHECK(chart->AddSeries(BString(L"line").get(), nullptr) == S_OK);
    VALUE_FUZZ_CHECK(chart->SetTitle(nullptr) == S_OK);
    VALUE_FUZZ_CHECK(QueryAs<IGraphName>(chart.get())->put_Name(BString(L"kept").get()) == S_OK);
    return chart;
}

bool Equal(IUnknown* a, IUnknown* b)
{
    VARIANT_BOOL equal = VARIANT_FALSE;
    VALUE_FUZZ_CHECK(QueryAs<IClone>(a)->IsEqual(QueryAs<IClone>(b).get(), &equal) == S_OK);
    return equal == VARIANT_TRUE;
}

void WriteFile(const std::wstring& name, const std::uint8_t* data, std::size_t size)
{
    std::ofstream file(Folder().Root() / std::filesystem::path(std::string(name.begin(), name.end())),
                       std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    VALUE_FUZZ_CHECK(file.good());
}

} // namespace

// Chart files of both classes. The seeds are written beside the run's
// folder, which the seeds' own folder may not lie in.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    InstallClasses();
    const std::filesystem::path seedFile =
        std::filesystem::temp_directory_path() / ("ChartFile_fuzz-seed-" + std::to_string(::getpid()));
    std::uint8_t first = 0;
    for (const CLSID& clsid : {CLSID_GraphObject, CLSID_GraphObject, CLSID_SpmGraphObject}) {
        auto chart = SampleChart(clsid);
        VALUE_FUZZ_CHECK(chart->AddNote(nullptr) == S_OK);
        VALUE_FUZZ_CHECK(WriteChartFile(chart.get(), seedFile.wstring().c_str()) == S_OK);
        std::ifstream file(seedFile, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        seeds.Add(first++, bytes);
    }
    std::remove(seedFile.c_str());
    seeds.Word(CLSID_GraphObject);
    seeds.Word(CLSID_SpmGraphObject);
    seeds.Word(CLSID_GraphElement);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    try {
        InstallClasses();
        const std::wstring name = kNames[data[0] % std::size(kNames)];
        WriteFile(name, data + 1, size - 1);
        const BString path(Folder().Root().wstring() + L"/" + name);

        for (const CLSID& clsid : {CLSID_GraphObject, CLSID_SpmGraphObject}) {
            auto chart = SampleChart(clsid);
            auto before = SampleChart(clsid);
            const HRESULT read = QueryAs<IGraphName>(chart.get())->LoadFromFile(path.get());
            VALUE_FUZZ_CHECK(read == S_OK || FAILED(read));
            if (read != S_OK)
                VALUE_FUZZ_CHECK(Equal(chart.get(), before.get()));
        }

        ComPtr<IGPGraphUtilities> utilities;
        VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_GPUtilities, utilities) == S_OK && utilities);
        ComPtr<IGPGraph> graph;
        const HRESULT made = utilities->CreateGraphFromFile(path.get(), graph.put());
        VALUE_FUZZ_CHECK(SUCCEEDED(made) == static_cast<bool>(graph));
        std::remove((Folder().Root() / std::string(name.begin(), name.end())).c_str());
        VALUE_FUZZ_CHECK(Folder().IsEmpty());
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
