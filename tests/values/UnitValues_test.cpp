// The linear, areal and time unit values and their data types.
#include "values/GPArealUnit.h"
#include "values/GPLinearUnit.h"
#include "values/GPTimeUnit.h"

#include "com/activation.h"
#include "elemfound/XmlConstants.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/XmlNamespaceUtil.h"
#include "support/ValueProbes.h"
#include "values/GPDouble.h"
#include "values/GPLong.h"
#include "values/NumberClasses.h"
#include "veltraxis/IGPParseString.h"
#include "veltraxis/IGPCodedValueDomain.h"

#include <gtest/gtest.h>

namespace {

using namespace kavo;
using namespace kavo::testing;
using numbertests::InFreshProcessWithLocale;

enum class Unit { Linear, Areal, Time };

// Returns the new value as IGPValue whatever its kind, so callers query for the kind's own
// interface before they set a number or units. The return after the switch covers an enum value
// outside the three cases.
ComPtr<IGPValue> NewUnit(Unit kind)
{
    switch (kind) {
    case Unit::Linear:
        return New<GPLinearUnit, IGPValue>();
    case Unit::Areal:
        return New<GPArealUnit, IGPValue>();
    case Unit::Time:
        return New<GPTimeUnit, IGPValue>();
    }
    return {};
}

// Number and units through the kind's interface (the three have one layout
// of the first four operations, but each is asked for its own).
void Read(IUnknown* value, double& number, LONG& units)
{
    // The first interface that answers decides the branch. A value with none of the three leaves
    // both outputs untouched, which is why callers preset them to -1, a number and code that no
    // text case expects.
    if (auto linear = QueryAs<IGPLinearUnit>(value)) {
        linear->get_Value(&number);
        linear->get_Units(&units);
    } else if (auto areal = QueryAs<IGPArealUnit>(value)) {
        areal->get_Value(&number);
        areal->get_Units(&units);
    } else if (auto time = QueryAs<IGPTimeUnit>(value)) {
        time->get_Value(&number);
        time->get_Units(&units);
    }
}

class UnitValuesTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so this member is constructed before a
    // test body and destroyed after it. Some bodies revoke a class, and they do so while this
    // object is alive.
    ScopedValueClasses classes_;
};

// One text and everything observable after it is set. Status and code are separate results: "5
// Parsecs" succeeds with S_OK yet reports 817 and stores 5 with units 0, while "abc Meters"
// returns S_FALSE with 799 and keeps the old 7.
struct TextCase {
    Unit kind;
    const wchar_t* text;
    HRESULT status;
    LONG code;
    double number;
    LONG units;
    // Emptiness follows the number and not the units: "Meters" leaves an empty value that still
    // carries units 9 and prints as nothing.
    bool empty;
    // The text after reading back uses the canonical name, so "1 StatuteMile" prints as "1
    // MilesInt". Units 0 print as Unknown.
    const wchar_t* printed;
};

// Each case starts from a value holding 7 with units 0.
const TextCase kTextCases[] = {
    {Unit::Linear, L"5 Meters", S_OK, 0, 5, 9, false, L"5 Meters"},
    {Unit::Linear, L"5 meters", S_OK, 0, 5, 9, false, L"5 Meters"},
    {Unit::Linear, L"5 METER", S_OK, 0, 5, 9, false, L"5 Meters"},
    {Unit::Linear, L"5", S_OK, 0, 5, 0, false, L"5 Unknown"},
    {Unit::Linear, L"5 Parsecs", S_OK, 817, 5, 0, false, L"5 Unknown"},
    {Unit::Linear, L"Meters", S_FALSE, 0, 0, 9, true, L""},
    {Unit::Linear, L"# Feet", S_OK, 0, 7, 3, false, L"7 Feet"},
    {Unit::Linear, L"#", S_OK, 0, 7, 0, false, L"7 Unknown"},
    {Unit::Linear, L"abc Meters", S_FALSE, 799, 7, 0, false, L"7 Unknown"},
    {Unit::Linear, L"   ", S_FALSE, 799, 7, 0, false, L"7 Unknown"},
    {Unit::Linear, L"", S_OK, 0, 0, 0, true, L""},
    {Unit::Linear, L"1 StatuteMile", S_OK, 0, 1, 16, false, L"1 MilesInt"},
    {Unit::Linear, L"1 FeetUS", S_OK, 0, 1, 3, false, L"1 Feet"},
    {Unit::Linear, L"2,5 Meters", S_OK, 0, 2.5, 9, false, L"2.5 Meters"},
    {Unit::Areal, L"2.5 Hectares", S_OK, 0, 2.5, 11, false, L"2.5 Hectares"},
    {Unit::Areal, L"1 SquareFeetUS", S_OK, 0, 1, 14, false, L"1 SquareFeetUS"},
    {Unit::Areal, L"1 Meters", S_OK, 798, 1, 0, false, L"1 Unknown"},
    {Unit::Areal, L"x Acres", S_FALSE, 799, 7, 0, false, L"7 Unknown"},
    {Unit::Time, L"3 Days", S_OK, 0, 3, 5, false, L"3 Days"},
    {Unit::Time, L"3 Fortnights", S_OK, 1666, 3, 0, false, L"3 Unknown"},
    {Unit::Time, L"three Days", S_FALSE, 1665, 7, 0, false, L"7 Unknown"},
};

