// GPDate's text form of 10,000 dates against one reused ICU formatter of
// the same pattern (the user locale's short date and time, en-US).
#include "oxbase/BString.h"
#include "oxbase/Variant.h"
#include "values/GPDate.h"

#include <benchmark/benchmark.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>
#include <vector>

namespace {

constexpr int kDateCount = 10000;

// One date a day from 1990 on, a third of them at midnight, the rest with
// a time of day.
std::vector<DATE> Dates()
{
    std::vector<DATE> dates;
    dates.reserve(kDateCount);
    for (int i = 0; i < kDateCount; ++i)
        dates.push_back(32874.0 + i + (i % 3 == 0 ? 0.0 : (i % 997 + 1) / 1000.0));
    return dates;
}

void DateTextLibrary(benchmark::State& state)
{
    std::vector<ComPtr<IGPValue>> values;
    for (const DATE date : Dates()) {
        auto* object = new kavo::GPDate(nullptr);
        auto value = QueryAs<IGPValue>(object->NonDelegatingUnknown());
        object->Release();
        QueryAs<IGPDate>(value.get())->put_Value(Variant::FromDate(date).get());
        values.push_back(std::move(value));
    }
    for (auto _ : state) {
        for (const auto& value : values) {
            BString text;
            value->GetAsText(text.put());
            benchmark::DoNotOptimize(text.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * kDateCount);
}
BENCHMARK(DateTextLibrary)->Name("DateText/Library");

void DateTextBaseline(benchmark::State& state)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(u"M/d/y h:mm:ss a", icu::Locale("en_US"), status);
    if (U_FAILURE(status)) {
        state.SkipWithError("no ICU formatter");
        return;
    }
    format.setTimeZone(*icu::TimeZone::getGMT());
    std::vector<UDate> dates;
    for (const DATE date : Dates())
        dates.push_back((date - 25569.0) * 86400000.0);
    for (auto _ : state) {
        for (const UDate date : dates) {
            icu::UnicodeString text;
            format.format(date, text);
            benchmark::DoNotOptimize(text.getBuffer());
        }
    }
    state.SetItemsProcessed(state.iterations() * kDateCount);
}
BENCHMARK(DateTextBaseline)->Name("DateText/Baseline");

} // namespace
