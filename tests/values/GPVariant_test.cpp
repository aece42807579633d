/*
 * Tests a value that holds a VARIANT of changing type and answers to the boolean, string, long,
 * double and date interfaces, then its data type, and then a variable that joins a name, a value,
 * a data type and a flag. Setters decide which VARIANT is stored and getters convert it on
 * reading, while emptiness is tracked apart from the VARIANT. The variable tests also need a
 * registered data type factory, and check that loading accepts only a value of the class its
 * stored type allows and otherwise leaves the variable as it was.
 */
#include "values/GPVariant.h"

#include "com/com.h"
#include "com/locale.h"
#include "elemfound/XmlSerialize.h"
#include "framework/GPDataTypeFactory.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/Variant.h"
#include "platform/TestStreams.h"
#include "server/ClassFactory.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "values/GPDataFile.h"
#include "values/GPDate.h"
#include "values/GPDouble.h"
#include "values/GPString.h"

#include <gtest/gtest.h>

#include <string>

namespace kavo {
namespace {

using namespace kavo::testing;

class GPVariantTest : public ::testing::Test {
protected:
    ScopedValueClasses classes_;

    // The date case below expects "3/15/2023", which depends on the user locale, so no test may
    // leave another one behind.
    void TearDown() override { SetUserDefaultLocaleForTests(0); }

