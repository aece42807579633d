/*
 * Exercises a coded value domain, a list of values with names against which other values are
 * checked, through its COM interfaces. Tests build a domain with NewDomain, fill it with the
 * fixture's value makers and Add, then judge it by status codes, by the message of a check, or by
 * what comes back from a stream or XML. The fixture registers the value and domain classes,
 * because the makers and the loading code create objects by class id. Some switches the tests flip
 * outlive a single call, such as the decimal point and the allocation countdown, so they are put
 * back before later steps depend on them. Two plain tests cover the free functions for name order
 * and decimal points, which need no registered classes.
 */
#include "domains/GPCodedValueDomain.h"

#include "com/bstr.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "platform/TestStreams.h"
#include "recordwork/FenwaCore.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "values/GPBoolean.h"
#include "values/GPDouble.h"
#include "values/GPLong.h"
#include "values/GPParseString.h"
#include "values/GPString.h"
#include "veltraxis/UnitInterfaces.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace kavo::testing;
using kavo::GPCodedValueDomain;
using teststreams::Bytes;

// A linear unit value whose text is fixed, as the unit values write it.
class LinearUnitDouble final : public kavo::Unknown, public IGPValue, public IClone, public IGPLinearUnit {
    // These interfaces are what a query on the double can reach. IClone has to be among them,
    // because a domain treats a value without it as outside whatever its text.
    KAVO_INTERFACES(LinearUnitDouble, IGPValue, IClone, IGPLinearUnit)

public:
    // The text is the whole content of the double. It is written as number, blank and unit name,
    // as in "10 Meters", except where a test wants one of these parts to be absent.
    explicit LinearUnitDouble(std::wstring text) : Unknown(nullptr), text_(std::move(text)) {}

