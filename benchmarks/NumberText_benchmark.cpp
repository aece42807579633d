// The text forms of GPDouble against what the same work costs in the
// standard library: std::to_chars (shortest round trip) into a new BSTR,
// and std::from_chars of the BSTR's characters. Simple numbers and random
// doubles (every finite bit pattern equally likely, so most need 16 or 17
// digits) run apart, and a text read and written back in one round, with
// the message object SetAsText makes counted in its baseline. wcstod and
// swprintf stand beside them for reference.
#include "benchmarks/LibraryClasses.h"

#include "com/bstr.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPMessage.h"
#include "values/GPDouble.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kRandomCount = 4096;

std::vector<double> SimpleNumbers()
{
    return {0.0, 2.5, -17.125, 3.141592653589793, 1e21, 123456789.0, 0.1, 100.0};
}

std::vector<double> RandomNumbers()
{
    std::mt19937_64 bits(20240611);
    std::vector<double> numbers;
    while (numbers.size() < kRandomCount) {
        const double number = std::bit_cast<double>(bits());
        if (std::isfinite(number))
            numbers.push_back(number);
    }
    return numbers;
}

const std::vector<double>& Numbers(bool random)
{
    static const std::vector<double> simple = SimpleNumbers();
    static const std::vector<double> randomNumbers = RandomNumbers();
    return random ? randomNumbers : simple;
}

// The shortest round-trip text, as BSTRs.
std::vector<BString> Texts(bool random)
{
    std::vector<BString> texts;
    for (const double number : Numbers(random)) {
        char narrow[64];
        const auto end = std::to_chars(narrow, narrow + sizeof narrow, number).ptr;
        texts.emplace_back(std::wstring(narrow, end));
    }
    return texts;
}

// What the baselines do with the standard library: a number's shortest
// text by std::to_chars, widened into a new BSTR; and a BSTR's characters
// narrowed, the first comma made a point (as the library reads either
// separator), then std::from_chars.
BSTR BaselineText(double number)
{
    char narrow[64];
    const auto end = std::to_chars(narrow, narrow + sizeof narrow, number).ptr;
    wchar_t wide[64];
    const auto length = static_cast<UINT>(end - narrow);
    for (UINT k = 0; k < length; ++k)
        wide[k] = static_cast<unsigned char>(narrow[k]);
    return SysAllocStringLen(wide, length);
}

double BaselineNumber(BSTR text)
{
    const UINT length = SysStringLen(text);
    char narrow[64];
    bool replaced = false;
    for (UINT k = 0; k < length && k < sizeof narrow; ++k) {
        const wchar_t c = text[k];
        narrow[k] = c == L',' && !replaced ? (replaced = true, '.') : static_cast<char>(c);
    }
    double number = 0.0;
    benchmark::DoNotOptimize(std::from_chars(narrow, narrow + length, number));
    return number;
}

// --- GetAsText --------------------------------------------------------------

void GetAsTextLibrary(benchmark::State& state, bool random)
{
    bench::InstallLibraryClasses();
    std::vector<ComPtr<IGPValue>> values;
    for (const double number : Numbers(random)) {
        ComPtr<IGPDouble> value;
        OxCreateInstance(kavo::CLSID_GPDouble, value);
        value->put_Value(number);
        values.push_back(value.query<IGPValue>());
    }
    std::size_t i = 0;
    for (auto _ : state) {
        BString text;
        benchmark::DoNotOptimize(values[i]->GetAsText(text.put()));
        i = i + 1 == values.size() ? 0 : i + 1;
    }
}
BENCHMARK_CAPTURE(GetAsTextLibrary, simple, false)->Name("GPDoubleGetAsText/simple/Library");
BENCHMARK_CAPTURE(GetAsTextLibrary, random, true)->Name("GPDoubleGetAsText/random/Library");

void GetAsTextBaseline(benchmark::State& state, bool random)
{
    const std::vector<double>& numbers = Numbers(random);
    std::size_t i = 0;
    for (auto _ : state) {
        BSTR text = BaselineText(numbers[i]);
        benchmark::DoNotOptimize(text);
        SysFreeString(text);
        i = i + 1 == numbers.size() ? 0 : i + 1;
    }
}
BENCHMARK_CAPTURE(GetAsTextBaseline, simple, false)->Name("GPDoubleGetAsText/simple/Baseline");
BENCHMARK_CAPTURE(GetAsTextBaseline, random, true)->Name("GPDoubleGetAsText/random/Baseline");

