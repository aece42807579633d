/*
 * Makes pairwise weights tables, has them read a text, and turns what they hold into short strings
 * that a test can compare in one line. A text goes in through Read, which then asks Status what
 * the table made of it; TableOf puts NewTable in front of that. The error helpers share
 * ErrorProperty, and the listing helpers share Numbers and NumberText. The helpers are static but
 * create objects by class identifier, so they need a live PairwiseTest, whose members hold the
 * class registrations.
 */
#include "PairwiseFixture.h"

#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "tables/GPPairwiseWeightsTableArrays.h"
#include "toolrunner/GPMessage.h"

#include <charconv>

namespace pairwise_test {
namespace {

using kavo::testing::ScopedClass;

// Without a property set the failure is recorded and the value is returned as constructed; callers
// therefore compare its vt with the type they expect.
Variant ErrorProperty(IGPPairwiseWeightsTable* table, const wchar_t* name)
{
    ComPtr<IPropertySet> properties;
    EXPECT_EQ(S_OK, table->GetErrorProperties(properties.put()));
    Variant value;
    if (properties) {
        EXPECT_EQ(S_OK, properties->GetProperty(BString(name).get(), value.put()));
    }
    return value;
}

} // namespace

std::wstring NumberText(double value)
{
    // With no precision given, to_chars writes the shortest digits that read back to the same
    // double, whatever the locale: 1.0 becomes "1" and 0.5 becomes "0.5". The result is plain
    // ASCII, so widening it char by char is enough.
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::wstring(buffer, end) : L"?";
}

PairwiseTest::PairwiseTest()
    : table_(kavo::CLSID_GPPairwiseWeightsTable, ScopedClass::Plain<kavo::GPPairwiseWeightsTable>()),
      type_(kavo::CLSID_GPPairwiseWeightsTableType, ScopedClass::Plain<kavo::GPPairwiseWeightsTableType>())
{
}

ComPtr<IGPPairwiseWeightsTable> PairwiseTest::NewTable()
{
    ComPtr<IGPPairwiseWeightsTable> table;
    EXPECT_EQ(S_OK, OxCreateInstance(kavo::CLSID_GPPairwiseWeightsTable, table));
    return table;
}

// A status other than zero is returned, not failed: the call and its message must report success
// even then, and the test judges the table's own status.
LONG PairwiseTest::Read(IGPPairwiseWeightsTable* table, const std::wstring& text)
{
    ComPtr<IGPMessage> message;
    EXPECT_EQ(S_OK, QueryAs<IGPValue>(table)->SetAsText(BString(text).get(), message.put()));
    // Starts at -1 so that a code which was never written cannot pass for 0.
    LONG code = -1;
    EXPECT_TRUE(message && message->get_ErrorCode(&code) == S_OK && code == 0);
    return Status(table);
}

ComPtr<IGPPairwiseWeightsTable> PairwiseTest::TableOf(const std::wstring& text)
{
    ComPtr<IGPPairwiseWeightsTable> table = NewTable();
    Read(table.get(), text);
    return table;
}

LONG PairwiseTest::Status(IGPPairwiseWeightsTable* table)
{
    const Variant state = ErrorProperty(table, L"ErrorState");
    EXPECT_EQ(VT_I2, state.get().vt);
    return state.get().iVal;
}

std::wstring PairwiseTest::ErrorArgument(IGPPairwiseWeightsTable* table)
{
    const Variant argument = ErrorProperty(table, L"ErrorArgs1");
    EXPECT_EQ(VT_BSTR, argument.get().vt);
    return std::wstring(BstrView(argument.get().bstrVal));
}

std::wstring PairwiseTest::Variables(IGPPairwiseWeightsTable* table)
{
    ComPtr<IStringArray> names, weightNames;
    ComPtr<IDoubleArray> values, weights;
    EXPECT_EQ(S_OK, table->GetVariables(names.put(), values.put()));
    EXPECT_EQ(S_OK, table->GetWeights(weightNames.put(), weights.put()));
    std::vector<std::wstring> nameList;
    EXPECT_EQ(S_OK, kavo::ReadStringArray(names.get(), nameList));
    const std::vector<double> valueList = Numbers(values.get());
    const std::vector<double> weightList = Numbers(weights.get());
    std::wstring text;
    // Entries are paired by position and the shortest list ends the text, so a list that could not
    // be read gives a shorter text instead of an overrun. Names a, b with values 1, 0.5 and
    // weights 0.75, 0.25 give "a 1 0.75; b 0.5 0.25".
    for (std::size_t i = 0; i < nameList.size() && i < valueList.size() && i < weightList.size(); ++i)
        text += (i ? L"; " : L"") + nameList[i] + L' ' + NumberText(valueList[i]) + L' ' + NumberText(weightList[i]);
    return text;
}

std::wstring PairwiseTest::Comparisons(IGPPairwiseWeightsTable* table)
{
    ComPtr<IStringArray> first, second;
    ComPtr<IDoubleArray> values;
    EXPECT_EQ(S_OK, table->GetComparisons(first.put(), second.put(), values.put()));
    std::vector<std::wstring> firstNames, secondNames;
    EXPECT_EQ(S_OK, kavo::ReadStringArray(first.get(), firstNames));
    EXPECT_EQ(S_OK, kavo::ReadStringArray(second.get(), secondNames));
    const std::vector<double> numbers = Numbers(values.get());
    std::wstring text;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        text += (i ? L"; " : L"") + firstNames[i] + L' ' + secondNames[i] + L' ' + NumberText(numbers[i]);
    return text;
}

ComPtr<IStringArray> PairwiseTest::Strings(const std::vector<std::wstring>& texts)
{
    ComPtr<IStringArray> array;
    EXPECT_EQ(S_OK, kavo::NewStringArray(texts, array.put()));
    return array;
}

ComPtr<IDoubleArray> PairwiseTest::Doubles(const std::vector<double>& values)
{
    ComPtr<IDoubleArray> array;
    EXPECT_EQ(S_OK, kavo::NewDoubleArray(values, array.put()));
    return array;
}

std::vector<double> PairwiseTest::Numbers(IDoubleArray* array)
{
    std::vector<double> values;
    EXPECT_EQ(S_OK, kavo::ReadDoubleArray(array, values));
    return values;
}

} // namespace pairwise_test