    // Type, parsing and JSON answer E_NOTIMPL, so a check that accepts this value cannot have got
    // its answer from them.
    HRESULT get_DataType(IGPDataType**) override { return E_NOTIMPL; }
    // Writes through the pointer without testing it, so the caller has to pass a real one. The
    // same holds for the other out arguments written directly in these doubles.
    HRESULT IsEmpty(VARIANT_BOOL* empty) override
    {
        *empty = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT Empty() override { return S_OK; }
    HRESULT GetAsText(BSTR* text) override { return CopyToBstr(text_, text); }
    HRESULT SetAsText(BSTR, IGPMessage**) override { return E_NOTIMPL; }
    HRESULT SerializeJSONObject(BSTR*) override { return E_NOTIMPL; }
    HRESULT DeserializeJSONObject(BSTR) override { return E_NOTIMPL; }

    HRESULT Clone(IClone**) override { return E_NOTIMPL; }
    HRESULT Assign(IClone*) override { return E_NOTIMPL; }
    // Answers unequal even for the object itself. When a domain accepts a unit value, the match
    // therefore comes from its text and not from equality.
    HRESULT IsEqual(IClone*, VARIANT_BOOL* equal) override
    {
        *equal = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT IsIdentical(IClone*, VARIANT_BOOL* identical) override
    {
        *identical = VARIANT_FALSE;
        return S_OK;
    }

    // The number and the unit code are out of reach too, which leaves GetAsText as the source of
    // what a domain can learn about the unit.
    HRESULT get_Value(double*) override { return E_NOTIMPL; }
    HRESULT put_Value(double) override { return E_NOTIMPL; }
    HRESULT get_Units(LONG*) override { return E_NOTIMPL; }
    HRESULT put_Units(LONG) override { return E_NOTIMPL; }
    HRESULT ConvertValue(LONG, double*) override { return E_NOTIMPL; }

private:
    // Private, so the double can be neither a local variable nor deleted directly. It lives on the
    // heap and goes when its last reference is released.
    ~LinearUnitDouble() override = default;
    std::wstring text_;
};

// A value that cannot be copied: it answers IGPValue only.
class PlainValueDouble final : public kavo::Unknown, public IGPValue {
    // Without IClone in this list the value is refused by CheckValue and left out by Assign, yet
    // AddCode still takes it. The tests rely on all three.
    KAVO_INTERFACES(PlainValueDouble, IGPValue)

public:
    PlainValueDouble() : Unknown(nullptr) {}
    HRESULT get_DataType(IGPDataType**) override { return E_NOTIMPL; }
    HRESULT IsEmpty(VARIANT_BOOL* empty) override
    {
        *empty = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT Empty() override { return S_OK; }
    HRESULT GetAsText(BSTR* text) override { return CopyToBstr(L"plain", text); }
    HRESULT SetAsText(BSTR, IGPMessage**) override { return E_NOTIMPL; }
    HRESULT SerializeJSONObject(BSTR*) override { return E_NOTIMPL; }
    HRESULT DeserializeJSONObject(BSTR) override { return E_NOTIMPL; }

private:
    ~PlainValueDouble() override = default;
};

// Builds a T from the given arguments and returns it as IGPValue. The first pointer takes over the
// reference the new object starts with, and the query supplies the one handed back, so the object
// outlives the local pointer.
template <class T, class... Args>
ComPtr<IGPValue> Make(Args&&... args)
{
    auto object = ComPtr<T>::attach(new T(std::forward<Args>(args)...));
    return object.template query<IGPValue>();
}

// Names a class for an XML type for the life of a scope.
class ScopedXmlType {
public:
    // The check is an EXPECT because the ASSERT macros return from the function they stand in and
    // cannot be used in a constructor. The type name is kept as a pointer, not copied, so it has
    // to outlive the object, which a string literal does.
    ScopedXmlType(const wchar_t* type, REFCLSID clsid) : type_(type) { EXPECT_EQ(S_OK, RegisterXmlType(type, clsid)); }
    ~ScopedXmlType() { RevokeXmlType(type_); }
    // A copy would revoke the same type a second time, and would do so while the first object
    // still counted on it.
    ScopedXmlType(const ScopedXmlType&) = delete;
    ScopedXmlType& operator=(const ScopedXmlType&) = delete;

private:
    const wchar_t* type_;
};

// Makes the domain directly rather than by class id, so a test gets a fresh one without codes,
// with its skip flag false. Other interfaces of the same object are reached with QueryAs.
ComPtr<IGPCodedValueDomain> NewDomain()
{
    auto domain = ComPtr<GPCodedValueDomain>::attach(new GPCodedValueDomain(nullptr));
    return domain.query<IGPCodedValueDomain>();
}

// Holds the registrations and the shared switches the domain tests need. The makers build a new
// object for each call, so two values with the same content are different objects, and a match
// between them cannot come from comparing pointers.
class CodedValueDomainTest : public ::testing::Test {
protected:
    // Runs after a test even when an ASSERT ended it early, so a switched product line or data
    // element option does not reach the next test. The body runs before the members are destroyed,
    // so the utilities double is still in place for the second call.
    ~CodedValueDomainTest() override
    {
        FenwaCore::SetRunningInVynForTests(true);
        kavo::testing::ScopedUtilitiesDoubles::SetDataElementOptions(false, false);
    }

    // Creates the string by class id, which works while the registrations of the fixture are
    // alive. The helpers that return a value check with EXPECT, since ASSERT can stand only in
    // functions that return void.
    ComPtr<IGPValue> String(const wchar_t* text)
    {
        ComPtr<IGPValue> value;
        EXPECT_EQ(S_OK, OxCreateInstance(kavo::CLSID_GPString, value));
        ComPtr<IGPMessage> message;
        EXPECT_EQ(S_OK, value->SetAsText(BString(text).get(), message.put()));
        return value;
    }
    ComPtr<IGPValue> Boolean(bool state)
    {
        ComPtr<IGPBoolean> value;
        EXPECT_EQ(S_OK, OxCreateInstance(kavo::CLSID_GPBoolean, value));
        value->put_Value(state ? VARIANT_TRUE : VARIANT_FALSE);
        return value.query<IGPValue>();
    }
    ComPtr<IGPValue> Double(double number)
    {
        ComPtr<IGPDouble> value;
        EXPECT_EQ(S_OK, OxCreateInstance(kavo::CLSID_GPDouble, value));
        value->put_Value(number);
        return value.query<IGPValue>();
    }
    // Sets the number through the 64-bit property, so the whole range of LONGLONG is passed on
    // without being cut to a LONG.
    ComPtr<IGPValue> Long(LONGLONG number)
    {
        ComPtr<IGPLong> value;
        EXPECT_EQ(S_OK, OxCreateInstance(kavo::CLSID_GPLong, value));
        value->put_Int64Value(number);
        return value.query<IGPValue>();
    }

    // A failed ASSERT here ends this helper and not the test that called it, so the test goes on
    // with a code too few. Names pass through AddCode and so follow the decimal point rule in
    // force at the time of the call.
    static void Add(IGPCodedValueDomain* domain, IGPValue* value, const wchar_t* name)
    {
        ASSERT_EQ(S_OK, domain->AddCode(value, BString(name).get()));
    }
    static std::wstring NameAt(IGPCodedValueDomain* domain, LONG index)
    {
        BString name;
        EXPECT_EQ(S_OK, domain->get_Name(index, name.put()));
        return name.str();
    }
    static std::wstring TextAt(IGPCodedValueDomain* domain, LONG index)
    {
        ComPtr<IGPValue> value;
        EXPECT_EQ(S_OK, domain->get_Value(index, value.put()));
        return TextOf(value.get());
    }
    // Starts at -1, which no list can have as its count, so a call that writes nothing does not
    // pass for an empty domain.
    static LONG Count(IGPCodedValueDomain* domain)
    {
        LONG count = -1;
        EXPECT_EQ(S_OK, domain->get_CodeCount(&count));
        return count;
    }

    // What a check answered. The tests expect type 0, code 0 and no text for a value that is
    // inside, and type 100 with code 800 for one that is outside. A -1 means that the number was
    // not read from a message.
    struct Outcome {
        HRESULT hr;
        LONG type;
        LONG code;
        std::wstring description;
    };
    // Calls CheckValue while the outcome is being initialized and then fills the rest from the
    // message that call returned. A message is expected for accepted values as well, so a missing
    // one is reported but not read.
    static Outcome Check(IGPCodedValueDomain* domain, IGPValue* value)
    {
        ComPtr<IGPMessage> message;
        Outcome outcome{QueryAs<IGPDomain>(domain)->CheckValue(value, message.put()), -1, -1, {}};
        EXPECT_TRUE(message);
        if (message) {
            message->get_Type(&outcome.type);
            message->get_ErrorCode(&outcome.code);
            BString text;
            message->get_Description(text.put());
            outcome.description = text.str();
        }
        return outcome;
    }

    // Members are built from top to bottom and destroyed in reverse. The XML type, declared last,
    // is therefore revoked while the property class it names is still registered.
    kavo::testing::ScopedValueClasses values_;
    kavo::testing::ScopedUtilitiesDoubles utilities_;
    ScopedClass double_{kavo::CLSID_GPDouble, ScopedClass::Plain<kavo::GPDouble>()};
    ScopedClass parser_{CLSID_GPParseString, ScopedClass::Plain<kavo::GPParseString>()};
    ScopedClass domainClass_{CLSID_GPCodedValueDomain, ScopedClass::Plain<GPCodedValueDomain>()};
    ScopedClass property_{CLSID_GPCodedValueDomainProperty,
                          ScopedClass::Plain<kavo::GPCodedValueDomainProperty>()};
    // The codes' carriers are read back by their XML type.
    ScopedXmlType propertyType_{L"GPCodedValueDomainProperty", CLSID_GPCodedValueDomainProperty};
};

// --- Checking values ------------------------------------------------------------

TEST_F(CodedValueDomainTest, WithoutCodesEveryCopyableValueIsInside)
{
    // With no codes there is nothing to compare with, so three unrelated kinds of value all come
    // out inside.
    auto domain = NewDomain();
    for (const auto& value : {String(L"x"), Boolean(true), Double(2.5)}) {
        const Outcome outcome = Check(domain.get(), value.get());
        EXPECT_EQ(S_OK, outcome.hr);
        EXPECT_EQ(0, outcome.type);
        EXPECT_EQ(0, outcome.code);
        EXPECT_TRUE(outcome.description.empty());
    }
    // A value without IClone is outside even here, with the plain message.
    auto plain = Make<PlainValueDouble>();
    const Outcome outcome = Check(domain.get(), plain.get());
    EXPECT_EQ(S_FALSE, outcome.hr);
    EXPECT_EQ(100, outcome.type);
    EXPECT_EQ(800, outcome.code);
    // A null value counts as outside, with S_FALSE and a message. It is not an argument error,
    // unlike a null message pointer, which gives E_POINTER.
    const Outcome none = Check(domain.get(), nullptr);
    EXPECT_EQ(S_FALSE, none.hr);
    EXPECT_EQ(800, none.code);
}

TEST_F(CodedValueDomainTest, ACodeOfEqualValueAcceptsAndSkippingAcceptsAll)
{
    auto domain = NewDomain();
    // The code and the value tested below are two objects that both hold "A", so acceptance rests
    // on equal content.
    Add(domain.get(), String(L"A").get(), L"Alpha");
    EXPECT_EQ(S_OK, Check(domain.get(), String(L"A").get()).hr);
    EXPECT_EQ(S_FALSE, Check(domain.get(), String(L"Z").get()).hr);
    // With the flag set the same "Z" that was just refused is accepted, although the list of codes
    // has not changed.
    ASSERT_EQ(S_OK, QueryAs<IGPCodedValueDomainImpl>(domain.get())->put_SkipMemberOfTest(VARIANT_TRUE));
    EXPECT_EQ(S_OK, Check(domain.get(), String(L"Z").get()).hr);
    EXPECT_EQ(E_POINTER, QueryAs<IGPDomain>(domain.get())->CheckValue(String(L"A").get(), nullptr));
}

TEST_F(CodedValueDomainTest, TheMessageListsNamesOrStringCodes)
{
    auto domain = NewDomain();
    Add(domain.get(), String(L"A").get(), L"Alpha");
    Add(domain.get(), String(L"B").get(), L"Beta");
    auto c = String(L"C");

    Outcome outcome = Check(domain.get(), c.get());
    EXPECT_EQ(S_FALSE, outcome.hr);
    EXPECT_EQ(100, outcome.type);
    EXPECT_EQ(800, outcome.code);
    // Looks for the list inside the description and leaves the words around it open. Names are
    // joined by a bar with a blank on either side, in the order they were added.
    EXPECT_NE(std::wstring::npos, outcome.description.find(L"Alpha | Beta")) << outcome.description;

    // Either data element option of the thread's utilities turns names off.
    kavo::testing::ScopedUtilitiesDoubles::SetDataElementOptions(true, false);
    outcome = Check(domain.get(), c.get());
    // The search minds case, and that is what tells the two lists apart: "Alpha | Beta" contains
    // "a | B" but not "A | B". Finding the latter shows that the codes were listed in place of the
    // names.
    EXPECT_NE(std::wstring::npos, outcome.description.find(L"A | B")) << outcome.description;
    kavo::testing::ScopedUtilitiesDoubles::SetDataElementOptions(false, true);
    EXPECT_NE(std::wstring::npos, Check(domain.get(), c.get()).description.find(L"A | B"));

    // So does running as the older product line.
    kavo::testing::ScopedUtilitiesDoubles::SetDataElementOptions(false, false);
    // Both options were turned off just before, so the product line alone accounts for the codes
    // in this message.
    FenwaCore::SetRunningInVynForTests(false);
    EXPECT_NE(std::wstring::npos, Check(domain.get(), c.get()).description.find(L"A | B"));
}

TEST_F(CodedValueDomainTest, KindsThatMatchWithoutEqualValues)
{
    auto domain = NewDomain();
    Add(domain.get(), Boolean(true).get(), L"Yes");
    // The code is lower case while the unit tested below is written "10 Meters". The match on the
    // unit name has to ignore case.
    Add(domain.get(), String(L"meters").get(), L"Unit");
    Add(domain.get(), String(L"2.5").get(), L"Two and a half");

    // Another boolean object in the same state.
    EXPECT_EQ(S_OK, Check(domain.get(), Boolean(true).get()).hr);
    EXPECT_EQ(S_FALSE, Check(domain.get(), Boolean(false).get()).hr);
    // A number whose text is the text of a code.
    EXPECT_EQ(S_OK, Check(domain.get(), Double(2.5).get()).hr);
    // The text "3.5" equals no code. The number is refused although a code for another number is
    // present, so it takes equal text and not merely a numeric look.
    EXPECT_EQ(S_FALSE, Check(domain.get(), Double(3.5).get()).hr);
    // A unit value by the unit name after its number.
    EXPECT_EQ(S_OK, Check(domain.get(), Make<LinearUnitDouble>(L"10 Meters").get()).hr);
    // The text "meters" holds no number with a name after it, so there is no unit name to compare,
    // and the value is refused even though its whole text equals a code.
    EXPECT_EQ(S_FALSE, Check(domain.get(), Make<LinearUnitDouble>(L"meters").get()).hr);
    EXPECT_EQ(S_FALSE, Check(domain.get(), Make<LinearUnitDouble>(L"10 Feet").get()).hr);
}

// Membership answers in the corners where comparing by kind, by text and
// by value part ways. Each row is one domain and one tested value.
TEST_F(CodedValueDomainTest, MembershipCornersOfEachKind)
{
    using Maker = std::function<ComPtr<IGPValue>()>;
    // The makers put off creating a value until the loop calls them, so codes and tested value are
    // separate objects in each row. They keep the text as a bare pointer, which is enough because
    // the rows pass string literals.
    const auto text = [this](const wchar_t* t) { return Maker([this, t] { return String(t); }); };
    const auto number = [this](double d) { return Maker([this, d] { return Double(d); }); };
    const auto whole = [this](LONGLONG n) { return Maker([this, n] { return Long(n); }); };
    const auto boolean = [this](bool b) { return Maker([this, b] { return Boolean(b); }); };
    // Starts from 7 and then empties the value, so it differs from a number that was set to zero.
    // The rows below depend on that difference.
    const auto emptyNumber = [this] {
        return Maker([this] {
            auto value = Double(7);
            value->Empty();
            return value;
        });
    };
    const auto unit = [](const wchar_t* t) { return Maker([t] { return Make<LinearUnitDouble>(t); }); };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One row: the codes in the order they are added, the value tested, and S_OK for inside or
    // S_FALSE for outside. The first field appears in the trace of a failure.
    struct Case {
        const char* what;
        std::vector<Maker> codes;
        Maker tested;
        HRESULT expected;
    };
    // Text comparison depends on the kind of the tested value. The number 5 matches the whole code
    // 5 because both read "5", while the whole number 5 does not match the number code 5, as that
    // fallback does not work in this direction. A unit's name is what follows the first blank: "1
    // 10 METERS" gives "10 METERS", which matches the code text "10 meters", and "10 2.5" gives
    // "2.5". Case folding keeps the length of a text, so a sharp s does not become two letters.
    const Case cases[] = {
        {"strings compare without case", {text(L"x"), text(L"Alpha")}, text(L"ALPHA"), S_OK},
        {"a prefix is no match", {text(L"Alpha")}, text(L"Alph"), S_FALSE},
        {"case folding maps one character to one", {text(L"Stra\u00DFe")}, text(L"STRASSE"), S_FALSE},
        {"folded letters beyond ASCII match", {text(L"\u00C4rger")}, text(L"\u00E4RGER"), S_OK},
        {"an empty string is a code like any other", {text(L"a"), text(L"")}, text(L""), S_OK},
        {"not-a-number equals not-a-number", {number(1), number(nan)}, number(nan), S_OK},
        {"minus zero equals zero", {number(-0.0)}, number(0.0), S_OK},
        {"an empty number is not zero", {emptyNumber()}, number(0.0), S_FALSE},
        {"two empty numbers are equal", {number(1), emptyNumber()}, emptyNumber(), S_OK},
        {"a number matches a whole code by its text", {whole(5)}, number(5), S_OK},
        {"a whole number does not match a number code", {number(5)}, whole(5), S_FALSE},
        {"whole numbers compare by value", {whole(4), whole(5)}, whole(5), S_OK},
        {"a number's text ignores case", {text(L"nan")}, number(nan), S_OK},
        {"a boolean code is no string", {boolean(true)}, text(L"true"), S_FALSE},
        {"a string code is no boolean", {text(L"true")}, boolean(true), S_FALSE},
        {"booleans by their state", {boolean(false), boolean(true)}, boolean(true), S_OK},
        {"a unit's name against a number code's text", {number(2.5)}, unit(L"10 2.5"), S_OK},
        {"a unit's name against the text of a code of another class", {unit(L"10 meters")},
         unit(L"1 10 METERS"), S_OK},
        {"a number against the text of a code of another class", {unit(L"2.5")}, number(2.5), S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new domain for each row keeps the codes of earlier rows from answering for this one.
        auto domain = NewDomain();
        for (const Maker& code : c.codes)
            Add(domain.get(), code().get(), L"n");
        EXPECT_EQ(c.expected, Check(domain.get(), c.tested().get()).hr);
    }
}

// The codes that answer membership are the codes the domain holds after
// every change.
TEST_F(CodedValueDomainTest, MembershipFollowsEveryChangeOfTheCodes)
{
    auto domain = NewDomain();
    Add(domain.get(), String(L"A").get(), L"Alpha");
    Add(domain.get(), String(L"B").get(), L"Beta");
    // The second "A" makes this a list with equal codes under different names. Whatever answers
    // membership has to cope with one of them going while the other stays.
    Add(domain.get(), String(L"A").get(), L"Again");
    // Deletes by equality without case and takes the first match, so the codes go from A, B, A to
    // B, A. "A" is still inside until the next delete removes the last one.
    ASSERT_EQ(S_OK, domain->DeleteCode(String(L"a").get()));
    EXPECT_EQ(S_OK, Check(domain.get(), String(L"A").get()).hr);
    ASSERT_EQ(S_OK, domain->DeleteCode(String(L"A").get()));
    EXPECT_EQ(S_FALSE, Check(domain.get(), String(L"A").get()).hr);
    EXPECT_EQ(S_OK, Check(domain.get(), String(L"B").get()).hr);

    // A copy answers as its source; the source's later changes stay its own.
    auto copy = NewDomain();
    ASSERT_EQ(S_OK, QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(domain.get()).get()));
    // Emptying the source after the copy shows that the copy holds its own list, since "B" is
    // still found there.
    ASSERT_EQ(S_OK, domain->Empty());
    EXPECT_EQ(S_OK, Check(copy.get(), String(L"B").get()).hr);
    Add(domain.get(), Double(1).get(), L"One");
    EXPECT_EQ(S_FALSE, Check(domain.get(), String(L"B").get()).hr);
    EXPECT_EQ(S_FALSE, Check(copy.get(), Double(1).get()).hr);

    // Codes read from a stream replace the ones held.
    auto stream = teststreams::NewStream();
    // At this point the copy holds "B" and the domain holds the number 1. Loading the copy's bytes
    // into the domain has to make "B" known and the number unknown, so a load that merely added
    // codes would fail the last check.
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(copy.get())->Save(stream.get(), TRUE));
    teststreams::Rewind(stream.get());
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(domain.get())->Load(stream.get()));
    EXPECT_EQ(S_OK, Check(domain.get(), String(L"b").get()).hr);
    EXPECT_EQ(S_FALSE, Check(domain.get(), Double(1).get()).hr);
}

// --- Codes --------------------------------------------------------------------

TEST_F(CodedValueDomainTest, NamesAreFoundWithoutRegardToCaseFirstAddedFirst)
{
    auto domain = NewDomain();
    Add(domain.get(), String(L"1").get(), L"Alpha");
    // The names "x" and "X" are equal without case, so both codes stay in the list, and a search
    // for either spelling finds the one added first, with the value "2".
    Add(domain.get(), String(L"2").get(), L"x");
    Add(domain.get(), String(L"3").get(), L"X");

    ComPtr<IGPValue> found;
    ASSERT_EQ(S_OK, domain->FindValueByName(BString(L"alpha").get(), found.put()));
    EXPECT_EQ(L"1", TextOf(found.get()));
    ASSERT_EQ(S_OK, domain->FindValueByName(BString(L"X").get(), found.put()));
    EXPECT_EQ(L"2", TextOf(found.get()));

    // A marker that is compared and never followed. It shows that a search without a result leaves
    // the caller's pointer as it was, and that "Alph" does not match the longer name "Alpha".
    IGPValue* untouched = reinterpret_cast<IGPValue*>(0x1);
    EXPECT_EQ(S_FALSE, domain->FindValueByName(BString(L"Alph").get(), &untouched));
    EXPECT_EQ(reinterpret_cast<IGPValue*>(0x1), untouched);
    EXPECT_EQ(E_POINTER, domain->FindValueByName(nullptr, found.put()));
    EXPECT_EQ(E_POINTER, domain->FindValueByName(BString(L"x").get(), nullptr));
}

TEST(CompareNamesNoCaseTest, OrdersAsciiWithoutCaseAndPrefixesFirst)
{
    EXPECT_EQ(0, kavo::CompareNamesNoCase(L"Alpha", L"aLPHA"));
    // The shorter text sorts first when the longer one starts with it, whatever the case of the
    // letters.
    EXPECT_LT(kavo::CompareNamesNoCase(L"Al", L"alpha"), 0);
    EXPECT_GT(kavo::CompareNamesNoCase(L"b", L"A"), 0);
    // Other characters compare by code unit.
    EXPECT_NE(0, kavo::CompareNamesNoCase(L"\u00C4", L"\u00E4"));
}

TEST_F(CodedValueDomainTest, IndexesAndOutArgumentsAreChecked)
{
    auto domain = NewDomain();
    // With one code the valid index is 0, so -1 and 1 are the nearest values on either side that
    // have to be refused. Its empty name also serves the last check.
    Add(domain.get(), String(L"1").get(), L"");
    BString name;
    EXPECT_EQ(E_INVALIDARG, domain->get_Name(-1, name.put()));
    EXPECT_EQ(E_INVALIDARG, domain->get_Name(1, name.put()));
    ComPtr<IGPValue> value;
    EXPECT_EQ(E_INVALIDARG, domain->get_Value(1, value.put()));
    EXPECT_EQ(E_POINTER, domain->get_CodeCount(nullptr));
    EXPECT_EQ(E_POINTER, domain->AddCode(nullptr, BString(L"n").get()));
    // An empty name writes nothing.
    EXPECT_EQ(S_OK, domain->get_Name(0, name.put()));
    // An empty name comes back as a null string with S_OK, so a caller cannot take a null pointer
    // as the sign of a failure.
    EXPECT_EQ(nullptr, name.get());
}

TEST_F(CodedValueDomainTest, DeleteAndFindByValueUseEquality)
{
    auto domain = NewDomain();
    Add(domain.get(), String(L"A").get(), L"First");
    Add(domain.get(), String(L"B").get(), L"Second");
    Add(domain.get(), String(L"A").get(), L"Third");

    BString name;
    // Two codes equal "a" without case, and the name of the earlier one is the answer.
    EXPECT_EQ(S_OK, domain->FindNameByValue(String(L"a").get(), name.put()));
    EXPECT_EQ(L"First", name.view());
    EXPECT_EQ(S_FALSE, domain->FindNameByValue(String(L"Q").get(), name.put()));
    EXPECT_TRUE(name.empty());

    // Removes one code and not all that are equal. Of First, Second and Third the last two remain
    // and move down to the indexes 0 and 1.
    ASSERT_EQ(S_OK, domain->DeleteCode(String(L"A").get()));
    ASSERT_EQ(2, Count(domain.get()));
    EXPECT_EQ(L"Second", NameAt(domain.get(), 0));
    EXPECT_EQ(L"Third", NameAt(domain.get(), 1));
    // The index node went with the code.
    ComPtr<IGPValue> found;
    EXPECT_EQ(S_FALSE, domain->FindValueByName(BString(L"First").get(), found.put()));
    // Deleting a value that is no code is a failure, E_FAIL, whereas the searches answer S_FALSE
    // when they find nothing.
    EXPECT_EQ(E_FAIL, domain->DeleteCode(String(L"Q").get()));
    EXPECT_EQ(E_POINTER, domain->DeleteCode(nullptr));

    ASSERT_EQ(S_OK, domain->Empty());
    EXPECT_EQ(0, Count(domain.get()));
}

TEST_F(CodedValueDomainTest, StringCodesAndCodesFromText)
{
    auto domain = NewDomain();
    ASSERT_EQ(S_OK, domain->AddStringCode(BString(L"A").get(), BString(L"Alpha").get()));
    EXPECT_EQ(L"A", TextAt(domain.get(), 0));
    // A string code is held as a string value.
    ComPtr<IGPValue> code;
    ASSERT_EQ(S_OK, domain->get_Value(0, code.put()));
    EXPECT_TRUE(QueryAs<IGPString>(code.get()));

    // The longer list's extra item is dropped; doubled separators change nothing.
    for (const wchar_t* codes : {L"1,2,3", L"1,,2,,3"}) {
        // Empty items are skipped in both lists, so "One,,Two" gives two names and the pairs are 1
        // with One and 2 with Two. The code 3 has no name left and is dropped. The count is 2 in
        // each pass, which also shows that the call replaces the codes held before.
        ASSERT_EQ(S_OK, domain->SetCodesFromText(BString(codes).get(), BString(L"One,,Two").get(), nullptr));
        ASSERT_EQ(2, Count(domain.get())) << codes;
        EXPECT_EQ(L"One", NameAt(domain.get(), 0));
        EXPECT_EQ(L"2", TextAt(domain.get(), 1));
    }
    // The text contains ";" but not ";x", and still splits into two items, so the separator
    // argument is not matched as one piece. Blanks around an item are removed, which turns " b "
    // into "b".
    ASSERT_EQ(S_OK, QueryAs<ICPPGPCodedValueDomain>(domain.get())
                        ->SetCodesFromDelimitedText(BString(L" a ; b ").get(), BString(L"A;B").get(),
                                                    BString(L";x").get(), nullptr));
    ASSERT_EQ(2, Count(domain.get()));
    EXPECT_EQ(L"b", TextAt(domain.get(), 1));
}

// A name as it is given and the form expected when the decimal point is a comma. Without the comma
// setting the name has to stay as given.
struct DecimalCase {
    const wchar_t* name;
    const wchar_t* stored;
};

// A name is rewritten when it has digits with one point, at least one digit after the point, at
// least one character before it, and a minus nowhere but in front. So "-.5" becomes "-,5", as the
// minus stands before the point, while ".5" stays. "5." has no digit after the point, "2.5.1" has
// two points, and "5-.5" has its minus in the wrong place.
TEST(DecimalPointRuleTest, RewritesOnlyDecimalNumbersWithAPoint)
{
    const DecimalCase cases[] = {
        {L"2.5", L"2,5"}, {L"1.5", L"1,5"},  {L"-.5", L"-,5"}, {L"-12.75", L"-12,75"},
        {L".5", L".5"},   {L"5.", L"5."},    {L"2.5.1", L"2.5.1"}, {L"1a.5", L"1a.5"},
        {L"5-.5", L"5-.5"}, {L"25", L"25"},  {L"-", L"-"},     {L"", L""},
    };
    for (const DecimalCase& c : cases) {
        std::wstring name = c.name;
        kavo::ApplyDecimalPointRule(name, true);
        EXPECT_EQ(c.stored, name) << c.name;
        // Starts again from the given name, because the call above may have changed the string in
        // place.
        name = c.name;
        kavo::ApplyDecimalPointRule(name, false);
        EXPECT_EQ(c.name, name);
    }
}

TEST_F(CodedValueDomainTest, AddCodeFollowsTheProcessDecimalPoint)
{
    // This switch is not among those the fixture's destructor restores, so the test turns it off
    // itself.
    kavo::SetDecimalPointIsCommaForTests(true);
    auto domain = NewDomain();
    Add(domain.get(), String(L"a").get(), L"2.5");
    Add(domain.get(), String(L"b").get(), L"2.5.1");
    kavo::SetDecimalPointIsCommaForTests(false);
    // The rule acts at the moment a code is added. This name keeps its point, and the name stored
    // earlier as "2,5" is not turned back when the switch changes.
    Add(domain.get(), String(L"c").get(), L"2.5");
    EXPECT_EQ(L"2,5", NameAt(domain.get(), 0));
    EXPECT_EQ(L"2.5.1", NameAt(domain.get(), 1));
    EXPECT_EQ(L"2.5", NameAt(domain.get(), 2));
}

TEST_F(CodedValueDomainTest, RunningOutOfTextMemoryIsAStatusNotAnException)
{
    auto domain = NewDomain();
    Add(domain.get(), String(L"A").get(), L"Alpha");
    auto value = String(L"C");
    BString codes(L"1,2");
    BString names(L"One,Two");
    // The bytes are taken before memory is made scarce and serve as the reference for each save
    // that succeeds, and for the state of the domain at the end.
    const Bytes saved = SavedBytes(domain.get());
    // Every point at which a text allocation can fail, from the first on:
    // each call succeeds as it would with memory, or answers E_OUTOFMEMORY.
    for (int successes = 0; successes < 24; ++successes) {
        // The objects and the stream are made before the countdown starts, so a failure falls on
        // the calls under test and not on the preparation.
        auto target = NewDomain();
        auto copy = NewDomain();
        ComPtr<IStream> stream;
        ASSERT_EQ(S_OK, CreateMemoryStream(stream.put()));
        ComPtr<IGPMessage> message;
        SysAllocFailAfterForTests(successes);
        const HRESULT fromText = target->SetCodesFromText(codes.get(), names.get(), nullptr);
        // Read between the two calls, so that the effect of AddStringCode can be told from
        // whatever the call before it left behind.
        LONG before = -1;
        target->get_CodeCount(&before);
        const HRESULT added = target->AddStringCode(codes.get(), names.get());
        LONG after = -1;
        target->get_CodeCount(&after);
        const HRESULT checked = QueryAs<IGPDomain>(domain.get())->CheckValue(value.get(), message.put());
        const HRESULT save = QueryAs<IPersistStream>(domain.get())->Save(stream.get(), FALSE);
        const HRESULT assigned = QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(domain.get()).get());
        // Turns the failures off before the results are looked at. The checks below fetch values
        // as text and need allocations that work, which is why the calls above just store their
        // status.
        SysAllocFailAfterForTests(-1);

        EXPECT_TRUE(fromText == S_OK || fromText == E_OUTOFMEMORY) << successes;
        if (fromText == S_OK) {
            EXPECT_EQ(2, before) << successes;
        }
        EXPECT_TRUE(added == S_OK || added == E_OUTOFMEMORY) << successes;
        // Adding is all or nothing: one code more on success, the same count on failure.
        EXPECT_EQ(added == S_OK ? before + 1 : before, after) << successes;
        if (added == S_OK) {
            // The text "1,2" is held as one code. Only the calls that take lists split at
            // separators.
            EXPECT_EQ(L"1,2", TextAt(target.get(), after - 1)) << successes;
        }
        // "C" is no code of the domain.
        EXPECT_TRUE(checked == S_FALSE || checked == E_OUTOFMEMORY) << successes;
        EXPECT_TRUE(save == S_OK || save == E_OUTOFMEMORY) << successes;
        if (save == S_OK) {
            // A save that answers S_OK has to have written the complete form, so a failed
            // allocation may not lead to a shorter stream with a good status.
            EXPECT_EQ(saved, teststreams::AllBytes(stream.get())) << successes;
        }
        EXPECT_TRUE(assigned == S_OK || assigned == E_OUTOFMEMORY) << successes;
        // A copy that succeeds holds every code; one that fails changes nothing.
        EXPECT_EQ(assigned == S_OK ? 1 : 0, Count(copy.get())) << successes;
    }
    // The domain itself is untouched by what failed.
    EXPECT_EQ(1, Count(domain.get()));
    EXPECT_EQ(saved, SavedBytes(domain.get()));
    // The domain that lived through the failures still accepts new codes, and the two from the
    // text take the place of "A".
    EXPECT_EQ(S_OK, domain->SetCodesFromText(codes.get(), names.get(), nullptr));
    EXPECT_EQ(2, Count(domain.get()));
}

