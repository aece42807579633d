/*
 * Checks the name tables for linear, areal and time units and the hash index behind them. Lookups
 * run both ways: FindCode turns a name into a code and reports through a flag whether it matched,
 * and FindName turns a code back into the canonical name. Aliases are therefore one-way, since
 * Foot reads as 3 but 3 prints as Feet. The last tests pin the hash formula and the handling of
 * names that collide.
 */
#include "values/UnitNames.h"

#include <gtest/gtest.h>

namespace {

using kavo::UnitNameIndex;

TEST(UnitNamesTest, FindCodeReadsCanonicalNamesAndAliasesInAnyAsciiCase)
{
    struct Case {
        const UnitNameIndex& (*table)();
        const wchar_t* name;
        LONG code;
        bool found;
    };
    const Case cases[] = {
        {&kavo::LinearUnitNames, L"Meters", 9, true},
        {&kavo::LinearUnitNames, L"meters", 9, true},
        {&kavo::LinearUnitNames, L"METER", 9, true},
        {&kavo::LinearUnitNames, L"StatuteMile", 16, true},
        {&kavo::LinearUnitNames, L"FeetUS", 3, true},
        {&kavo::LinearUnitNames, L"Foot", 3, true},
        {&kavo::LinearUnitNames, L"FootInt", 14, true},
        {&kavo::LinearUnitNames, L"Parsecs", 0, false},
        {&kavo::LinearUnitNames, L"Meters ", 0, false},
        {&kavo::LinearUnitNames, L"", 0, true},
        {&kavo::LinearUnitNames, L"M\u00C9TERS", 0, false}, // only ASCII letters fold
        {&kavo::ArealUnitNames, L"SquareFeetUS", 14, true},
        {&kavo::ArealUnitNames, L"SquareFeetInt", 2, true},
        {&kavo::ArealUnitNames, L"hectare", 11, true},
        {&kavo::ArealUnitNames, L"Meters", 0, false},
        {&kavo::TimeUnitNames, L"Century", 10, true},
        {&kavo::TimeUnitNames, L"days", 5, true},
        {&kavo::TimeUnitNames, L"Fortnight", 0, false},
    };
    for (const Case& c : cases) {
        // Preset to the opposite of the expected flag, so a FindCode that never writes it fails.
        // The flag matters because Parsecs and the empty name both give code 0, and only the
        // latter counts as found.
        bool found = !c.found;
        EXPECT_EQ(c.code, c.table().FindCode(c.name, found)) << c.name;
        EXPECT_EQ(c.found, found) << c.name;
    }
}

TEST(UnitNamesTest, FindNameGivesTheCanonicalNameOrNothing)
{
    EXPECT_EQ(L"Feet", kavo::LinearUnitNames().FindName(3));
    EXPECT_EQ(L"NauticalMilesInt", kavo::LinearUnitNames().FindName(17));
    EXPECT_EQ(L"Unknown", kavo::LinearUnitNames().FindName(0));
    // Codes past either end of the table give an empty string, unlike code 0, which has the name
    // Unknown.
    EXPECT_EQ(L"", kavo::LinearUnitNames().FindName(18));
    EXPECT_EQ(L"", kavo::LinearUnitNames().FindName(-1));
    EXPECT_EQ(L"SquareNauticalMilesUS", kavo::ArealUnitNames().FindName(19));
    EXPECT_EQ(L"Centuries", kavo::TimeUnitNames().FindName(10));
    EXPECT_EQ(L"", kavo::TimeUnitNames().FindName(11));
}

TEST(UnitNamesTest, HashUsesLengthAndTheUpperCasedEnds)
{
    // For feet this is (128 - 70) * (128 - 84) * 4 = 10208.
    EXPECT_EQ((128u - 'F') * (128u - 'T') * 4u, UnitNameIndex::Hash(L"feet"));
    // Same ends and same length collide, so equal hashes alone cannot prove that two names match.
    EXPECT_EQ(UnitNameIndex::Hash(L"Feet"), UnitNameIndex::Hash(L"Foot"));
    EXPECT_EQ(0u, UnitNameIndex::Hash(L""));
    // Characters above 128 make the factors wrap as unsigned 64-bit numbers.
    EXPECT_EQ(static_cast<std::size_t>((128ull - 0x100ull) * (128ull - 'A') * 2ull),
              UnitNameIndex::Hash(L"\u0100a"));
}

// The first of two equal names wins.
TEST(UnitNamesTest, AnIndexKeepsTheFirstOfEqualNames)
{
    constexpr kavo::UnitName table[] = {{L"Unknown", true, 0}, {L"Rods", true, 1}, {L"RODS", true, 2}};
    const UnitNameIndex index(table);
    bool found = false;
    EXPECT_EQ(1, index.FindCode(L"rods", found));
    EXPECT_TRUE(found);
}

} // namespace
