/*
 * Checks the SQL, INFO and calculator expression values and their data types: how text is kept,
 * compared, copied, saved and replaced for older documents, and which values a type accepts.
 * Expression builds a value from text, and Valid turns the message of ValidateValue into a yes or
 * no. The SQL tests then wrap such values and table view doubles in multi-values and value tables,
 * to show which single member decides the result. The last test uses a recording domain to see
 * which object is passed on.
 */
#include "values/ExpressionValue.h"

#include "com/com.h"
#include "elemfound/GPLayer.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/Variant.h"
#include "platform/TestStreams.h"
#include "support/ExpressionDoubles.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "tables/GPMultiValue.h"
#include "toolrunner/GPDomain.h"
#include "toolrunner/IGPTableView.h"
#include "values/GPDouble.h"
#include "values/GPLong.h"
#include "values/GPString.h"
#include "veltraxis/IGPMultiValue.h"

#include <gtest/gtest.h>

namespace kavo {
namespace {

using namespace kavo::testing;

// T only has to offer IGPString, so the same helper makes plain GPString values to compare with
// the expression kinds. The result is the same object seen through IGPValue.
template <class T>
ComPtr<IGPValue> Expression(const wchar_t* text)
{
    auto value = New<T, IGPString>();
    EXPECT_EQ(S_OK, value->put_Value(BString(text).get()));
    return QueryAs<IGPValue>(value.get());
}

// Whether the type's ValidateValue finds the value valid (its message is no
// error); the status must be S_OK.
bool Valid(IGPDataType* type, IGPValue* value, IGPDomain* domain = nullptr)
{
    ComPtr<IGPMessage> message;
    EXPECT_EQ(S_OK, type->ValidateValue(value, domain, message.put()));
    // Starting from an error means that an IsError call which writes nothing counts as invalid
    // instead of passing unnoticed.
    VARIANT_BOOL error = VARIANT_TRUE;
    EXPECT_TRUE(message);
    EXPECT_EQ(S_OK, message->IsError(&error));
    return !error;
}

class ExpressionValueTest : public ::testing::Test {
protected:
    ScopedValueClasses classes_;
};

TEST_F(ExpressionValueTest, TextsAreStoredUnchangedAndAnEmptyTextEmpties)
{
    // Outer spaces, unbalanced parentheses and brackets must all survive: storing neither trims
    // the text nor checks its syntax.
    for (const wchar_t* text : {L"  POP > 1000 ", L"not (( sql", L"[SHAPE_LENGTH] * 2"}) {
        auto value = New<GPSQLExpression, IGPValue>();
        // Beginning at -1 shows that the 0 checked below was really written.
        LONG code = -1;
        EXPECT_EQ(S_OK, SetText(value.get(), text, code));
        EXPECT_EQ(0, code);
        EXPECT_EQ(text, TextOf(value.get()));
        EXPECT_FALSE(IsEmptyValue(value.get()));
    }
    auto value = Expression<GPINFOExpression>(L"x");
    LONG code = -1;
    // Clearing by an empty text is a success with code 0, not a refused input.
    EXPECT_EQ(S_OK, SetText(value.get(), L"", code));
    EXPECT_EQ(0, code);
    EXPECT_TRUE(IsEmptyValue(value.get()));

    // A VARIANT is stored as its text.
    auto variant = QueryAs<IGPVariant>(value.get());
    // The number 5 arrives as a 32-bit integer and is turned into the text "5", which also ends
    // the empty state left by the step above.
    ASSERT_EQ(S_OK, variant->put_Value(Variant::FromI4(5).get()));
    EXPECT_EQ(L"5", TextOf(value.get()));
}

TEST_F(ExpressionValueTest, OnlyValuesOfTheSameKindCompareAndCopy)
{
    auto sql = Expression<GPSQLExpression>(L"pop > 5");
    // Letter case does not count in a comparison, so pop > 5 equals POP > 5, while a different
    // number makes the values unequal.
    EXPECT_TRUE(Equal(sql.get(), Expression<GPSQLExpression>(L"POP > 5").get()));
    EXPECT_FALSE(Equal(sql.get(), Expression<GPSQLExpression>(L"pop > 6").get()));
    // The text is the same in this and the next check, so it is the class of the value that makes
    // them unequal.
    EXPECT_FALSE(Equal(sql.get(), Expression<GPCalculatorExpression>(L"pop > 5").get()));
    EXPECT_FALSE(Equal(sql.get(), Expression<GPString>(L"pop > 5").get()));

    auto clone = QueryAs<IClone>(sql.get());
    EXPECT_EQ(E_INVALIDARG, clone->Assign(QueryAs<IClone>(Expression<GPString>(L"a").get()).get()));
    EXPECT_EQ(E_INVALIDARG, clone->Assign(QueryAs<IClone>(Expression<GPINFOExpression>(L"a").get()).get()));
    // A refused Assign must leave the target as it was. This has to be checked before the
    // successful copy below replaces the text.
    EXPECT_EQ(L"pop > 5", TextOf(sql.get()));
    ASSERT_EQ(S_OK, clone->Assign(QueryAs<IClone>(Expression<GPSQLExpression>(L"b = 1").get()).get()));
    EXPECT_EQ(L"b = 1", TextOf(sql.get()));
}

TEST_F(ExpressionValueTest, StreamAndXmlFormsCarryTheText)
{
    // The text holds quotes, an ampersand and angle brackets, so the XML round trip works only if
    // they are escaped on writing and restored on reading.
    auto calc = Expression<GPCalculatorExpression>(L"!a! & \"<b>\"");
    auto read = New<GPCalculatorExpression, IGPValue>();
    ASSERT_EQ(S_OK, LoadFrom(read.get(), SavedBytes(calc.get())));
    EXPECT_TRUE(Equal(calc.get(), read.get()));

    const std::wstring xml = XmlOf(calc.get(), L"V");
    EXPECT_NE(std::wstring::npos, xml.find(L"typens:GPCalculatorExpression")) << xml;
    auto fromXml = New<GPCalculatorExpression, IGPValue>();
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), fromXml.get()));
    EXPECT_EQ(TextOf(calc.get()), TextOf(fromXml.get()));

    // Versions above 1 are refused.
    auto bytes = SavedBytes(calc.get());
    // The saved form begins with its version, so overwriting the first byte turns the data into
    // version 2 and leaves the rest intact.
    bytes[0] = 2;
    EXPECT_EQ(E_FAIL, LoadFrom(read.get(), bytes));
}

