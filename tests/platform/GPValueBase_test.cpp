// The value and data type bases, through a small value class and data type
// built on them.
#include "com/PlatformObject.h"
#include "com/com.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "elemfound/IGPVariable.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/UID.h"
#include "oxbase/Variant.h"
#include "platform/TestStreams.h"
#include "server/ClassFactory.h"
#include "server/Unknown.h"
#include "toolrunner/GPDomain.h"
#include "toolrunner/GPMessage.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace {

using teststreams::Bytes;

// Builds a minimal value class, ProbeValue, and its data type, ProbeType, and uses them to test
// what GPValue and GPDataType give a derived class. ProbeValue keeps one number and leaves the
// empty and dirty flags to the base, so its overrides have to call the base at the right moment.
// ProbeType only fills a descriptor that the base works from. The fixture registers a class
// factory for both before each test, because the bases create objects by class identifier.
// RecordingDomain and HoldingVariable play the domain and the variable that value validation has
// to deal with.
constexpr CLSID kProbeValueClass = MakeGuid("{7C1E3B22-9A51-4D5B-8F0C-1B2D3E4F5A61}");
constexpr CLSID kProbeTypeClass = MakeGuid("{7C1E3B22-9A51-4D5B-8F0C-1B2D3E4F5A62}");
constexpr CLSID kProbeControl = MakeGuid("{7C1E3B22-9A51-4D5B-8F0C-1B2D3E4F5A63}");

// Lets Assign and IsEqual read the number of another object without knowing its C++ class; a
// source that lacks this interface is not a probe value.
struct IProbeValue : IUnknown {
    static constexpr IID iid = MakeGuid("{7C1E3B22-9A51-4D5B-8F0C-1B2D3E4F5A64}");
    virtual HRESULT get_Value(LONG* value) = 0;
    virtual HRESULT put_Value(LONG value) = 0;

protected:
    ~IProbeValue() = default;
};
// Has no methods of its own; answering a query for it is what marks a data type as this kind.
struct IProbeType : IUnknown {
    static constexpr IID iid = MakeGuid("{7C1E3B22-9A51-4D5B-8F0C-1B2D3E4F5A65}");

protected:
    ~IProbeType() = default;
};
struct IOtherProbeType : IUnknown {
    static constexpr IID iid = MakeGuid("{7C1E3B22-9A51-4D5B-8F0C-1B2D3E4F5A66}");

protected:
    ~IOtherProbeType() = default;
};

// A number value: its text is the number, an unreadable text is error 834.
class ProbeValue final : public kavo::Unknown, public GPValue, public IProbeValue {
    KAVO_INTERFACES(ProbeValue, IGPValue, IGPDescribe, IClone, IPersistStream, IXMLSerialize, IProbeValue)
    KAVO_CLASS_ID(kProbeValueClass)

    LONG value_ = 0;

public:
    // The base is told the value's class and its data type's class by identifier, as it cannot
    // name the derived types.
    explicit ProbeValue(IUnknown* outer) : Unknown(outer), GPValue(kProbeValueClass, kProbeTypeClass) {}

