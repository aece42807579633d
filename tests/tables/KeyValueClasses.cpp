/*
 * Registers the key-value classes for a test's lifetime and implements the fixture's builders and
 * readers. The constructor routes value making through a hook that logs its texts in made_, and
 * the destructor takes the hook out again. The helpers use non-fatal checks, so a failed step is
 * reported and the helper still returns.
 */
#include "tables/KeyValueClasses.h"

#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "toolrunner/GPMessage.h"

namespace kavo::testing {
namespace {

const ListedClass kClasses[] = {
    Listed<GPKeyValue>(),         Listed<GPKeyValueType>(),         Listed<GPKeyValuePair>(),
    Listed<GPKeyValueTypeName>(), Listed<GPKeyValueTypeNamePair>(),
};

} // namespace

ScopedKeyValueClasses::ScopedKeyValueClasses() : classes_(kClasses) {}

KeyValueTest::KeyValueTest()
{
    // The hook captures this, so it must not outlive the fixture. The text is logged before the
    // value is made, so made_ also holds texts whose conversion fails.
    ScopedUtilitiesDoubles::OnMakeDataElementFromValue([this](BSTR text, IGPDataType* type, IGPValue** value) {
        made_.emplace_back(BstrView(text));
        return type ? type->CreateValue(text, value) : E_INVALIDARG;
    });
}

// The destructor's body runs before the members are destroyed, so the hook is gone before made_
// is.
KeyValueTest::~KeyValueTest() { ScopedUtilitiesDoubles::OnMakeDataElementFromValue(nullptr); }

ComPtr<IGPKeyValue> KeyValueTest::ListOf(std::initializer_list<Key> keys)
{
    auto list = Create<IGPKeyValue>(CLSID_GPKeyValue);
    for (const Key& key : keys)
        EXPECT_EQ(S_OK, list->AddKey(BString(key.key).get(), Create<IGPDataType>(key.type).get(),
                                     key.required ? VARIANT_TRUE : VARIANT_FALSE, nullptr))
            << key.key;
    return list;
}

ComPtr<IGPValue> KeyValueTest::ValueOf(REFCLSID type, const wchar_t* text)
{
    ComPtr<IGPValue> value;
    EXPECT_EQ(S_OK, Create<IGPDataType>(type)->CreateValue(BString(text).get(), value.put())) << text;
    return value;
}

ComPtr<IGPValue> KeyValueTest::MultiValueOf(REFCLSID memberType, std::initializer_list<const wchar_t*> texts)
{
    auto list = Create<IGPMultiValue>(CLSID_GPMultiValue);
    EXPECT_EQ(S_OK, list->putref_MemberDataType(Create<IGPDataType>(memberType).get()));
    for (const wchar_t* text : texts)
        EXPECT_EQ(S_OK, list->AddValue(ValueOf(memberType, text).get()));
    return list.query<IGPValue>();
}

std::wstring KeyValueTest::TextAt(IGPKeyValue* list, const wchar_t* key)
{
    ComPtr<IGPValue> value;
    EXPECT_EQ(S_OK, list->GetValue(BString(key).get(), value.put())) << key;
    // A successful GetValue may still yield a null value; that is what "(unset)" stands for, as
    // opposed to an empty text.
    return value ? TextOf(value.get()) : L"(unset)";
}

KeyValueTest::Read KeyValueTest::ReadText(IGPKeyValue* list, const wchar_t* text)
{
    ComPtr<IGPMessage> message;
    // The code starts at 0 and the description empty, which is what the caller sees if no message
    // arrives.
    Read read{QueryAs<IGPValue>(list)->SetAsText(BString(text).get(), message.put()), 0, {}};
    // A message is expected on success too, not just on failure.
    EXPECT_TRUE(message) << text;
    if (message) {
        message->get_ErrorCode(&read.code);
        BString description;
        message->get_Description(description.put());
        read.description = description.str();
    }
    return read;
}

} // namespace kavo::testing