// --- Stream form ----------------------------------------------------------------

TEST_F(CodedValueDomainTest, SavesVersionOneForAnOlderDocumentWithoutTheFlag)
{
    auto domain = NewDomain();
    Add(domain.get(), String(L"A").get(), L"n");
    auto stream = StreamFor(kavoTerrixVersionDesktop20);
    auto persist = QueryAs<IPersistStream>(domain.get());
    // Adding a code makes the domain dirty. A save with TRUE clears that state, while saves with
    // FALSE leave it alone.
    EXPECT_EQ(S_OK, persist->IsDirty());
    ASSERT_EQ(S_OK, persist->Save(stream.get(), TRUE));
    EXPECT_EQ(S_FALSE, persist->IsDirty());
    const auto bytes = teststreams::AllBytes(stream.get());
    // version 1, one name "n", one value.
    const Bytes head = {1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'n', 0, 1, 0, 0, 0};
    // The extra 16 bytes are the class id of the first value, which follows directly after the
    // head and is copied out below.
    ASSERT_GE(bytes.size(), head.size() + 16);
    EXPECT_EQ(head, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(head.size())));
    GUID written{};
    std::memcpy(&written, bytes.data() + head.size(), sizeof(GUID));
    EXPECT_EQ(kavo::CLSID_GPString, written);
    // An early document of the newer line takes the entry at its position.
    auto early = StreamFor(kavoTerrixVersionVyn100);
    ASSERT_EQ(S_OK, persist->Save(early.get(), FALSE));
    // The two documents differ in version, yet the bytes have to be the same, so this early
    // version also gets the form without the flag.
    EXPECT_EQ(bytes, teststreams::AllBytes(early.get()));

    // A stream never told a version, the current document, takes version 2
    // with the flag.
    QueryAs<IGPCodedValueDomainImpl>(domain.get())->put_SkipMemberOfTest(VARIANT_TRUE);
    auto current = teststreams::NewStream();
    ASSERT_EQ(S_OK, persist->Save(current.get(), FALSE));
    const auto currentBytes = teststreams::AllBytes(current.get());
    // The first byte is the low half of the version. The two bytes by which this form is longer
    // are the flag at the end, where true is stored as 0xFFFF.
    EXPECT_EQ(2, currentBytes[0]);
    EXPECT_EQ(bytes.size() + 2, currentBytes.size());
    EXPECT_EQ(0xFF, currentBytes.back());
    // Setting the flag made the domain dirty again, and the save with FALSE did not change that.
    EXPECT_EQ(S_OK, persist->IsDirty());
    // Any true flag is stored as -1.
    QueryAs<IGPCodedValueDomainImpl>(domain.get())->put_SkipMemberOfTest(1);
    auto again = StreamFor(kavoTerrixVersionCurrent);
    ASSERT_EQ(S_OK, persist->Save(again.get(), FALSE));
    const auto againBytes = teststreams::AllBytes(again.get());
    // The caller's 1 and the earlier VARIANT_TRUE give the same bytes. The equality also shows
    // that a stream set to the current version is treated like one that was told none.
    EXPECT_EQ(currentBytes, againBytes);
    EXPECT_EQ(E_POINTER, persist->Save(nullptr, TRUE));
}