    HRESULT GetAsText(BSTR* text) override
    {
        // The flag decides before the number does: Empty belongs to the base and leaves value_
        // alone, so after put_Value(5) and Empty the member is still 5 while the text is empty.
        return CopyToBstr(EmptyFlag() ? std::wstring() : std::to_wstring(value_), text);
    }
    // Parses a decimal number and reports the outcome in a new message that the caller owns. An
    // unreadable text leaves the value as it was and still returns S_OK, so callers have to look
    // at the message's type.
    HRESULT SetAsText(BSTR text, IGPMessage** message) override
    {
        ComPtr<IGPMessage> created;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPMessageObject, created));
        wchar_t* end = nullptr;
        const long parsed = std::wcstol(BstrView(text).data(), &end, 10);
        // wcstol stops at the first character it cannot use, so "12x" leaves end at the x and
        // "abc" at the a. An empty text leaves end at the terminator, where *end is 0, hence the
        // separate length test.
        if (SysStringLen(text) == 0 || *end)
            QueryAs<IGPMessageCode>(created.get())->SetCode(GPMessageTypeError, 834);
        else
            put_Value(static_cast<LONG>(parsed));
        *message = created.detach();
        return S_OK;
    }
    HRESULT get_Value(LONG* value) override
    {
        *value = value_;
        return S_OK;
    }
    HRESULT put_Value(LONG value) override
    {
        value_ = value;
        // Clears the empty flag and marks the value dirty; without it a new number would stay
        // hidden behind the empty text.
        SetModified();
        return S_OK;
    }
    // The base writes its version and flag first, then the number follows as its four bytes in
    // memory order.
    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
        RETURN_IF_FAILED(OxStreamWrite(stream, &value_, sizeof value_));
        // Comes last, so that a failed write returns early and the value stays dirty.
        return SaveComplete(clearDirty);
    }
    HRESULT Assign(IClone* source) override
    {
        auto other = QueryAs<IProbeValue>(source);
        RETURN_HR_IF_NULL(E_INVALIDARG, other);
        LONG value = 0;
        other->get_Value(&value);
        put_Value(value);
        // The base goes last because put_Value clears the empty flag; the other way round a copy
        // of an empty value would turn into a set 0.
        return GPValue::Assign(source);
    }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        *equal = VARIANT_FALSE;
        auto probe = QueryAs<IProbeValue>(other);
        LONG value = 0;
        // A different kind or number is an answer, not a failure: the result is already
        // VARIANT_FALSE.
        if (!probe || FAILED(probe->get_Value(&value)) || value != value_)
            return S_OK;
        // The base compares the empty flag, which is all that separates an empty value from one
        // set to 0.
        return GPValue::IsEqual(other, equal);
    }
    HRESULT IsIdentical(IClone*, VARIANT_BOOL*) override { return E_NOTIMPL; }

    // IsDirty answers S_FALSE for an unchanged value, which SUCCEEDED would also accept, so the
    // status is compared with S_OK.
    bool Dirty() { return IsDirty() == S_OK; }

private:
    ~ProbeValue() override = default;
};

class ProbeType final : public kavo::Unknown, public GPDataType, public IProbeType {
    KAVO_INTERFACES(ProbeType, IGPDataType, IClone, IProbeType)
    KAVO_CLASS_ID(kProbeTypeClass)

public:
    // Fills the descriptor from which the base answers its getters; the metadata file and help
    // context are not set and read back as an empty text and 0.
    explicit ProbeType(IUnknown* outer) : Unknown(outer)
    {
        descriptor_.name = L"ProbeValue";
        descriptor_.displayName = L"Probe";
        descriptor_.helpFile = L"probe.chm";
        descriptor_.typeClass = kProbeTypeClass;
        descriptor_.valueClass = kProbeValueClass;
        descriptor_.controlClass = kProbeControl;
        descriptor_.kindInterface = IProbeType::iid;
        descriptor_.valueInterface = IProbeValue::iid;
    }
    HRESULT IsIdentical(IClone*, VARIANT_BOOL*) override { return E_NOTIMPL; }

    GPDataTypeDescriptor& Descriptor() { return descriptor_; }
    // The pattern with the kinds that this test names.
    HRESULT ValidateAccepting(IGPDataType* other, std::span<const IID> kinds, IGPMessage** message)
    {
        return ValidateDataTypeAccepting(other, kinds, message);
    }

private:
    ~ProbeType() override = default;
};

