// The coded-value domain's check of a value that is its last code, at 10,
// 1,000 and 100,000 string and double codes, against a hash set of the same
// keys; and the building of a domain of 1,000 and 100,000 codes against
// filling that hash set. The check of a code should cost the same at every
// size, and building should cost the same per code.
#include "com/activation.h"
#include "domains/GPCodedValueDomain.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "server/ClassFactory.h"
#include "values/GPDouble.h"
#include "values/GPString.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kSizes[] = {10, 1000, 100000};
constexpr int kBuildSizes[] = {1000, 100000};

// Must run before MakeCode, which creates its values by class identifier. The static's initializer
// runs once, so several benchmarks can call this and the classes are registered a single time.
void InstallClasses()
{
    static const bool installed = [] {
        IClassFactory* factories[] = {new kavo::ClassFactory<kavo::GPString>(),
                                      new kavo::ClassFactory<kavo::GPDouble>()};
        const CLSID* ids[] = {&kavo::CLSID_GPString, &kavo::CLSID_GPDouble};
        for (std::size_t i = 0; i < std::size(factories); ++i) {
            CoRegisterPlatformClass(*ids[i], factories[i]);
            factories[i]->Release();
        }
        return true;
    }();
    (void)installed;
}

enum class Kind { String, Double };

std::wstring CodeText(int i) { return L"code" + std::to_wstring(i); }
// Half steps are exact in a double, so a number made twice from the same index compares equal:
// index 99999 gives 99999.5 both times.
double CodeNumber(int i) { return 0.5 + i; }

ComPtr<IGPValue> MakeCode(Kind kind, int i)
{
    if (kind == Kind::String) {
        ComPtr<IGPString> text;
        OxCreateInstance(kavo::CLSID_GPString, text);
        text->put_Value(BString(CodeText(i)).get());
        return text.query<IGPValue>();
    }
    ComPtr<IGPDouble> number;
    OxCreateInstance(kavo::CLSID_GPDouble, number);
    number->put_Value(CodeNumber(i));
    return number.query<IGPValue>();
}

std::vector<ComPtr<IGPValue>> MakeCodes(Kind kind, int count)
{
    std::vector<ComPtr<IGPValue>> codes;
    codes.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        codes.push_back(MakeCode(kind, i));
    return codes;
}

// Adds the codes in the order of the vector, so the code of index count - 1 is the last one added.
// They all share one name.
ComPtr<IGPCodedValueDomain> MakeDomain(const std::vector<ComPtr<IGPValue>>& codes)
{
    auto object = ComPtr<kavo::GPCodedValueDomain>::attach(new kavo::GPCodedValueDomain(nullptr));
    auto domain = object.query<IGPCodedValueDomain>();
    BString name(L"name");
    for (const auto& code : codes)
        domain->AddCode(code.get(), name.get());
    return domain;
}

void CheckLibrary(benchmark::State& state, Kind kind, int count)
{
    InstallClasses();
    const auto domain = MakeDomain(MakeCodes(kind, count));
    const auto check = domain.query<IGPDomain>();
    // A new object with the last code's value, not the object the domain was given, so a match has
    // to come from the value and not from the pointer.
    const auto last = MakeCode(kind, count - 1);
    for (auto _ : state) {
        ComPtr<IGPMessage> message;
        const HRESULT hr = check->CheckValue(last.get(), message.put());
        // S_FALSE also counts as not accepted. The break is needed because SkipWithError does not
        // leave the loop by itself.
        if (hr != S_OK) {
            state.SkipWithError("the last code was not accepted");
            break;
        }
    }
}

// The same question of a hash set of the keys: the string's text, the
// double's value.
void CheckBaseline(benchmark::State& state, Kind kind, int count)
{
    // Each kind needs its own set type, so the two branches repeat the same steps: fill the set,
    // make the last key, then time only the find.
    if (kind == Kind::String) {
        std::unordered_set<std::wstring> keys;
        for (int i = 0; i < count; ++i)
            keys.insert(CodeText(i));
        const std::wstring last = CodeText(count - 1);
        for (auto _ : state)
            benchmark::DoNotOptimize(keys.find(last));
        return;
    }
    std::unordered_set<double> keys;
    for (int i = 0; i < count; ++i)
        keys.insert(CodeNumber(i));
    const double last = CodeNumber(count - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(keys.find(last));
}

void BuildLibrary(benchmark::State& state, int count)
{
    InstallClasses();
    // The values are made once, outside the timing. Each timed pass then covers creating the
    // domain, adding every code and releasing the domain, which goes at the end of the statement.
    const auto codes = MakeCodes(Kind::String, count);
    for (auto _ : state)
        benchmark::DoNotOptimize(MakeDomain(codes));
    // Counting codes rather than domains gives a rate per code, which can be compared between
    // 1,000 and 100,000.
    state.SetItemsProcessed(state.iterations() * count);
}

void BuildBaseline(benchmark::State& state, int count)
{
    std::vector<std::wstring> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back(CodeText(i));
    // The set starts empty in each pass with no space reserved, so its growth, the copies of the
    // keys and its destruction are all timed, while making the key texts is not.
    for (auto _ : state) {
        std::unordered_set<std::wstring> set;
        for (const auto& key : keys)
            set.insert(key);
        benchmark::DoNotOptimize(set);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Runs while the program's statics are initialized, so the benchmarks are registered before main
// runs them. The names must differ only in their last part for the ratio to be found:
// "CodedValueCheck/String/10/Library" is divided by "CodedValueCheck/String/10/Baseline" and
// printed as "CodedValueCheck/String/10".
const bool g_registered = [] {
    for (const Kind kind : {Kind::String, Kind::Double}) {
        const std::string group = kind == Kind::String ? "CodedValueCheck/String/" : "CodedValueCheck/Double/";
        for (const int count : kSizes) {
            benchmark::RegisterBenchmark((group + std::to_string(count) + "/Library").c_str(), CheckLibrary, kind,
                                         count);
            benchmark::RegisterBenchmark((group + std::to_string(count) + "/Baseline").c_str(), CheckBaseline, kind,
                                         count);
        }
    }
    for (const int count : kBuildSizes) {
        const std::string group = "CodedValueBuild/" + std::to_string(count);
        // Both benchmarks of a pair need the same unit, because the ratio divides times already
        // converted to each benchmark's own unit.
        benchmark::RegisterBenchmark((group + "/Library").c_str(), BuildLibrary, count)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((group + "/Baseline").c_str(), BuildBaseline, count)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
