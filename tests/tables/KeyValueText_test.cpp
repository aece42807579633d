// The key-value list's JSON text form: what each kind of value writes, how
// members read with their declared data types (plain texts, nulls,
// undeclared members, required keys), nested multivalues and value tables
// with their fallback to the JSON text, numbers under a decimal comma, the
// mark counter shared by threads, and a table view key given a CSV path.
#include "tables/KeyValueClasses.h"

#include "com/locale.h"
#include "support/DecimalComma.h"
#include "oxbase/BString.h"
#include "tables/GPTableView.h"
#include "tables/KeyValueText.h"
#include "tables/TableViewFixture.h"
#include "elemfound/DataElement.h"
#include "values/GPBoolean.h"
#include "values/GPDouble.h"
#include "values/GPLong.h"
#include "values/GPString.h"
#include "veltraxis/IGPMultiValue.h"
#include "veltraxis/ValueInterfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// The temporary lives until the end of the full expression, so B(L"x").get() may be passed to a
// call but not kept after it.
BString B(const wchar_t* text) { return BString(text); }

// Tells a null text from an empty one: a null BSTR comes back as "(null)". The status is checked
// against the expected one, so failing conversions can go through here as well.
std::wstring TextForm(IGPKeyValue* list, HRESULT expected = S_OK)
{
    BString text;
    EXPECT_EQ(expected, QueryAs<IGPValue>(list)->GetAsText(text.put()));
    return text.get() ? text.str() : L"(null)";
}

class KeyValueTextTest : public KeyValueTest {
protected:
    static ComPtr<IGPDataType> MultiValueType(REFCLSID member)
    {
        auto type = Create<IGPMultiValueType>(CLSID_GPMultiValueType);
        EXPECT_EQ(S_OK, type->putref_MemberDataType(Create<IGPDataType>(member).get()));
        return type.query<IGPDataType>();
    }
    // Two columns, a long and then a string. The table cases below depend on this width and order.
    static ComPtr<IGPDataType> TableType() { return QueryAs<IGPDataType>(TypeOfColumns({CLSID_GPLongType, CLSID_GPStringType}).get()); }
    static ComPtr<IGPDataType> NestedType()
    {
        auto type = Create<IGPKeyValueType>(CLSID_GPKeyValueType);
        EXPECT_EQ(S_OK, type->AddKey(B(L"x").get(), Create<IGPDataType>(CLSID_GPLongType).get(), VARIANT_FALSE));
        return type.query<IGPDataType>();
    }
    // A list of every kind the text form knows.
    static ComPtr<IGPKeyValue> ListOfEveryKind()
    {
        // The declaration order l, d, t, s, m, v, n is the order in which the text form lists the
        // keys, whatever order they are set in.
        auto list = ListOf({{L"l", CLSID_GPLongType}, {L"d", CLSID_GPDoubleType}, {L"t", CLSID_GPBooleanType},
                            {L"s", CLSID_GPStringType}});
        EXPECT_EQ(S_OK, list->AddKey(B(L"m").get(), MultiValueType(CLSID_GPLongType).get(), VARIANT_FALSE, nullptr));
        EXPECT_EQ(S_OK, list->AddKey(B(L"v").get(), TableType().get(), VARIANT_FALSE, nullptr));
        EXPECT_EQ(S_OK, list->AddKey(B(L"n").get(), NestedType().get(), VARIANT_FALSE, nullptr));
        return list;
    }
    static void Set(IGPKeyValue* list, const wchar_t* key, ComPtr<IGPValue> value)
    {
        EXPECT_EQ(S_OK, list->SetValue(B(key).get(), value.get())) << key;
    }
    static double DoubleAt(IGPKeyValue* list, const wchar_t* key)
    {
        ComPtr<IGPValue> value;
        EXPECT_EQ(S_OK, list->GetValue(B(key).get(), value.put()));
        double number = 0.0;
        EXPECT_EQ(S_OK, QueryAs<IGPDouble>(value.get())->get_Value(&number));
        return number;
    }
};