TEST_F(CodedValueDomainTest, LoadsWhatItSavedAtEitherVersion)
{
    auto domain = NewDomain();
    Add(domain.get(), String(L"A").get(), L"Alpha");
    Add(domain.get(), Boolean(true).get(), L"Yes");
    QueryAs<IGPCodedValueDomainImpl>(domain.get())->put_SkipMemberOfTest(VARIANT_TRUE);

    // The same domain with its flag set is written for a current and for an older document. The
    // codes survive both ways, the flag just the first.
    for (kavoTerrixVersion document : {kavoTerrixVersionCurrent, kavoTerrixVersionDesktop20}) {
        auto stream = StreamFor(document);
        ASSERT_EQ(S_OK, QueryAs<IPersistStream>(domain.get())->Save(stream.get(), TRUE));
        teststreams::Rewind(stream.get());
        auto loaded = NewDomain();
        ASSERT_EQ(S_OK, QueryAs<IPersistStream>(loaded.get())->Load(stream.get()));
        ASSERT_EQ(2, Count(loaded.get()));
        EXPECT_EQ(L"Yes", NameAt(loaded.get(), 1));
        EXPECT_EQ(L"true", TextAt(loaded.get(), 1));
        // Starts as true, so the false expected from the older form has to be written by the
        // getter.
        VARIANT_BOOL skip = VARIANT_TRUE;
        QueryAs<IGPCodedValueDomainImpl>(loaded.get())->get_SkipMemberOfTest(&skip);
        // Version 1 carries no flag: it reads as false.
        EXPECT_EQ(document == kavoTerrixVersionCurrent ? VARIANT_TRUE : VARIANT_FALSE, skip);
    }
}