    static ComPtr<IGPVariant> NewVariant() { return New<GPVariant, IGPVariant>(); }
    // Reads the VARIANT itself, so tests can check its type and not only what the converting
    // getters return.
    static Variant Held(IUnknown* value)
    {
        Variant held;
        EXPECT_EQ(S_OK, QueryAs<IGPVariant>(value)->get_Value(held.put()));
        return held;
    }
};

TEST_F(GPVariantTest, ANewVariantHoldsAShortZeroAndIsEmpty)
{
    auto variant = NewVariant();
    const Variant held = Held(variant.get());
    // Emptiness is not a property of the VARIANT: the new value holds a readable 0 and still
    // counts as empty, and its text is "" instead of "0".
    EXPECT_EQ(VT_I2, held.vt());
    EXPECT_EQ(0, held.get().iVal);
    LONG number = -1;
    EXPECT_EQ(S_OK, QueryAs<IGPLong>(variant.get())->get_Value(&number));
    EXPECT_EQ(0, number);
    EXPECT_TRUE(IsEmptyValue(variant.get()));
    EXPECT_EQ(L"", TextOf(variant.get()));
}

// Each setter's VARIANT, and what each getter makes of it.
TEST_F(GPVariantTest, EveryViewConvertsTheHeldValue)
{
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*set)(IUnknown*);
        VARTYPE stored;
        const wchar_t* text;
        HRESULT asLong;
        LONG longValue;
        HRESULT asDouble;
        double doubleValue;
        HRESULT asBoolean;
        VARIANT_BOOL booleanValue;
    };
    // The setter chooses the stored type. A boolean becomes a short, and VARIANT_TRUE is -1, hence
    // the text "-1" and the long -1. The double 0.1 reads as the long 0 but as a true boolean,
    // since the held value is not zero. 1LL << 40 is beyond a 32-bit LONG, so that getter fails
    // while the double holds it exactly. Date text is stored unparsed and converts to no number,
    // but a real date gives its day number, 45000.
    const Case cases[] = {
        {"boolean true", [](IUnknown* v) { QueryAs<IGPBoolean>(v)->put_Value(VARIANT_TRUE); }, VT_I2, L"-1", S_OK,
         -1, S_OK, -1.0, S_OK, VARIANT_TRUE},
        {"text 12", [](IUnknown* v) { QueryAs<IGPString>(v)->put_Value(BString(L"12").get()); }, VT_BSTR, L"12",
         S_OK, 12, S_OK, 12.0, S_OK, VARIANT_TRUE},
        {"text abc", [](IUnknown* v) { QueryAs<IGPString>(v)->put_Value(BString(L"abc").get()); }, VT_BSTR, L"abc",
         E_FAIL, 0, E_FAIL, 0.0, E_FAIL, VARIANT_FALSE},
        {"double 0.1", [](IUnknown* v) { QueryAs<IGPDouble>(v)->put_Value(0.1); }, VT_R8, L"0.1", S_OK, 0, S_OK,
         0.1, S_OK, VARIANT_TRUE},
        {"long 7", [](IUnknown* v) { QueryAs<IGPLong>(v)->put_Value(7); }, VT_I4, L"7", S_OK, 7, S_OK, 7.0, S_OK,
         VARIANT_TRUE},
        {"64-bit", [](IUnknown* v) { QueryAs<IGPLong>(v)->put_Int64Value(1LL << 40); }, VT_I8, L"1099511627776",
         E_FAIL, 0, S_OK, 1099511627776.0, S_OK, VARIANT_TRUE},
        {"date text", [](IUnknown* v) { QueryAs<IGPDate>(v)->put_Value(Variant::FromString(L"2023-03-15").get()); },
         VT_BSTR, L"2023-03-15", E_FAIL, 0, E_FAIL, 0.0, E_FAIL, VARIANT_FALSE},
        {"date", [](IUnknown* v) { QueryAs<IGPVariant>(v)->put_Value(Variant::FromDate(45000.0).get()); }, VT_DATE,
         L"3/15/2023", S_OK, 45000, S_OK, 45000.0, S_OK, VARIANT_TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new variant for each case keeps a value stored by one case from hiding a setter that
        // did nothing in the next.
        auto variant = NewVariant();
        c.set(variant.get());
        EXPECT_FALSE(IsEmptyValue(variant.get()));
        EXPECT_EQ(c.stored, Held(variant.get()).vt());
        EXPECT_EQ(c.text, TextOf(variant.get()));
        // The variables start at the values the failing cases expect. For "text abc" each getter
        // returns E_FAIL, and number, real and flag must still be 0, 0.0 and VARIANT_FALSE.
        LONG number = 0;
        EXPECT_EQ(c.asLong, QueryAs<IGPLong>(variant.get())->get_Value(&number));
        EXPECT_EQ(c.longValue, number);
        double real = 0.0;
        EXPECT_EQ(c.asDouble, QueryAs<IGPDouble>(variant.get())->get_Value(&real));
        EXPECT_EQ(c.doubleValue, real);
        VARIANT_BOOL flag = VARIANT_FALSE;
        EXPECT_EQ(c.asBoolean, QueryAs<IGPBoolean>(variant.get())->get_Value(&flag));
        EXPECT_EQ(c.booleanValue, flag);
    }
}

TEST_F(GPVariantTest, TextIsStoredUnparsedAndAnEmptyTextEmpties)
{
    auto variant = NewVariant();
    LONG code = -1;
    ASSERT_EQ(S_OK, SetText(variant.get(), L"12", code));
    EXPECT_EQ(0, code);
    // Text that looks like a number stays text; it is converted only when a numeric getter asks
    // for it.
    EXPECT_EQ(VT_BSTR, Held(variant.get()).vt());
    ASSERT_EQ(S_OK, SetText(variant.get(), L"", code));
    EXPECT_TRUE(IsEmptyValue(variant.get()));
    // This differs from a new variant, which is empty too but holds a short 0: setting an empty
    // text also clears the VARIANT.
    EXPECT_EQ(VT_EMPTY, Held(variant.get()).vt());
    EXPECT_EQ(L"", TextOf(variant.get()));

    // An empty VARIANT put through IGPVariant is stored: the value is not
    // empty, its text is.
    ASSERT_EQ(S_OK, variant->put_Value(Variant().get()));
    EXPECT_FALSE(IsEmptyValue(variant.get()));
    EXPECT_EQ(L"", TextOf(variant.get()));
}

TEST_F(GPVariantTest, CopiesComparesAndStandsInForOlderDocuments)
{
    auto variant = NewVariant();
    ASSERT_EQ(S_OK, variant->put_Value(Variant::FromString(L"Abc").get()));
    auto copy = NewVariant();
    // Assign is called through IClone on both sides, so the source is known only by the interfaces
    // it offers.
    ASSERT_EQ(S_OK, QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(variant.get()).get()));
    EXPECT_TRUE(Equal(copy.get(), variant.get()));
    ASSERT_EQ(S_OK, copy->put_Value(Variant::FromString(L"abc").get()));
    // This is stricter than the plain string value, for which "Abc" and "abc" are equal.
    EXPECT_FALSE(Equal(copy.get(), variant.get())); // VARIANTs compare exactly
    // A data file has no VARIANT to copy; a date has, and gives it as it is.
    EXPECT_EQ(E_INVALIDARG,
              QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(New<GPDataFile, IGPDataFile>().get()).get()));
    auto date = New<GPDate, IGPDate>();
    ASSERT_EQ(S_OK, date->put_Value(Variant::FromDate(45000.0).get()));
    ASSERT_EQ(S_OK, QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(date.get()).get()));
    // The copy takes the date's VARIANT with its type; it is not turned into text on the way.
    EXPECT_EQ(VT_DATE, Held(copy.get()).vt());

    ComPtr<IUnknown> replacement;
    // The replacement is a string with the variant's text, so an older document keeps what can be
    // read but loses the VARIANT's type.
    ASSERT_EQ(S_OK, QueryAs<IDocumentVersionSupport>(variant.get())->ConvertToSupportedObject(1, replacement.put()));
    ASSERT_TRUE(QueryAs<IGPString>(replacement.get()));
    EXPECT_EQ(L"Abc", TextOf(replacement.get()));
    VARIANT_BOOL supported = VARIANT_TRUE;
    ASSERT_EQ(S_OK, QueryAs<IDocumentVersionSupport>(variant.get())->IsSupportedAtVersion(1, &supported));
    EXPECT_EQ(VARIANT_FALSE, supported);
}

