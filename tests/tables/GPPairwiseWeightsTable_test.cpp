/*
 * Checks the pairwise weights table as a value: reading and printing its text form, calculating
 * weights, editing variables and comparisons, and its stream, XML and copied forms. Contents are
 * compared as short texts, where a variable shows as name, value and weight and a comparison as
 * two names and a number. Variables and comparisons are held separately, so a table can have
 * variables and no comparisons, or comparisons of names that are no longer variables. Many tests
 * start from a table that is already filled, to show what is replaced, emptied or kept.
 */
#include "PairwiseFixture.h"

#include "com/locale.h"
#include "support/DecimalComma.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "support/ValueProbes.h"
#include "values/GPDouble.h"
#include "values/GPString.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <locale>

namespace pairwise_test {
namespace {

using kavo::testing::LoadFrom;
using kavo::testing::SavedBytes;
using teststreams::Bytes;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The matrix rows and the weights CalculateWeights hands out.
struct Calculation {
    HRESULT status = E_FAIL;
    std::vector<std::vector<double>> matrix;
    std::vector<double> weights;
};

// Runs the calculation and unpacks the COM arrays. The checks are EXPECT because ASSERT needs a
// function that returns void. After a failure both arrays must be null, and the result holds
// nothing but the status.
Calculation Calculate(IGPPairwiseWeightsTable* table)
{
    Calculation result;
    ComPtr<IArray> rows;
    ComPtr<IDoubleArray> weights;
    result.status = table->CalculateWeights(rows.put(), weights.put());
    if (FAILED(result.status)) {
        EXPECT_FALSE(rows);
        EXPECT_FALSE(weights);
        return result;
    }
    LONG count = 0;
    EXPECT_EQ(S_OK, rows->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> row;
        EXPECT_EQ(S_OK, rows->get_Element(i, row.put()));
        // A row is handed out as a plain IUnknown and has to be asked for its array of doubles.
        result.matrix.push_back(PairwiseTest::Numbers(QueryAs<IDoubleArray>(row.get()).get()));
    }
    result.weights = PairwiseTest::Numbers(weights.get());
    return result;
}

void ExpectNear(const std::vector<double>& expected, const std::vector<double>& actual, double tolerance)
{
    // The sizes must agree before the loop indexes both vectors. A tolerance of 0 asks for exactly
    // equal numbers.
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "at " << i;
}

// Not a plain read: for variables without comparisons GetAsText also stores the equal comparisons
// it prints, so calling this can make a later calculation succeed.
std::wstring TextForm(IGPPairwiseWeightsTable* table)
{
    BString text;
    EXPECT_EQ(S_OK, QueryAs<IGPValue>(table)->GetAsText(text.put()));
    return text.str();
}

class PairwiseValueTest : public PairwiseTest {};

TEST_F(PairwiseValueTest, TheTextFormGivesTheReciprocalMatrixAndTheWeights)
{
    auto table = TableOf(L"Variables A B 3; A C 5; B C 2");
    EXPECT_EQ(0, Status(table.get()));
    EXPECT_EQ(L"A 1 1; B 1 1; C 1 1", Variables(table.get()));
    EXPECT_EQ(L"A B 3; A C 5; B C 2", Comparisons(table.get()));

    const Calculation result = Calculate(table.get());
    ASSERT_EQ(S_OK, result.status);
    ASSERT_EQ(3u, result.matrix.size());
    // Each comparison fills two cells: A over B 3 puts 3 in row A and 1/3 in row B. The diagonal
    // is 1.
    ExpectNear({1, 3, 5}, result.matrix[0], 1e-15);
    ExpectNear({1.0 / 3, 1, 2}, result.matrix[1], 1e-15);
    ExpectNear({0.2, 0.5, 1}, result.matrix[2], 1e-15);
    // These can be checked by hand with the geometric means of the rows. The cube roots of 15, 2/3
    // and 0.1 are 2.466, 0.874 and 0.464, their sum is 3.804, and dividing by it gives 0.648,
    // 0.230 and 0.122.
    ExpectNear({0.648, 0.230, 0.122}, result.weights, 5e-4);
    EXPECT_NEAR(1.0, result.weights[0] + result.weights[1] + result.weights[2], 1e-12);
    // The weights the variables were given stay as they were.
    EXPECT_EQ(L"A 1 1; B 1 1; C 1 1", Variables(table.get()));

    EXPECT_EQ(L"A B 3; A C 5; B C 0.5", Comparisons(TableOf(L"Variables A B 3; A C 5; B C 1/2").get()));
}

// Each reading starts from a table that holds P over Q 2: the failures that
// empty it, those that keep it, and the texts that are read.
TEST_F(PairwiseValueTest, TextReadingsSetTheStatusAndEmptyOrKeepTheTable)
{
    struct Case {
        const wchar_t* text;
        LONG status;
        const wchar_t* variables;
        const wchar_t* comparisons;
    };
    // A variable compared with itself gives -4 and a malformed item or number -3; both empty the
    // table. A text that does not begin with the word Variables gives -2 and an empty one -6, and
    // both keep P over Q 2. Fractions must come out finite, so 1/0 and 1e300/1e-300 are refused,
    // yet a plain -1 is read. A weights list decides the variables: the item "A 1 extra" is passed
    // over, so only B remains, while the comparison A over B stays.
    const Case cases[] = {
        {L"Variables A A 3", -4, L"", L""},
        {L"Variables A B", -3, L"", L""},
        {L"Variables A B x; Weights A 1", -3, L"", L""},
        {L"Variables A B 3; C", -3, L"", L""},
        {L"Variables A B 2; Weights A x", -3, L"", L""},
        // The invariant form: a comma is no decimal separator, nor are
        // blanks, signs alone, hexadecimal or words numbers.
        {L"Variables A B 1,5", -3, L"", L""},
        {L"Variables A B 0x10", -3, L"", L""},
        {L"Variables A B inf", -3, L"", L""},
        {L"Variables A B 1/", -3, L"", L""},
        {L"Variables A B 1/2/3", -3, L"", L""},
        {L"Variables A B 1/0", -3, L"", L""},
        {L"Variables A B 0/0", -3, L"", L""},
        {L"Variables A B 1e300/1e-300", -3, L"", L""},
        {L"A B 3", -2, L"P 1 1; Q 1 1", L"P Q 2"},
        {L"xVariables A B 3", -2, L"P 1 1; Q 1 1", L"P Q 2"},
        {L"", -6, L"P 1 1; Q 1 1", L"P Q 2"},
        {L"Variables A B 2; Weights A 0.7; B 0.3; A 0.5;", 0, L"A 1 0.7; B 1 0.3", L"A B 2"},
        {L"Variables\r\nA B 2.5e1;\nA#C -1; B C +.5;;", 0, L"A 1 1; B 1 1; C 1 1", L"A B 25; A C -1; B C 0.5"},
        {L"Variables A B 3 ; Weights A 1 extra; B 2", 0, L"B 1 2", L"A B 3"},
        {L"Variables", 0, L"", L""},
    };
    for (const Case& c : cases) {
        // A new table for each case, so that contents kept from one case cannot pass for the
        // result of the next.
        auto table = TableOf(L"Variables P Q 2");
        EXPECT_EQ(c.status, Read(table.get(), c.text)) << c.text;
        EXPECT_EQ(c.variables, Variables(table.get())) << c.text;
        EXPECT_EQ(c.comparisons, Comparisons(table.get())) << c.text;
        EXPECT_EQ(L"", ErrorArgument(table.get())) << c.text;
    }
}

TEST_F(PairwiseValueTest, ComparisonsAreTakenByPairInEitherOrientation)
{
    struct Case {
        std::vector<std::wstring> first;
        std::vector<std::wstring> second;
        std::vector<double> values;
        HRESULT status;
        std::vector<double> firstRow;
    };
    // In the first case C over B 0.5 counts as B over C 2, and B over A 1/3 as A over B 3, which
    // gives the matrix of 3, 5 and 2 again. In the last case 1e-320 is positive and finite, but
    // its reciprocal overflows a double, so it is refused as well.
    const Case cases[] = {
        // Reversed comparisons count with their reciprocals, in any order.
        {{L"C", L"B", L"A"}, {L"B", L"A", L"C"}, {0.5, 1.0 / 3, 5}, S_OK, {1, 3, 5}},
        // The first comparison of a pair holds; names of no variable and
        // a variable compared with itself are passed over.
        {{L"A", L"B", L"X", L"A", L"A", L"B", L"A"}, {L"B", L"A", L"A", L"A", L"C", L"C", L"C"}, {3, 7, 0, 0, 5, 2, 9},
         S_OK, {1, 3, 5}},
        // A pair without a comparison, or a comparison that is no positive
        // finite number, gives no weights.
        {{L"A", L"A"}, {L"B", L"C"}, {3, 5}, E_FAIL, {}},
        {{L"A", L"A", L"B"}, {L"B", L"C", L"C"}, {3, 0, 2}, E_FAIL, {}},
        {{L"A", L"A", L"B"}, {L"B", L"C", L"C"}, {3, -5, 2}, E_FAIL, {}},
        {{L"A", L"A", L"B"}, {L"B", L"C", L"C"}, {3, kNaN, 2}, E_FAIL, {}},
        {{L"A", L"A", L"B"}, {L"B", L"C", L"C"}, {3, kInfinity, 2}, E_FAIL, {}},
        {{L"A", L"A", L"B"}, {L"B", L"C", L"C"}, {3, 1e-320, 2}, E_FAIL, {}},
    };
    for (const Case& c : cases) {
        // The table starts with an equal comparison for each pair. SetComparisons replaces them
        // all, so the case that leaves out B over C fails instead of falling back on the old 1.
        auto table = TableOf(L"Variables A B 1; A C 1; B C 1");
        ASSERT_EQ(S_OK, table->SetComparisons(Strings(c.first).get(), Strings(c.second).get(), Doubles(c.values).get()));
        const Calculation result = Calculate(table.get());
        EXPECT_EQ(c.status, result.status);
        if (SUCCEEDED(result.status) && !result.matrix.empty()) {
            ExpectNear(c.firstRow, result.matrix[0], 1e-15);
            ExpectNear({0.648, 0.230, 0.122}, result.weights, 5e-4);
        }
    }

    // Of two comparisons of one pair the first is read, and only it is
    // tested: the second may be any number.
    for (const double ignored : {3.0, 0.0, -1.0, kNaN, kInfinity}) {
        auto two = NewTable();
        ASSERT_EQ(S_OK, two->SetVariablesAndWeights(Strings({L"A", L"B"}).get(), Doubles({1, 1}).get()));
        // The second comparison is the same pair turned round, B over A. Only the 2 of A over B
        // may reach the matrix, as 2 and 1/2.
        ASSERT_EQ(S_OK, two->SetComparisons(Strings({L"A", L"B"}).get(), Strings({L"B", L"A"}).get(),
                                            Doubles({2, ignored}).get()));
        const Calculation result = Calculate(two.get());
        ASSERT_EQ(S_OK, result.status) << ignored;
        // Tolerance 0 is possible because 2 and 0.5 are exact in binary.
        ExpectNear({1, 2}, result.matrix[0], 0);
        ExpectNear({0.5, 1}, result.matrix[1], 0);
    }
    EXPECT_EQ(S_OK, Calculate(TableOf(L"Variables A B 3; B A 0").get()).status);

    // One variable, or variables without comparisons, give nothing.
    auto one = NewTable();
    ASSERT_EQ(S_OK, one->AddVariable(BString(L"A").get(), BString(L"1").get()));
    EXPECT_EQ(E_FAIL, Calculate(one.get()).status);
    ASSERT_EQ(S_OK, one->AddVariable(BString(L"B").get(), BString(L"1").get()));
    EXPECT_EQ(E_FAIL, Calculate(one.get()).status);
    // This table would fail with E_FAIL anyway, so E_POINTER shows that the arguments are checked
    // first.
    EXPECT_EQ(E_POINTER, one->CalculateWeights(nullptr, nullptr));
}

TEST_F(PairwiseValueTest, TheTextFormReadsBackAndStoresTheComparisonsItPrints)
{
    auto table = NewTable();
    // A pointer that is not null and not a string. Finding null afterwards proves that GetAsText
    // wrote to it for an empty table; it must not be used as text.
    BSTR untouched = reinterpret_cast<BSTR>(&untouched);
    ASSERT_EQ(S_OK, QueryAs<IGPValue>(table.get())->GetAsText(&untouched));
    EXPECT_EQ(nullptr, untouched);

    ASSERT_EQ(S_OK, table->SetVariablesAndWeights(Strings({L"A", L"B"}).get(), Doubles({0.25, 0.75}).get()));
    EXPECT_EQ(E_FAIL, Calculate(table.get()).status);
    // Comparisons print with 17 decimals and weights with 6. The two variables had no comparison,
    // so the pair prints as 1.
    EXPECT_EQ(L"Variables A B 1.00000000000000000; Weights A 0.250000; B 0.750000; ", TextForm(table.get()));
    // The comparison printed is held now.
    EXPECT_EQ(S_OK, Calculate(table.get()).status);

    auto source = TableOf(L"Variables A B 3; A C 5; B C 1/3; Weights A 0.6; B 0.3; C 0.1");
    const std::wstring text = TextForm(source.get());
    EXPECT_EQ(L"Variables A B 3.00000000000000000; A C 5.00000000000000000; B C 0.33333333333333331; "
              L"Weights A 0.600000; B 0.300000; C 0.100000; ",
              text);
    // Printing 1/3 as 0.33333333333333331 is enough to read back the same double. The weights
    // survive because they have no more than six decimals.
    auto again = TableOf(text);
    EXPECT_EQ(0, Status(again.get()));
    EXPECT_EQ(Variables(source.get()), Variables(again.get()));
    EXPECT_EQ(Comparisons(source.get()), Comparisons(again.get()));
}

// Numbers print and read in one form whatever the program's locale and the
// user's, so a text written under a decimal comma reads back the same.
TEST_F(PairwiseValueTest, PrintThenReadUnderADecimalCommaLocale)
{
    std::wstring text;
    std::wstring variables;
    std::wstring comparisons;
    {
        // The texts are made while this object lives and checked after the block. 1234.5 would
        // show a decimal comma and a thousands separator alike.
        const DecimalCommaLocale comma;
        auto source = TableOf(L"Variables A B 1234.5; A C 0.125; B C 2; Weights A 1000.5; B 2; C 3");
        text = TextForm(source.get());
        auto again = TableOf(text);
        variables = Variables(again.get());
        comparisons = Comparisons(again.get());
    }

    EXPECT_NE(std::wstring::npos, text.find(L"A B 1234.50000000000000000; A C 0.12500000000000000;"));
    EXPECT_NE(std::wstring::npos, text.find(L"Weights A 1000.500000;"));
    EXPECT_EQ(L"A 1 1000.5; B 1 2; C 1 3", variables);
    EXPECT_EQ(L"A B 1234.5; A C 0.125; B C 2", comparisons);
}

TEST_F(PairwiseValueTest, VariablesAreAddedRemovedAndSetWithTheirWeights)
{
    auto table = NewTable();
    EXPECT_EQ(E_FAIL, table->AddVariable(BString(L"").get(), BString(L"1").get()));
    EXPECT_EQ(E_FAIL, table->AddVariable(BString(L"A").get(), nullptr));
    EXPECT_EQ(E_FAIL, table->AddVariable(BString(L"A").get(), BString(L"heavy").get()));
    // The number at the start of the text is taken and the rest ignored. It becomes both the value
    // and the weight.
    EXPECT_EQ(S_OK, table->AddVariable(BString(L"A").get(), BString(L" 2.5kg").get()));
    // A name already held succeeds before its weight matters, so even "heavy" passes and A keeps
    // 2.5.
    EXPECT_EQ(S_OK, table->AddVariable(BString(L"A").get(), BString(L"heavy").get()));
    EXPECT_EQ(L"A 2.5 2.5", Variables(table.get()));
    VARIANT_BOOL held = VARIANT_FALSE;
    EXPECT_EQ(S_OK, table->HasVariable(BString(L"a").get(), &held));
    EXPECT_EQ(VARIANT_FALSE, held);
    EXPECT_EQ(E_POINTER, table->HasVariable(BString(L"A").get(), nullptr));

    // A later item of a name replaces its weight and keeps its place and
    // value; comparisons are kept only in their own orientation.
    ASSERT_EQ(S_OK, table->SetComparisons(Strings({L"A", L"C"}).get(), Strings({L"B", L"A"}).get(), Doubles({3, 4}).get()));
    // B comes without a weight and starts at 1; the later "B,7" changes its weight and not its
    // value. The comparisons are then rebuilt in the order of the variables: A over B keeps 3, but
    // C over A 4 does not count for A over C, which becomes 1 like the new pair B over C.
    ASSERT_EQ(S_OK, table->SetVariables(Strings({L"A,2", L"B", L"C,0.5", L"B,7"}).get()));
    EXPECT_EQ(L"A 2 2; B 1 7; C 0.5 0.5", Variables(table.get()));
    EXPECT_EQ(L"A B 3; A C 1; B C 1", Comparisons(table.get()));

    // An item that cannot be read changes nothing.
    EXPECT_EQ(E_FAIL, table->SetVariables(Strings({L"X,1", L"Y,many"}).get()));
    EXPECT_EQ(E_FAIL, table->SetVariables(Strings({L",1"}).get()));
    EXPECT_EQ(E_FAIL, table->SetVariables(nullptr));
    EXPECT_EQ(L"A 2 2; B 1 7; C 0.5 0.5", Variables(table.get()));

    // The first of a repeated name holds; the comparisons stay as they were.
    ASSERT_EQ(S_OK, table->SetVariablesAndWeights(Strings({L"B", L"D", L"B"}).get(), Doubles({0.4, 0.6, 9}).get()));
    EXPECT_EQ(L"B 1 0.4; D 1 0.6", Variables(table.get()));
    EXPECT_EQ(L"A B 3; A C 1; B C 1", Comparisons(table.get()));
    // Lists of different lengths are refused, here and in SetComparisons.
    EXPECT_EQ(E_FAIL, table->SetVariablesAndWeights(Strings({L"B"}).get(), Doubles({}).get()));
    EXPECT_EQ(E_FAIL, table->SetComparisons(Strings({L"B"}).get(), Strings({}).get(), Doubles({1}).get()));

    EXPECT_EQ(S_OK, table->RemoveVariable(BString(L"B").get()));
    EXPECT_EQ(S_OK, table->RemoveVariable(BString(L"nothing").get()));
    EXPECT_EQ(L"D 1 0.6", Variables(table.get()));

    // Emptying keeps the status, the error argument and the Valid flag.
    Read(table.get(), L"Variables A A 1");
    ASSERT_EQ(S_OK, table->put_Valid(VARIANT_FALSE));
    ASSERT_EQ(S_OK, table->AddVariable(BString(L"E").get(), BString(L"1").get()));
    ASSERT_EQ(S_OK, QueryAs<IGPValue>(table.get())->Empty());
    EXPECT_TRUE(kavo::testing::IsEmptyValue(table.get()));
    EXPECT_EQ(-4, Status(table.get()));
    VARIANT_BOOL valid = VARIANT_TRUE;
    EXPECT_EQ(S_OK, table->get_Valid(&valid));
    EXPECT_EQ(VARIANT_FALSE, valid);
}

// A name's stored block, with zero units to spare when asked.
Bytes Name(const std::u16string& name, std::size_t extraZeros = 0)
{
    Bytes bytes;
    // The size counts bytes: two for each UTF-16 unit and four zero bytes at the end. "A" gives 6,
    // stored as 06 00 00 00 41 00 00 00 00 00, and three extra zero units make it 12.
    const auto size = static_cast<std::uint32_t>(2 * name.size() + 4 + 2 * extraZeros);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<unsigned char>(size >> (8 * i)));
    for (char16_t unit : name) {
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    bytes.insert(bytes.end(), 4 + 2 * extraZeros, 0);
    return bytes;
}

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

template <class T>
void AppendNumber(Bytes& to, T value)
{
    // The type decides the width: a status takes two bytes, a count four and a double eight. The
    // bytes go in as they lie in memory, so a caller has to name the stored type when a literal
    // has another one.
    const std::size_t at = to.size();
    to.resize(at + sizeof(T));
    std::memcpy(to.data() + at, &value, sizeof(T));
}

// Version 1, the base's part (version 1, not empty), the status.
Bytes Header(std::int16_t status)
{
    // Eight bytes with the status. The first is the low byte of the version, which the refusal of
    // a newer version relies on.
    Bytes bytes{1, 0, 1, 0, 0, 0};
    AppendNumber(bytes, status);
    return bytes;
}

TEST_F(PairwiseValueTest, StreamFormHoldsNamesEntriesComparisonsAndStatus)
{
    auto table = NewTable();
    ASSERT_EQ(S_OK, table->AddVariable(BString(L"A").get(), BString(L"2").get()));
    ASSERT_EQ(S_OK, table->AddVariable(BString(L"\U0001F600").get(), BString(L"1").get()));
    // This sets the values back to 1, so the 2 given to A above does not appear in the bytes
    // expected below.
    ASSERT_EQ(S_OK, table->SetVariablesAndWeights(Strings({L"A", L"\U0001F600"}).get(), Doubles({0.5, 1}).get()));
    ASSERT_EQ(S_OK, table->SetComparisons(Strings({L"\U0001F600"}).get(), Strings({L"A"}).get(), Doubles({4}).get()));

    // Three counted lists follow the header: the names, the entries of name, value and weight, and
    // the comparisons of two names and a number. The second name is one character but two UTF-16
    // units, so its block has size 8.
    Bytes expected = Header(0);
    AppendNumber<std::uint32_t>(expected, 2);
    Append(expected, Name(u"A"));
    Append(expected, Name(u"\U0001F600"));
    AppendNumber<std::uint32_t>(expected, 2);
    Append(expected, Name(u"A"));
    AppendNumber(expected, 1.0);
    AppendNumber(expected, 0.5);
    Append(expected, Name(u"\U0001F600"));
    AppendNumber(expected, 1.0);
    AppendNumber(expected, 1.0);
    AppendNumber<std::uint32_t>(expected, 1);
    Append(expected, Name(u"\U0001F600"));
    Append(expected, Name(u"A"));
    AppendNumber(expected, 4.0);
    EXPECT_EQ(expected, SavedBytes(table.get()));

    // Names end at their first zero unit; a repeated name is taken once,
    // its first entry holds, an entry of no variable is passed over.
    Bytes stored = Header(-3);
    AppendNumber<std::uint32_t>(stored, 3);
    Append(stored, Name(u"A", 3));
    Append(stored, Name(u"B"));
    Append(stored, Name(u"A"));
    AppendNumber<std::uint32_t>(stored, 3);
    for (const auto& [name, value] : {std::pair{u"B", 7.0}, {u"X", 8.0}, {u"B", 9.0}}) {
        Append(stored, Name(name));
        AppendNumber(stored, value);
        AppendNumber(stored, value / 10);
    }
    AppendNumber<std::uint32_t>(stored, 1);
    Append(stored, Name(u"A"));
    Append(stored, Name(u"B"));
    AppendNumber(stored, 2.0);
    auto loaded = TableOf(L"Variables P Q 2");
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), stored));
    EXPECT_EQ(L"A 1 1; B 7 0.7", Variables(loaded.get()));
    EXPECT_EQ(L"A B 2", Comparisons(loaded.get()));
    EXPECT_EQ(-3, Status(loaded.get()));
    // Load leaves the table unchanged in the sense of IsDirty, although its contents were
    // replaced.
    EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(loaded.get())->IsDirty());

    // What Save writes Load reads to an equal table.
    auto back = NewTable();
    ASSERT_EQ(S_OK, LoadFrom(back.get(), SavedBytes(table.get())));
    EXPECT_TRUE(kavo::testing::Equal(table.get(), back.get()));
}

