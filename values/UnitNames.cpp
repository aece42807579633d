/*
 * Maps unit names to unit codes and back for linear, areal and time units. Three constant tables
 * hold the spellings, and each accessor wraps one of them in an index built on its first call.
 * Name lookups go through a hash map whose keys are views of the table's own literals, while code
 * lookups scan the table for the canonical entry. Hash and Equal fold ASCII case alike, which the
 * map needs to find a name typed in another case.
 */
#include "values/UnitNames.h"

#include <cstdint>
#include <unordered_map>

namespace kavo {
namespace {

// The US spellings here are aliases of the plain unit, so "FootUS" gives 3 as "Feet" does, while
// the Int spellings have codes of their own (13 to 17).
constexpr UnitName kLinearUnitNames[] = {
    {L"Unknown", true, 0},
    {L"Inches", true, 1}, {L"Inch", false, 1}, {L"InchUS", false, 1}, {L"InchesUS", false, 1},
    {L"Points", true, 2}, {L"Point", false, 2},
    {L"Feet", true, 3}, {L"Foot", false, 3}, {L"FootUS", false, 3}, {L"FeetUS", false, 3},
    {L"Yards", true, 4}, {L"Yard", false, 4}, {L"YardUS", false, 4}, {L"YardsUS", false, 4},
    {L"Miles", true, 5}, {L"Mile", false, 5}, {L"MileUS", false, 5}, {L"MilesUS", false, 5},
    {L"NauticalMiles", true, 6}, {L"NauticalMile", false, 6}, {L"NauticalMileUS", false, 6},
    {L"NauticalMilesUS", false, 6},
    {L"Millimeters", true, 7}, {L"Millimeter", false, 7},
    {L"Centimeters", true, 8}, {L"Centimeter", false, 8},
    {L"Meters", true, 9}, {L"Meter", false, 9},
    {L"Kilometers", true, 10}, {L"Kilometer", false, 10},
    {L"DecimalDegrees", true, 11}, {L"DecimalDegree", false, 11}, {L"Degree", false, 11}, {L"Degrees", false, 11},
    {L"Decimeters", true, 12}, {L"Decimeter", false, 12},
    {L"InchesInt", true, 13}, {L"InchInt", false, 13},
    {L"FeetInt", true, 14}, {L"FootInt", false, 14},
    {L"YardsInt", true, 15}, {L"YardInt", false, 15},
    {L"MilesInt", true, 16}, {L"MileInt", false, 16}, {L"StatuteMile", false, 16}, {L"StatuteMiles", false, 16},
    {L"NauticalMilesInt", true, 17}, {L"NauticalMileInt", false, 17},
};
// Adding or removing an entry means changing this count too.
static_assert(std::size(kLinearUnitNames) == 49);

// The other way round from the linear table: Int spellings are aliases of the plain unit
// ("SquareFootInt" gives 2) and the US ones have their own codes ("SquareFootUS" gives 14).
constexpr UnitName kArealUnitNames[] = {
    {L"Unknown", true, 0},
    {L"SquareInches", true, 1}, {L"SquareInch", false, 1}, {L"SquareInchInt", false, 1},
    {L"SquareInchesInt", false, 1},
    {L"SquareFeet", true, 2}, {L"SquareFoot", false, 2}, {L"SquareFootInt", false, 2}, {L"SquareFeetInt", false, 2},
    {L"SquareYards", true, 3}, {L"SquareYard", false, 3}, {L"SquareYardInt", false, 3},
    {L"SquareYardsInt", false, 3},
    {L"Acres", true, 4}, {L"Acre", false, 4}, {L"AcreInt", false, 4}, {L"AcresInt", false, 4},
    {L"SquareMiles", true, 5}, {L"SquareMile", false, 5}, {L"SquareMileInt", false, 5},
    {L"SquareMilesInt", false, 5},
    {L"SquareMillimeters", true, 6}, {L"SquareMillimeter", false, 6},
    {L"SquareCentimeters", true, 7}, {L"SquareCentimeter", false, 7},
    {L"SquareDecimeters", true, 8}, {L"SquareDecimeter", false, 8},
    {L"SquareMeters", true, 9}, {L"SquareMeter", false, 9},
    {L"Ares", true, 10}, {L"Are", false, 10},
    {L"Hectares", true, 11}, {L"Hectare", false, 11},
    {L"SquareKilometers", true, 12}, {L"SquareKilometer", false, 12},
    {L"SquareInchesUS", true, 13}, {L"SquareInchUS", false, 13},
    {L"SquareFeetUS", true, 14}, {L"SquareFootUS", false, 14},
    {L"SquareYardsUS", true, 15}, {L"SquareYardUS", false, 15},
    {L"AcresUS", true, 16}, {L"AcreUS", false, 16},
    {L"SquareMilesUS", true, 17}, {L"SquareMileUS", false, 17},
    {L"SquareNauticalMiles", true, 18},
    {L"SquareNauticalMilesUS", true, 19},
};
static_assert(std::size(kArealUnitNames) == 47);

constexpr UnitName kTimeUnitNames[] = {
    {L"Unknown", true, 0},
    {L"Milliseconds", true, 1}, {L"Millisecond", false, 1},
    {L"Seconds", true, 2}, {L"Second", false, 2},
    {L"Minutes", true, 3}, {L"Minute", false, 3},
    {L"Hours", true, 4}, {L"Hour", false, 4},
    {L"Days", true, 5}, {L"Day", false, 5},
    {L"Weeks", true, 6}, {L"Week", false, 6},
    {L"Months", true, 7}, {L"Month", false, 7},
    {L"Years", true, 8}, {L"Year", false, 8},
    {L"Decades", true, 9}, {L"Decade", false, 9},
    {L"Centuries", true, 10}, {L"Century", false, 10},
};
static_assert(std::size(kTimeUnitNames) == 21);

constexpr wchar_t UpperAscii(wchar_t c) noexcept
{
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

} // namespace

struct UnitNameIndex::Index {
    struct NameHash {
        std::size_t operator()(std::wstring_view name) const noexcept { return UnitNameIndex::Hash(name); }
    };
    struct NameEqual {
        bool operator()(std::wstring_view a, std::wstring_view b) const noexcept { return UnitNameIndex::Equal(a, b); }
    };
    std::unordered_map<std::wstring_view, LONG, NameHash, NameEqual> codes;
};

std::size_t UnitNameIndex::Hash(std::wstring_view name) noexcept
{
    if (name.empty())
        return 0;
    // Unsigned arithmetic, so a character above 127 wraps instead of going negative. "Feet" gives
    // (128 - 70) * (128 - 84) * 4 = 10208, and "foot" gives the same; such collisions are left for
    // Equal to tell apart.
    const auto weight = [](wchar_t c) { return 128u - static_cast<std::uint64_t>(UpperAscii(c)); };
    return static_cast<std::size_t>(weight(name.front()) * weight(name.back()) * name.size());
}

bool UnitNameIndex::Equal(std::wstring_view a, std::wstring_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    return true;
}

// Both the span and the map's keys refer to the caller's table without copying it, so the table
// and its strings must outlive the index.
UnitNameIndex::UnitNameIndex(std::span<const UnitName> table) : table_(table), index_(std::make_unique<Index>())
{
    index_->codes.reserve(table.size());
    for (const UnitName& entry : table)
        index_->codes.emplace(entry.name, entry.code); // an equal name already there stays
}

// Defined here because destroying the unique_ptr needs the complete Index, which the header only
// declares.
UnitNameIndex::~UnitNameIndex() = default;

// Code 0 alone does not tell a miss: an empty name and "Unknown" also give 0, but with found true.
// Callers have to look at found.
LONG UnitNameIndex::FindCode(std::wstring_view name, bool& found) const
{
    found = true;
    if (name.empty())
        return 0;
    const auto entry = index_->codes.find(name);
    found = entry != index_->codes.end();
    return found ? entry->second : 0;
}

std::wstring_view UnitNameIndex::FindName(LONG code) const noexcept
{
    // Skipping aliases makes code 3 print as "Feet" and not "Foot", whatever spelling was read.
    for (const UnitName& entry : table_)
        if (entry.canonical && entry.code == code)
            return entry.name;
    return {};
}

const UnitNameIndex& LinearUnitNames()
{
    // A function-local static is initialized once even when several threads make the first call
    // together.
    static const UnitNameIndex index(kLinearUnitNames);
    return index;
}

const UnitNameIndex& ArealUnitNames()
{
    static const UnitNameIndex index(kArealUnitNames);
    return index;
}

const UnitNameIndex& TimeUnitNames()
{
    static const UnitNameIndex index(kTimeUnitNames);
    return index;
}

} // namespace kavo