TEST_F(GPVariantTest, StreamAndXmlFormsHoldTheVariant)
{
    auto variant = NewVariant();
    ASSERT_EQ(S_OK, QueryAs<IGPDouble>(variant.get())->put_Value(2.5));
    auto loaded = NewVariant();
    // The same target is loaded twice in this test, first with a double and then with a date, so
    // the second load must replace both type and value.
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), SavedBytes(variant.get())));
    EXPECT_TRUE(Equal(loaded.get(), variant.get()));
    // The variant takes any date unconverted, so its stored form keeps one
    // that the date value refuses.
    auto farDate = NewVariant();
    // 6.1e182 is far beyond the last automation date, so a conversion on saving or loading would
    // fail or change it.
    ASSERT_EQ(S_OK, QueryAs<IGPVariant>(farDate.get())->put_Value(Variant::FromDate(6.1e182).get()));
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), SavedBytes(farDate.get())));
    EXPECT_TRUE(Equal(loaded.get(), farDate.get()));

    const std::wstring xml = XmlOf(variant.get(), L"V");
    EXPECT_NE(std::wstring::npos, xml.find(L"xsi:type=\"typens:GPVariant\"")) << xml;
    auto read = NewVariant();
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
    EXPECT_TRUE(Equal(read.get(), variant.get()));

    // A held VT_EMPTY writes a nil "Value", which leaves the reader's value
    // as it was: a new variant's 0, a used one's 2.5.
    auto nothing = NewVariant();
    ASSERT_EQ(S_OK, QueryAs<IGPVariant>(nothing.get())->put_Value(Variant().get()));
    const std::wstring nil = XmlOf(nothing.get(), L"V");
    auto fresh = NewVariant();
    // The first reader is new and the second still holds 2.5 from above. Together they show that a
    // nil value does not overwrite; with only the new one, writing a 0 would pass too.
    ASSERT_EQ(S_OK, XmlDeserializeInto(nil.c_str(), fresh.get())) << nil;
    EXPECT_EQ(VT_I2, Held(fresh.get()).vt());
    ASSERT_EQ(S_OK, XmlDeserializeInto(nil.c_str(), read.get())) << nil;
    EXPECT_TRUE(Equal(read.get(), variant.get()));

    // Without "Value" the variant fails where the date does not.
    const wchar_t* bare = L"<V><IsEmpty>false</IsEmpty></V>";
    // The same XML goes to both classes to fix the difference: the variant needs its Value
    // element, the date accepts its absence.
    EXPECT_EQ(E_FAIL, XmlDeserializeInto(bare, read.get()));
    EXPECT_EQ(S_OK, XmlDeserializeInto(bare, New<GPDate, IGPDate>().get()));
}