// A domain that records the value it was handed and answers a fixed status.
class RecordingDomain final : public platform::PlatformObject<IGPDomain> {
public:
    ComPtr<IGPValue> checked;
    // A success status other than S_OK, so a test can tell that ValidateValue passed on the
    // domain's answer.
    HRESULT answer = S_FALSE;

    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override
    {
        // Holds a reference, so the value can still be compared after the validating call returns.
        checked = ComPtr<IGPValue>(value);
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPMessageObject, nullptr, CLSCTX_INPROC_SERVER, IGPMessage::iid,
                                          reinterpret_cast<void**>(message)));
        return answer;
    }

private:
    ~RecordingDomain() override = default;
};

// A variable that holds a value.
class HoldingVariable final : public platform::PlatformObject<IGPVariable> {
public:
    ComPtr<IGPValue> value;

    HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
    // The only method that gives a result, as handing out the held value is all that validation
    // needs from a variable.
    HRESULT get_Value(IGPValue** out) override { return value.copy_to(out); }
    HRESULT putref_Value(IGPValue*) override { return E_NOTIMPL; }
    HRESULT get_DataType(IGPDataType**) override { return E_NOTIMPL; }
    HRESULT putref_DataType(IGPDataType*) override { return E_NOTIMPL; }
    HRESULT get_Derived(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT put_Derived(VARIANT_BOOL) override { return E_NOTIMPL; }

private:
    ~HoldingVariable() override = default;
};

class GPValueBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto values = ComPtr<IClassFactory>::attach(new kavo::ClassFactory<ProbeValue>);
        auto types = ComPtr<IClassFactory>::attach(new kavo::ClassFactory<ProbeType>);
        ASSERT_EQ(S_OK, CoRegisterPlatformClass(kProbeValueClass, values.get()));
        ASSERT_EQ(S_OK, CoRegisterPlatformClass(kProbeTypeClass, types.get()));
    }
    void TearDown() override
    {
        CoRevokePlatformClass(kProbeValueClass);
        CoRevokePlatformClass(kProbeTypeClass);
    }

    static ComPtr<ProbeValue> NewValue() { return ComPtr<ProbeValue>::attach(new ProbeValue(nullptr)); }
    static ComPtr<ProbeType> NewType() { return ComPtr<ProbeType>::attach(new ProbeType(nullptr)); }
    static IGPValue* V(const ComPtr<ProbeValue>& v) { return static_cast<IGPValue*>(v.get()); }
    static IClone* C(const ComPtr<ProbeValue>& v) { return static_cast<IClone*>(v.get()); }

    static bool IsEmpty(IGPValue* value)
    {
        VARIANT_BOOL empty = 0;
        EXPECT_EQ(S_OK, value->IsEmpty(&empty));
        return empty != 0;
    }
    static std::wstring Text(IGPValue* value)
    {
        BString text;
        EXPECT_EQ(S_OK, value->GetAsText(text.put()));
        return text.str();
    }
    static LONG Type(IGPMessage* message)
    {
        LONG type = -1;
        message->get_Type(&type);
        return type;
    }
};

TEST_F(GPValueBaseTest, SettersClearTheEmptyFlagAndEmptySetsIt)
{
    auto value = NewValue();
    EXPECT_TRUE(IsEmpty(V(value)));
    EXPECT_FALSE(value->Dirty());
    value->put_Value(5);
    EXPECT_FALSE(IsEmpty(V(value)));
    EXPECT_TRUE(value->Dirty());
    ASSERT_EQ(S_OK, V(value)->Empty());
    EXPECT_TRUE(IsEmpty(V(value)));
    EXPECT_EQ(L"", Text(V(value)));
}