TEST_F(ExpressionValueTest, OnlyTheCalculatorValueStandsInForOlderDocuments)
{
    auto calc = Expression<GPCalculatorExpression>(L"!x! + 1");
    auto support = QueryAs<IDocumentVersionSupport>(calc.get());
    ASSERT_TRUE(support);
    // The variable starts true and the first answer must be false, then the second must be true
    // again. Each call thus has to write its result; the border lies between versions 4 and 5.
    VARIANT_BOOL supported = VARIANT_TRUE;
    EXPECT_EQ(S_OK, support->IsSupportedAtVersion(4, &supported));
    EXPECT_FALSE(supported);
    EXPECT_EQ(S_OK, support->IsSupportedAtVersion(5, &supported));
    EXPECT_TRUE(supported);
    ComPtr<IUnknown> replacement;
    ASSERT_EQ(S_OK, support->ConvertToSupportedObject(4, replacement.put()));
    EXPECT_TRUE(QueryAs<IGPString>(replacement.get()));
    // The replacement still holds the text but no longer offers the calculator interface, which is
    // what makes it fit for version 4.
    EXPECT_FALSE(QueryAs<IGPCalculatorExpression>(replacement.get()));
    EXPECT_EQ(L"!x! + 1", TextOf(replacement.get()));

    // Each interface is present on some kinds only: the SQL value has no version support, and the
    // INFO type gives no description XML, while the calculator type does.
    EXPECT_FALSE(QueryAs<IDocumentVersionSupport>(Expression<GPSQLExpression>(L"a").get()));
    EXPECT_FALSE(QueryAs<IGPValueUISupport>(New<GPINFOExpressionType, IGPDataType>().get()));
    EXPECT_TRUE(QueryAs<IGPValueUISupport>(New<GPCalculatorExpressionType, IGPDataType>().get()));
}

TEST_F(ExpressionValueTest, TypesAcceptTheirKindAndStringKinds)
{
    auto calc = New<GPCalculatorExpressionType, IGPDataType>();
    struct Case {
        ComPtr<IGPDataType> other;
        bool valid;
    } cases[] = {
        {New<GPStringType, IGPDataType>(), true},
        {New<GPSQLExpressionType, IGPDataType>(), true},
        {New<GPCalculatorExpressionType, IGPDataType>(), true},
        {New<GPLongType, IGPDataType>(), false},
    };
    // A type that does not fit is no failed call: the status stays S_OK and the verdict is in the
    // message. The type's name is printed so that a failing case can be told apart.
    for (const auto& c : cases) {
        ComPtr<IGPMessage> message;
        ASSERT_EQ(S_OK, calc->ValidateDataType(c.other.get(), message.put()));
        VARIANT_BOOL error = VARIANT_TRUE;
        ASSERT_EQ(S_OK, message->IsError(&error));
        EXPECT_EQ(c.valid, !error) << TextOf(c.other.get(), &IGPDataType::get_Name);
    }
    EXPECT_TRUE(Valid(calc.get(), Expression<GPString>(L"a").get()));
    // An INFO expression passes for the calculator type although its class differs, whereas a
    // number does not.
    EXPECT_TRUE(Valid(calc.get(), Expression<GPINFOExpression>(L"a").get()));
    EXPECT_FALSE(Valid(calc.get(), New<GPDouble, IGPValue>().get()));
}

class SqlValidationTest : public ExpressionValueTest {
protected:
    // Base class members are initialised first, so classes_ is already in place when this type is
    // created.
    ComPtr<IGPDataType> sql_ = New<GPSQLExpressionType, IGPDataType>();