TEST_F(GPVariantTest, TheTypeStandsForTheScalarKinds)
{
    auto type = New<GPVariantType, IGPDataType>();
    // One type object answers for the scalar type interfaces, so code that looks for any of these
    // markers finds it.
    for (const IID& marker : {IGPVariantType::iid, IGPBooleanType::iid, IGPStringType::iid, IGPDateType::iid,
                              IGPDoubleType::iid, IGPLongType::iid}) {
        ComPtr<IUnknown> answered;
        EXPECT_EQ(S_OK, type->QueryInterface(marker, answered.put_void()));
    }
    // EXPECT is used here because ASSERT needs a function returning void. The flag starts as an
    // error, so a message that does not answer counts as not valid.
    auto valid = [&](IGPDataType* other) {
        ComPtr<IGPMessage> message;
        EXPECT_EQ(S_OK, type->ValidateDataType(other, message.put()));
        VARIANT_BOOL error = VARIANT_TRUE;
        message->IsError(&error);
        return error == VARIANT_FALSE;
    };
    EXPECT_TRUE(valid(New<GPDoubleType, IGPDataType>().get())); // through its IGPVariantType
    EXPECT_TRUE(valid(New<GPDateType, IGPDataType>().get()));
    // A data file type is turned down, so the acceptance is limited and not a plain yes to each
    // type.
    EXPECT_FALSE(valid(New<GPDataFileType, IGPDataType>().get()));
    ComPtr<IGPMessage> message;
    // Both temporary pointers live until the call returns, so the value stays alive while it is
    // validated.
    ASSERT_EQ(S_OK, type->ValidateValue(QueryAs<IGPValue>(New<GPDate, IGPDate>().get()).get(), nullptr,
                                        message.put()));
    VARIANT_BOOL error = VARIANT_TRUE;
    message->IsError(&error);
    EXPECT_EQ(VARIANT_FALSE, error);
}

// The model variable, with the thread's data type factory.
class GPVariableTest : public ::testing::Test {
protected:
    GPVariableTest()
    {
        // The class object is registered once the member that sets up the value classes exists,
        // since members are built before the constructor body runs.
        auto factory = ComPtr<IClassFactory>::attach(new SingletonClassFactory<GPDataTypeFactory>());
        EXPECT_EQ(S_OK, CoRegisterPlatformClass(CLSID_GPDataTypeFactory, factory.get()));
    }
    ~GPVariableTest() override
    {
        // The shared instance must be released before the class is revoked, because the class
        // object is found by its CLSID, and after the revocation this lookup would no longer reach
        // it. The member holding the value classes is destroyed after this body, so the classes
        // are still there during the release.
        ComPtr<ISingleton> singleton;
        if (SUCCEEDED(CoGetClassObject(CLSID_GPDataTypeFactory, CLSCTX_INPROC_SERVER, nullptr, ISingleton::iid,
                                       singleton.put_void())))
            singleton->ReleaseInstance();
        CoRevokePlatformClass(CLSID_GPDataTypeFactory);
    }