void CheckTextCases()
{
    for (const TextCase& c : kTextCases) {
        auto value = NewUnit(c.kind);
        // Stores 7 through whichever interface the value has. The old number makes two outcomes
        // visible: a refused text must leave 7 in place, and "# Feet" must change the units to 3
        // while it keeps the 7.
        ASSERT_EQ(S_OK, QueryAs<IGPLinearUnit>(value.get()) ? QueryAs<IGPLinearUnit>(value.get())->put_Value(7)
                        : QueryAs<IGPArealUnit>(value.get()) ? QueryAs<IGPArealUnit>(value.get())->put_Value(7)
                                                             : QueryAs<IGPTimeUnit>(value.get())->put_Value(7));
        // Starts at -1 so that a successful read has to write 0 itself.
        LONG code = -1;
        EXPECT_EQ(c.status, SetText(value.get(), c.text, code)) << c.text;
        EXPECT_EQ(c.code, code) << c.text;
        double number = -1;
        LONG units = -1;
        Read(value.get(), number, units);
        EXPECT_EQ(c.number, number) << c.text;
        EXPECT_EQ(c.units, units) << c.text;
        EXPECT_EQ(c.empty, IsEmptyValue(value.get())) << c.text;
        EXPECT_EQ(c.printed, TextOf(value.get())) << c.text;
    }
}

TEST_F(UnitValuesTest, TextCases)
{
    CheckTextCases();
}

TEST_F(UnitValuesTest, TextCasesUnderADecimalCommaLocale)
{
    // 0x0407 is German (Germany), whose decimal separator is a comma. The check runs in a process
    // of its own so that the locale does not reach the other tests.
    InFreshProcessWithLocale(0x0407, [] {
        for (const TextCase& c : kTextCases) {
            // Keeps just the rows with a fraction, since whole numbers would not show the
            // separator. That leaves "2,5 Meters" and "2.5 Hectares", so both spellings must read
            // as 2.5 under this locale.
            if (c.number != 2.5)
                continue;
            auto value = NewUnit(c.kind);
            LONG code = -1;
            EXPECT_EQ(S_OK, SetText(value.get(), c.text, code)) << c.text;
            double number = -1;
            LONG units = -1;
            Read(value.get(), number, units);
            EXPECT_EQ(2.5, number) << c.text;
            EXPECT_EQ(c.units, units) << c.text;
            // The locale's own text, which reads back.
            const std::wstring printed = TextOf(value.get());
            // Only the first three characters are compared, because the unit name after them
            // differs between the rows.
            EXPECT_EQ(L"2,5", printed.substr(0, 3)) << printed;
            // Feeds the printed text back into the same value, so output with a comma has to be
            // valid input too.
            EXPECT_EQ(S_OK, SetText(value.get(), printed.c_str(), code));
            Read(value.get(), number, units);
            EXPECT_EQ(2.5, number);
        }
    });
}

