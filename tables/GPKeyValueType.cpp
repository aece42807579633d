/*
 * Keeps an ordered list of named declarations, each a data type with a required flag, and uses it
 * to describe, create, check and compare key-value lists. Lookups by key, by position and by table
 * column all work on the one member keys_, so a change made through one view shows at once in the
 * others. New declarations enter through AddKey, whether they come from a caller, an added column
 * or Assign, so its checks hold for all of them. Validation and equality go by position, which
 * makes the order of the keys part of the type's meaning.
 */
#include "tables/GPKeyValueType.h"

#include "com/errors.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "tables/GPKeyValueTypeName.h"
#include "toolrunner/GPDomain.h"
#include "toolrunner/GPMessage.h"
#include "values/ValueFrame.h"
#include "veltraxis/IGPCompositeDomain.h"

#include <string>

namespace kavo {
namespace {

// Set when two types declare different numbers of keys. kUnsetKeyCode has the same number, so the
// code alone does not tell the two errors apart.
constexpr LONG kCountMismatchCode = 1;
constexpr LONG kUnsetKeyCode = 1;
constexpr std::wstring_view kUnsetKeyText = L"Required key %1 is not set.";

HRESULT NewMessageObject(ComPtr<IGPMessage>& message)
{
    // Every cause, a null object after a successful call included, is reported as E_FAIL.
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMessageObject, message)) || !message);
    return S_OK;
}

// An error of code 1 with the description, or, with no description, a
// message on which nothing is set.
HRESULT NewCodeOneMessage(std::wstring_view description, bool error, ComPtr<IGPMessage>& message)
{
    RETURN_IF_FAILED(NewMessageObject(message));
    // The flag decides, not the description: without it the message goes back blank and the
    // description is unused. An error with an empty description still carries its type and code.
    if (!error)
        return S_OK;
    RETURN_IF_FAILED(message->put_Type(GPMessageTypeError));
    RETURN_IF_FAILED(message->put_ErrorCode(kUnsetKeyCode));
    if (description.empty())
        return S_OK;
    return message->put_Description(BString(description).get());
}

// Puts the key where the fixed text has %1: the key Name gives "Required key Name is not set." The
// text must keep that marker, since replace throws when find comes back with npos.
std::wstring UnsetKeyText(std::wstring_view key)
{
    std::wstring text(kUnsetKeyText);
    text.replace(text.find(L"%1"), 2, key);
    return text;
}

} // namespace

HRESULT NewColumnKey(IGPKeyValueType* type, LONG count, BString& key)
{
    RETURN_HR_IF_NULL(E_POINTER, type);
    return Boundary([&]() -> HRESULT {
        // The count is free as a key while unnamed columns are only appended, but not after a
        // removal: with "0", "1" and "2" declared, removing "0" leaves a count of 2 while "2" is
        // still taken, so a GUID text is used instead.
        key = BString(std::to_wstring(count));
        for (;;) {
            VARIANT_BOOL declared = VARIANT_FALSE;
            RETURN_IF_FAILED(type->HasKey(key.get(), &declared));
            if (!declared)
                return S_OK;
            GUID guid{};
            RETURN_IF_FAILED(CoCreateGuid(&guid));
            // A GUID in braces takes 38 characters and its terminator one more, so 40 is enough.
            OLECHAR text[40] = {};
            StringFromGUID2(guid, text, 40);
            key = BString(text);
        }
    });
}

// --- IGPDataType ------------------------------------------------------------------

HRESULT GPKeyValueType::get_FullName(IName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    ComPtr<IGPKeyValueTypeName> made;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPKeyValueTypeName, made)) || !made);
    for (const auto& [key, declaration] : keys_) {
        ComPtr<IName> typeName;
        // One data type without a name does not fail the whole call, so the name object can end up
        // with fewer keys than this type declares.
        if (FAILED(declaration.type->get_FullName(typeName.put())))
            continue;
        // A declaration the name object refuses is left out.
        made->AddKey(BString(key).get(), QueryAs<IGPDataTypeName>(typeName.get()).get(),
                     declaration.required ? VARIANT_TRUE : VARIANT_FALSE);
    }
    return QueryTo<IName>(made, name);
}