TEST_F(PairwiseValueTest, LoadRefusesBlocksTheStreamCannotHoldAndClearsOnZeroCounts)
{
    // Zero counts clear what the table held.
    Bytes empty = Header(2);
    for (int i = 0; i < 3; ++i)
        AppendNumber<std::uint32_t>(empty, 0);
    auto table = TableOf(L"Variables P Q 2");
    ASSERT_EQ(S_OK, LoadFrom(table.get(), empty));
    EXPECT_EQ(L"", Variables(table.get()));
    EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(table.get())->IsDirty());
    EXPECT_EQ(2, Status(table.get()));

    // A name block that is odd, too short for its zero units, or longer
    // than the stream; a newer version.
    struct Case {
        const char* what;
        std::uint32_t size;
    };
    // Six bytes follow the size, so 6 would be a valid block. 0xFFFFFFF0 is even and has room for
    // the zero units, so it can be refused only by comparing it with what the stream still holds.
    for (const Case& c : {Case{"huge", 0xFFFFFFF0u}, Case{"odd", 5}, Case{"short", 2}, Case{"past the end", 8}}) {
        Bytes bytes = Header(0);
        AppendNumber<std::uint32_t>(bytes, 1);
        AppendNumber<std::uint32_t>(bytes, c.size);
        bytes.insert(bytes.end(), {'A', 0, 0, 0, 0, 0});
        EXPECT_EQ(E_FAIL, LoadFrom(NewTable().get(), bytes)) << c.what;
    }
    Bytes newer = Header(0);
    newer[0] = 2;
    EXPECT_EQ(E_FAIL, LoadFrom(NewTable().get(), newer));
    // A count larger than the stream's names fails at the first one
    // missing and keeps what was read.
    Bytes cut = Header(1);
    // Nothing may rely on the count alone: a million names are announced and one is present.
    AppendNumber<std::uint32_t>(cut, 1000000);
    Append(cut, Name(u"A"));
    auto partial = NewTable();
    EXPECT_TRUE(FAILED(LoadFrom(partial.get(), cut)));
    // A failed Load is not undone. The name read so far stays with value and weight 1, and the
    // table counts as changed.
    EXPECT_EQ(L"A 1 1", Variables(partial.get()));
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(partial.get())->IsDirty());
    EXPECT_EQ(E_POINTER, QueryAs<IPersistStream>(partial.get())->Load(nullptr));
}