// Writes a domain's stream by hand: version, names, values.
ComPtr<IStream> HandWritten(SHORT version, const std::vector<const wchar_t*>& names, IGPValue* value, int values)
{
    // The number of names and the number of values are separate arguments, so a stream can hold
    // lists that do not match. The flag is not written for any version, which makes a stream
    // marked version 2 incomplete. The stream is rewound at the end because Load reads from the
    // current position.
    auto stream = teststreams::NewStream();
    OxStreamWrite(stream.get(), version);
    OxStreamWrite(stream.get(), static_cast<LONG>(names.size()));
    for (const wchar_t* name : names)
        String(name).Write(stream.get());
    OxStreamWrite(stream.get(), static_cast<LONG>(values));
    for (int i = 0; i < values; ++i)
        SaveObject(stream.get(), value, FALSE);
    teststreams::Rewind(stream.get());
    return stream;
}

TEST_F(CodedValueDomainTest, LoadPairsNamesWithValuesAndRefusesNewerVersions)
{
    auto value = String(L"v");
    auto domain = NewDomain();
    auto persist = QueryAs<IPersistStream>(domain.get());

    // Names and values are paired up to the shorter list: three names with two values give two
    // codes, and so do two names with three values.
    ASSERT_EQ(S_OK, persist->Load(HandWritten(1, {L"a", L"b", L"c"}, value.get(), 2).get()));
    EXPECT_EQ(2, Count(domain.get()));
    ASSERT_EQ(S_OK, persist->Load(HandWritten(1, {L"a", L"b"}, value.get(), 3).get()));
    EXPECT_EQ(2, Count(domain.get()));

    // An unknown version is refused before the codes are touched, so the two from the load above
    // are still there. This differs from a failure later in the stream, which leaves the domain
    // empty.
    EXPECT_EQ(E_FAIL, persist->Load(HandWritten(3, {L"a"}, value.get(), 1).get()));
    EXPECT_EQ(2, Count(domain.get()));
    // Version 2 without its flag: the load fails and leaves the domain empty.
    EXPECT_EQ(E_FAIL, persist->Load(HandWritten(2, {L"a"}, value.get(), 1).get()));
    EXPECT_EQ(0, Count(domain.get()));
    EXPECT_EQ(E_POINTER, persist->Load(nullptr));
}