TEST_F(KeyValueTextTest, WritesSetKeysInDeclarationOrder)
{
    auto list = ListOfEveryKind();
    // With no key set the conversion succeeds and gives a null text, not "{}".
    EXPECT_EQ(L"(null)", TextForm(list.get())); // no key set
    // s is set before l, yet l is written first because it was declared first. The quotes inside
    // the string come out escaped.
    Set(list.get(), L"s", ValueOf(CLSID_GPStringType, L"x \"y\""));
    Set(list.get(), L"l", ValueOf(CLSID_GPLongType, L"5"));
    EXPECT_EQ(L"{\"l\":5,\"s\":\"x \\\"y\\\"\"}", TextForm(list.get()));

    // Setting s again replaces its value. An empty string still counts as set, so the key is
    // written as "" and not left out.
    Set(list.get(), L"s", ValueOf(CLSID_GPStringType, L""));
    Set(list.get(), L"d", ValueOf(CLSID_GPDoubleType, L"2.5"));
    Set(list.get(), L"t", ValueOf(CLSID_GPBooleanType, L"true"));
    // A multivalue leaves out its empty members; a table keeps its rows' width.
    Set(list.get(), L"m", MultiValueOf(CLSID_GPLongType, {L"1", L"", L"2"}));
    auto table = Create<IGPValueTable>(CLSID_GPValueTable);
    ASSERT_EQ(S_OK, table->AddDataType(Create<IGPDataType>(CLSID_GPLongType).get()));
    ASSERT_EQ(S_OK, table->AddDataType(Create<IGPDataType>(CLSID_GPStringType).get()));
    for (const auto& [number, text] : {std::pair{L"1", L"a"}, std::pair{L"2", L""}}) {
        auto row = Create<IArray>(CLSID_ArrayObject);
        ASSERT_EQ(S_OK, row->Add(ValueOf(CLSID_GPLongType, number).get()));
        ASSERT_EQ(S_OK, row->Add(ValueOf(CLSID_GPStringType, text).get()));
        ASSERT_EQ(S_OK, table->AddRecord(row.get()));
    }
    Set(list.get(), L"v", table.query<IGPValue>());
    // The nested list is made from its own JSON text and is written as an object inside the outer
    // one, not as a quoted string; the space in {"x": 7} is gone afterwards.
    ComPtr<IGPValue> nested;
    ASSERT_EQ(S_OK, NestedType()->CreateValue(B(L"{\"x\": 7}").get(), nested.put()));
    Set(list.get(), L"n", nested);
    EXPECT_EQ(L"{\"l\":5,\"d\":2.5,\"t\":true,\"s\":\"\",\"m\":[1,2],\"v\":[[1,\"a\"],[2,\"\"]],\"n\":{\"x\":7}}",
              TextForm(list.get()));
}

// A double is written as the shortest text that reads back to it; one that
// is no finite number has no JSON form.
TEST_F(KeyValueTextTest, DoublesWriteAsJsonNumbers)
{
    // The status belongs to GetAsText. NaN and infinity fail with E_INVALIDARG and leave the text
    // null, so the one bad number costs the list its whole text.
    const struct {
        double number;
        const wchar_t* text;
        HRESULT status;
    } cases[] = {
        {0.1, L"{\"d\":0.1}", S_OK},
        {-1e21, L"{\"d\":-1e+21}", S_OK},
        {1.0 / 3.0, L"{\"d\":0.3333333333333333}", S_OK},
        {std::numeric_limits<double>::quiet_NaN(), L"(null)", E_INVALIDARG},
        {-std::numeric_limits<double>::infinity(), L"(null)", E_INVALIDARG},
    };
    for (const auto& c : cases) {
        auto list = ListOf({{L"d", CLSID_GPDoubleType}});
        // The value is made from "1" and then overwritten through put_Value, so the number under
        // test does not pass through a text first.
        auto value = ValueOf(CLSID_GPDoubleType, L"1");
        ASSERT_EQ(S_OK, QueryAs<IGPDouble>(value.get())->put_Value(c.number));
        Set(list.get(), L"d", value);
        EXPECT_EQ(c.text, TextForm(list.get(), c.status)) << c.number;
    }
}

