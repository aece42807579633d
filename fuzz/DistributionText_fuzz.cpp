// Feeds arbitrary distribution texts to the random number generator value:
// ParseDistribution, then GetRandomValue twice (the second time with the
// text it remembers) and once more with an empty text. No exception may
// escape; a parse succeeds only for a known kind with its parameters read,
// a draw gives a number with S_OK or NaN with E_INVALIDARG, and draws stay
// inside the range the kind reports.
#include "ValueFuzzing.h"

#include <cmath>
#include <cstdint>

namespace {

using namespace valuefuzzing;
using fuzztarget::Text;

// The draw's status and value agree, and the value lies in the range of
// the kind.
void CheckDraw(IGPRandomNumberGeneratorImpl* impl, HRESULT hr, double value, LONG kind, double first, double second)
{
    VALUE_FUZZ_CHECK(hr == S_OK || hr == E_INVALIDARG || hr == E_FAIL || hr == E_OUTOFMEMORY);
    if (hr != S_OK) {
        VALUE_FUZZ_CHECK(hr != E_INVALIDARG || std::isnan(value));
        return;
    }
    VALUE_FUZZ_CHECK(!std::isnan(value));
    double low = 0;
    double high = 0;
    const HRESULT range = impl->GetDistributionRange(kind, first, second, &low, &high);
    VALUE_FUZZ_CHECK(range == S_OK || range == S_FALSE);
    if (range == S_OK)
        VALUE_FUZZ_CHECK(value == std::trunc(value));
    // A uniform draw lies within its bounds as given; an integer draw
    // within them each cut toward zero, so a negative upper bound may rise
    // (-2.5 gives -2).
    if (kind == 1)
        VALUE_FUZZ_CHECK(value >= low && value <= high);
    if (kind == 2)
        VALUE_FUZZ_CHECK(value >= std::trunc(low) && value <= std::trunc(high));
    if (kind == 4 || kind == 7 || kind == 8)
        VALUE_FUZZ_CHECK(value >= 0);
}

} // namespace

// A text of every distribution kind the generator reads, with its
// parameters, in the cases and spacing it takes.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    for (const wchar_t* text : {L"UNIFORM 0 1", L"INTEGER 1 10", L"NORMAL 0 1", L"EXPONENTIAL 1", L"POISSON 1",
                                L"GAMMA 1 1", L"BINOMIAL 10 0.5", L"GEOMETRIC 0.5", L"NEGATIVE_BINOMIAL 10 0.5",
                                L"normal  -2.5   1e3", L"Integer -2147483648 2147483647", L""})
        seeds.Add(42, Text::Characters, text);
    seeds.Words(Text::Characters, {L"UNIFORM", L"INTEGER", L"NORMAL", L"EXPONENTIAL", L"POISSON", L"GAMMA",
                                   L"BINOMIAL", L"GEOMETRIC", L"NEGATIVE_BINOMIAL", L"1e308", L"-1e308", L"NaN",
                                   L"2147483648", L"0.5"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    try {
        ComPtr<IGPValue> value = NewValue(Kind::RandomNumberGenerator);
        auto generator = QueryAs<IGPRandomNumberGenerator>(value.get());
        auto impl = QueryAs<IGPRandomNumberGeneratorImpl>(value.get());
        VALUE_FUZZ_CHECK(generator->SetSeed(static_cast<LONG>(data[0]) - 128, data[0] % 3) == S_OK);
        BString text(CharactersFromBytes(data + 1, size - 1));

        LONG kind = 0;
        double first = 0;
        double second = 0;
        VARIANT_BOOL whole = VARIANT_FALSE;
        const HRESULT parsed = impl->ParseDistribution(text.get(), &kind, &first, &second, &whole);
        VALUE_FUZZ_CHECK(parsed == S_OK || parsed == E_FAIL || parsed == E_OUTOFMEMORY);
        if (parsed == S_OK)
            VALUE_FUZZ_CHECK(kind >= 1 && kind <= 9 && (whole == VARIANT_TRUE) == (kind == 2 || kind == 5 || kind >= 7));

        // An empty text draws from the first distribution, uniform 0 to 1.
        for (int i = 0; i < 2; ++i) {
            double drawn = 0;
            const HRESULT hr = generator->GetRandomValue(text.get(), &drawn);
            if (parsed == S_OK)
                CheckDraw(impl.get(), hr, drawn, kind, first, second);
            else if (text.empty())
                CheckDraw(impl.get(), hr, drawn, 1, 0, 1);
            else
                VALUE_FUZZ_CHECK(FAILED(hr));
        }
        double drawn = 0;
        const HRESULT hr = generator->GetRandomValue(nullptr, &drawn);
        CheckDraw(impl.get(), hr, drawn, parsed == S_OK ? kind : 1, parsed == S_OK ? first : 0,
                  parsed == S_OK ? second : 1);
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