TEST_F(GPValueBaseTest, StreamPartIsAVersionAndTheEmptyFlag)
{
    auto value = NewValue();
    auto stream = teststreams::NewStream();
    ASSERT_EQ(S_OK, value->Save(stream.get(), TRUE));
    // Version 1 in two bytes, low byte first, then FF FF for VARIANT_TRUE as the empty flag, then
    // the number 0 in four bytes.
    EXPECT_EQ((Bytes{0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}), teststreams::AllBytes(stream.get()));

    // Four different bytes make the byte order visible: 04 03 02 01 in the stream.
    value->put_Value(0x01020304);
    stream = teststreams::NewStream();
    ASSERT_EQ(S_OK, value->Save(stream.get(), FALSE));
    EXPECT_EQ((Bytes{0x01, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01}), teststreams::AllBytes(stream.get()));
    EXPECT_TRUE(value->Dirty()); // not asked to clear it
    ULARGE_INTEGER size{};
    ASSERT_EQ(S_OK, value->GetSizeMax(&size));
    EXPECT_EQ(8u, size.QuadPart);
    ASSERT_EQ(S_OK, value->Save(teststreams::NewStream().get(), TRUE));
    EXPECT_FALSE(value->Dirty());

    // Loading the base's part restores the empty flag; the dirty flag is the
    // class's to clear once its own members are read too.
    auto loaded = NewValue();
    loaded->put_Value(1);
    // The setter made the value dirty and this sets the empty flag again, so the load below has a
    // flag to clear and a dirty mark to leave alone.
    V(loaded)->Empty();
    ASSERT_EQ(S_OK, loaded->GPValue::Load(teststreams::StreamOn({0x01, 0x00, 0x00, 0x00}).get()));
    EXPECT_FALSE(IsEmpty(V(loaded)));
    EXPECT_TRUE(loaded->Dirty());
    // Version 0 is read as well as 1, version 2 is refused, and a stream that ends after one byte
    // of the flag fails.
    ASSERT_EQ(S_OK, loaded->GPValue::Load(teststreams::StreamOn({0x00, 0x00, 0xFF, 0xFF}).get()));
    EXPECT_TRUE(IsEmpty(V(loaded)));
    EXPECT_EQ(E_FAIL, loaded->GPValue::Load(teststreams::StreamOn({0x02, 0x00, 0x00, 0x00}).get()));
    EXPECT_EQ(E_FAIL, loaded->GPValue::Load(teststreams::StreamOn({0x01, 0x00, 0x00}).get()));

    auto full = teststreams::NewBareStream();
    full->capacity_ = 3;
    EXPECT_EQ(E_FAIL, value->GPValue::Save(full.get(), TRUE));

    // A save that fails after the base's part leaves the value changed.
    value->put_Value(2);
    full = teststreams::NewBareStream();
    // Room for the base's four bytes but only two of the number's four.
    full->capacity_ = 6;
    EXPECT_EQ(E_FAIL, value->Save(full.get(), TRUE));
    EXPECT_TRUE(value->Dirty());
}

TEST_F(GPValueBaseTest, CloneIsAnIndependentEqualCopy)
{
    auto value = NewValue();
    value->put_Value(42);
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, C(value)->Clone(copy.put()));
    ASSERT_TRUE(copy);
    EXPECT_FALSE(IsSameObject(copy.get(), C(value)));
    VARIANT_BOOL equal = VARIANT_FALSE;
    ASSERT_EQ(S_OK, C(value)->IsEqual(copy.get(), &equal));
    EXPECT_EQ(VARIANT_TRUE, equal);
    value->put_Value(43);
    LONG copied = 0;
    QueryAs<IProbeValue>(copy.get())->get_Value(&copied);
    EXPECT_EQ(42, copied);

    // An empty copy of an empty value; the emptiness is part of equality.
    auto empty = NewValue();
    ASSERT_EQ(S_OK, C(empty)->Clone(copy.put()));
    EXPECT_TRUE(IsEmpty(QueryAs<IGPValue>(copy.get()).get()));
    auto zero = NewValue();
    // The member was 0 already, so the numbers of the two values match and the comparison can turn
    // only on the empty flag.
    zero->put_Value(0);
    ASSERT_EQ(S_OK, C(empty)->IsEqual(C(zero), &equal));
    EXPECT_EQ(VARIANT_FALSE, equal);
}