TEST_F(CodedValueDomainTest, LoadOfATruncatedStreamLeavesTheDomainEmpty)
{
    auto domain = NewDomain();
    Add(domain.get(), String(L"A").get(), L"Alpha");
    auto full = StreamFor(kavoTerrixVersionCurrent);
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(domain.get())->Save(full.get(), FALSE));
    const auto bytes = teststreams::AllBytes(full.get());
    // Cut before the first name's count, the name count itself is refused
    // and the domain stays as it was.
    for (std::size_t length = 10; length < bytes.size(); length += 3) {
        ComPtr<IStream> cut;
        ASSERT_EQ(S_OK, CreateMemoryStreamOnBytes(bytes.data(), static_cast<ULONG>(length), cut.put()));
        auto loaded = NewDomain();
        // A code held before the load makes the final count of 0 telling: the domain dropped it,
        // rather than having been empty from the start.
        Add(loaded.get(), String(L"old").get(), L"old");
        EXPECT_EQ(E_FAIL, QueryAs<IPersistStream>(loaded.get())->Load(cut.get())) << length;
        EXPECT_EQ(0, Count(loaded.get())) << length;
    }
}

// --- XML form --------------------------------------------------------------------

TEST_F(CodedValueDomainTest, AnEmptyDomainWritesOnlyItsType)
{
    auto domain = NewDomain();
    const std::wstring xml = XmlOf(domain.get(), L"Domain");
    EXPECT_NE(std::wstring::npos, xml.find(L"GPCodedValueDomain")) << xml;
    EXPECT_EQ(std::wstring::npos, xml.find(L"GPDomainPropertiesArray")) << xml;
    EXPECT_EQ(std::wstring::npos, xml.find(L"SkipMemberOfTest")) << xml;

    // Reading it back keeps the flag the reader had.
    auto reader = NewDomain();
    // Set to true first, as false could also be the value of a fresh domain. XML without codes
    // leaves the flag alone, while XML with codes but no flag element sets it to false.
    QueryAs<IGPCodedValueDomainImpl>(reader.get())->put_SkipMemberOfTest(VARIANT_TRUE);
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), reader.get()));
    VARIANT_BOOL skip = VARIANT_FALSE;
    QueryAs<IGPCodedValueDomainImpl>(reader.get())->get_SkipMemberOfTest(&skip);
    EXPECT_EQ(VARIANT_TRUE, skip);
    EXPECT_EQ(E_POINTER, QueryAs<IXMLSerialize>(domain.get())->Serialize(nullptr));
    EXPECT_EQ(E_POINTER, QueryAs<IXMLSerialize>(domain.get())->Deserialize(nullptr));
}