// Everything the XML form carries, in one line: the variables, the
// comparisons as held, the status, the Valid flag and the error argument.
std::wstring Held(IGPPairwiseWeightsTable* table)
{
    // A plain table reads like "A 1 0.5; B 1 0.5 | A B 3 | 0 valid | ", with the error argument
    // after the last bar.
    VARIANT_BOOL valid = VARIANT_FALSE;
    EXPECT_EQ(S_OK, table->get_Valid(&valid));
    return PairwiseTest::Variables(table) + L" | " + PairwiseTest::Comparisons(table) + L" | " +
           std::to_wstring(PairwiseTest::Status(table)) + (valid ? L" valid | " : L" not valid | ") +
           PairwiseTest::ErrorArgument(table);
}

TEST_F(PairwiseValueTest, XmlFormHoldsEveryMemberAndReadsIntoAUsedTable)
{
    // Blanks separate the words of the text form, so names that contain them can travel only in
    // the explicit members.
    auto blanks = NewTable();
    ASSERT_EQ(S_OK, blanks->SetVariablesAndWeights(Strings({L"Land use", L"Slope"}).get(), Doubles({0.7, 0.3}).get()));
    ASSERT_EQ(S_OK, blanks->SetComparisons(Strings({L"Land use"}).get(), Strings({L"Slope"}).get(), Doubles({3}).get()));
    auto values = TableOf(L"Variables A B 3; A C 5; B C 2; Weights A 0.6; B 0.3; C 0.1");
    // D comes after the comparisons and has none, and its value 4 is not 1. The text form prints
    // weights but no values, so this too depends on the explicit members.
    ASSERT_EQ(S_OK, values->AddVariable(BString(L"D").get(), BString(L"4").get()));
    ASSERT_EQ(S_OK, values->put_Valid(VARIANT_FALSE));
    auto one = NewTable();
    ASSERT_EQ(S_OK, one->AddVariable(BString(L"A").get(), BString(L"2").get()));
    auto refused = TableOf(L"Variables A A 3");
    // The error argument as a document holds it.
    auto argued = NewTable();
    // The argument is put in by editing the XML, since the text used here leaves it empty. The
    // replacement runs from the start of the tag through the next bracket, so attributes in the
    // tag go with it.
    std::wstring arguedXml = kavo::testing::XmlOf(TableOf(L"Variables A B 2").get(), L"Value");
    const std::size_t at = arguedXml.find(L"<ErrorArgument");
    ASSERT_NE(std::wstring::npos, at);
    arguedXml.replace(at, arguedXml.find(L'>', at) - at + 1, L"<ErrorArgument>weights.csv</ErrorArgument>");
    ASSERT_EQ(S_OK, XmlDeserializeInto(arguedXml.c_str(), argued.get())) << arguedXml;
    EXPECT_EQ(L"weights.csv", ErrorArgument(argued.get()));

    struct Case {
        const char* label;
        IGPPairwiseWeightsTable* table;
    };
    for (const Case& c : {Case{"names with blanks", blanks.get()}, Case{"values and the Valid flag", values.get()},
                          Case{"one variable", one.get()}, Case{"a refused text", refused.get()},
                          Case{"an error argument", argued.get()}}) {
        SCOPED_TRACE(c.label);
        const std::wstring xml = kavo::testing::XmlOf(c.table, L"Value");
        auto fresh = NewTable();
        ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), fresh.get())) << xml;
        auto used = TableOf(L"Variables P Q 2; Weights P 0.5; Q 0.5");
        // The used table gets the opposite of the source's Valid flag, so a reader that left the
        // flag alone would be noticed.
        ASSERT_EQ(S_OK, used->put_Valid(c.table == values.get() ? VARIANT_TRUE : VARIANT_FALSE));
        ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), used.get())) << xml;
        for (IGPPairwiseWeightsTable* read : {fresh.get(), used.get()}) {
            EXPECT_EQ(Held(c.table), Held(read));
            // Equality is asked of both objects, since each runs its own comparison.
            EXPECT_TRUE(kavo::testing::Equal(c.table, read));
            EXPECT_TRUE(kavo::testing::Equal(read, c.table));
        }
        // The stream, too, reads into a used table.
        auto loaded = TableOf(L"Variables P Q 2");
        ASSERT_EQ(S_OK, LoadFrom(loaded.get(), SavedBytes(c.table)));
        EXPECT_EQ(Variables(c.table), Variables(loaded.get()));
        EXPECT_EQ(Comparisons(c.table), Comparisons(loaded.get()));
    }

    // "Text" stays for older readers: the text form of two or more
    // variables, and the status.
    const std::wstring xml = kavo::testing::XmlOf(TableOf(L"Variables A B 3; Weights A 0.5; B 0.5").get(), L"Value");
    EXPECT_NE(std::wstring::npos, xml.find(L"typens:GPPairwiseWeightsTable"));
    EXPECT_NE(std::wstring::npos,
              xml.find(L"<Text>Variables A B 3.00000000000000000; Weights A 0.500000; B 0.500000; </Text>"));
    EXPECT_NE(std::wstring::npos, xml.find(L"<ErrorState>0</ErrorState>"));
    // One variable makes no pair, so there is no text to write.
    EXPECT_EQ(std::wstring::npos, kavo::testing::XmlOf(one.get(), L"Value").find(L"<Text>"));
}

