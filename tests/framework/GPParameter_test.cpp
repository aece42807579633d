// The parameter: every field through the stream and XML forms and the copy,
// each field seen by the comparison, the copy's objects independent of the
// original's, the version refusal and the class's own answers.
#include "tables/ListTestClasses.h"

#include "domains/GPCodedValueDomain.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/UID.h"
#include "support/ValueProbes.h"
#include "values/GPLong.h"
#include "values/GPString.h"
#include "veltraxis/IGPCodedValueDomain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace kavo;
using namespace kavo::testing;

// Wraps the number in a value object and hands it out as the general IGPValue that the parameter's
// value setter and the chart array take.
ComPtr<IGPValue> Long(LONGLONG number)
{
    auto value = Create<IGPLong>(CLSID_GPLong);
    // A non-fatal EXPECT, because the ASSERT macros return without a value and do not compile in a
    // function that returns something.
    EXPECT_EQ(S_OK, value->put_Int64Value(number));
    return value.query<IGPValue>();
}

// The braced text is parsed into a GUID, which is set through the class info interface of a UID
// object; the same object is then returned as the IUID that put_ControlCLSID takes.
ComPtr<IUID> Uid(const wchar_t* text)
{
    GUID guid{};
    EXPECT_EQ(S_OK, CLSIDFromString(text, &guid));
    auto info = Create<IGPClassInfo>(CLSID_UID);
    EXPECT_EQ(S_OK, info->SetGUID(&guid, 0));
    return info.query<IUID>();
}

// Supplies the classes and XML type names that a full parameter needs, and builds that parameter
// for each test, so a test starts from known contents and changes only what it is about.
class ParameterTest : public ::testing::Test {
protected:
    // The class members below are constructed before this body runs, so the XML names are
    // registered while their classes are already creatable. The destructor body revokes them
    // before those members are destroyed, which keeps the order symmetric.
    ParameterTest()
    {
        EXPECT_EQ(S_OK, RegisterXmlType(L"GPCodedValueDomain", CLSID_GPCodedValueDomain));
        EXPECT_EQ(S_OK, RegisterXmlType(L"GPCodedValueDomainProperty", CLSID_GPCodedValueDomainProperty));
    }
    ~ParameterTest() override
    {
        RevokeXmlType(L"GPCodedValueDomain");
        RevokeXmlType(L"GPCodedValueDomainProperty");
    }

    // A parameter with every field away from its initial value.
    static ComPtr<IGPParameterEdit3> Full()
    {
        // The values here are tied to EveryFieldCountsForEquality, which sets each field to
        // something different: the value goes from 42 to 43, the display order from 4 to 5. If a
        // value here became the same as its counterpart there, that change would alter nothing and
        // the inequality check would fail.
        auto edit = Create<IGPParameterEdit3>(CLSID_GPParameter);
        BString name(L"in_features"), shown(L"Input Features"), env(L"extent"), category(L"Options"),
            layer(L"symbology.lyrx"), dependency(L"other");
        EXPECT_EQ(S_OK, edit->put_Name(name.get()));
        EXPECT_EQ(S_OK, edit->put_DisplayName(shown.get()));
        EXPECT_EQ(S_OK, edit->put_Direction(kavoGPParameterDirectionOutput));
        // The temporary pointer gives up its reference at the end of the statement, so the
        // parameter has to hold one of its own. The same goes for the value and the UID set below.
        EXPECT_EQ(S_OK, edit->putref_DataType(Create<IGPDataType>(CLSID_GPLongType).get()));
        EXPECT_EQ(S_OK, edit->put_ParameterType(kavoGPParameterTypeDerived));
        EXPECT_EQ(S_OK, edit->AddDependency(dependency.get()));
        auto domain = Create<IGPCodedValueDomain>(CLSID_GPCodedValueDomain);
        BString codes(L"1;2");
        EXPECT_EQ(S_OK, domain->SetCodesFromText(codes.get(), codes.get(), nullptr));
        EXPECT_EQ(S_OK, edit->putref_Domain(domain.query<IGPDomain>().get()));
        EXPECT_EQ(S_OK, edit->put_Enabled(VARIANT_FALSE));
        EXPECT_EQ(S_OK, edit->putref_Value(Long(42).get()));
        EXPECT_EQ(S_OK, edit->put_ControlCLSID(Uid(L"{11111111-2222-3333-4444-555555555555}").get()));
        EXPECT_EQ(S_OK, edit->put_DefaultEnvironmentName(env.get()));
        EXPECT_EQ(S_OK, edit->put_DisplayOrder(4));
        EXPECT_EQ(S_OK, edit->put_Altered(VARIANT_TRUE));
        EXPECT_EQ(S_OK, edit->put_HasBeenValidated(VARIANT_TRUE));
        EXPECT_EQ(S_OK, edit->put_Category(category.get()));
        EXPECT_EQ(S_OK, edit->put_Managed(VARIANT_TRUE));
        EXPECT_EQ(S_OK, edit->put_SymbologyLayer(layer.get()));
        auto charts = Create<IArray>(CLSID_ArrayObject);
        EXPECT_EQ(S_OK, charts->Add(Long(1).get()));
        EXPECT_EQ(S_OK, edit->put_ChartCIMs(charts.get()));
        EXPECT_EQ(S_OK, edit->put_AddToMap(VARIANT_FALSE));
        return edit;
    }