TEST_F(UnitValuesTest, UnitsWithoutANameAndTheEmptyFlag)
{
    auto linear = New<GPLinearUnit, IGPLinearUnit>();
    EXPECT_TRUE(IsEmptyValue(linear.get()));
    EXPECT_EQ(S_OK, linear->put_Units(9)); // units alone leave the value empty
    EXPECT_TRUE(IsEmptyValue(linear.get()));
    EXPECT_EQ(S_OK, linear->put_Value(5));
    // 99 has no entry in the name table but is stored all the same. The number set before it keeps
    // the value non-empty, and the text becomes the number, a space and an empty name.
    EXPECT_EQ(S_OK, QueryAs<IGPLinearUnit2>(linear.get())->SetUnits(99));
    EXPECT_FALSE(IsEmptyValue(linear.get()));
    EXPECT_EQ(L"5 ", TextOf(linear.get()));
    EXPECT_EQ(E_POINTER, linear->ConvertValue(9, nullptr));
}

TEST_F(UnitValuesTest, AReaderWithoutItsTokenizerReportsItsCreation)
{
    // Reading text creates a GPParseString object, so with its class revoked the creation fails
    // before anything is parsed.
    CoRevokePlatformClass(CLSID_GPParseString);
    auto linear = New<GPLinearUnit, IGPLinearUnit>();
    EXPECT_EQ(S_OK, linear->put_Value(4));
    LONG code = -1;
    // The creation error comes back unchanged as the HRESULT. The value must still hold 4 with
    // units 0, which the printed text confirms.
    EXPECT_EQ(REGDB_E_CLASSNOTREG, SetText(linear.get(), L"5 Meters", code));
    EXPECT_EQ(L"4 Unknown", TextOf(linear.get()));
}

TEST_F(UnitValuesTest, ConversionsByKind)
{
    struct Case {
        Unit kind;
        double value;
        // Units is the code stored in the value and target the code passed to ConvertValue. When
        // either is 0 there is no factor to apply and the number passes through, as the two time
        // rows that keep 6 show.
        LONG units, target;
        double expected;
    };
    // The time factors chain through the fixed month and year lengths: 3 months are 3 * 28 = 84
    // days, and 1 year is 336 * 24 = 8064 hours. Calendar lengths of 30 or 365 days would break
    // these rows.
    const Case cases[] = {
        {Unit::Time, 3, 7, 5, 84},   // months of 28 days
        {Unit::Time, 1, 8, 4, 8064}, // years of 336 days
        {Unit::Time, 90, 2, 3, 1.5},
        {Unit::Time, 1, 9, 8, 10},
        {Unit::Time, 2, 5, 42, 48}, // a target outside the codes is hours
        {Unit::Time, 6, 0, 5, 6},
        {Unit::Time, 6, 5, 0, 6},
        {Unit::Linear, 1, 14, 9, 0.3048},
        {Unit::Areal, 1, 11, 9, 10000},
    };
    for (const Case& c : cases) {
        auto value = NewUnit(c.kind);
        // No row expects -1, so a conversion that returns S_OK without writing its output is
        // caught.
        double converted = -1;
        if (auto time = QueryAs<IGPTimeUnit>(value.get())) {
            time->put_Value(c.value);
            time->put_Units(c.units);
            EXPECT_EQ(S_OK, time->ConvertValue(c.target, &converted));
        } else if (auto linear = QueryAs<IGPLinearUnit>(value.get())) {
            linear->put_Value(c.value);
            linear->put_Units(c.units);
            EXPECT_EQ(S_OK, linear->ConvertValue(c.target, &converted));
        } else {
            auto areal = QueryAs<IGPArealUnit>(value.get());
            areal->put_Value(c.value);
            areal->put_Units(c.units);
            EXPECT_EQ(S_OK, areal->ConvertValue(c.target, &converted));
        }
        // Compares within a few units in the last place, since factors such as 0.3048 have no
        // exact binary form.
        EXPECT_DOUBLE_EQ(c.expected, converted) << c.value << " " << c.units << " " << c.target;
    }
}