void GetAsTextSwprintf(benchmark::State& state, bool random)
{
    const std::vector<double>& numbers = Numbers(random);
    std::size_t i = 0;
    for (auto _ : state) {
        wchar_t text[64];
        benchmark::DoNotOptimize(std::swprintf(text, 64, L"%.17g", numbers[i]));
        benchmark::ClobberMemory();
        i = i + 1 == numbers.size() ? 0 : i + 1;
    }
}
BENCHMARK_CAPTURE(GetAsTextSwprintf, simple, false)->Name("GPDoubleGetAsText/simple/swprintf");
BENCHMARK_CAPTURE(GetAsTextSwprintf, random, true)->Name("GPDoubleGetAsText/random/swprintf");

// --- SetAsText, and SetAsText then GetAsText --------------------------------

// With writeBack, the value's text is handed out again after each reading.
void SetAsTextLibrary(benchmark::State& state, bool random, bool writeBack)
{
    bench::InstallLibraryClasses();
    ComPtr<IGPValue> value;
    OxCreateInstance(kavo::CLSID_GPDouble, value);
    const std::vector<BString> texts = Texts(random);
    std::size_t i = 0;
    for (auto _ : state) {
        ComPtr<IGPMessage> message;
        benchmark::DoNotOptimize(value->SetAsText(texts[i].get(), message.put()));
        if (writeBack) {
            BString text;
            benchmark::DoNotOptimize(value->GetAsText(text.put()));
        }
        i = i + 1 == texts.size() ? 0 : i + 1;
    }
}
BENCHMARK_CAPTURE(SetAsTextLibrary, simple, false, false)->Name("GPDoubleSetAsText/simple/Library");
BENCHMARK_CAPTURE(SetAsTextLibrary, random, true, false)->Name("GPDoubleSetAsText/random/Library");
// The same runs, set against a baseline that also makes the message object
// every SetAsText hands out.
BENCHMARK_CAPTURE(SetAsTextLibrary, simple, false, false)->Name("GPDoubleSetAsText/simple, message made/Library");
BENCHMARK_CAPTURE(SetAsTextLibrary, random, true, false)->Name("GPDoubleSetAsText/random, message made/Library");
BENCHMARK_CAPTURE(SetAsTextLibrary, simple_back, false, true)->Name("GPDoubleSetAndGetText/simple/Library");
BENCHMARK_CAPTURE(SetAsTextLibrary, random_back, true, true)->Name("GPDoubleSetAndGetText/random/Library");

// The baseline's reading; with makeMessage, the message object made too;
// with writeBack, the number's text written into a new BSTR again.
void SetAsTextBaseline(benchmark::State& state, bool random, bool makeMessage, bool writeBack)
{
    const std::vector<BString> texts = Texts(random);
    std::size_t i = 0;
    for (auto _ : state) {
        ComPtr<IGPMessage> message;
        if (makeMessage)
            OxCreateInstance(CLSID_GPMessageObject, message);
        const double number = BaselineNumber(texts[i].get());
        benchmark::DoNotOptimize(number);
        if (writeBack) {
            BSTR text = BaselineText(number);
            benchmark::DoNotOptimize(text);
            SysFreeString(text);
        }
        i = i + 1 == texts.size() ? 0 : i + 1;
    }
}
BENCHMARK_CAPTURE(SetAsTextBaseline, simple, false, false, false)->Name("GPDoubleSetAsText/simple/Baseline");
BENCHMARK_CAPTURE(SetAsTextBaseline, random, true, false, false)->Name("GPDoubleSetAsText/random/Baseline");
BENCHMARK_CAPTURE(SetAsTextBaseline, simple_message, false, true, false)
    ->Name("GPDoubleSetAsText/simple, message made/Baseline");
BENCHMARK_CAPTURE(SetAsTextBaseline, random_message, true, true, false)
    ->Name("GPDoubleSetAsText/random, message made/Baseline");
// A text read and written back, with the one message object every
// SetAsText makes.
BENCHMARK_CAPTURE(SetAsTextBaseline, simple_back, false, true, true)->Name("GPDoubleSetAndGetText/simple/Baseline");
BENCHMARK_CAPTURE(SetAsTextBaseline, random_back, true, true, true)->Name("GPDoubleSetAndGetText/random/Baseline");

void SetAsTextWcstod(benchmark::State& state, bool random)
{
    const std::vector<BString> texts = Texts(random);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::wcstod(texts[i].c_str(), nullptr));
        i = i + 1 == texts.size() ? 0 : i + 1;
    }
}
BENCHMARK_CAPTURE(SetAsTextWcstod, simple, false)->Name("GPDoubleSetAsText/simple/wcstod");
BENCHMARK_CAPTURE(SetAsTextWcstod, random, true)->Name("GPDoubleSetAsText/random/wcstod");

} // namespace
