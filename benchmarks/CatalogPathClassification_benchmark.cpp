// The road of a catalog path by its text: the library's classification
// against a plain split of the same texts (trim, last separator, last
// point, the extension lower-cased into a fixed buffer), over 10,000 texts
// of a fixed mix; and the names of a path answered from the name cache
// against the same key and a std::unordered_map look-up; and the one name
// of a path for no data type (the name an element is built from) after a
// first pass, against the same baseline.
#include "benchmarks/AllocationCounter.h"
#include "dataelements/DEUtilities.h"

#include "com/casefold.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/FileName.h"
#include "toolrunner/StandardizeCatalogPath.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cwctype>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The mix: file paths with known and parser extensions, workspace members,
// roots, in-memory and keyword paths, service addresses, document texts,
// blanks and mixed separators, 10 to 200 characters.
std::vector<std::wstring> MakeTexts()
{
    static constexpr const wchar_t* kShapes[] = {
        L"C:\\data\\%\\roads.shp",   L"D:/work/%/dem.tif",       L"\\\\srv\\share\\%\\map.lyrx",
        L"C:\\gis\\%.gdb\\fds\\fc",  L"E:\\x\\%.gpkg/parcels",   L"Database Connections\\%.zor\\t",
        L"memory\\%",                L"in_memory/%",             L"https://h/arcgis/rest/services/%/FeatureServer/0",
        L"CIMDATA=<x>%</x>",         L"  C:\\pad\\%\\t.csv  ",   L"C:/mixed\\%/b.xlsx\\Sheet1$",
        L"relative\\%\\plain",       L"Toolboxes\\My Toolboxes\\%.tbx", L"C:\\d\\%\\table.dbf",
        L"My Hosted Services\\%.MapServer", L"HOSTING_SERVER/%",  L"arrow_table\\%",
        L"C:\\d\\%\\zone.prj",     L"C:\\maps\\%.mxd",
    };
    std::mt19937 random(51);
    std::uniform_int_distribution<int> shape(0, static_cast<int>(std::size(kShapes)) - 1);
    std::uniform_int_distribution<int> letter(L'a', L'z');
    std::uniform_int_distribution<int> length(2, 150);
    std::vector<std::wstring> texts;
    texts.reserve(10000);
    while (texts.size() < 10000) {
        std::wstring filler;
        for (int n = length(random); n > 0; --n)
            filler += static_cast<wchar_t>(n % 17 == 0 ? L'\\' : letter(random));
        std::wstring text = kShapes[shape(random)];
        text.replace(text.find(L'%'), 1, filler);
        if (text.size() < 10 || text.size() > 200)
            continue;
        texts.push_back(std::move(text));
    }
    return texts;
}

const std::vector<std::wstring>& Texts()
{
    static const std::vector<std::wstring> texts = MakeTexts();
    return texts;
}