TEST_F(GPValueBaseTest, DataTypeAndDescription)
{
    auto value = NewValue();
    value->put_Value(7);
    ComPtr<IGPDataType> type;
    ASSERT_EQ(S_OK, V(value)->get_DataType(type.put()));
    EXPECT_TRUE(QueryAs<IProbeType>(type.get()));

    struct Case {
        const wchar_t* name;
        HRESULT hr;
        VARTYPE vt;
    };
    // Property names match in whatever case they are written. An unknown name is no error: it
    // gives S_FALSE and an empty variant.
    const Case cases[] = {{L"datatype", S_OK, VT_BSTR}, {L"Text", S_OK, VT_BSTR}, {L"ISEMPTY", S_OK, VT_BOOL},
                          {L"Nothing", S_FALSE, VT_EMPTY}};
    auto describe = QueryAs<IGPDescribe>(V(value));
    for (const auto& c : cases) {
        Variant result;
        EXPECT_EQ(c.hr, describe->Describe(BString(c.name).get(), result.put())) << c.name;
        EXPECT_EQ(c.vt, result.vt()) << c.name;
    }
    Variant text;
    describe->Describe(BString(L"Text").get(), text.put());
    EXPECT_EQ(L"7", BstrView(text.get().bstrVal));
    Variant typeName;
    describe->Describe(BString(L"DataType").get(), typeName.put());
    EXPECT_EQ(L"ProbeValue", BstrView(typeName.get().bstrVal));
}

TEST_F(GPValueBaseTest, JsonFormNamesTheTypeAndHoldsTheText)
{
    auto value = NewValue();
    BString json;
    ASSERT_EQ(S_OK, V(value)->SerializeJSONObject(json.put()));
    // An empty value leaves out the value member, which is how reading tells empty from set.
    EXPECT_EQ(L"{\"dataType\":\"ProbeValue\"}", json.str());
    value->put_Value(-12);
    ASSERT_EQ(S_OK, V(value)->SerializeJSONObject(json.put()));
    EXPECT_EQ(L"{\"dataType\":\"ProbeValue\",\"value\":\"-12\"}", json.str());

    auto read = NewValue();
    ASSERT_EQ(S_OK, V(read)->DeserializeJSONObject(json.get()));
    EXPECT_EQ(L"-12", Text(V(read)));
    // The value held -12, so a missing value member has to empty it.
    ASSERT_EQ(S_OK, V(read)->DeserializeJSONObject(BString(L"{\"dataType\":\"ProbeValue\"}").get()));
    EXPECT_TRUE(IsEmpty(V(read)));

    std::wstring deep(100, L'[');
    // In turn: another type's name, a value that is an object instead of a text, no JSON at all,
    // and a hundred brackets opened but never closed. These fail in the JSON form, hence
    // E_INVALIDARG; a well-formed object whose text SetAsText cannot read gives E_FAIL below.
    const wchar_t* refused[] = {L"{\"dataType\":\"Other\",\"value\":\"1\"}", L"{\"value\":{\"a\":\"1\"}}", L"not json",
                                deep.c_str()};
    for (const wchar_t* text : refused)
        EXPECT_EQ(E_INVALIDARG, V(read)->DeserializeJSONObject(BString(text).get())) << text;
    // A text the value reports as unreadable.
    EXPECT_EQ(E_FAIL, V(read)->DeserializeJSONObject(BString(L"{\"value\":\"abc\"}").get()));
}