HRESULT GPKeyValueType::CreateValue(BSTR text, IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    ComPtr<IGPKeyValue> made;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPKeyValue, made)) || !made);
    ComPtr<IClone> copy;
    // The list is given a clone and never sees this object, so keys added or removed here later do
    // not reach it through a shared type object.
    RETURN_IF_FAILED(Clone(copy.put()));
    RETURN_IF_FAILED(made->AddKeysFromType(copy.get()));
    auto created = made.query<IGPValue>();
    RETURN_HR_IF_NULL(E_FAIL, created);
    // SysStringLen gives 0 for a null string too, so null and empty text both give a list with no
    // text read into it.
    if (SysStringLen(text) > 0) {
        ComPtr<IGPMessage> message;
        // On failure the new list is released, the out pointer stays null and the message with the
        // reason is dropped; the caller gets only the HRESULT.
        RETURN_IF_FAILED(created->SetAsText(text, message.put()));
    }
    *value = created.detach();
    return S_OK;
}

HRESULT GPKeyValueType::ValidateDataType(IGPDataType* other, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    auto theirs = QueryAs<IGPKeyValueTypeIndex>(other);
    if (!theirs)
        return MakeDataTypeErrorMessage(VARIANT_FALSE, other, message);
    LONG count = 0;
    RETURN_IF_FAILED(theirs->get_Count(&count));
    // This test must come before the loop below, which uses the other type's positions to index
    // keys_. A mismatch answers S_FALSE with a single message instead of a list.
    if (static_cast<std::size_t>(count) != keys_.size()) {
        ComPtr<IGPMessage> mismatch;
        RETURN_IF_FAILED(NewMessageObject(mismatch));
        RETURN_IF_FAILED(mismatch->put_Type(GPMessageTypeError));
        RETURN_IF_FAILED(mismatch->put_ErrorCode(kCountMismatchCode));
        *message = mismatch.detach();
        return S_FALSE;
    }
    ComPtr<IGPMessageList> list;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMessageListObject, list)) || !list);
    // Only the data types are compared. Keys and required flags play no part, so a type declaring
    // A and B matches one declaring X and Y when the data types at positions 0 and 1 agree.
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPDataType> theirType;
        RETURN_IF_FAILED(theirs->get_KeyDataType(i, theirType.put()));
        ComPtr<IGPMessage> memberMessage;
        // The member's HRESULT is not looked at; a mismatch shows only through the message it
        // hands out.
        keys_[i].item.type->ValidateDataType(theirType.get(), memberMessage.put());
        if (memberMessage)
            RETURN_IF_FAILED(list->AddMessage(memberMessage.get()));
    }
    return QueryTo<IGPMessage>(list, message);
}

HRESULT GPKeyValueType::ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    ComPtr<IGPValue> unpacked;
    RETURN_IF_FAILED(UnpackValue(value, unpacked.put()));
    auto list = QueryAs<IGPKeyValue>(unpacked.get());
    if (!list)
        return MakeValueErrorMessage(VARIANT_FALSE, unpacked.get(), message);
    ComPtr<IGPMessageList> messages;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMessageListObject, messages)) || !messages);
    // The out pointer and messages refer to the same list from here on, so messages added below
    // reach the caller, and an early return still hands out the list as filled so far.
    RETURN_IF_FAILED(QueryTo<IGPMessage>(messages, message));
    VARIANT_BOOL empty = VARIANT_FALSE;
    RETURN_IF_FAILED(unpacked->IsEmpty(&empty));
    // A list with no value set passes before any key is looked at, so even its required keys raise
    // no message.
    if (empty)
        return S_OK;
    auto members = QueryAs<IGPCompositeDomain>(domain);
    return Boundary([&]() -> HRESULT {
        LONG position = 0;
        for (const auto& [key, declaration] : keys_) {
            ComPtr<IGPDomain> keyDomain;
            if (members)
                members->get_Domain(position, keyDomain.put());
            // Advanced before the value is looked at, so that domain and key stay paired by
            // position whatever happens to this key.
            ++position;
            ComPtr<IGPValue> held;
            // The result is ignored on purpose of the test below: a key the list does not have and
            // a key without a value both leave held null and count as unset.
            list->GetValue(BString(key).get(), held.put());
            ComPtr<IGPMessage> keyMessage;
            if (held)
                declaration.type->ValidateValue(held.get(), keyDomain.get(), keyMessage.put());
            else
                RETURN_IF_FAILED(NewCodeOneMessage(declaration.required ? UnsetKeyText(key) : std::wstring(),
                                                   declaration.required, keyMessage));
            if (keyMessage)
                RETURN_IF_FAILED(messages->AddMessage(keyMessage.get()));
        }
        return S_OK;
    });
}