    static ComPtr<IGPValue> MultiValueOf(std::initializer_list<ComPtr<IGPValue>> members)
    {
        auto list = New<GPMultiValue, IGPMultiValue>();
        for (const auto& member : members)
            EXPECT_EQ(S_OK, list->AddValue(member.get()));
        return QueryAs<IGPValue>(list.get());
    }
    // A table view that its own type finds valid or not.
    static ComPtr<IGPValue> View(bool validByItsType)
    {
        SourceSpec spec;
        spec.faces = kTableViewSource;
        // The double has just the table view face. A type that names the layer interface instead
        // therefore finds it invalid, which gives the tests a bad member on demand.
        spec.type = TypeNamed(L"GPTableView", validByItsType ? IGPTableView::iid : IGPLayer::iid);
        return MakeSource(std::move(spec));
    }
};

TEST_F(SqlValidationTest, LooksOnlyAtTheFirstMemberOfAMultiValue)
{
    // With no first member there is nothing to decide by, and the result is invalid, not a pass by
    // default.
    EXPECT_FALSE(Valid(sql_.get(), MultiValueOf({}).get()));
    EXPECT_TRUE(Valid(sql_.get(), MultiValueOf({Expression<GPSQLExpression>(L"a = 1"), View(false)}).get()));
    // The same two members as above in the other order: the bad view now comes first, and the good
    // expression behind it cannot help.
    EXPECT_FALSE(Valid(sql_.get(), MultiValueOf({View(false), Expression<GPSQLExpression>(L"a = 1")}).get()));
}

TEST_F(SqlValidationTest, AValueTableIsDecidedByItsFirstTableSource)
{
    ComPtr<IUnknown> number = QueryAs<IUnknown>(New<GPDouble, IGPValue>().get());
    auto cell = [](const ComPtr<IGPValue>& v) { return QueryAs<IUnknown>(v.get()); };
    // The number in the first cell is passed over and the good view beside it decides. The bad
    // view in the second record is not considered.
    EXPECT_TRUE(Valid(sql_.get(), ValueTableOf({{number, cell(View(true))}, {cell(View(false))}}).get()));
    // The first record has no table source, so the search goes on to the second. There the bad
    // view comes before the good one and decides.
    EXPECT_FALSE(Valid(sql_.get(), ValueTableOf({{number}, {cell(View(false)), cell(View(true))}}).get()));
    // If no cell is a table source the table is invalid, and the same holds for a table without
    // records.
    EXPECT_FALSE(Valid(sql_.get(), ValueTableOf({{number}}).get()));
    EXPECT_FALSE(Valid(sql_.get(), ValueTableOf({}).get()));
}

TEST_F(SqlValidationTest, OtherValuesAreValidatedByTheirOwnType)
{
    // The text is not valid SQL, yet it passes: validation looks at the kind of value and not at
    // the expression.
    EXPECT_TRUE(Valid(sql_.get(), Expression<GPSQLExpression>(L"anything at all").get()));
    EXPECT_TRUE(Valid(sql_.get(), Expression<GPString>(L"POP > 1000").get()));
    EXPECT_FALSE(Valid(sql_.get(), View(false).get()));
    // No data type is set on this double, so there is no type of its own to ask. That gives an
    // error message, not a failed call.
    SourceSpec untyped;
    EXPECT_FALSE(Valid(sql_.get(), MakeSource(untyped).get()));

    ComPtr<IGPMessage> message;
    EXPECT_EQ(E_POINTER, sql_->ValidateValue(nullptr, nullptr, message.put()));
    EXPECT_EQ(E_POINTER, sql_->ValidateValue(Expression<GPString>(L"a").get(), nullptr, nullptr));
}

// A domain that records what it is asked to check.
class RecordingDomain final : public IGPDomain {
public:
    // Holds a reference, so the checked value can still be compared after the list that contained
    // it is gone.
    ComPtr<IGPValue> checked;
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid != IUnknown::iid && riid != IGPDomain::iid)
            return *ppv = nullptr, E_NOINTERFACE;
        *ppv = static_cast<IGPDomain*>(this);
        return S_OK;
    }
    // The counts are constants because the object lives on the test's stack: releasing a reference
    // must not delete it.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override
    {
        checked = ComPtr<IGPValue>(value);
        *message = nullptr;
        // S_FALSE differs from the S_OK of ordinary validation, so seeing it in the result proves
        // that the domain's status is passed through.
        return S_FALSE;
    }
};

TEST_F(SqlValidationTest, TheDomainChecksTheValueThatDecided)
{
    auto member = Expression<GPSQLExpression>(L"a = 1");
    RecordingDomain domain;
    ComPtr<IGPMessage> message;
    EXPECT_EQ(S_FALSE, sql_->ValidateValue(MultiValueOf({member}).get(), &domain, message.put()));
    // The list was handed in, but the domain must see its first member, as that is the value the
    // type judged.
    EXPECT_TRUE(IsSameObject(domain.checked.get(), member.get()));
}

} // namespace
} // namespace kavo