TEST_F(GPValueBaseTest, XmlPartIsTheEmptyFlag)
{
    auto value = NewValue();
    ComPtr<IXMLSerializeData> data;
    ASSERT_EQ(S_OK, CreateXmlWriter(L"V", data.put()));
    ASSERT_EQ(S_OK, value->GPValue::Serialize(data.get()));
    BString xml;
    ASSERT_EQ(S_OK, XmlDataToText(data.get(), xml.put()));
    EXPECT_NE(std::wstring::npos, xml.str().find(L"<IsEmpty>true</IsEmpty>"));

    auto read = NewValue();
    ASSERT_EQ(S_OK, CreateXmlReader(xml.c_str(), data.put()));
    ASSERT_EQ(S_OK, read->GPValue::Deserialize(data.get()));
    EXPECT_TRUE(IsEmpty(V(read)));
    // The value was left empty by the step above, so this shows that Deserialize clears the flag
    // when the element is missing.
    ASSERT_EQ(S_OK, CreateXmlReader(L"<V/>", data.put()));
    ASSERT_EQ(S_OK, read->GPValue::Deserialize(data.get()));
    EXPECT_FALSE(IsEmpty(V(read))); // no flag written: not empty
    EXPECT_EQ(E_POINTER, read->GPValue::Deserialize(nullptr));
}

TEST_F(GPValueBaseTest, DataTypeDescriptorGettersAndControl)
{
    auto type = NewType();
    BString text;
    ASSERT_EQ(S_OK, type->get_Name(text.put()));
    EXPECT_EQ(L"ProbeValue", text.str());
    ASSERT_EQ(S_OK, type->get_DisplayName(text.put()));
    EXPECT_EQ(L"Probe", text.str());
    ASSERT_EQ(S_OK, type->get_HelpFile(text.put()));
    EXPECT_EQ(L"probe.chm", text.str());
    ASSERT_EQ(S_OK, type->get_MetadataFile(text.put()));
    EXPECT_EQ(L"", text.str());
    LONG context = -1;
    ASSERT_EQ(S_OK, type->get_HelpContext(&context));
    EXPECT_EQ(0, context);

    ComPtr<IUID> control;
    ASSERT_EQ(S_OK, type->get_ControlCLSID(control.put()));
    GUID guid{};
    ASSERT_EQ(S_OK, QueryAs<IGPClassInfo>(control.get())->GetGUID(&guid, nullptr));
    EXPECT_EQ(kProbeControl, guid);
    // GUID_NULL stands for no control: the getter answers S_FALSE, and control, which held an
    // object, ends up null.
    type->Descriptor().controlClass = GUID_NULL;
    EXPECT_EQ(S_FALSE, type->get_ControlCLSID(control.put()));
    EXPECT_FALSE(control);

    // The name object carries the type's name and display name.
    ComPtr<IName> fullName;
    ASSERT_EQ(S_OK, type->get_FullName(fullName.put()));
    EXPECT_TRUE(QueryAs<IGPDataTypeName>(fullName.get()));
    auto gpName = QueryAs<IGPName>(fullName.get());
    ASSERT_TRUE(gpName);
    ASSERT_EQ(S_OK, gpName->get_Name(text.put()));
    EXPECT_EQ(L"ProbeValue", text.str());
    ASSERT_EQ(S_OK, gpName->get_DisplayName(text.put()));
    EXPECT_EQ(L"Probe", text.str());
}

TEST_F(GPValueBaseTest, CreateValueSetsTheText)
{
    auto type = NewType();
    ComPtr<IGPValue> value;
    // A null text has to skip the parsing, since SetAsText reports an empty text as unreadable;
    // the new value simply stays empty.
    ASSERT_EQ(S_OK, type->CreateValue(nullptr, value.put()));
    EXPECT_TRUE(IsEmpty(value.get()));
    ASSERT_EQ(S_OK, type->CreateValue(BString(L"31").get(), value.put()));
    EXPECT_EQ(L"31", Text(value.get()));
    // SetAsText itself returns S_OK for this text; CreateValue turns the error in its message into
    // E_FAIL and gives out no value.
    EXPECT_EQ(E_FAIL, type->CreateValue(BString(L"x").get(), value.put()));
    EXPECT_FALSE(value);
    EXPECT_EQ(E_POINTER, type->CreateValue(nullptr, nullptr));
}