TEST_F(UnitValuesTest, CoordinateUnitsThroughTheValue)
{
    ComPtr<ISpatialReferenceFactory> factory;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_SpatialReferenceFactory, factory));
    ComPtr<ISpatialReference> feet;
    // The expected result below depends on this reference having the US survey foot, 1200/3937
    // metre, as its coordinate unit.
    ASSERT_EQ(S_OK, factory->CreateFromCode(2263, feet.put()));
    auto linear = New<GPLinearUnit, IGPLinearUnit>();
    linear->put_Value(1000);
    linear->put_Units(9);
    double converted = 0;
    EXPECT_EQ(S_OK, QueryAs<IGPUnitImpl>(linear.get())->ConvertToCoordinateUnits(feet.get(), &converted));
    // 1000 metres divided by 1200/3937 metre per foot is about 3280.833 feet. The international
    // foot would give about 3280.840, far outside the tolerance.
    EXPECT_NEAR(1000 / (1200.0 / 3937.0), converted, 1e-9);
    linear->put_Units(0);
    // Without known units nothing can be converted, so the call answers S_FALSE but still writes
    // the plain number. The output held about 3280.833 from the call before, so 1000 proves that
    // it was written.
    EXPECT_EQ(S_FALSE, QueryAs<IGPUnitImpl>(linear.get())->ConvertToCoordinateUnits(feet.get(), &converted));
    EXPECT_EQ(1000.0, converted);
}

TEST_F(UnitValuesTest, StreamKeepsNumberAndUnitsAndRefusesNewerVersions)
{
    for (Unit kind : {Unit::Linear, Unit::Areal, Unit::Time}) {
        auto value = NewUnit(kind);
        LONG code = 0;
        // Areal values need a text of their own because Years is not in their table. Linear values
        // do not know Years either, so they store 2.5 with units 0 and a nonzero code, which this
        // test does not check.
        ASSERT_EQ(S_OK, SetText(value.get(), kind == Unit::Areal ? L"2.5 Acres" : L"2.5 Years", code));
        const auto bytes = SavedBytes(value.get());
        auto loaded = NewUnit(kind);
        ASSERT_EQ(S_OK, LoadFrom(loaded.get(), bytes));
        EXPECT_TRUE(Equal(value.get(), loaded.get()));
        auto newer = bytes;
        // Only the first byte differs from a stream that has just loaded, so the E_FAIL must come
        // from this byte. It goes into a fresh value, so nothing from the earlier load can affect
        // the result.
        newer[0] = 2;
        EXPECT_EQ(E_FAIL, LoadFrom(NewUnit(kind).get(), newer));
    }
}

TEST_F(UnitValuesTest, XmlUnitsAreTableNamesOnlyFor90DocumentsOfLinearAndTimeValues)
{
    struct Case {
        Unit kind;
        const wchar_t* text;
        // The document namespace is what the writer is told to use, and the type namespace is what
        // it must declare. They differ in the areal row, where a 90 document still carries the
        // current namespace and the prefixed unit name.
        const wchar_t* documentNamespace;
        const wchar_t* typeNamespace;
        const wchar_t* units;
    };
    const Case cases[] = {
        {Unit::Linear, L"5 Meters", c_xml_ns_kavo, c_xml_ns_kavo, L"kavoMeters"},
        {Unit::Linear, L"5 Meters", c_xml_ns_kavo_90, c_xml_ns_kavo_90, L"Meters"},
        {Unit::Time, L"3 Days", c_xml_ns_kavo_90, c_xml_ns_kavo_90, L"Days"},
        {Unit::Time, L"3 Days", c_xml_ns_kavo, c_xml_ns_kavo, L"kavoTimeDays"},
        {Unit::Areal, L"2 Hectares", c_xml_ns_kavo_90, c_xml_ns_kavo, L"kavoHectares"},
    };
    for (const Case& c : cases) {
        auto value = NewUnit(c.kind);
        LONG code = 0;
        ASSERT_EQ(S_OK, SetText(value.get(), c.text, code));
        std::wstring xml;
        {
            // The scope covers the writing alone. It has ended before the text is read back, so
            // the reader has to recognise the form of the units from the XML itself.
            XmlNamespaceUtil::DocumentNamespaceScope document(c.documentNamespace);
            xml = XmlOf(value.get(), L"Value");
        }
        EXPECT_NE(std::wstring::npos, xml.find(std::wstring(L"xmlns:typens=\"") + c.typeNamespace + L"\"")) << xml;
        EXPECT_NE(std::wstring::npos, xml.find(std::wstring(L">") + c.units + L"</Units>")) << xml;
        auto read = NewUnit(c.kind);
        // Reading into a new value and comparing covers both spellings, Meters and kavoMeters,
        // which must lead to the same code.
        ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
        EXPECT_TRUE(Equal(value.get(), read.get())) << xml;
    }
}