// --- IGPKeyValueType ----------------------------------------------------------------

HRESULT GPKeyValueType::get_Keys(IStringArray** keys)
{
    CLEAR_OUT_OR_RETURN(keys);
    ComPtr<IStringArray> made;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_StringArrayObject, made)) || !made);
    for (const auto& entry : keys_)
        RETURN_IF_FAILED(made->Add(BString(entry.key).get()));
    *keys = made.detach();
    return S_OK;
}

HRESULT GPKeyValueType::AddKey(BSTR key, IGPDataType* type, VARIANT_BOOL required)
{
    // All refusals come before the list is touched, so a failed call leaves the declarations as
    // they were. A key already declared is refused, not overwritten; SetKeyDataType and
    // SetKeyRequired change an existing one.
    RETURN_HR_IF(E_INVALIDARG, SysStringLen(key) == 0 || !type || keys_.Full() || Declared(key));
    return Boundary([&] {
        // The data type object is shared with the caller, not cloned. Any non-zero flag counts as
        // required here.
        keys_.Add(std::wstring(BstrView(key)), {ComPtr<IGPDataType>(type), required != VARIANT_FALSE});
        return S_OK;
    });
}

HRESULT GPKeyValueType::HasKey(BSTR key, VARIANT_BOOL* declared)
{
    RETURN_IF_NULL_OUT(declared);
    *declared = Declared(key) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPKeyValueType::RemoveKey(BSTR key)
{
    const auto at = keys_.Find(BstrView(key));
    RETURN_HR_IF(E_INVALIDARG, !at);
    return RemoveKeyAt(*at);
}

HRESULT GPKeyValueType::RemoveAllKeys()
{
    keys_.Clear();
    return S_OK;
}

HRESULT GPKeyValueType::GetKeyDataType(BSTR key, IGPDataType** type)
{
    CLEAR_OUT_OR_RETURN(type);
    const Declaration* declaration = Declared(key);
    RETURN_HR_IF_NULL(E_INVALIDARG, declaration);
    // Hands out the held object itself, so a change made to it changes this declaration as well.
    return declaration->type.copy_to(type);
}

HRESULT GPKeyValueType::SetKeyDataType(BSTR key, IGPDataType* type)
{
    Declaration* declaration = Declared(key);
    RETURN_HR_IF(E_INVALIDARG, !key || !type || !declaration);
    // Only the data type is replaced; the key keeps its position and its required flag.
    if (declaration->type.get() != type)
        declaration->type = ComPtr<IGPDataType>(type);
    return S_OK;
}

HRESULT GPKeyValueType::IsKeyRequired(BSTR key, VARIANT_BOOL* required)
{
    RETURN_IF_NULL_OUT(required);
    const Declaration* declaration = Declared(key);
    RETURN_HR_IF_NULL(E_INVALIDARG, declaration);
    *required = declaration->required ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPKeyValueType::SetKeyRequired(BSTR key, VARIANT_BOOL required)
{
    Declaration* declaration = Declared(key);
    RETURN_HR_IF_NULL(E_INVALIDARG, declaration);
    // Only VARIANT_TRUE, which is -1, makes the key required. Another non-zero value such as 1
    // makes it optional, although AddKey would take it as required.
    declaration->required = required == VARIANT_TRUE;
    return S_OK;
}

// --- IGPKeyValueTypeIndex --------------------------------------------------------------

HRESULT GPKeyValueType::get_Count(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = static_cast<LONG>(keys_.size());
    return S_OK;
}

HRESULT GPKeyValueType::get_Key(LONG index, BSTR* key)
{
    // The position is tested before the out pointer is cleared, so a bad position leaves the
    // caller's pointer as it was.
    RETURN_HR_IF(E_INVALIDARG, !keys_.Has(index));
    CLEAR_OUT_OR_RETURN(key);
    return CopyToBstr(keys_[index].key, key);
}

HRESULT GPKeyValueType::get_KeyIndex(BSTR key, LONG* index)
{
    RETURN_IF_NULL_OUT(index);
    const auto at = keys_.Find(BstrView(key));
    RETURN_HR_IF(E_INVALIDARG, !at);
    *index = *at;
    return S_OK;
}

HRESULT GPKeyValueType::RemoveKeyAt(LONG index)
{
    RETURN_HR_IF(E_INVALIDARG, !keys_.Has(index));
    return Boundary([&] {
        keys_.RemoveAt(index);
        return S_OK;
    });
}

HRESULT GPKeyValueType::get_KeyDataType(LONG index, IGPDataType** type)
{
    CLEAR_OUT_OR_RETURN(type);
    RETURN_HR_IF(E_INVALIDARG, !keys_.Has(index));
    return keys_[index].item.type.copy_to(type);
}

HRESULT GPKeyValueType::putref_KeyDataType(LONG index, IGPDataType* type)
{
    RETURN_HR_IF(E_INVALIDARG, !keys_.Has(index) || !type);
    keys_[index].item.type = ComPtr<IGPDataType>(type);
    return S_OK;
}

HRESULT GPKeyValueType::get_KeyRequired(LONG index, VARIANT_BOOL* required)
{
    RETURN_IF_NULL_OUT(required);
    RETURN_HR_IF(E_INVALIDARG, !keys_.Has(index));
    *required = keys_[index].item.required ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPKeyValueType::put_KeyRequired(LONG index, VARIANT_BOOL required)
{
    RETURN_HR_IF(E_INVALIDARG, !keys_.Has(index));
    keys_[index].item.required = required == VARIANT_TRUE;
    return S_OK;
}

// --- IGPValueTableType -------------------------------------------------------------------

HRESULT GPKeyValueType::get_DataType(LONG index, IGPDataType** type) { return get_KeyDataType(index, type); }

HRESULT GPKeyValueType::get_Width(LONG, LONG* width)
{
    RETURN_IF_NULL_OUT(width);
    *width = 0;
    return S_OK;
}

HRESULT GPKeyValueType::get_DisplayName(LONG index, BSTR* name) { return get_Key(index, name); }

// Columns are added as optional keys, and the width and control are ignored. A name that is
// already declared is refused by AddKey; only a column without a name gets a made-up key, such as
// "2" for the third column of a type with two keys.
HRESULT GPKeyValueType::AddDataType(IGPDataType* type, BSTR displayName, LONG, IUID*)
{
    if (SysStringLen(displayName) > 0)
        return AddKey(displayName, type, VARIANT_FALSE);
    BString key;
    RETURN_IF_FAILED(NewColumnKey(this, static_cast<LONG>(keys_.size()), key));
    return AddKey(key.get(), type, VARIANT_FALSE);
}

HRESULT GPKeyValueType::RemoveDataType(LONG index) { return RemoveKeyAt(index); }

HRESULT GPKeyValueType::get_ControlCLSID(LONG, IUID** control)
{
    CLEAR_OUT_OR_RETURN(control);
    return S_OK;
}

// Accepted without effect: get_ReadOnly goes on answering VARIANT_FALSE.
HRESULT GPKeyValueType::put_ReadOnly(LONG, VARIANT_BOOL) { return S_OK; }

HRESULT GPKeyValueType::get_ReadOnly(LONG, VARIANT_BOOL* readOnly)
{
    RETURN_IF_NULL_OUT(readOnly);
    *readOnly = VARIANT_FALSE;
    return S_OK;
}

// --- IDocumentVersionSupport, IXMLVersionSupport ------------------------------------------

HRESULT GPKeyValueType::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersion(kKeyValueSupportedFrom, version, supported);
}

HRESULT GPKeyValueType::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    RETURN_IF_NULL_OUT(replacement);
    (void)ReplaceWithStringType(replacement); // none when it cannot be made
    // Success is reported even without a replacement, so a caller has to test the pointer as well
    // as the HRESULT.
    return S_OK;
}

HRESULT GPKeyValueType::get_MinNamespaceSupported(BSTR* xmlNamespace)
{
    RETURN_IF_NULL_OUT(xmlNamespace);
    return CopyToBstr(c_xml_ns_kavo_330, xmlNamespace);
}

// --- IClone ---------------------------------------------------------------------------------

HRESULT GPKeyValueType::Assign(IClone* source)
{
    auto keys = QueryAs<IGPKeyValueType>(source);
    auto positions = QueryAs<IGPKeyValueTypeIndex>(source);
    // Both interfaces are required before anything is cleared, so a source of another kind leaves
    // this type unchanged.
    RETURN_HR_IF(E_INVALIDARG, !keys || !positions);
    // Assigning an object to itself has to stop here, because clearing keys_ would empty the
    // source before it is read.
    if (IsSameObject(positions.get(), static_cast<IGPKeyValueTypeIndex*>(this)))
        return S_OK;
    keys_.Clear();
    LONG count = 0;
    RETURN_IF_FAILED(positions->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        BString key;
        ComPtr<IGPDataType> type;
        VARIANT_BOOL required = VARIANT_FALSE;
        // A declaration that cannot be read is skipped and the copy goes on, so S_OK does not
        // promise that every key of the source arrived.
        if (FAILED(positions->get_Key(i, key.put())) || FAILED(positions->get_KeyDataType(i, type.put())) ||
            FAILED(positions->get_KeyRequired(i, &required)))
            continue;
        AddKey(key.get(), type.get(), required); // a refused declaration is passed over
    }
    return S_OK;
}

HRESULT GPKeyValueType::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    RETURN_HR_IF_NULL(E_POINTER, other);
    *equal = VARIANT_FALSE;
    auto positions = QueryAs<IGPKeyValueTypeIndex>(other);
    // An object of another kind is an answer, not an error: unequal with S_OK. Only a null one
    // fails.
    if (!positions || !QueryAs<IGPKeyValueType>(other))
        return S_OK;
    LONG count = 0;
    RETURN_IF_FAILED(positions->get_Count(&count));
    if (static_cast<std::size_t>(count) != keys_.size())
        return S_OK;
    for (LONG i = 0; i < count; ++i) {
        BString key;
        ComPtr<IGPDataType> type;
        VARIANT_BOOL required = VARIANT_FALSE;
        RETURN_IF_FAILED(positions->get_Key(i, key.put()));
        RETURN_IF_FAILED(positions->get_KeyDataType(i, type.put()));
        RETURN_IF_FAILED(positions->get_KeyRequired(i, &required));
        const auto& own = keys_[i];
        // Position counts: A, B and B, A are unequal even with the same data types. The test for a
        // null type also keeps ClonesEqual from being handed one.
        if (own.key != key.view() || own.item.required != (required == VARIANT_TRUE) || !type)
            return S_OK;
        bool same = false;
        RETURN_IF_FAILED(ClonesEqual(own.item.type.get(), type.get(), same));
        if (!same)
            return S_OK;
    }
    // The base class decides last, once all declarations have matched.
    return GPDataType::IsEqual(other, equal);
}

} // namespace kavo
