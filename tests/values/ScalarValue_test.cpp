// The scalar frame's own paths, through a kind made only of its traits
// record: the document-version threshold and the text replacement, a
// document version with no stream form, and a refused text.
#include "values/ScalarValue.h"

#include "com/PlatformObject.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "platform/TestStreams.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "values/GPDouble.h"
#include "values/GPString.h"

#include <gtest/gtest.h>

namespace kavo {
namespace {

using namespace kavo::testing;
using teststreams::Bytes;

// Names the gauge in its identity record. The double's class ID would not do, since the two kinds
// would then be taken for one class.
inline constexpr CLSID CLSID_TestGauge = MakeGuid("{5C1E0A47-3B0D-4E64-9F0B-2A61C8E1D7F3}");
// Set by ReadText on a refused text and compared in the refused-text test, so it has to differ
// from 0 and from the -1 the test starts with.
constexpr LONG kMessageNotAGauge = 9001;

// A number kind (the double's member and interface) with a document-version
// threshold, no stream form in any document, and texts of its own.
struct TestGaugeTraits : GPDoubleTraits {
    // The gauge has a class ID and name of its own but borrows the double's data type class.
    static constexpr ClassIdentity identity{
        .clsid = &CLSID_TestGauge, .name = L"TestGauge", .dataTypeClass = GPDoubleTraits::identity.dataTypeClass};
    static constexpr const wchar_t* xmlType = L"TestGauge";
    // The first document version that takes the gauge as it is: version 3 gets a text instead,
    // version 4 the gauge. The first test checks both sides of this edge.
    static constexpr kavoTerrixVersion supportedFrom = 4;
    // The one entry, -1, stands in both save lists. With it a save reports success and writes no
    // bytes.
    static constexpr SaveVersionEntry kNoForm[] = {-1};
    static constexpr std::span<const SaveVersionEntry> saveVersions1{kNoForm};
    static constexpr std::span<const SaveVersionEntry> saveVersions2{kNoForm};