    ScopedListClasses classes_;
    // These two make the coded value domain and its XML property object creatable by class id;
    // Full creates the domain that way.
    ScopedClass domain_{CLSID_GPCodedValueDomain, ScopedClass::Plain<GPCodedValueDomain>()};
    ScopedClass property_{CLSID_GPCodedValueDomainProperty, ScopedClass::Plain<GPCodedValueDomainProperty>()};
};

TEST_F(ParameterTest, EveryFieldSurvivesStreamXmlAndCopy)
{
    auto parameter = Full();
    // Starts from an empty parameter, so whatever makes it equal to the source must have come from
    // the stream.
    auto loaded = Create<IGPParameter3>(CLSID_GPParameter);
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), SavedBytes(parameter.get())));
    EXPECT_TRUE(Equal(parameter.get(), loaded.get()));

    // "Parameter" is only the name given to the written element; reading asks for the type by its
    // registered name, "GPParameter".
    const std::wstring xml = XmlOf(parameter.get(), L"Parameter");
    ComPtr<IGPParameter3> read;
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), L"GPParameter", IGPParameter3::iid, read.put_void()));
    EXPECT_TRUE(Equal(parameter.get(), read.get())) << xml;

    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, parameter.query<IClone>()->Clone(copy.put()));
    EXPECT_TRUE(Equal(parameter.get(), copy.get()));
    // The value is a copy of its own.
    ComPtr<IGPValue> own, theirs;
    // Equality of contents would also hold if both parameters shared one value object, so the two
    // pointers are compared as well.
    ASSERT_EQ(S_OK, parameter.query<IGPParameter3>()->get_Value(own.put()));
    ASSERT_EQ(S_OK, QueryAs<IGPParameter3>(copy.get())->get_Value(theirs.put()));
    EXPECT_NE(own.get(), theirs.get());

    // Comparing two parameters cannot show a field that both sides lost alike. Checking the
    // direction and the name against literal values rules that out for these two.
    kavoGPParameterDirection direction{};
    ASSERT_EQ(S_OK, loaded->get_Direction(&direction));
    EXPECT_EQ(kavoGPParameterDirectionOutput, direction);
    EXPECT_EQ(L"in_features", TextOf<IGPParameter>(read.get(), &IGPParameter::get_Name));
}

// A chart object that cannot compare itself (a data type's name) counts as
// the same when it stores the same form: a parameter read back from its
// stream or XML equals its source, and one holding another name does not.
TEST_F(ParameterTest, ChartsThatCannotCompareThemselvesCompareByTheirStoredForm)
{
    auto withChart = [](REFCLSID type) {
        ComPtr<IName> name;
        EXPECT_EQ(S_OK, Create<IGPDataType>(type)->get_FullName(name.put()));
        // Confirms the premise of the test: the name object offers no IClone, so it has no
        // IsIdentical to ask.
        EXPECT_FALSE(QueryAs<IClone>(name.get()));
        auto edit = Full();
        auto charts = Create<IArray>(CLSID_ArrayObject);
        EXPECT_EQ(S_OK, charts->Add(name.get()));
        // Everything else stays as Full sets it, so two parameters made here with different types
        // differ in their chart alone.
        EXPECT_EQ(S_OK, edit->put_ChartCIMs(charts.get()));
        return edit;
    };
    auto parameter = withChart(CLSID_GPLongType);
    auto loaded = Create<IGPParameter3>(CLSID_GPParameter);
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), SavedBytes(parameter.get())));
    EXPECT_TRUE(Equal(parameter.get(), loaded.get()));
    // Asked both ways round, so that an answer depending on which parameter is asked would show
    // up.
    EXPECT_TRUE(Equal(loaded.get(), parameter.get()));
    ComPtr<IGPParameter3> read;
    ASSERT_EQ(S_OK, XmlDeserializeObject(XmlOf(parameter.get(), L"Parameter").c_str(), L"GPParameter",
                                         IGPParameter3::iid, read.put_void()));
    EXPECT_TRUE(Equal(parameter.get(), read.get()));
    // The counterpart to the checks above: treating all charts that cannot compare themselves as
    // equal would pass those and fail here.
    EXPECT_FALSE(Equal(parameter.get(), withChart(CLSID_GPStringType).get()));
}