TEST_F(PairwiseValueTest, OlderDocumentsHoldOnlyTheTextAndTheStatus)
{
    // An element as older documents hold it: its members from "Valid" on
    // cut away.
    const auto older = [](IGPPairwiseWeightsTable* table) {
        std::wstring xml = kavo::testing::XmlOf(table, L"Value");
        // Depends on the order of the members: "Text" and "ErrorState" come before "Valid", and
        // whatever follows up to the closing tag is cut.
        const std::size_t from = xml.find(L"<Valid>");
        const std::size_t to = xml.rfind(L"</Value>");
        EXPECT_TRUE(from != std::wstring::npos && to != std::wstring::npos && from < to) << xml;
        // The EXPECT above does not stop the lambda, so this keeps erase from running with a
        // position that was not found.
        if (from != std::wstring::npos && to != std::wstring::npos && from < to)
            xml.erase(from, to - from);
        return xml;
    };
    auto source = TableOf(L"Variables A B 3; Weights A 0.5; B 0.5");
    auto read = TableOf(L"Variables P Q 2");
    // The source is valid, so Held can match only if a missing "Valid" sets the flag back to true.
    ASSERT_EQ(S_OK, read->put_Valid(VARIANT_FALSE));
    ASSERT_EQ(S_OK, XmlDeserializeInto(older(source.get()).c_str(), read.get()));
    EXPECT_EQ(Held(source.get()), Held(read.get()));

    // Without "Text" the value is empty; the status travels alone.
    auto refused = TableOf(L"Variables A A 3");
    ASSERT_EQ(S_OK, XmlDeserializeInto(older(refused.get()).c_str(), read.get()));
    EXPECT_EQ(L"", Variables(read.get()));
    EXPECT_EQ(-4, Status(read.get()));
    // An empty table writes no "Text", and its status is taken out as well, so the element gives
    // the reader neither. Reading it still empties the filled table.
    std::wstring bare = older(NewTable().get());
    bare.replace(bare.find(L"<ErrorState>0</ErrorState>"), std::wcslen(L"<ErrorState>0</ErrorState>"), L"");
    auto filled = TableOf(L"Variables P Q 2");
    ASSERT_EQ(S_OK, XmlDeserializeInto(bare.c_str(), filled.get()));
    EXPECT_TRUE(kavo::testing::IsEmptyValue(filled.get()));

    // A text, or an explicit member, that cannot be read changes nothing.
    std::wstring badText = older(source.get());
    // Only the three characters "A B" are replaced, which makes the comparison A over A.
    badText.replace(badText.find(L"A B 3.0"), 3, L"A A");
    std::wstring badNumber = kavo::testing::XmlOf(source.get(), L"Value");
    badNumber.replace(badNumber.find(L"<ComparisonValue>3"), std::wcslen(L"<ComparisonValue>3"), L"<ComparisonValue>x");
    std::wstring unpaired = kavo::testing::XmlOf(source.get(), L"Value");
    // The whole element is removed, leaving a second name and a number without a first name.
    unpaired.replace(unpaired.find(L"<ComparisonFirst>"), std::wcslen(L"<ComparisonFirst>A</ComparisonFirst>"), L"");
    for (const std::wstring& bad : {badText, badNumber, unpaired}) {
        auto kept = TableOf(L"Variables P Q 2");
        EXPECT_EQ(E_FAIL, XmlDeserializeInto(bad.c_str(), kept.get())) << bad;
        EXPECT_EQ(L"P Q 2", Comparisons(kept.get()));
    }
}