TEST_F(UnitValuesTest, ArealValuesAndTypeBecomeDoublesBeforeVersion2)
{
    auto areal = New<GPArealUnit, IGPArealUnit>();
    areal->put_Value(2.5);
    areal->put_Units(11);
    auto support = QueryAs<IDocumentVersionSupport>(areal.get());
    VARIANT_BOOL supported = VARIANT_TRUE;
    // Version 2 is the first that supports areal values. Anything asking for version 1 must call
    // ConvertToSupportedObject and take the replacement.
    EXPECT_EQ(S_OK, support->IsSupportedAtVersion(1, &supported));
    EXPECT_EQ(VARIANT_FALSE, supported);
    EXPECT_EQ(S_OK, support->IsSupportedAtVersion(2, &supported));
    EXPECT_EQ(VARIANT_TRUE, supported);
    ComPtr<IUnknown> replacement;
    // The replacement is a plain double that carries over the 2.5. The hectares have no place in
    // it, so the conversion loses the units.
    ASSERT_EQ(S_OK, support->ConvertToSupportedObject(1, replacement.put()));
    double number = 0;
    ASSERT_EQ(S_OK, QueryAs<IGPDouble>(replacement.get())->get_Value(&number));
    EXPECT_EQ(2.5, number);
    // The data type converts in step with its values, so a version 1 document gets a double type
    // to go with the double values.
    auto type = New<GPArealUnitType, IDocumentVersionSupport>();
    ASSERT_EQ(S_OK, type->ConvertToSupportedObject(1, replacement.put()));
    EXPECT_TRUE(QueryAs<IGPDoubleType>(replacement.get()));
    // Linear values do not offer the interface at all, so the query yields an empty pointer.
    EXPECT_FALSE((New<GPLinearUnit, IDocumentVersionSupport>()));

    CoRevokePlatformClass(CLSID_GPDouble);
    // The replacement is created through its registered class, so revoking that class makes the
    // conversion fail with the creation error. The output must end up empty although it held the
    // double type from the call above.
    EXPECT_EQ(REGDB_E_CLASSNOTREG, support->ConvertToSupportedObject(1, replacement.put()));
    EXPECT_FALSE(replacement);
}