TEST_F(GPValueBaseTest, ValidationByKind)
{
    auto type = NewType();
    auto other = NewType();
    ComPtr<IGPMessage> message;
    ASSERT_EQ(S_OK, type->ValidateDataType(static_cast<IGPDataType*>(other.get()), message.put()));
    // S_OK says only that the check ran; whether the type fits is told by the message's type.
    EXPECT_EQ(GPMessageTypeInformative, Type(message.get()));

    // A type of another kind is refused, unless the pattern accepts its kind.
    const IID others[] = {IOtherProbeType::iid};
    // The list alone decides: without IProbeType even another ProbeType is refused, and one
    // fitting entry is enough.
    const IID both[] = {IOtherProbeType::iid, IProbeType::iid};
    ASSERT_EQ(S_OK, type->ValidateAccepting(static_cast<IGPDataType*>(other.get()), others, message.put()));
    EXPECT_EQ(GPMessageTypeError, Type(message.get()));
    LONG code = -1;
    message->get_ErrorCode(&code);
    EXPECT_EQ(0, code); // the generic messages carry no number
    ASSERT_EQ(S_OK, type->ValidateAccepting(static_cast<IGPDataType*>(other.get()), both, message.put()));
    EXPECT_EQ(GPMessageTypeInformative, Type(message.get()));
    EXPECT_EQ(E_POINTER, type->ValidateDataType(nullptr, message.put()));
    EXPECT_FALSE(message);

    auto value = NewValue();
    // The value is empty here; with no domain, being of the right kind is enough.
    ASSERT_EQ(S_OK, type->ValidateValue(V(value), nullptr, message.put()));
    EXPECT_EQ(GPMessageTypeInformative, Type(message.get()));
    // Anything else is not a value of the kind.
    ASSERT_EQ(S_OK, type->ValidateValue(reinterpret_cast<IGPValue*>(static_cast<IGPDataType*>(other.get())), nullptr,
                                        message.put()));
    // The argument was a data type seen through an IGPValue pointer, so the check has to query for
    // an interface before it calls an IGPValue method.
    EXPECT_EQ(GPMessageTypeError, Type(message.get()));

    // A valid value with a domain is the domain's; a variable gives its value.
    auto domain = ComPtr<RecordingDomain>::attach(new RecordingDomain);
    auto variable = ComPtr<HoldingVariable>::attach(new HoldingVariable);
    variable->value = ComPtr<IGPValue>(V(value));
    EXPECT_EQ(S_FALSE, type->ValidateValue(reinterpret_cast<IGPValue*>(static_cast<IGPVariable*>(variable.get())),
                                           domain.get(), message.put()));
    EXPECT_TRUE(message);
    // The domain was handed the value inside the variable, not the variable itself.
    EXPECT_TRUE(IsSameObject(domain->checked.get(), V(value)));
}

TEST_F(GPValueBaseTest, DataTypesOfOneClassAreEqual)
{
    auto type = NewType();
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, static_cast<IClone*>(type.get())->Clone(copy.put()));
    VARIANT_BOOL equal = VARIANT_FALSE;
    ASSERT_EQ(S_OK, static_cast<IClone*>(type.get())->IsEqual(copy.get(), &equal));
    EXPECT_EQ(VARIANT_TRUE, equal);
    EXPECT_EQ(S_OK, static_cast<IClone*>(type.get())->Assign(copy.get()));
    auto value = NewValue();
    // Assigning from another class fails, but comparing with one succeeds and answers not equal.
    EXPECT_EQ(E_INVALIDARG, static_cast<IClone*>(type.get())->Assign(C(value)));
    ASSERT_EQ(S_OK, static_cast<IClone*>(type.get())->IsEqual(C(value), &equal));
    EXPECT_EQ(VARIANT_FALSE, equal);
}

} // namespace