    // Value and type may be null, which the tests use for variables that lack one or both. The
    // flag is set to VARIANT_TRUE so that the reading tests have something to lose.
    static ComPtr<IGPVariable> NewVariable(const wchar_t* name, IGPValue* value, IGPDataType* type)
    {
        auto variable = New<GPVariable, IGPVariable>();
        EXPECT_EQ(S_OK, variable->put_Name(BString(name).get()));
        EXPECT_EQ(S_OK, variable->putref_Value(value));
        EXPECT_EQ(S_OK, variable->putref_DataType(type));
        EXPECT_EQ(S_OK, variable->put_Derived(VARIANT_TRUE));
        return variable;
    }
    static std::wstring ValueText(IGPVariable* variable)
    {
        ComPtr<IGPValue> value;
        EXPECT_EQ(S_OK, variable->get_Value(value.put()));
        // The marker tells a variable without a value from one whose value has an empty text.
        return value ? TextOf(value.get()) : L"<none>";
    }
    static std::wstring TypeName(IGPVariable* variable)
    {
        ComPtr<IGPDataType> type;
        EXPECT_EQ(S_OK, variable->get_DataType(type.put()));
        return type ? TextOf(type.get(), &IGPDataType::get_Name) : L"<none>";
    }

    ScopedValueClasses classes_;
};

TEST_F(GPVariableTest, StreamAndXmlFormsKeepNameValueTypeAndFlag)
{
    auto text = New<GPString, IGPString>();
    ASSERT_EQ(S_OK, text->put_Value(BString(L"Roads").get()));
    auto variable =
        NewVariable(L"Input", QueryAs<IGPValue>(text.get()).get(), New<GPStringType, IGPDataType>().get());
    // Unlike the values, a variable offers no IClone, so these tests compare its parts one by one.
    EXPECT_FALSE(QueryAs<IClone>(variable.get()));
    CLSID clsid = GUID_NULL;
    ASSERT_EQ(S_OK, QueryAs<IPersist>(variable.get())->GetClassID(&clsid));
    EXPECT_EQ(CLSID_GPVariable, clsid);

    auto loaded = New<GPVariable, IGPVariable>();
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), SavedBytes(variable.get())));
    const std::wstring xml = XmlOf(variable.get(), L"Variable");
    auto read = New<GPVariable, IGPVariable>();
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
    // The stream and the XML reader must give the same result, so both go through the same checks.
    for (IGPVariable* again : {loaded.get(), read.get()}) {
        EXPECT_EQ(L"Input", TextOf(again, &IGPVariable::get_Name));
        EXPECT_EQ(L"Roads", ValueText(again));
        EXPECT_EQ(L"GPString", TypeName(again));
        VARIANT_BOOL derived = VARIANT_FALSE;
        EXPECT_EQ(S_OK, again->get_Derived(&derived));
        EXPECT_EQ(VARIANT_TRUE, derived);
    }
    // An empty variable round-trips too.
    auto empty = New<GPVariable, IGPVariable>();
    // The target still holds "Roads" and its type from the first load, so this also shows that
    // loading an empty variable clears both.
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), SavedBytes(empty.get())));
    EXPECT_EQ(L"<none>", ValueText(loaded.get()));
    EXPECT_EQ(L"<none>", TypeName(loaded.get()));
}