// An empty dependency name is no dependency: a stream that holds one loads
// without it, like the other ways of giving names, so the loaded parameter
// equals its copies.
TEST_F(ParameterTest, AStreamsEmptyDependencyNamesAreLeftOut)
{
    auto parameter = Full();
    // A distinctive name, so that the byte search below finds this dependency and no other text.
    BString marker(L"qqqq");
    ASSERT_EQ(S_OK, parameter->AddDependency(marker.get()));
    auto bytes = SavedBytes(parameter.get());
    // The name's stored form: a four-byte count of 4, low byte first, then four two-byte
    // characters, 12 bytes in all.
    const std::uint8_t named[] = {4, 0, 0, 0, 'q', 0, 'q', 0, 'q', 0, 'q', 0};
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(named), std::end(named));
    // Stops the test before the end iterator could be written through.
    ASSERT_NE(at, bytes.end());
    *at = 0; // the text's count of units, then none of them
    // Removes the 8 bytes of characters and keeps the four count bytes, now all zero, so whatever
    // follows in the stream is still read from the right place.
    bytes.erase(at + 4, at + std::size(named));

    // Read into a parameter that has names of its own: none of them stays.
    auto loaded = Full();
    BString held(L"held");
    ASSERT_EQ(S_OK, loaded->AddDependency(held.get()));
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), bytes));
    // The stream now lists "other" and an empty name, while the target held "other" and "held".
    // Only "other" may remain, which is exactly what a new Full has.
    EXPECT_TRUE(Equal(loaded.get(), Full().get()));
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(loaded.get())->Clone(copy.put()));
    EXPECT_TRUE(Equal(loaded.get(), copy.get()));
    EXPECT_TRUE(Equal(copy.get(), loaded.get()));
}

// Each field, changed alone, makes the parameter unequal to the original.
TEST_F(ParameterTest, EveryFieldCountsForEquality)
{
    BString text(L"changed");
    // The entries follow the order of the setters in Full, and a failure prints the index from
    // zero: "field 8" is the value. A setter added to Full needs an entry here, or its field goes
    // unchecked.
    const std::function<HRESULT(IGPParameterEdit3*)> changes[] = {
        [&](IGPParameterEdit3* p) { return p->put_Name(text.get()); },
        [&](IGPParameterEdit3* p) { return p->put_DisplayName(text.get()); },
        [&](IGPParameterEdit3* p) { return p->put_Direction(kavoGPParameterDirectionInput); },
        [&](IGPParameterEdit3* p) { return p->putref_DataType(Create<IGPDataType>(CLSID_GPStringType).get()); },
        [&](IGPParameterEdit3* p) { return p->put_ParameterType(kavoGPParameterTypeOptional); },
        [&](IGPParameterEdit3* p) { return p->AddDependency(text.get()); },
        [&](IGPParameterEdit3* p) { return p->putref_Domain(nullptr); },
        [&](IGPParameterEdit3* p) { return p->put_Enabled(VARIANT_TRUE); },
        [&](IGPParameterEdit3* p) { return p->putref_Value(Long(43).get()); },
        [&](IGPParameterEdit3* p) { return p->put_ControlCLSID(nullptr); },
        [&](IGPParameterEdit3* p) { return p->put_DefaultEnvironmentName(text.get()); },
        [&](IGPParameterEdit3* p) { return p->put_DisplayOrder(5); },
        [&](IGPParameterEdit3* p) { return p->put_Altered(VARIANT_FALSE); },
        [&](IGPParameterEdit3* p) { return p->put_HasBeenValidated(VARIANT_FALSE); },
        [&](IGPParameterEdit3* p) { return p->put_Category(text.get()); },
        [&](IGPParameterEdit3* p) { return p->put_Managed(VARIANT_FALSE); },
        [&](IGPParameterEdit3* p) { return p->put_SymbologyLayer(text.get()); },
        [&](IGPParameterEdit3* p) { return p->put_ChartCIMs(nullptr); },
        [&](IGPParameterEdit3* p) { return p->put_AddToMap(VARIANT_TRUE); },
    };
    auto original = Full();
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        // A new parameter for each round keeps the changes from adding up; the equality check
        // before the change shows that the later difference comes from that change alone.
        auto changed = Full();
        EXPECT_TRUE(Equal(original.get(), changed.get()));
        ASSERT_EQ(S_OK, changes[i](changed.get())) << "field " << i;
        EXPECT_FALSE(Equal(original.get(), changed.get())) << "field " << i;
        EXPECT_EQ(S_OK, changed.query<IPersistStream>()->IsDirty());
    }
}