TEST_F(PairwiseValueTest, ACopyEqualsItsSourceAndComparesContents)
{
    auto source = TableOf(L"Variables A B 3; A C 5; B C 2; Weights A 0.6; B 0.3; C 0.1");
    ASSERT_EQ(S_OK, source->AddVariable(BString(L"D").get(), BString(L"4").get()));
    // A refused reading that keeps the contents gives the source a status other than 0, so that
    // copying the status can be seen.
    Read(source.get(), L"/nonexistent/weights.xls");
    ASSERT_EQ(S_OK, source->put_Valid(VARIANT_FALSE));

    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(source.get())->Clone(copy.put()));
    auto cloned = QueryAs<IGPPairwiseWeightsTable>(copy.get());
    EXPECT_TRUE(kavo::testing::Equal(source.get(), cloned.get()));
    EXPECT_TRUE(kavo::testing::Equal(cloned.get(), source.get()));
    EXPECT_EQ(L"A 1 0.6; B 1 0.3; C 1 0.1; D 4 4", Variables(cloned.get()));
    EXPECT_EQ(Status(source.get()), Status(cloned.get()));
    VARIANT_BOOL valid = VARIANT_TRUE;
    EXPECT_EQ(S_OK, cloned->get_Valid(&valid));
    EXPECT_EQ(VARIANT_FALSE, valid);

    // Comparisons are copied as held: none held stays none held.
    auto bare = NewTable();
    // This sets variables alone, so the source holds no comparisons and the copy must not invent
    // any.
    ASSERT_EQ(S_OK, bare->SetVariablesAndWeights(Strings({L"A", L"B"}).get(), Doubles({1, 1}).get()));
    auto target = TableOf(L"Variables P Q 2");
    ASSERT_EQ(S_OK, QueryAs<IClone>(target.get())->Assign(QueryAs<IClone>(bare.get()).get()));
    // Asked before Comparisons is read below, which shows the missing pair as A over B 1 although
    // the calculation finds none.
    EXPECT_EQ(E_FAIL, Calculate(target.get()).status);
    EXPECT_TRUE(kavo::testing::Equal(bare.get(), target.get()));
    EXPECT_TRUE(kavo::testing::Equal(target.get(), bare.get()));

    // Another kind is refused and changes nothing.
    auto text = kavo::testing::New<kavo::GPString, IClone>();
    // A value of another kind and a null source fail with different codes, and the target keeps
    // its contents after both.
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(target.get())->Assign(text.get()));
    EXPECT_EQ(E_POINTER, QueryAs<IClone>(target.get())->Assign(nullptr));
    EXPECT_EQ(L"A B 1", Comparisons(target.get()));

    // A weight, a value or a comparison that differs makes them unequal.
    for (const wchar_t* other : {L"Variables A B 3; A C 5; B C 2; Weights A 0.6; B 0.3; C 0.2",
                                 L"Variables A B 3; A C 5; B C 2.5; Weights A 0.6; B 0.3; C 0.1",
                                 L"Variables A B 3; B C 2; A C 5; Weights A 0.6; B 0.3; C 0.1"}) {
        auto near = TableOf(L"Variables A B 3; A C 5; B C 2; Weights A 0.6; B 0.3; C 0.1");
        EXPECT_TRUE(kavo::testing::Equal(near.get(), TableOf(L"Variables A B 3; A C 5; B C 2; Weights A 0.6; B 0.3; C 0.1").get()));
        EXPECT_FALSE(kavo::testing::Equal(near.get(), TableOf(other).get())) << other;
    }
    VARIANT_BOOL same = VARIANT_FALSE;
    auto self = QueryAs<IClone>(source.get());
    EXPECT_EQ(S_OK, self->IsIdentical(self.get(), &same));
    EXPECT_EQ(VARIANT_TRUE, same);
    EXPECT_EQ(E_POINTER, self->IsEqual(nullptr, &same));
    EXPECT_FALSE(kavo::testing::Equal(source.get(), text.get()));
}