// A variable that holds a value but no data type reads back its value, into
// a new variable and into a used one, and still no data type.
TEST_F(GPVariableTest, AValueWithoutADataTypeReadsBack)
{
    auto text = New<GPString, IGPString>();
    ASSERT_EQ(S_OK, text->put_Value(BString(L"Roads").get()));
    auto typeless = NewVariable(L"Input", QueryAs<IGPValue>(text.get()).get(), nullptr);
    const teststreams::Bytes bytes = SavedBytes(typeless.get());
    const std::wstring xml = XmlOf(typeless.get(), L"Variable");
    auto number = New<GPDouble, IGPDouble>();
    ASSERT_EQ(S_OK, number->put_Value(2.5));
    for (bool used : {false, true}) {
        // Each call gives a separate target, so the stream and XML readers do not share one. In
        // the used round it already holds a double and its type, and both must be gone after
        // reading.
        const auto target = [&] {
            return used ? NewVariable(L"Used", QueryAs<IGPValue>(number.get()).get(), New<GPDoubleType, IGPDataType>().get())
                        : New<GPVariable, IGPVariable>();
        };
        auto loaded = target();
        ASSERT_EQ(S_OK, LoadFrom(loaded.get(), bytes)) << used;
        auto read = target();
        ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get())) << used;
        for (IGPVariable* again : {loaded.get(), read.get()}) {
            EXPECT_EQ(L"Input", TextOf(again, &IGPVariable::get_Name));
            EXPECT_EQ(L"Roads", ValueText(again));
            EXPECT_EQ(L"<none>", TypeName(again));
        }
        // Saving the loaded variable again gives the same bytes, so the missing data type was not
        // filled in on loading.
        EXPECT_EQ(bytes, SavedBytes(loaded.get()));
    }

    // The value's own type still names the one class the value may be of.
    auto odd = NewVariable(L"Odd", QueryAs<IGPValue>(number.get()).get(), nullptr);
    // Builds a stream whose type information says double but whose object is a string. The value
    // comes last in the saved form, so the cut removes the double's own bytes and the 16 in front
    // of them, and the string as written by SaveObject takes their place. If anything were ever
    // saved after the value, this cut would hit the wrong bytes.
    teststreams::Bytes swapped = SavedBytes(odd.get());
    const teststreams::Bytes doubleObject = SavedBytes(number.get());
    swapped.resize(swapped.size() - 16 - doubleObject.size());
    auto stream = teststreams::NewStream();
    ASSERT_EQ(S_OK, SaveObject(stream.get(), text.get()));
    const teststreams::Bytes textForm = teststreams::AllBytes(stream.get());
    swapped.insert(swapped.end(), textForm.begin(), textForm.end());
    auto kept = NewVariable(L"Kept", nullptr, nullptr);
    EXPECT_EQ(E_ACCESSDENIED, LoadFrom(kept.get(), swapped));
    // The name stands ahead of the refused value in the test's checks because it shows the rule: a
    // failed load changes nothing, not even the parts it could read.
    EXPECT_EQ(L"Kept", TextOf(kept.get(), &IGPVariable::get_Name));
}

TEST_F(GPVariableTest, LoadCreatesOnlyTheValueClassOfTheDataType)
{
    // A double stored under a string type is refused, and the variable kept.
    auto number = New<GPDouble, IGPDouble>();
    ASSERT_EQ(S_OK, number->put_Value(1.5));
    // The setters accept a value that does not fit the type; the mismatch is found on loading.
    auto mismatched =
        NewVariable(L"Odd", QueryAs<IGPValue>(number.get()).get(), New<GPStringType, IGPDataType>().get());
    auto kept = NewVariable(L"Kept", nullptr, nullptr);
    EXPECT_EQ(E_ACCESSDENIED, LoadFrom(kept.get(), SavedBytes(mismatched.get())));
    EXPECT_EQ(L"Kept", TextOf(kept.get(), &IGPVariable::get_Name));
    // A type name that no data type has, and a version above 2.
    EXPECT_EQ(E_FAIL, LoadFrom(kept.get(), {0x03, 0x00}));
    // These bytes begin with 0x01, 0x00, which is not above 2, so the refusal does not come from
    // the version check.
    const teststreams::Bytes badType{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                     0x01, 0x00, 0x00, 0x00, 0x51, 0x00};
    EXPECT_EQ(E_FAIL, LoadFrom(kept.get(), badType));
    EXPECT_EQ(L"Kept", TextOf(kept.get(), &IGPVariable::get_Name));
}

} // namespace
} // namespace kavo
