// FindCode of the linear unit names against a std::unordered_map of the
// same names upper-cased, looked up with an upper-cased copy of the name.
#include "values/UnitNames.h"

#include <benchmark/benchmark.h>

#include <cwctype>
#include <string>
#include <unordered_map>

namespace {

// Names as users type them: canonical names, aliases, other cases, and
// names of no unit.
constexpr const wchar_t* kNames[] = {L"Meters",  L"feet",         L"KILOMETER",      L"DecimalDegrees",
                                     L"Inch",    L"StatuteMiles", L"nauticalmileint", L"Parsecs",
                                     L"Yards",   L"Millimeter",   L"MilesUS",        L"x"};
constexpr std::size_t kNameCount = std::size(kNames);

// Maps one character at a time, so the length stays the same. The baseline uses it both for the
// keys and for the names looked up; the two must fold case alike or lookups would miss.
std::wstring Upper(std::wstring_view name)
{
    std::wstring upper(name);
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(std::towupper(c));
    return upper;
}

void FindCodeLibrary(benchmark::State& state)
{
    // Fetched before the loop, so that any work to build the index stays out of the time.
    const kavo::UnitNameIndex& names = kavo::LinearUnitNames();
    std::size_t i = 0;
    for (auto _ : state) {
        bool found = false;
        benchmark::DoNotOptimize(names.FindCode(kNames[i], found));
        benchmark::DoNotOptimize(found);
        // Wraps by comparison, which keeps a division out of a very short timed body: after index
        // 11 of the 12 names comes 0.
        i = i + 1 == kNameCount ? 0 : i + 1;
    }
}
BENCHMARK(FindCodeLibrary)->Name("FindCode/Library");

void FindCodeBaseline(benchmark::State& state)
{
    static const std::unordered_map<std::wstring, LONG> map = [] {
        std::unordered_map<std::wstring, LONG> built;
        // The canonical names go in first, and emplace keeps an existing key, so an alias that
        // folds to the same text cannot replace one.
        for (LONG code = 0; code <= 17; ++code) {
            const std::wstring_view canonical = kavo::LinearUnitNames().FindName(code);
            built.emplace(Upper(canonical), code);
        }
        for (const wchar_t* alias : {L"Inch", L"InchUS", L"InchesUS", L"Point", L"Foot", L"FootUS", L"FeetUS",
                                     L"Yard", L"YardUS", L"YardsUS", L"Mile", L"MileUS", L"MilesUS",
                                     L"NauticalMile", L"NauticalMileUS", L"NauticalMilesUS", L"Millimeter",
                                     L"Centimeter", L"Meter", L"Kilometer", L"DecimalDegree", L"Degree",
                                     L"Degrees", L"Decimeter", L"InchInt", L"FootInt", L"YardInt", L"MileInt",
                                     L"StatuteMile", L"StatuteMiles", L"NauticalMileInt"}) {
            bool found = false;
            built.emplace(Upper(alias), kavo::LinearUnitNames().FindCode(alias, found));
        }
        return built;
    }();
    std::size_t i = 0;
    for (auto _ : state) {
        // The folded copy is made in each iteration and is part of the measured cost; L"KILOMETER"
        // and the alias L"Kilometer" meet at the same key.
        const auto entry = map.find(Upper(kNames[i]));
        // A miss yields 0, which is also the first code in the map; the result only feeds
        // DoNotOptimize, so the two need not be told apart.
        benchmark::DoNotOptimize(entry == map.end() ? 0 : entry->second);
        i = i + 1 == kNameCount ? 0 : i + 1;
    }
}
BENCHMARK(FindCodeBaseline)->Name("FindCode/Baseline");

} // namespace