TEST_F(KeyValueTextTest, ReadsMembersWithTheirDeclaredTypes)
{
    const std::wstring unreadable = L"888";
    // The last two columns are the texts under a and b after reading. The undeclared z is skipped
    // with all it contains, a null leaves its key unset, the string " # " reads as an empty
    // string, and of two members named a the later one wins, giving 2. An object given to the
    // string key b is kept as its JSON text without spaces, and 2.50 keeps its final zero.
    const struct {
        bool required;
        const wchar_t* text;
        HRESULT status;
        LONG code;
        const wchar_t* a;
        const wchar_t* b;
    } cases[] = {
        {false, L"{\"a\": 5, \"z\": [1, {\"q\": 2}], \"b\": \"x\"}", S_OK, 0, L"5", L"x"},
        {false, L"{}", S_OK, 0, L"(unset)", L"(unset)"},
        {true, L"{}", E_FAIL, E_FAIL, L"(unset)", L"(unset)"},
        {true, L"{\"b\": \"x\"}", E_FAIL, E_FAIL, L"(unset)", L"x"},
        {false, L"{\"a\": null, \"b\": \"x\"}", S_OK, 0, L"(unset)", L"x"},
        {false, L"{\"b\": \" # \"}", S_OK, 0, L"(unset)", L""},
        {false, L"{\"a\": 1, \"a\": 2}", S_OK, 0, L"2", L"(unset)"},
        {false, L"{\"b\": {\"k\": [1, 2.50]}}", S_OK, 0, L"(unset)", L"{\"k\":[1,2.50]}"},
        {false, L"{\"b\": \"y\", \"a\": \"x\", \"c\": 1}", E_FAIL, kMessageKeyValueText, L"(unset)", L"y"},
        {false, L" # ", S_OK, 0, L"(unset)", L"(unset)"},
        {true, L"#", E_FAIL, kMessageKeyValueText, L"(unset)", L"(unset)"},
        {false, L"word", E_FAIL, kMessageKeyValueText, L"(unset)", L"(unset)"},
        {false, L"[1]", E_FAIL, kMessageKeyValueText, L"(unset)", L"(unset)"},
        {false, L"{\"a\": 1", E_FAIL, kMessageKeyValueText, L"(unset)", L"(unset)"},
        {true, L" \t\r\n", S_OK, 0, L"(unset)", L"(unset)"},
        {true, L"", S_OK, 0, L"(unset)", L"(unset)"},
    };
    // Failure does not roll back. In {"b": "y", "a": "x", "c": 1} b is already stored when "x"
    // fails to read as a long, so b stays "y". A missing required key likewise leaves b at "x".
    // Blank text succeeds even when a is required, while "{}" fails then, and "#" passes only when
    // a is optional.
    for (const auto& c : cases) {
        auto list = ListOf({{L"a", CLSID_GPLongType, c.required}, {L"b", CLSID_GPStringType}});
        Set(list.get(), L"a", ValueOf(CLSID_GPLongType, L"99")); // reading starts from no values
        const Read read = ReadText(list.get(), c.text);
        EXPECT_EQ(c.status, read.status) << c.text;
        EXPECT_EQ(c.code, read.code) << c.text;
        EXPECT_EQ(c.a, TextAt(list.get(), L"a")) << c.text;
        EXPECT_EQ(c.b, TextAt(list.get(), L"b")) << c.text;
        // A missing required key reports E_FAIL itself as the message code, while malformed text
        // and unreadable members report kMessageKeyValueText. The code therefore tells the two
        // failures apart where the status, E_FAIL for both, cannot.
        if (read.code == E_FAIL) {
            EXPECT_EQ(L"All required keys are not set", read.description) << c.text;
        }
        if (read.code == kMessageKeyValueText) {
            EXPECT_NE(std::wstring::npos, read.description.find(L"Key Value")) << read.description;
        }
    }
}