    // Printing loses the number: 2.5 and 1.0 both give "high", while zero and negative numbers
    // give "low". Reading "high" back gives 1.0, whatever was printed.
    static HRESULT PrintText(double value, std::wstring& text)
    {
        text = value > 0 ? L"high" : L"low";
        return S_OK;
    }
    // The match is exact and case counts. The value is written on a match alone, so a refusal
    // leaves the caller's number untouched; it returns S_FALSE once the message is set, or the
    // failure if setting it fails.
    static HRESULT ReadText(BSTR text, IGPMessage* message, double& value)
    {
        const std::wstring_view word = BstrView(text);
        if (word == L"high" || word == L"low") {
            value = word == L"high" ? 1.0 : 0.0;
            return S_OK;
        }
        RETURN_IF_FAILED(SetMessageError(message, kMessageNotAGauge));
        return S_FALSE;
    }
};

// Adds no behaviour: the frame does the work from the traits. The interface list has to be spelled
// out here, with IPersist answered by way of IPersistStream.
class TestGauge final : public ScalarValue<TestGaugeTraits> {
    KAVO_INTERFACES(TestGauge, IGPValue, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>, IXMLSerialize,
                    IGPVariant, IGPDouble, IDocumentVersionSupport)

public:
    using ScalarValue::ScalarValue;
};

class ScalarValueTest : public ::testing::Test {
protected:
    ScopedValueClasses classes_;
};

TEST_F(ScalarValueTest, OlderDocumentsReceiveTheTextForm)
{
    auto gauge = New<TestGauge, IDocumentVersionSupport>();
    VARIANT_BOOL supported = VARIANT_TRUE;
    ASSERT_EQ(S_OK, gauge->IsSupportedAtVersion(3, &supported));
    EXPECT_EQ(VARIANT_FALSE, supported);
    ASSERT_EQ(S_OK, gauge->IsSupportedAtVersion(4, &supported));
    EXPECT_EQ(VARIANT_TRUE, supported);

    // 2.5 is above zero, so PrintText makes "high" of it. That word, not the number, must turn up
    // in the replacement.
    ASSERT_EQ(S_OK, QueryAs<IGPDouble>(gauge.get())->put_Value(2.5));
    ComPtr<IUnknown> replacement;
    // Version 3 is below supportedFrom, so the gauge is replaced by a string value.
    ASSERT_EQ(S_OK, gauge->ConvertToSupportedObject(3, replacement.put()));
    ASSERT_TRUE(QueryAs<IGPString>(replacement.get()));
    EXPECT_EQ(L"high", TextOf(replacement.get()));
}

TEST_F(ScalarValueTest, ADocumentWithoutAFormGetsNothingAndTheValueStaysChanged)
{
    auto gauge = New<TestGauge, IPersistStream>();
    QueryAs<IGPDouble>(gauge.get())->put_Value(1.0);
    // Two document versions are tried so that both the old and the current one meet the -1 entry.
    for (kavoTerrixVersion document : {kavoTerrixVersionDesktop0, kavoTerrixVersionCurrent}) {
        Bytes bytes;
        EXPECT_EQ(S_OK, SaveFor(document, gauge.get(), bytes)) << document;
        EXPECT_TRUE(bytes.empty()) << document;
        // S_OK from IsDirty means changed. As nothing was stored, the save must not mark the value
        // as saved.
        EXPECT_EQ(S_OK, gauge->IsDirty()) << document;
    }
}

TEST_F(ScalarValueTest, ARefusedTextKeepsTheValueAndCarriesTheKindsMessage)
{
    auto gauge = New<TestGauge, IGPValue>();
    // Starts at -1 so that the 0 below proves the code was written.
    LONG code = -1;
    ASSERT_EQ(S_OK, SetText(gauge.get(), L"high", code));
    EXPECT_EQ(0, code);
    // The traits' S_FALSE does not come out as the status: the call succeeds and the refusal shows
    // in the message's code.
    EXPECT_EQ(S_OK, SetText(gauge.get(), L"middling", code));
    EXPECT_EQ(kMessageNotAGauge, code);
    // Still the 1.0 from the first text, printed as "high".
    EXPECT_EQ(L"high", TextOf(gauge.get()));
    // An empty text empties a number kind, whose text form is then empty.
    ASSERT_EQ(S_OK, SetText(gauge.get(), L"", code));
    // ReadText knows two words and would refuse an empty text, so the emptying has to come from
    // the frame.
    EXPECT_TRUE(IsEmptyValue(gauge.get()));
    EXPECT_EQ(L"", TextOf(gauge.get()));
}

// An XML data object that takes the type and the base's part but refuses
// every member: the document it would make lacks the value.
class MemberRefusingXml final : public platform::PlatformObject<IXMLSerializeData> {
public:
    // Accepting the type lets Serialize get as far as the members, where the refusal is wanted.
    HRESULT SetTypeName(BSTR) override { return S_OK; }
    HRESULT SetTypeNamespace(BSTR) override { return S_OK; }
    HRESULT GetTypeName(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetTypeNamespace(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetElementCount(LONG*) override { return E_NOTIMPL; }
    HRESULT GetElementName(LONG, BSTR*) override { return E_NOTIMPL; }
    HRESULT FindElement(BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT ReadText(LONG, BSTR*) override { return E_NOTIMPL; }
    HRESULT ReadBoolean(LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT ReadShort(LONG, SHORT*) override { return E_NOTIMPL; }
    HRESULT ReadInteger(LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT ReadInt64(LONG, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT ReadFloat(LONG, float*) override { return E_NOTIMPL; }
    HRESULT ReadDouble(LONG, double*) override { return E_NOTIMPL; }
    HRESULT ReadDate(LONG, DATE*) override { return E_NOTIMPL; }
    HRESULT GetElementType(LONG, BSTR*, BSTR*) override { return E_NOTIMPL; }
    HRESULT ReadObject(LONG, BSTR, BSTR, IUnknown**) override { return E_NOTIMPL; }
    HRESULT ReadVariant(LONG, VARIANT*) override { return E_NOTIMPL; }
    // The adders that could carry a value fail with one distinct status, so the test can tell that
    // Serialize passes on this failure and not one of its own.
    HRESULT AddText(BSTR, BSTR) override { return E_OUTOFMEMORY; }
    // The exception among the adders. If it failed too, an empty value could not be written
    // either, and the last check could not tell the base's part from the value.
    HRESULT AddBoolean(BSTR, VARIANT_BOOL) override { return S_OK; }
    HRESULT AddShort(BSTR, SHORT) override { return E_OUTOFMEMORY; }
    HRESULT AddInteger(BSTR, LONG) override { return E_OUTOFMEMORY; }
    HRESULT AddInt64(BSTR, LONGLONG) override { return E_OUTOFMEMORY; }
    HRESULT AddFloat(BSTR, float) override { return E_OUTOFMEMORY; }
    HRESULT AddDouble(BSTR, double) override { return E_OUTOFMEMORY; }
    HRESULT AddDate(BSTR, DATE) override { return E_OUTOFMEMORY; }
    HRESULT AddNil(BSTR) override { return E_OUTOFMEMORY; }
    HRESULT AddObject(BSTR, IUnknown*) override { return E_OUTOFMEMORY; }
    HRESULT AddVariant(BSTR, VARIANT) override { return E_OUTOFMEMORY; }

private:
    // Private, so the object ends through Release and cannot be placed on the stack or deleted
    // from outside.
    ~MemberRefusingXml() override = default;
};

TEST_F(ScalarValueTest, AMemberThatCannotBeWrittenFailsSerialize)
{
    auto data = ComPtr<MemberRefusingXml>::attach(new MemberRefusingXml);
    // A number and a string reach different adders, and "7" is a text both kinds accept.
    for (const auto& value : {New<GPDouble, IXMLSerialize>(), New<GPString, IXMLSerialize>()}) {
        LONG code = -1;
        ASSERT_EQ(S_OK, SetText(value.get(), L"7", code));
        EXPECT_EQ(E_OUTOFMEMORY, value->Serialize(data.get()));
    }
    // An empty value writes no member.
    const auto empty = New<GPDouble, IXMLSerialize>();
    // The same refusing object now gives success, which shows that the failures above came from
    // the value member.
    EXPECT_EQ(S_OK, empty->Serialize(data.get()));
}

} // namespace
} // namespace kavo