TEST_F(CodedValueDomainTest, CodesTravelThroughXmlAsProperties)
{
    auto domain = NewDomain();
    Add(domain.get(), String(L"A").get(), L"Alpha");
    Add(domain.get(), Boolean(false).get(), L"No");
    QueryAs<IGPCodedValueDomainImpl>(domain.get())->put_SkipMemberOfTest(VARIANT_TRUE);
    const std::wstring xml = XmlOf(domain.get(), L"Domain");
    // The blank at the end of the searched text requires an attribute after the element name. The
    // type is searched from its colon to the closing quote, which fixes the type name but not the
    // prefix.
    EXPECT_NE(std::wstring::npos, xml.find(L"<GPDomainPropertiesArray ")) << xml;
    EXPECT_NE(std::wstring::npos, xml.find(L":ArrayOfGPCodedValueDomainProperty\"")) << xml;
    EXPECT_NE(std::wstring::npos, xml.find(L"<GPCodedValueDomainProperty ")) << xml;

    auto read = NewDomain();
    // A code that has to be gone afterwards. Were it kept, the count would be 3 and the names
    // would stand at other indexes.
    Add(read.get(), String(L"old").get(), L"Old");
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
    ASSERT_EQ(2, Count(read.get()));
    EXPECT_EQ(L"Alpha", NameAt(read.get(), 0));
    EXPECT_EQ(L"A", TextAt(read.get(), 0));
    EXPECT_EQ(L"No", NameAt(read.get(), 1));
    EXPECT_EQ(L"false", TextAt(read.get(), 1));
    VARIANT_BOOL skip = VARIANT_FALSE;
    QueryAs<IGPCodedValueDomainImpl>(read.get())->get_SkipMemberOfTest(&skip);
    EXPECT_EQ(VARIANT_TRUE, skip);
    // Compares the whole domains, in addition to the single names, values and the flag looked at
    // above.
    EXPECT_TRUE(Equal(read.get(), domain.get()));
}

TEST_F(CodedValueDomainTest, ACodeWithoutAnXmlFormFailsTheWrite)
{
    // Writing such a code would give XML that does not read back; the write
    // says so instead of answering success.
    auto domain = NewDomain();
    Add(domain.get(), String(L"A").get(), L"Alpha");
    // This double does not offer an interface for writing XML. The domain can hold it as a code
    // but cannot write it, even though the code before it is fine.
    Add(domain.get(), Make<LinearUnitDouble>(L"10 Meters").get(), L"Ten");
    BString xml;
    EXPECT_TRUE(FAILED(XmlSerializeObject(domain.get(), L"Domain", xml.put())));
}

TEST_F(CodedValueDomainTest, AnUnreadableCodeFailsTheReadAndAMissingFlagReadsFalse)
{
    auto domain = NewDomain();
    Add(domain.get(), String(L"A").get(), L"Alpha");
    QueryAs<IGPCodedValueDomainImpl>(domain.get())->put_SkipMemberOfTest(VARIANT_TRUE);
    const std::wstring xml = XmlOf(domain.get(), L"Domain");

    // Without its flag element the codes still read, and the flag is false.
    std::wstring withoutFlag = xml;
    const std::size_t flag = withoutFlag.find(L"<SkipMemberOfTest");
    // Needed before the erase below, since erasing from a position that was not found would throw.
    ASSERT_NE(std::wstring::npos, flag) << xml;
    // The closing tag is 19 characters long. Its position plus 19, less the start of the opening
    // tag, covers the element from its first to its last character.
    withoutFlag.erase(flag, withoutFlag.find(L"</SkipMemberOfTest>") + 19 - flag);
    auto read = NewDomain();
    // The reader starts with the flag set, so the false expected below must come from the read and
    // not from the default.
    QueryAs<IGPCodedValueDomainImpl>(read.get())->put_SkipMemberOfTest(VARIANT_TRUE);
    ASSERT_EQ(S_OK, XmlDeserializeInto(withoutFlag.c_str(), read.get())) << withoutFlag;
    EXPECT_EQ(1, Count(read.get()));
    VARIANT_BOOL skip = VARIANT_TRUE;
    QueryAs<IGPCodedValueDomainImpl>(read.get())->get_SkipMemberOfTest(&skip);
    EXPECT_EQ(VARIANT_FALSE, skip);

    // A code without its value element makes the array, and so the domain,
    // fail to read.
    const wchar_t* withoutValue =
        L"<Domain xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'"
        L" xmlns:typens='http://www.kavo.com/schemas/Terrix/3.7' xsi:type='typens:GPCodedValueDomain'>"
        L"<GPDomainPropertiesArray xsi:type='typens:ArrayOfGPCodedValueDomainProperty'>"
        L"<GPCodedValueDomainProperty xsi:type='typens:GPCodedValueDomainProperty'><Name>n</Name>"
        L"</GPCodedValueDomainProperty></GPDomainPropertiesArray></Domain>";
    // The property has a name but no value, and the failure passes up from the property through
    // the array to the domain. No code is skipped quietly.
    EXPECT_EQ(E_FAIL, XmlDeserializeInto(withoutValue, NewDomain().get()));
}