TEST_F(KeyValueTextTest, ArraysReadAsListsOrFallBackToTheirText)
{
    // In the first case the arrays fit their types, and the last text made is the last cell, "b".
    // In the others the array does not fit: a row of three cells for two columns, a row that is
    // the number 5, and an "x" among longs. The whole array's JSON text, without spaces, is then
    // handed over as one value, so it is the last entry in made_.
    const struct {
        const wchar_t* text;
        const wchar_t* madeLast; // the text the value was last made of
        std::vector<std::vector<std::wstring>> cells;
    } cases[] = {
        {L"{\"m\": [1, 2], \"v\": [[1, \"a\"], [2, \"b\"]]}", L"b", {{L"1", L"a"}, {L"2", L"b"}}},
        {L"{\"v\": [[1, \"a\", \"extra\"]]}", L"[[1,\"a\",\"extra\"]]", {}},
        {L"{\"v\": [[1, \"a\"], 5]}", L"[[1,\"a\"],5]", {}},
        {L"{\"m\": [1, \"x\", 3]}", L"[1,\"x\",3]", {}},
    };
    for (const auto& c : cases) {
        auto list = ListOfEveryKind();
        // Cleared after the list is built, so that back() belongs to this reading.
        made_.clear();
        // The status is not checked here; the test looks at which text was handed over.
        ReadText(list.get(), c.text);
        ASSERT_FALSE(made_.empty()) << c.text;
        EXPECT_EQ(c.madeLast, made_.back()) << c.text;
        ComPtr<IGPValue> table;
        // The last case gives no v at all, and GetValue must still answer S_OK for a declared key
        // without a value.
        ASSERT_EQ(S_OK, list->GetValue(B(L"v").get(), table.put()));
        // Empty cells mean that the table is not looked into.
        if (!c.cells.empty()) {
            EXPECT_EQ(c.cells, CellsOf(QueryAs<IGPValueTable>(table.get()).get())) << c.text;
        }
    }
    auto list = ListOfEveryKind();
    // A null inside an array is passed over and does not trigger the fallback, so [1, null, 2]
    // becomes a list of two members.
    ASSERT_EQ(S_OK, ReadText(list.get(), L"{\"m\": [1, null, 2]}").status);
    EXPECT_EQ(L"1;2", TextAt(list.get(), L"m"));
}

TEST_F(KeyValueTextTest, AcceptedTextsPrintAndReadBackEqual)
{
    auto list = ListOfEveryKind();
    // The input differs on purpose from the printed form: it has spaces, and 1e-7 is printed as
    // 1e-07. The é is written as it is, not as an escape.
    const wchar_t* text = L"{\"l\": -3, \"d\": 1e-7, \"t\": false, \"s\": \"caf\x00e9 \\\"q\\\"\", \"m\": [4, 5],"
                          L" \"v\": [[1, \"a\"]], \"n\": {\"x\": 2}}";
    ASSERT_EQ(S_OK, ReadText(list.get(), text).status);
    const std::wstring printed = TextForm(list.get());
    EXPECT_EQ(L"{\"l\":-3,\"d\":1e-07,\"t\":false,\"s\":\"caf\x00e9 \\\"q\\\"\",\"m\":[4,5],\"v\":[[1,\"a\"]],"
              L"\"n\":{\"x\":2}}",
              printed);
    // The printed text is read into a fresh list. Comparing the lists shows that no value was
    // lost, and comparing the texts shows that printing is stable from the first round on.
    auto again = ListOfEveryKind();
    ASSERT_EQ(S_OK, ReadText(again.get(), printed.c_str()).status);
    EXPECT_TRUE(Equal(list.get(), again.get()));
    EXPECT_EQ(printed, TextForm(again.get()));
}

// Numbers read and written in JSON's form whatever the program's locale and
// the user's.
TEST_F(KeyValueTextTest, NumbersKeepTheirFormUnderADecimalComma)
{
    // The results are held outside the block so that the checks run after the comma locale has
    // been put back.
    HRESULT read;
    double d;
    double e;
    std::wstring text;
    {
        const DecimalCommaLocale comma;
        auto list = ListOf({{L"d", CLSID_GPDoubleType}, {L"e", CLSID_GPDoubleType}, {L"l", CLSID_GPLongType}});
        // A reader that followed the locale would not take the point in 1234.5 as the decimal
        // mark, and the six digits of l would show any grouping on the way out. The exponent in
        // -2.5e-3 is not kept: the value is printed as -0.0025.
        read = ReadText(list.get(), L"{\"d\": 1234.5, \"e\": -2.5e-3, \"l\": 123456}").status;
        d = DoubleAt(list.get(), L"d");
        e = DoubleAt(list.get(), L"e");
        text = TextForm(list.get());
    }

    EXPECT_EQ(S_OK, read);
    EXPECT_EQ(1234.5, d);
    EXPECT_EQ(-2.5e-3, e);
    EXPECT_EQ(L"{\"d\":1234.5,\"e\":-0.0025,\"l\":123456}", text);
}

