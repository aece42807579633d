// GetDataType of a cached row against a plain map lookup, and the text form
// of a GPDouble against wcstod and swprintf of the same numbers.
#include "com/activation.h"
#include "framework/GPDataTypeFactory.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "server/ClassFactory.h"
#include "toolrunner/GPMessage.h"
#include "values/GPDouble.h"

#include <benchmark/benchmark.h>

#include <cwchar>
#include <map>
#include <string>

namespace {

constexpr const wchar_t* kNumbers[] = {L"0", L"2.5", L"-17.125", L"3.141592653589793", L"1e+21", L"123456789"};
constexpr std::size_t kNumberCount = std::size(kNumbers);

// The factory and the double's classes as the platform's own, for the
// whole program.
void InstallClasses()
{
    static const bool installed = [] {
        IClassFactory* factories[] = {new kavo::SingletonClassFactory<kavo::GPDataTypeFactory>(),
                                      new kavo::ClassFactory<kavo::GPDouble>(),
                                      new kavo::ClassFactory<kavo::GPDoubleType>()};
        const CLSID* ids[] = {&CLSID_GPDataTypeFactory, &kavo::CLSID_GPDouble, &kavo::CLSID_GPDoubleType};
        for (std::size_t i = 0; i < std::size(factories); ++i) {
            CoRegisterPlatformClass(*ids[i], factories[i]);
            factories[i]->Release();
        }
        return true;
    }();
    (void)installed;
}

void GetDataTypeLibrary(benchmark::State& state)
{
    InstallClasses();
    ComPtr<IGPDataTypeFactory> factory;
    if (FAILED(OxCreateInstance(CLSID_GPDataTypeFactory, factory)) || !factory) {
        state.SkipWithError("no data type factory");
        return;
    }
    BString name(L"GPDouble");
    ComPtr<IGPDataType> type;
    factory->GetDataType(name.get(), type.put()); // fills the row's slot
    for (auto _ : state) {
        IGPDataType* cached = nullptr;
        factory->GetDataType(name.get(), &cached);
        benchmark::DoNotOptimize(cached);
        cached->Release();
    }
}
BENCHMARK(GetDataTypeLibrary)->Name("GetDataType/Library");

void GetDataTypeBaseline(benchmark::State& state)
{
    InstallClasses();
    ComPtr<IGPDataType> type;
    OxCreateInstance(kavo::CLSID_GPDoubleType, type);
    std::map<std::wstring, ComPtr<IGPDataType>, std::less<>> types{{L"GPDouble", type}};
    const std::wstring_view name = L"GPDouble";
    for (auto _ : state) {
        auto found = types.find(name);
        IGPDataType* cached = found->second.get();
        cached->AddRef();
        benchmark::DoNotOptimize(cached);
        cached->Release();
    }
}
BENCHMARK(GetDataTypeBaseline)->Name("GetDataType/Baseline");

void SetAsTextLibrary(benchmark::State& state)
{
    InstallClasses();
    ComPtr<IGPValue> value;
    OxCreateInstance(kavo::CLSID_GPDouble, value);
    BString texts[kNumberCount];
    for (std::size_t i = 0; i < kNumberCount; ++i)
        texts[i] = BString(kNumbers[i]);
    std::size_t i = 0;
    for (auto _ : state) {
        ComPtr<IGPMessage> message;
        benchmark::DoNotOptimize(value->SetAsText(texts[i].get(), message.put()));
        i = i + 1 == kNumberCount ? 0 : i + 1;
    }
}
BENCHMARK(SetAsTextLibrary)->Name("GPDoubleSetAsText/Library");

void SetAsTextBaseline(benchmark::State& state)
{
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::wcstod(kNumbers[i], nullptr));
        i = i + 1 == kNumberCount ? 0 : i + 1;
    }
}
BENCHMARK(SetAsTextBaseline)->Name("GPDoubleSetAsText/Baseline");

void GetAsTextLibrary(benchmark::State& state)
{
    InstallClasses();
    ComPtr<IGPValue> values[kNumberCount];
    for (std::size_t i = 0; i < kNumberCount; ++i) {
        ComPtr<IGPDouble> number;
        OxCreateInstance(kavo::CLSID_GPDouble, number);
        number->put_Value(std::wcstod(kNumbers[i], nullptr));
        values[i] = number.query<IGPValue>();
    }
    std::size_t i = 0;
    for (auto _ : state) {
        BString text;
        benchmark::DoNotOptimize(values[i]->GetAsText(text.put()));
        i = i + 1 == kNumberCount ? 0 : i + 1;
    }
}
BENCHMARK(GetAsTextLibrary)->Name("GPDoubleGetAsText/Library");

void GetAsTextBaseline(benchmark::State& state)
{
    double numbers[kNumberCount];
    for (std::size_t i = 0; i < kNumberCount; ++i)
        numbers[i] = std::wcstod(kNumbers[i], nullptr);
    std::size_t i = 0;
    for (auto _ : state) {
        wchar_t text[64];
        benchmark::DoNotOptimize(std::swprintf(text, 64, L"%.15g", numbers[i]));
        benchmark::ClobberMemory();
        i = i + 1 == kNumberCount ? 0 : i + 1;
    }
}
BENCHMARK(GetAsTextBaseline)->Name("GPDoubleGetAsText/Baseline");

} // namespace