TEST_F(ParameterTest, RefusesNewerStreamsAndUnknownDirections)
{
    auto parameter = Full();
    auto bytes = SavedBytes(parameter.get());
    // Full's setters have modified the parameter, so S_FALSE here means that saving it cleared the
    // dirty state.
    EXPECT_EQ(S_FALSE, parameter.query<IPersistStream>()->IsDirty());
    // The stream opens with its version, and raising that to 2 is enough to have the whole load
    // refused.
    bytes[0] = 2;
    auto loaded = Create<IGPParameter3>(CLSID_GPParameter);
    EXPECT_EQ(E_FAIL, LoadFrom(loaded.get(), bytes));
    EXPECT_EQ(L"", TextOf<IGPParameter>(loaded.get(), &IGPParameter::get_Name)); // nothing taken from a refused stream

    // The casts get numbers past the compiler that the setters themselves must reject at run time.
    EXPECT_EQ(E_INVALIDARG, parameter->put_Direction(static_cast<kavoGPParameterDirection>(2)));
    EXPECT_EQ(E_INVALIDARG, parameter->put_ParameterType(static_cast<kavoGPParameterType>(3)));
}

TEST_F(ParameterTest, AnswersItsInterfacesAndEveryDocumentVersionFromZero)
{
    auto parameter = Full();
    // QueryInterface answers by exact id, so the older interfaces are asked for separately from
    // the newer ones that extend them.
    for (const IID& iid : {IGPParameter::iid, IGPParameterEdit::iid, IGPParameter2::iid, IGPParameterEdit2::iid,
                           IGPParameter3::iid, IGPParameterEdit3::iid, IClone::iid, IPersistStream::iid,
                           IPersist::iid, IXMLSerialize::iid, IDocumentVersionSupport::iid}) {
        ComPtr<IUnknown> answer;
        EXPECT_EQ(S_OK, parameter->QueryInterface(iid, answer.put_void()));
    }
    auto versions = parameter.query<IDocumentVersionSupport>();
    VARIANT_BOOL supported = VARIANT_FALSE;
    EXPECT_EQ(S_OK, versions->IsSupportedAtVersion(0, &supported));
    EXPECT_EQ(VARIANT_TRUE, supported);
    // The variable still holds VARIANT_TRUE from the call before, so a call that left it untouched
    // would fail the next check.
    EXPECT_EQ(S_OK, versions->IsSupportedAtVersion(-1, &supported));
    EXPECT_EQ(VARIANT_FALSE, supported);
    ComPtr<IUnknown> replacement;
    EXPECT_EQ(E_NOTIMPL, versions->ConvertToSupportedObject(100, replacement.put()));

    auto clone = parameter.query<IClone>();
    VARIANT_BOOL identical = VARIANT_FALSE;
    EXPECT_EQ(S_OK, clone->IsIdentical(clone.get(), &identical));
    EXPECT_EQ(VARIANT_TRUE, identical);
    // The result pointer is valid, so the refusal can only be due to the null object to compare
    // with.
    EXPECT_EQ(E_POINTER, clone->IsIdentical(nullptr, &identical));
}

} // namespace