TEST(KeyValueMarkTest, CounterIsSharedByThreadsAndWrapsToZero)
{
    // Each thread collects into its own vector, so the counter is the one thing they share, and
    // the vectors are read after both joins.
    constexpr int kDraws = 2000;
    std::vector<std::wstring> first;
    std::vector<std::wstring> second;
    std::thread one([&] {
        for (int i = 0; i < kDraws; ++i)
            first.push_back(keyvalue::NextMarkName());
    });
    std::thread two([&] {
        for (int i = 0; i < kDraws; ++i)
            second.push_back(keyvalue::NextMarkName());
    });
    one.join();
    two.join();
    // The set drops duplicates, so 4000 names remain only if no number was handed out twice,
    // within a thread or across the two.
    std::set<std::wstring> names(first.begin(), first.end());
    names.insert(second.begin(), second.end());
    EXPECT_EQ(2u * kDraws, names.size());
    // A find result of 0 means that the name starts with this prefix.
    EXPECT_EQ(0u, names.begin()->find(L"SetAsText_readValue"));

    // Starting from the largest LONG shows the wrap: 2147483647 is followed by 0, not by a
    // negative number, and counting goes on with 1. The counter outlives the test, so later draws
    // in the process continue from here.
    keyvalue::SetMarkCounterForTests(std::numeric_limits<LONG>::max());
    EXPECT_EQ(L"SetAsText_readValue2147483647", keyvalue::NextMarkName());
    EXPECT_EQ(L"SetAsText_readValue0", keyvalue::NextMarkName());
    EXPECT_EQ(L"SetAsText_readValue1", keyvalue::NextMarkName());
}

// A table view key given the path of a CSV table: the utilities object
// makes the table's data element of the path.
class KeyValueTableViewTest : public TableViewTest {
protected:
    // Constructed after the base fixture's members and destroyed before them, so the key-value
    // classes come and go while the base's set-up is still in place.
    ScopedKeyValueClasses keyValues_;
};

TEST_F(KeyValueTableViewTest, TableViewKeyReadsACsvPath)
{
    // This fixture does not derive from KeyValueTest, so the test installs its own hook. It
    // captures nothing and is taken out again at the end.
    ScopedUtilitiesDoubles::OnMakeDataElementFromValue(
        [](BSTR text, IGPDataType* type, IGPValue** value) { return type->CreateValue(text, value); });
    auto list = Create<IGPKeyValue>(CLSID_GPKeyValue);
    ASSERT_EQ(S_OK, list->AddKey(B(L"table").get(), Create<IGPDataType>(CLSID_GPTableViewType).get(), VARIANT_TRUE,
                                 nullptr));
    // The JSON writer builds the text so that it does the escaping of the path, which contains a
    // space and letters beyond ASCII.
    auto writer = Create<IJSONWriter>(CLSID_JSONWriterObject);
    ASSERT_EQ(S_OK, writer->StartObject(nullptr));
    ASSERT_EQ(S_OK, writer->WriteStringMember(B(L"table").get(), BString(CsvPath()).get()));
    ASSERT_EQ(S_OK, writer->EndObject());
    BString text;
    ASSERT_EQ(S_OK, writer->GetText(text.put()));

    ComPtr<IGPMessage> message;
    ASSERT_EQ(S_OK, QueryAs<IGPValue>(list.get())->SetAsText(text.get(), message.put()));
    ComPtr<IGPValue> view;
    ASSERT_EQ(S_OK, list->GetValue(B(L"table").get(), view.put()));
    // The view must answer for IDataElement, which shows that the path became a table element and
    // did not just stay a text.
    ASSERT_TRUE(QueryAs<IDataElement>(view.get())); // the table's data element
    EXPECT_EQ(CsvPath(), TextOf(view.get()));
    // The list's own text must match the writer's character for character, so both have to agree
    // on escaping and spacing.
    EXPECT_EQ(text.str(), TextForm(list.get()));
    ScopedUtilitiesDoubles::OnMakeDataElementFromValue(nullptr);
}

} // namespace
