/*
 * Holds the direct conversions between doubles and text to the answers of their ByRuntime
 * counterparts, which serve as the reference. Fixed corner cases and seeded random ones pass
 * through two comparing helpers, one for printing and one for reading, and literal expectations
 * pin chosen results. The user locale and the C++ global locale are process-wide state, so a test
 * that changes one resets it or runs its checks in a fresh process.
 */
#include "values/NumberText.h"

#include "oxbase/BString.h"
#include "values/NumberClasses.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <random>
#include <string>
#include <vector>

namespace {

using kavo::DoubleToText;
using kavo::DoubleToTextByRuntime;
using kavo::TextToDouble;
using kavo::TextToDoubleByRuntime;
using numbertests::InFreshProcessWithLocale;

// Comparing bit patterns tells -0.0 from 0.0 and lets a NaN match itself; == would do neither.
std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// Doubles where a direct conversion could part from the runtime's: signed
// zeros, the subnormals and their edge, the ends of the range, powers of
// two (whose lower neighbour is closer), 15- to 17-digit numbers, numbers
// whose 15-digit text reads back and ones whose does not.
std::vector<double> CornerDoubles()
{
    using limits = std::numeric_limits<double>;
    std::vector<double> values = {0.0,
                                  -0.0,
                                  limits::denorm_min(),
                                  -limits::denorm_min(),
                                  limits::min(),
                                  std::nextafter(limits::min(), 0.0),
                                  limits::max(),
                                  -limits::max(),
                                  limits::epsilon(),
                                  0.1,
                                  0.1 + 0.2,
                                  1.0 / 3.0,
                                  2.0 / 3.0,
                                  1e15,
                                  1e16,
                                  1e17,
                                  1e21,
                                  1e22,
                                  1e23,
                                  123456789012345678.0,
                                  9007199254740993.0,
                                  5e-324,
                                  1e-5,
                                  1e-4,
                                  123456.789,
                                  -1250.0};
    // The exponents run from -1074 to 1019, so the upper neighbour stays finite. At -1074 the
    // power is the smallest subnormal and its lower neighbour is 0.0.
    for (int exponent = -1074; exponent <= 1023; exponent += 7) {
        const double power = std::ldexp(1.0, exponent);
        values.push_back(power);
        values.push_back(std::nextafter(power, 0.0));
        values.push_back(std::nextafter(power, limits::infinity()));
    }
    return values;
}

std::vector<double> RandomDoubles(std::size_t count)
{
    // The fixed seed repeats the same values on every run. Random bits spread the values over all
    // exponents; patterns that are infinite or NaN are dropped and drawn again.
    std::mt19937_64 bits(7);
    std::vector<double> values;
    while (values.size() < count) {
        const double value = std::bit_cast<double>(bits());
        if (std::isfinite(value))
            values.push_back(value);
    }
    return values;
}

void ExpectSameTexts(const std::vector<double>& values)
{
    for (const double value : values) {
        ASSERT_EQ(DoubleToTextByRuntime(value), DoubleToText(value)) << std::hexfloat << value;
        BString text;
        ASSERT_EQ(S_OK, kavo::DoubleToBstr(value, text.put()));
        ASSERT_EQ(DoubleToText(value), text.view());
    }
}

// Reads the text both ways; both must agree on whether it is a number and
// on the bits.
void ExpectSameReading(std::wstring_view text)
{
    // Both outputs start from the same value, so the comparison of bits also holds for a refused
    // text: a reader that changes its output on failure must do so exactly as the other does.
    double direct = -7.0;
    double runtime = -7.0;
    const bool directRead = TextToDouble(text, direct);
    const bool runtimeRead = TextToDoubleByRuntime(text, runtime);
    ASSERT_EQ(runtimeRead, directRead) << std::wstring(text).c_str();
    ASSERT_EQ(Bits(runtime), Bits(direct)) << std::wstring(text).c_str();
}

// Several entries sit beside a rounding boundary. 2.4703282292062327e-324 is just under half the
// smallest subnormal and 2.4703282292062328e-324 just over, so they round to zero and to that
// subnormal. 1.7976931348623158e308 still rounds to the largest double, while the one ending in 9
// overflows. The last text lies just above the midpoint of two doubles, so dropping its final
// digit would change the rounding.
const wchar_t* const kCornerTexts[] = {
    L"2.5", L"2,5", L"1,2,3", L"1,5.7", L"-3.25e2", L"+4", L"+-4", L"-+4", L"--1", L"-", L"+", L"", L" ", L"\t\n 42abc",
    L"7 8", L".5", L"-.5", L".", L".e5", L"e5", L"1e", L"1e+", L"1e-", L"1E5", L"1e5e3", L"1.2.3", L"0x10", L"-0x1p3",
    L"0x", L"0xg", L"0X1.8", L"inf", L"-Infinity", L"nan", L"NaN", L"-nan", L"nan(123)", L"nonsense", L"1e999",
    L"-1e999", L"1e-400", L"2.4703282292062327e-324", L"2.4703282292062328e-324", L"4.9406564584124654e-324",
    L"1e-310", L"1.7976931348623158e308", L"1.7976931348623159e308", L"0e99999", L"-0", L"00000000001.5",
    L"12\u00A034", L"\u00A012", L"\u0663", L"1\u066B5", L"3\u2212", L"\u22123",
    L"0.1000000000000000055511151231257827021181583404541015625",
    L"9007199254740993.000000000000000000000000000000000000000000001",
};

// --- Printing -----------------------------------------------------------------

TEST(NumberTextTest, PrintsWhatTheRuntimesRuleGivesForCornersAndRandomDoubles)
{
    ExpectSameTexts(CornerDoubles());
    ExpectSameTexts(RandomDoubles(20000));
}

// The variant's 15-digit text stands when it reads back to the same double. 0.1 + 0.2 gives "0.3"
// there, which is another double, so the 17-digit text is written. The exponent shows which way
// was taken: "E" from the variant, "e" from the exact text.
TEST(NumberTextTest, PrintsTheVariantTextOrTheShortestExactOne)
{
    const struct {
        double value;
        const wchar_t* text;
    } cases[] = {
        {-0.0, L"-0"},
        {1e20, L"1E+20"},
        {1e-5, L"1E-05"},
        {0.1 + 0.2, L"0.30000000000000004"},
        {123456789012345678.0, L"1.2345678901234568e+17"},
        {std::numeric_limits<double>::denorm_min(), L"4.94065645841247E-324"},
        {std::numeric_limits<double>::max(), L"1.7976931348623157e+308"},
        {std::numeric_limits<double>::infinity(), L"NaN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, DoubleToText(c.value)) << c.value;
    EXPECT_EQ(E_POINTER, kavo::DoubleToBstr(1.0, nullptr));
}

TEST(NumberTextTest, DecimalCommaUserLocalePrintsAsTheRuntimesRuleDoes)
{
    // A fatal failure inside the helpers returns only from the helper, so the reset further down
    // is still reached and later tests don't inherit this locale.
    SetUserDefaultLocaleForTests(0x0407);
    ExpectSameTexts(CornerDoubles());
    ExpectSameTexts(RandomDoubles(2000));
    // The variant's "2,5" does not read back: the exact text is written.
    EXPECT_EQ(L"2.5", DoubleToText(2.5));
    EXPECT_EQ(L"-1250", DoubleToText(-1250.0));
    SetUserDefaultLocaleForTests(0);
    EXPECT_EQ(L"2.5", DoubleToText(2.5));
}

// A program whose C++ locale writes numbers with a comma and grouping: the
// stream's texts no longer read back, so the variant's text stands.
TEST(NumberTextTest, AProgramLocaleThatGroupsDigitsKeepsTheRuntimesAnswers)
{
    struct Grouping : std::numpunct<wchar_t> {
        wchar_t do_decimal_point() const override { return L','; }
        wchar_t do_thousands_sep() const override { return L'.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The locale object owns the facet and deletes it, so there is no delete here. The "\3" above
    // is the number three, not the digit character: groups of three.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Grouping));
    // All texts are made before the old locale returns and are checked after it, so that failure
    // messages are not written with the grouping.
    const std::wstring sum = DoubleToText(0.1 + 0.2);
    const std::wstring third = DoubleToText(1.0 / 3.0);
    const std::wstring runtimeSum = DoubleToTextByRuntime(0.1 + 0.2);
    std::locale::global(previous);
    EXPECT_EQ(L"0.3", sum);
    EXPECT_EQ(runtimeSum, sum);
    EXPECT_EQ(L"0.333333333333333", third);
}

// --- Reading ------------------------------------------------------------------

TEST(NumberTextTest, ReadsCornerTextsAsTheRuntimeDoes)
{
    for (const wchar_t* text : kCornerTexts)
        ExpectSameReading(text);
    // An embedded null character ends the runtime's reading.
    ExpectSameReading(std::wstring_view(L"12\0" L"34", 5));
    ExpectSameReading(std::wstring(300, L'1') + L",5");
    // The digits alone are far below the smallest double and the exponent alone is past the
    // largest, yet together they make 1e-401 times 1e400, which is 0.1.
    ExpectSameReading(L"0." + std::wstring(400, L'0') + L"1e400");
}

TEST(NumberTextTest, ReadsPrintedAndRandomTextsAsTheRuntimeDoes)
{
    for (const double value : RandomDoubles(5000)) {
        const std::wstring text = DoubleToText(value);
        ExpectSameReading(text);
        double read = 0.0;
        ASSERT_TRUE(TextToDouble(text, read));
        // Beyond agreeing with the runtime, printing must lose nothing: the text has to give back
        // the very same double.
        ASSERT_EQ(Bits(value), Bits(read)) << text.c_str();
    }
    // Texts over the characters a number is made of, and some that end one.
    constexpr wchar_t kAlphabet[] = L"0123456789.,eE+- x\tinfa";
    std::mt19937 random(11);
    // Both bounds are inclusive and std::size counts the terminating null, so the last index is
    // the size less two. A length of zero is allowed below, which brings in the empty text.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kAlphabet) - 2);
    std::uniform_int_distribution<std::size_t> length(0, 12);
    for (int i = 0; i < 20000; ++i) {
        std::wstring text(length(random), L' ');
        for (wchar_t& c : text)
            c = kAlphabet[pick(random)];
        ExpectSameReading(text);
    }
}

TEST(NumberTextTest, DecimalCommaLocaleReadsAsTheRuntimeDoes)
{
    InFreshProcessWithLocale(0x0407, [] {
        for (const wchar_t* text : kCornerTexts)
            ExpectSameReading(text);
        // With a decimal comma the dot ends the number: "7.25" is still accepted, as 7, and the
        // rest is ignored.
        double value = 0.0;
        ASSERT_TRUE(TextToDouble(L"7.25", value));
        EXPECT_EQ(7.0, value);
    });
}

} // namespace