TEST_F(PairwiseValueTest, TheValueTableViewIsFixed)
{
    auto table = TableOf(L"Variables A B 3; A C 5; B C 2");
    auto view = QueryAs<IGPValueTable>(table.get());
    ASSERT_TRUE(view);
    LONG count = 0;
    EXPECT_EQ(S_OK, view->get_DataTypeCount(&count));
    EXPECT_EQ(4, count);
    for (LONG index : {0, 1, 2, 3}) {
        ComPtr<IGPDataType> type;
        ASSERT_EQ(S_OK, view->get_DataType(index, type.put()));
        // The third column is a double and the others are strings, whereas the data type describes
        // every column asked for as a string.
        EXPECT_EQ(index == 2, static_cast<bool>(QueryAs<IGPDoubleType>(type.get()))) << index;
        EXPECT_EQ(index != 2, static_cast<bool>(QueryAs<IGPStringType>(type.get()))) << index;
    }
    EXPECT_EQ(S_OK, view->get_RecordCount(&count));
    EXPECT_EQ(3, count);

    ComPtr<IArray> record;
    // Record 7 lies past the count of 3 and is handed out all the same, so an index is no test of
    // how many records there are.
    ASSERT_EQ(S_OK, view->GetRecord(7, record.put()));
    ASSERT_EQ(S_OK, record->get_Count(&count));
    ASSERT_EQ(3, count);
    ComPtr<IUnknown> last;
    ASSERT_EQ(S_OK, record->get_Element(2, last.put()));
    EXPECT_EQ(L"C", kavo::testing::TextOf(last.get()));

    // Its writes change nothing.
    EXPECT_EQ(S_OK, view->AddRecord(record.get()));
    EXPECT_EQ(E_FAIL, view->AddRecord(nullptr));
    EXPECT_EQ(E_FAIL, view->InsertRecord(0, nullptr));
    EXPECT_EQ(S_OK, view->RemoveRecord(0));
    EXPECT_EQ(E_POINTER, view->RemoveValue(nullptr));
    ComPtr<IGPValue> cell;
    // GetValue succeeds without a cell, so callers have to test the pointer before using it.
    EXPECT_EQ(S_OK, view->GetValue(0, 0, cell.put()));
    EXPECT_FALSE(cell);
    EXPECT_EQ(L"A B 3; A C 5; B C 2", Comparisons(table.get()));

    // The value's identity: its interfaces and its data type.
    EXPECT_FALSE(QueryAs<IGPDescribe>(table.get()));
    EXPECT_TRUE(QueryAs<IPersist>(table.get()));
    ComPtr<IGPDataType> type;
    ASSERT_EQ(S_OK, QueryAs<IGPValue>(table.get())->get_DataType(type.put()));
    EXPECT_TRUE(QueryAs<IGPPairwiseWeightsTableType>(type.get()));
}

} // namespace
} // namespace pairwise_test