// A coded-value domain that keeps the value it is given.
class CodedDomainDouble final : public Unknown, public IGPDomain, public IGPCodedValueDomain {
    KAVO_INTERFACES(CodedDomainDouble, IGPDomain, IGPCodedValueDomain)

public:
    CodedDomainDouble() : Unknown(nullptr) {}
    // Holds a reference to the last value passed to CheckValue, so the test can examine that
    // object after ValidateValue has returned.
    ComPtr<IGPValue> checked;

    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override
    {
        checked = ComPtr<IGPValue>(value);
        // Supplies a message as well as a status, since the caller passes a message pointer that
        // it expects to be filled.
        return NewTextMessage(message);
    }
    // The remaining domain methods fail with E_NOTIMPL, because the test needs nothing from the
    // domain beyond CheckValue.
    HRESULT get_CodeCount(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Name(LONG, BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Value(LONG, IGPValue**) override { return E_NOTIMPL; }
    HRESULT FindValueByName(BSTR, IGPValue**) override { return E_NOTIMPL; }
    HRESULT AddCode(IGPValue*, BSTR) override { return E_NOTIMPL; }
    HRESULT AddStringCode(BSTR, BSTR) override { return E_NOTIMPL; }
    HRESULT DeleteCode(IGPValue*) override { return E_NOTIMPL; }
    HRESULT Empty() override { return E_NOTIMPL; }
    HRESULT SetCodesFromText(BSTR, BSTR, IGPDataType*) override { return E_NOTIMPL; }
    HRESULT FindNameByValue(IGPValue*, BSTR*) override { return E_NOTIMPL; }

private:
    // Private, so the object can be neither placed on the stack nor deleted from outside. Its
    // lifetime is governed by its reference count.
    ~CodedDomainDouble() override = default;
};

TEST_F(UnitValuesTest, TypesAcceptNumbersAndGiveCodedDomainsTheUnitsAlone)
{
    auto type = New<GPLinearUnitType, IGPDataType>();
    ComPtr<IGPMessage> message;
    // Starts as true so that IsError has to write false for the accepted types.
    VARIANT_BOOL error = VARIANT_TRUE;
    const ComPtr<IGPDataType> numbers[] = {New<GPDoubleType, IGPDataType>(), New<GPLongType, IGPDataType>()};
    for (const auto& other : numbers) {
        ASSERT_EQ(S_OK, type->ValidateDataType(other.get(), message.put()));
        message->IsError(&error);
        EXPECT_EQ(VARIANT_FALSE, error);
    }
    const auto time = New<GPTimeUnitType, IGPDataType>();
    // A refused type is not a failed call: the status is S_OK and the refusal is found only in the
    // message.
    ASSERT_EQ(S_OK, type->ValidateDataType(time.get(), message.put()));
    message->IsError(&error);
    EXPECT_EQ(VARIANT_TRUE, error);

    auto linear = New<GPLinearUnit, IGPLinearUnit>();
    linear->put_Value(5);
    linear->put_Units(3);
    auto domain = ComPtr<CodedDomainDouble>::attach(new CodedDomainDouble);
    // The linear value holds 5 Feet, but the domain must receive a value with units 3 and no
    // number. Coded domains can then match on the unit whatever number was entered.
    ASSERT_EQ(S_OK, type->ValidateValue(QueryAs<IGPValue>(linear.get()).get(), domain.get(), message.put()));
    auto unitsOnly = QueryAs<IGPLinearUnit>(domain->checked.get());
    ASSERT_TRUE(unitsOnly);
    // The units must travel in a separate object. Clearing the number in the caller's own value
    // would lose its 5.
    EXPECT_FALSE(IsSameObject(unitsOnly.get(), linear.get()));
    LONG units = 0;
    unitsOnly->get_Units(&units);
    EXPECT_EQ(3, units);
    EXPECT_TRUE(IsEmptyValue(unitsOnly.get()));

    auto number = New<GPDouble, IGPValue>();
    ASSERT_EQ(S_OK, type->ValidateValue(number.get(), domain.get(), message.put()));
    // A plain double has no units to split off, so the domain gets the very object that was passed
    // in.
    EXPECT_TRUE(IsSameObject(domain->checked.get(), number.get()));

    CoRevokePlatformClass(CLSID_GPLinearUnit);
    // Building the units-only value creates a GPLinearUnit, so with the class revoked validation
    // returns the creation error.
    EXPECT_EQ(REGDB_E_CLASSNOTREG,
              type->ValidateValue(QueryAs<IGPValue>(linear.get()).get(), domain.get(), message.put()));
}

TEST_F(UnitValuesTest, ValueSupportXmlNamesTheUnitOfAnEmptyValue)
{
    auto type = New<GPLinearUnitType, IGPValueUISupport>();
    auto linear = New<GPLinearUnit, IGPValue>();
    LONG code = 0;
    // A unit name without a number returns S_FALSE and leaves the value empty with units 9. This
    // is the state in which the XML below is produced.
    ASSERT_EQ(S_FALSE, SetText(linear.get(), L"Meters", code));
    BString xml;
    EXPECT_EQ(S_OK, type->GetValueSupportXML(linear.get(), nullptr, xml.put()));
    EXPECT_EQ(L"<value-support unit='Meters'/>", xml.str());
    ASSERT_EQ(S_OK, SetText(linear.get(), L"5 Meters", code));
    BString untouched;
    // Once the number is present there is no unit to announce, and the answer is S_FALSE instead
    // of XML.
    EXPECT_EQ(S_FALSE, type->GetValueSupportXML(linear.get(), nullptr, untouched.put()));
    const auto time = New<GPTimeUnit, IGPValue>();
    // A value of another kind also gets S_FALSE and not an error, so callers should test for S_OK
    // before they use the text.
    EXPECT_EQ(S_FALSE, type->GetValueSupportXML(time.get(), nullptr, untouched.put()));
}

} // namespace