void ClassificationLibrary(benchmark::State& state)
{
    const auto& texts = Texts();
    std::size_t allocations = 0;
    for (auto _ : state) {
        const std::size_t before = bench::AllocationCount();
        for (const std::wstring& text : texts)
            benchmark::DoNotOptimize(kavo::DEUtilities::ClassifyPathText(text));
        allocations += bench::AllocationCount() - before;
    }
    if (allocations != 0)
        state.SkipWithError("the classification allocated memory");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(ClassificationLibrary)->Name("CatalogPathClassification/Library");

void ClassificationBaseline(benchmark::State& state)
{
    const auto& texts = Texts();
    for (auto _ : state) {
        for (const std::wstring& text : texts) {
            std::wstring_view path = text;
            while (!path.empty() && std::iswspace(static_cast<wint_t>(path.front())))
                path.remove_prefix(1);
            while (!path.empty() && std::iswspace(static_cast<wint_t>(path.back())))
                path.remove_suffix(1);
            const std::size_t separator = path.find_last_of(L"\\/");
            const std::wstring_view last = separator == std::wstring_view::npos ? path : path.substr(separator + 1);
            const std::size_t point = last.rfind(L'.');
            std::array<wchar_t, 16> extension{};
            if (point != std::wstring_view::npos)
                for (std::size_t i = 0; i < extension.size() && point + i < last.size(); ++i)
                    extension[i] = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(last[point + i])));
            benchmark::DoNotOptimize(extension);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(ClassificationBaseline)->Name("CatalogPathClassification/Baseline");

// The first pass: every text's names recorded in the name cache as the
// search records them, a file name of the text.
struct Warm {
    Warm() : object(new kavo::DEUtilities(nullptr))
    {
        for (const std::wstring& text : Texts()) {
            ComPtr<IArray> list;
            ComPtr<IFileName> name;
            if (FAILED(OxCreateInstance(CLSID_ArrayObject, list)) || FAILED(OxCreateInstance(CLSID_FileName, name)))
                continue;
            name->put_Path(BString(text).get());
            list->Add(name.get());
            std::wstring backslashed = text;
            for (wchar_t& c : backslashed)
                if (c == L'/')
                    c = L'\\';
            // Under the key the search builds of the path it resolved.
            object->CacheNamesOfPath(ResolvedForm(backslashed), list.get());
            baseline.emplace(Key(text), ComPtr<IUnknown>(name.get()));
        }
    }
    ~Warm() { object->Release(); }
    // The path as the search holds it when it builds its key (the key
    // reads "\\" and "/" alike).
    std::wstring ResolvedForm(const std::wstring& text)
    {
        std::wstring_view view = text;
        while (!view.empty() && std::iswspace(static_cast<wint_t>(view.front())))
            view.remove_prefix(1);
        while (!view.empty() && std::iswspace(static_cast<wint_t>(view.back())))
            view.remove_suffix(1);
        return object->ResolveCatalogPath(std::wstring(view));
    }
    static std::wstring Key(std::wstring_view path)
    {
        BString in(path), out;
        GeoprocessingUtil::StandardizeCatalogPath(in.get(), out.put(), true);
        return kavo::FoldedText(out.view());
    }
    kavo::DEUtilities* object;
    std::unordered_map<std::wstring, ComPtr<IUnknown>> baseline;
};

Warm& TheWarm()
{
    static Warm warm;
    return warm;
}

void WarmNamesLibrary(benchmark::State& state)
{
    Warm& warm = TheWarm();
    std::vector<BString> texts;
    for (const std::wstring& text : Texts())
        texts.emplace_back(text);
    std::size_t misses = 0;
    for (auto _ : state) {
        for (const BString& text : texts) {
            ComPtr<IName> name;
            warm.object->GetNameFromPathForType(text.get(), nullptr, nullptr, name.put());
            misses += name ? 0 : 1;
        }
    }
    if (misses != 0)
        state.SkipWithError("a text's names were not in the name cache");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(WarmNamesLibrary)->Name("CatalogPathWarmNames/Library");

void NameFromPathLibrary(benchmark::State& state)
{
    Warm& warm = TheWarm();
    std::vector<BString> texts;
    for (const std::wstring& text : Texts())
        texts.emplace_back(text);
    std::size_t misses = 0;
    for (const BString& text : texts) {
        ComPtr<IName> name;
        warm.object->GetNameFromPath(text.get(), nullptr, name.put());
    }
    for (auto _ : state) {
        for (const BString& text : texts) {
            ComPtr<IName> name;
            warm.object->GetNameFromPath(text.get(), nullptr, name.put());
            misses += name ? 0 : 1;
        }
    }
    if (misses != 0)
        state.SkipWithError("a text gave no name after the first pass");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(NameFromPathLibrary)->Name("CatalogPathClassification/NameFromPath");

void WarmNamesBaseline(benchmark::State& state)
{
    Warm& warm = TheWarm();
    for (auto _ : state) {
        for (const std::wstring& text : Texts()) {
            ComPtr<IUnknown> name;
            if (const auto found = warm.baseline.find(Warm::Key(text)); found != warm.baseline.end())
                name = found->second;
            benchmark::DoNotOptimize(name.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Texts().size()));
}
BENCHMARK(WarmNamesBaseline)->Name("CatalogPathWarmNames/Baseline");

} // namespace