TEST_F(CodedValueDomainTest, APropertyNeedsItsValueElement)
{
    auto carrier = ComPtr<IGPCodedValueDomainProperty>::attach(new kavo::GPCodedValueDomainProperty(nullptr));
    ASSERT_EQ(S_OK, carrier->put_Name(BString(L"Alpha").get()));
    auto value = String(L"A");
    ASSERT_EQ(S_OK, carrier->putref_Value(value.get()));
    // Sets the same object again on purpose. The property has to keep its value when old and new
    // are one object, and the XML below shows "A" is still there.
    ASSERT_EQ(S_OK, carrier->putref_Value(value.get()));

    const std::wstring xml = XmlOf(carrier.get(), L"Domain");
    EXPECT_NE(std::wstring::npos, xml.find(L"GPCodedValueDomainProperty")) << xml;
    auto read = ComPtr<IGPCodedValueDomainProperty>::attach(new kavo::GPCodedValueDomainProperty(nullptr));
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
    ComPtr<IGPValue> got;
    ASSERT_EQ(S_OK, read->get_Value(got.put()));
    // Stops here when there is no value, because the next line reads the text through the pointer.
    ASSERT_TRUE(got);
    EXPECT_EQ(L"A", TextOf(got.get()));

    const wchar_t* withoutValue =
        L"<Item xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'><Name>n</Name></Item>";
    // The property already holds a name and a value from the read above. These do not stand in for
    // the missing element, and the read still fails.
    EXPECT_EQ(E_FAIL, XmlDeserializeInto(withoutValue, read.get()));
}

// --- Copies and comparison ------------------------------------------------------------

TEST_F(CodedValueDomainTest, AssignCopiesWhatCanBeCloned)
{
    auto source = NewDomain();
    Add(source.get(), String(L"A").get(), L"Alpha");
    // This value has no IClone and cannot be copied. Assign leaves it out and still answers S_OK,
    // so three codes become two and "2.5" moves from index 2 to index 1.
    Add(source.get(), Make<PlainValueDouble>().get(), L"Plain");
    Add(source.get(), String(L"C").get(), L"2.5");
    QueryAs<IGPCodedValueDomainImpl>(source.get())->put_SkipMemberOfTest(VARIANT_TRUE);

    // The comma is switched on after the source got its names and just for the copy. Had Assign
    // added the codes by the rule of AddCode, the name would come out as "2,5".
    kavo::SetDecimalPointIsCommaForTests(true);
    auto copy = NewDomain();
    ASSERT_EQ(S_OK, QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(source.get()).get()));
    kavo::SetDecimalPointIsCommaForTests(false);
    ASSERT_EQ(2, Count(copy.get()));
    EXPECT_EQ(L"Alpha", NameAt(copy.get(), 0));
    // Names are copied as they are, without the decimal-point rule.
    EXPECT_EQ(L"2.5", NameAt(copy.get(), 1));
    VARIANT_BOOL skip = VARIANT_FALSE;
    QueryAs<IGPCodedValueDomainImpl>(copy.get())->get_SkipMemberOfTest(&skip);
    EXPECT_EQ(VARIANT_TRUE, skip);

    // A domain assigned from itself keeps its codes.
    ASSERT_EQ(S_OK, QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(copy.get()).get()));
    // If Assign emptied the target before reading the source, nothing would be left to copy here,
    // as both are the same object.
    EXPECT_EQ(2, Count(copy.get()));

    // The string does answer IClone but is no coded value domain, so it is the kind of the source
    // that is refused.
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(String(L"x").get()).get()));
    EXPECT_EQ(E_POINTER, QueryAs<IClone>(copy.get())->Assign(nullptr));
}

TEST_F(CodedValueDomainTest, CloneIsAnEqualIndependentDomain)
{
    auto domain = NewDomain();
    Add(domain.get(), String(L"A").get(), L"Alpha");
    Add(domain.get(), String(L"B").get(), L"Beta");
    ComPtr<IClone> clone;
    ASSERT_EQ(S_OK, QueryAs<IClone>(domain.get())->Clone(clone.put()));
    EXPECT_TRUE(Equal(clone.get(), domain.get()));
    VARIANT_BOOL identical = VARIANT_TRUE;
    // Equal content is not identity: the clone is another object, so the answer turns to false
    // although the domains compare equal.
    ASSERT_EQ(S_OK, clone->IsIdentical(QueryAs<IClone>(domain.get()).get(), &identical));
    EXPECT_EQ(VARIANT_FALSE, identical);
    // Goes to the same object by way of another interface. Identity belongs to the object and not
    // to the pointer through which it was reached.
    ASSERT_EQ(S_OK, QueryAs<IClone>(domain.get())->IsIdentical(QueryAs<IClone>(QueryAs<IGPDomain>(domain.get()).get()).get(), &identical));
    EXPECT_EQ(VARIANT_TRUE, identical);

    // A second interface on the clone, not another copy, so the changes made through it show up in
    // the comparisons that use the clone.
    auto other = clone.query<IGPCodedValueDomain>();
    // A flag, a name or a value that differs makes them unequal.
    QueryAs<IGPCodedValueDomainImpl>(other.get())->put_SkipMemberOfTest(VARIANT_TRUE);
    EXPECT_FALSE(Equal(clone.get(), domain.get()));
    // Puts the flag back, so that the name is the one difference in the comparison that follows.
    QueryAs<IGPCodedValueDomainImpl>(other.get())->put_SkipMemberOfTest(VARIANT_FALSE);
    // "B" is the last code, so deleting it and adding it again keeps its place. The lists then
    // differ in the name "Gamma" and not in their order.
    other->DeleteCode(String(L"B").get());
    other->AddCode(String(L"B").get(), BString(L"Gamma").get());
    EXPECT_FALSE(Equal(domain.get(), clone.get()));
    other->DeleteCode(String(L"B").get());
    other->AddCode(String(L"Q").get(), BString(L"beta").get());
    EXPECT_FALSE(Equal(domain.get(), clone.get()));
    VARIANT_BOOL equal = VARIANT_FALSE;
    EXPECT_EQ(E_POINTER, clone->IsEqual(nullptr, &equal));
    EXPECT_EQ(E_POINTER, clone->IsIdentical(nullptr, &identical));
    EXPECT_EQ(E_POINTER, clone->IsIdentical(clone.get(), nullptr));
}

TEST_F(CodedValueDomainTest, AnswersThePatternsInterfaces)
{
    auto domain = NewDomain();
    EXPECT_TRUE(QueryAs<IGPDomain>(domain.get()));
    EXPECT_TRUE(QueryAs<IXMLSerialize>(domain.get()));
    EXPECT_TRUE(QueryAs<IClone>(domain.get()));
    EXPECT_TRUE(QueryAs<IPersistStream>(domain.get()));
    EXPECT_TRUE(QueryAs<IPersist>(domain.get()));
    EXPECT_TRUE(QueryAs<IClassID>(domain.get()));
    // The domain does not offer rich error information, so callers have the status and, for a
    // check, the message to go by.
    EXPECT_FALSE(QueryAs<ISupportErrorInfo>(domain.get()));
    CLSID clsid = GUID_NULL;
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(domain.get())->GetClassID(&clsid));
    EXPECT_EQ(CLSID_GPCodedValueDomain, clsid);
    ASSERT_EQ(S_OK, QueryAs<IClassID>(domain.get())->GetCLSID(&clsid));
    EXPECT_EQ(CLSID_GPCodedValueDomain, clsid);
    ULARGE_INTEGER size{};
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(domain.get())->GetSizeMax(&size));
    // Version, name count, value count and flag of a domain without codes.
    EXPECT_EQ(12u, size.QuadPart);
}

} // namespace
