/*
 * Checks the data type that goes with pairwise tables: its names, the values it creates, the XML
 * that describes a table to the dialog, and its verdicts on other types and values. The fixture
 * holds one type object, and the tests hand it tables built from the text form. The XML carries a
 * scale position for each comparison, and the mapping from comparison to position is tested
 * separately through SelectionPosition. The last test covers the value table description, which
 * ignores attempts to change it.
 */
#include "PairwiseFixture.h"

#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/UID.h"
#include "support/ValueProbes.h"
#include "toolrunner/GPMessage.h"
#include "values/GPDouble.h"
#include "values/GPString.h"

#include <cmath>
#include <limits>

namespace pairwise_test {
namespace {

using kavo::testing::New;
using kavo::testing::TextOf;

class PairwiseTypeTest : public PairwiseTest {
protected:
    ComPtr<IGPDataType> type_ = New<kavo::GPPairwiseWeightsTableType, IGPDataType>();

    // The value-support XML and its status.
    std::wstring SupportXml(IUnknown* value, HRESULT expected = S_OK)
    {
        BString xml;
        // The status is compared here and the text returned, so a refused value shows as an empty
        // string.
        EXPECT_EQ(expected, QueryAs<IGPValueUISupport>(type_.get())
                                ->GetValueSupportXML(QueryAs<IGPValue>(value).get(), type_.get(), xml.put()));
        return xml.str();
    }
};

TEST_F(PairwiseTypeTest, NamesItsKindWithItsOwnDisplayName)
{
    EXPECT_EQ(L"GPPairwiseWeightsTable", TextOf(type_.get(), &IGPDataType::get_Name));
    EXPECT_EQ(L"Pairwise Table", TextOf(type_.get(), &IGPDataType::get_DisplayName));
    EXPECT_EQ(L"SpatialDataTypes", TextOf(type_.get(), &IGPDataType::get_HelpFile));
    ComPtr<IGPValue> value;
    ASSERT_EQ(S_OK, type_->CreateValue(nullptr, value.put()));
    EXPECT_TRUE(QueryAs<IGPPairwiseWeightsTable>(value.get()));
    EXPECT_TRUE(QueryAs<IGPPairwiseWeightsTableType>(type_.get()));
    EXPECT_TRUE(QueryAs<IGPValueTableType>(type_.get()));
}

TEST_F(PairwiseTypeTest, TheDialogXmlShowsNamesValuesSelectionsAndValidity)
{
    auto table = TableOf(L"Variables A B 3; A C 5; B C 1/2");
    // There is one value for each variable and one selection for each comparison. Equal is
    // position 80, and each scale step moves it by 10: 3 gives 80 - 20 = 60, 5 gives 40, and 1/2
    // gives 90 on the other side.
    EXPECT_EQ(L"<pairwise-values><Comparison names='A;B;C' values='1.000000;1.000000;1.000000' "
              L"selections='60;40;90' valid='true'></Comparison></pairwise-values>",
              SupportXml(table.get()));
    ASSERT_EQ(S_OK, table->put_Valid(VARIANT_FALSE));
    EXPECT_NE(std::wstring::npos, SupportXml(table.get()).find(L"valid='false'"));

    // An empty table is valid whatever its flag.
    auto empty = NewTable();
    ASSERT_EQ(S_OK, empty->put_Valid(VARIANT_FALSE));
    EXPECT_EQ(L"<pairwise-values><Comparison names='' values='' selections='' valid='true'></Comparison>"
              L"</pairwise-values>",
              SupportXml(empty.get()));

    // Names are escaped; a table without comparisons shows equal ones.
    auto named = NewTable();
    // Two variables make one pair. With no comparison set for it, it shows as equal, hence the
    // single selection 80.
    ASSERT_EQ(S_OK, named->SetVariablesAndWeights(Strings({L"O'Neil & <Co>", L"\"B\""}).get(), Doubles({1, 1}).get()));
    EXPECT_NE(std::wstring::npos,
              SupportXml(named.get()).find(L"names='O&apos;Neil &amp; &lt;Co&gt;;&quot;B&quot;' values='1.000000;1.000000' "
                                           L"selections='80'"));

    // Another kind: S_FALSE and nothing handed out; null arguments.
    auto text = New<kavo::GPString, IGPValue>();
    // S_FALSE passes SUCCEEDED, so a caller has to compare with S_OK before it uses the XML.
    EXPECT_EQ(L"", SupportXml(text.get(), S_FALSE));
    BString xml;
    auto support = QueryAs<IGPValueUISupport>(type_.get());
    EXPECT_EQ(E_POINTER, support->GetValueSupportXML(QueryAs<IGPValue>(table.get()).get(), nullptr, xml.put()));
    EXPECT_EQ(E_POINTER, support->GetValueSupportXML(nullptr, type_.get(), xml.put()));
}

TEST(PairwiseSelectionTest, ComparisonValuesBecomeScalePositions)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // From 1 to 9 the position is 80 - 10 * (value - 1), so 9 gives 0; below 1 the reciprocal
    // counts upwards, so 1/9 gives 160. A part of a position is dropped: 1.05 stays at 80 while
    // 1.1 gives 79. Values off the scale, zero, negatives, NaN and infinities fall back to 80.
    // 2.2e9 lies just past the largest signed 32-bit number, 2147483647, and 1e-12 has a
    // reciprocal that does.
    const std::pair<double, LONG> cases[] = {
        {9, 0},     {3, 60},       {1.1, 79},       {1, 80},         {0.5, 90},       {1.0 / 3, 100},
        {1.0 / 9, 160}, {10, 80},  {0, 80},         {-2, 80},        {1.05, 80},      {nan, 80},
        {1e12, 80}, {-1e12, 80},   {1e-12, 80},     {infinity, 80},  {-infinity, 80}, {2.2e9, 80},
    };
    for (const auto& [value, position] : cases)
        EXPECT_EQ(position, kavo::SelectionPosition(value)) << value;
}

TEST_F(PairwiseTypeTest, ValidatesOtherTypesAsTheStringTypeDoes)
{
    auto text = New<kavo::GPStringType, IGPDataType>();
    auto number = New<kavo::GPDoubleType, IGPDataType>();
    auto pairwise = New<kavo::GPPairwiseWeightsTableType, IGPDataType>();
    for (IGPDataType* candidate : {text.get(), number.get(), pairwise.get()}) {
        ComPtr<IGPMessage> own;
        ComPtr<IGPMessage> expected;
        const HRESULT status = type_->ValidateDataType(candidate, own.put());
        // A pairwise type is judged by another pairwise type, the rest by the string type. The
        // candidate is a different object from type_, so it is accepted for its kind and not for
        // its identity.
        IGPDataType* judge = candidate == pairwise.get() ? pairwise.get() : text.get();
        EXPECT_EQ(judge->ValidateDataType(candidate, expected.put()), status);
        VARIANT_BOOL error = VARIANT_TRUE;
        VARIANT_BOOL expectedError = VARIANT_TRUE;
        ASSERT_TRUE(own && expected);
        own->IsError(&error);
        expected->IsError(&expectedError);
        EXPECT_EQ(expectedError, error);
    }
    ComPtr<IGPMessage> message;
    EXPECT_EQ(S_OK, type_->ValidateDataType(pairwise.get(), message.put()));
    VARIANT_BOOL error = VARIANT_TRUE;
    message->IsError(&error);
    EXPECT_EQ(VARIANT_FALSE, error);
    EXPECT_EQ(E_POINTER, type_->ValidateDataType(text.get(), nullptr));
}

TEST_F(PairwiseTypeTest, ValidatesValuesByKindAndDomain)
{
    auto table = TableOf(L"Variables A B 3");
    auto text = New<kavo::GPString, IGPValue>();
    for (const auto& [value, invalid] : {std::pair{QueryAs<IGPValue>(table.get()), VARIANT_FALSE}, {text, VARIANT_TRUE}}) {
        ComPtr<IGPMessage> message;
        // A value of the wrong kind still gives S_OK; the refusal is in the message, so callers
        // have to ask IsError.
        ASSERT_EQ(S_OK, type_->ValidateValue(value.get(), nullptr, message.put()));
        ASSERT_TRUE(message);
        VARIANT_BOOL error = VARIANT_FALSE;
        message->IsError(&error);
        EXPECT_EQ(invalid, error);
    }
    EXPECT_EQ(E_POINTER, type_->ValidateValue(QueryAs<IGPValue>(table.get()).get(), nullptr, nullptr));
}

TEST_F(PairwiseTypeTest, TheValueTableDescriptionIsFixed)
{
    auto columns = QueryAs<IGPValueTableType>(type_.get());
    LONG count = 0;
    EXPECT_EQ(S_OK, columns->get_Count(&count));
    EXPECT_EQ(4, count);
    // Index 9 lies past the count of 4 and gets the same answers. Index 2 is described as a string
    // here, although the table's own view names a double there.
    for (LONG index : {0, 2, 9}) {
        LONG width = 0;
        EXPECT_EQ(S_OK, columns->get_Width(index, &width));
        EXPECT_EQ(5, width);
        ComPtr<IGPDataType> column;
        EXPECT_EQ(S_OK, columns->get_DataType(index, column.put()));
        EXPECT_TRUE(QueryAs<IGPStringType>(column.get()));
    }
    BString name;
    EXPECT_EQ(S_OK, columns->get_DisplayName(2, name.put()));
    EXPECT_EQ(L"Test-2", name.view());
    ComPtr<IUID> control;
    // Success with a null control: callers have to test the pointer as well as the status.
    EXPECT_EQ(S_OK, columns->get_ControlCLSID(0, control.put()));
    EXPECT_FALSE(control);
    EXPECT_EQ(E_POINTER, columns->get_ControlCLSID(0, nullptr));
    // Adding a column reports success and is ignored, even with null arguments; the count stays 4.
    EXPECT_EQ(S_OK, columns->AddDataType(nullptr, nullptr, 1, nullptr));
    EXPECT_EQ(S_OK, columns->get_Count(&count));
    EXPECT_EQ(4, count);
    VARIANT_BOOL readOnly = VARIANT_FALSE;
    EXPECT_EQ(E_NOTIMPL, columns->put_ReadOnly(0, VARIANT_TRUE));
    EXPECT_EQ(E_NOTIMPL, columns->get_ReadOnly(0, &readOnly));
}

} // namespace
} // namespace pairwise_test
