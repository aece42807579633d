/*
 * Keeps a set of named values in which each key has a declaration in a data type object and a slot
 * in store_, and offers it as a dictionary, as an indexed list and as a table of at most one
 * record. type_ and positions_ are two interfaces of the same type object, one asked by key and
 * the other by index. Keys must be added to and removed from the type and the store together.
 * Loading, XML reading and assignment therefore remove all keys, declare the new ones, and only
 * then set values, since SetValue refuses a key without a slot.
 */
#include "tables/GPKeyValue.h"

#include "com/errors.h"
#include "elemfound/IGPVariable.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/JSONReader.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/StringArrayObject.h"
#include "tables/KeyValueText.h"
#include "toolrunner/GPMessage.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"

#include <string>
#include <utility>
#include <vector>

namespace kavo {
namespace {

// Written at the head of the stream; Load accepts versions from 0 up to this one, so raising it
// keeps older streams readable.
constexpr SHORT kStreamVersion = 1;

// The two element names are shared by Serialize and Deserialize and have to agree there; the two
// type names are used only for reading.
constexpr wchar_t kTypeElement[] = L"Type";
constexpr wchar_t kTypeXmlType[] = L"GPKeyValueTypeName";
constexpr wchar_t kPairsElement[] = L"KeyValuePairs";
constexpr wchar_t kPairsType[] = L"ArrayOfGPKeyValuePair";

// A value that cannot say whether it is empty counts as empty, so it is left out of the non-empty
// keys.
bool IsEmptyValue(IGPValue* value)
{
    VARIANT_BOOL empty = VARIANT_TRUE;
    return FAILED(value->IsEmpty(&empty)) || empty;
}

} // namespace

// The constructor leaves type_ null whenever positions_ is null, so this one test guards the use
// of both pointers.
#define RETURN_IF_NO_TYPE() RETURN_HR_IF_NULL(E_UNEXPECTED, positions_)

GPKeyValue::GPKeyValue(IUnknown* outer) : Unknown(outer), GPValue(*Identity.clsid, *Identity.dataTypeClass)
{
    if (SUCCEEDED(OxCreateInstance(dataTypeClass_, type_)) && type_)
        positions_ = type_.query<IGPKeyValueTypeIndex>();
    // Without the index interface the type object is of no use here, so it is dropped too: either
    // both pointers are set or neither is. A constructor cannot return an error, so the failure
    // shows later as E_UNEXPECTED from the guarded methods.
    if (!positions_)
        type_.reset();
}

GPKeyValue::~GPKeyValue()
{
    if (type_)
        type_->RemoveAllKeys();
}

// --- IGPValue ---------------------------------------------------------------------

HRESULT GPKeyValue::get_DataType(IGPDataType** type)
{
    CLEAR_OUT_OR_RETURN(type);
    // Unlike the guarded methods, this one answers null with S_OK when there is no type object.
    if (!type_)
        return S_OK;
    // The caller gets a clone, so adding or removing keys on it cannot put type_ out of step with
    // store_.
    ComPtr<IClone> copy;
    auto clone = type_.query<IClone>();
    RETURN_HR_IF(E_NOINTERFACE, !clone || FAILED(clone->Clone(copy.put())) || !copy);
    return QueryTo<IGPDataType>(copy, type);
}

HRESULT GPKeyValue::IsEmpty(VARIANT_BOOL* empty)
{
    // Empty means that no key holds a value. A key holding a value that is itself empty still
    // makes this answer false.
    RETURN_IF_NULL_OUT(empty);
    *empty = AnyKeySet() ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

// The values go but the keys stay declared, so the same keys can be set again afterwards.
HRESULT GPKeyValue::Empty()
{
    RETURN_IF_FAILED(ClearValues());
    return GPValue::Empty();
}

HRESULT GPKeyValue::GetAsText(BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    RETURN_IF_NO_TYPE();
    return Boundary([&] { return keyvalue::WriteText(this, text); });
}

// The old values are cleared before the text is parsed, so they are gone even when the text cannot
// be read. The declared keys remain.
HRESULT GPKeyValue::SetAsText(BSTR text, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    RETURN_IF_NO_TYPE();
    RETURN_IF_FAILED(ClearValues());
    SetModified();
    // The message object has to exist before parsing, because ReadText is handed *message.
    RETURN_FAIL_IF_FAILED(NewTextMessage(message));
    ComPtr<IJSONReader> reader;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_JSONReaderObject, reader)) || !reader);
    // Created on first use and kept for later calls.
    if (!utilities_)
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPUtilities, utilities_)) || !utilities_);
    return Boundary([&] { return keyvalue::ReadText(this, utilities_.get(), reader.get(), text, *message); });
}

// --- IGPKeyValue ------------------------------------------------------------------

HRESULT GPKeyValue::get_Keys(IStringArray** keys)
{
    CLEAR_OUT_OR_RETURN(keys);
    RETURN_IF_NO_TYPE();
    return type_->get_Keys(keys);
}

// Declares the key in type_ and then adds its slot to store_; if the second step fails, the
// declaration is removed again. When no type is given, the value's own data type declares the key.
HRESULT GPKeyValue::AddKey(BSTR key, IGPDataType* type, VARIANT_BOOL required, IGPValue* value)
{
    // SysStringLen gives 0 for a null BSTR as well, so null and empty keys are both refused.
    RETURN_HR_IF(E_INVALIDARG, SysStringLen(key) == 0);
    RETURN_IF_NO_TYPE();
    ComPtr<IGPDataType> declared(type);
    if (!declared && value)
        RETURN_IF_FAILED(value->get_DataType(declared.put()));
    RETURN_IF_FAILED(type_->AddKey(key, declared.get(), required));
    // The store may still hold the key when only its declaration went; the
    // new declaration is taken back so that the two stay in step.
    if (store_.Full() || store_.Find(BstrView(key))) {
        type_->RemoveKey(key);
        return E_INVALIDARG;
    }
    // The lambda itself can only return S_OK, so a failed result means that Boundary turned an
    // exception from the allocation or the store into an error code. Without it the declaration
    // could not be taken back below.
    const HRESULT hr = Boundary([&] {
        store_.Add(std::wstring(BstrView(key)), ComPtr<IGPValue>(value));
        return S_OK;
    });
    if (FAILED(hr)) {
        type_->RemoveKey(key);
        return hr;
    }
    // Declaring a key without a value does not mark the object as modified.
    if (value)
        SetModified();
    return S_OK;
}

// Copies declarations only, so the new keys start without values. A key whose name, type or
// required flag cannot be read is skipped too, which means S_OK does not promise that every key
// was added.
HRESULT GPKeyValue::AddKeysFromType(IUnknown* type)
{
    auto source = QueryAs<IGPKeyValueTypeIndex>(type);
    RETURN_HR_IF_NULL(E_INVALIDARG, source);
    RETURN_IF_NO_TYPE();
    LONG count = 0;
    RETURN_IF_FAILED(source->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        BString key;
        ComPtr<IGPDataType> keyType;
        VARIANT_BOOL required = VARIANT_FALSE;
        if (SUCCEEDED(source->get_Key(i, key.put())) && SUCCEEDED(source->get_KeyDataType(i, keyType.put())) &&
            SUCCEEDED(source->get_KeyRequired(i, &required)))
            AddKey(key.get(), keyType.get(), required, nullptr); // a refused key is passed over
    }
    return S_OK;
}

HRESULT GPKeyValue::HasKey(BSTR key, VARIANT_BOOL* declared)
{
    RETURN_IF_NULL_OUT(declared);
    *declared = VARIANT_FALSE;
    RETURN_IF_NO_TYPE();
    return type_->HasKey(key, declared);
}

HRESULT GPKeyValue::IsKeySet(BSTR key, VARIANT_BOOL* set)
{
    // An unknown key and a declared key without a value both answer false; HasKey tells the two
    // apart.
    RETURN_IF_NULL_OUT(set);
    RETURN_IF_NO_TYPE();
    const ComPtr<IGPValue>* value = store_.Item(BstrView(key));
    *set = value && *value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// The declaration is removed first, so a key that type_ refuses to remove fails here before store_
// is touched.
HRESULT GPKeyValue::RemoveKey(BSTR key)
{
    RETURN_IF_NO_TYPE();
    RETURN_IF_FAILED(type_->RemoveKey(key));
    const auto at = store_.Find(BstrView(key));
    RETURN_HR_IF(E_INVALIDARG, !at);
    return Boundary([&] {
        store_.RemoveAt(*at);
        return S_OK;
    });
}

// Drops the declarations along with the values, whereas ClearValues keeps every key.
HRESULT GPKeyValue::RemoveAll()
{
    RETURN_IF_NO_TYPE();
    store_.Clear();
    return type_->RemoveAllKeys();
}

// Only the pointers are reset; the entries stay in the store, so SetValue still finds a slot for
// each key. SetModified is not called here, which is why SetAsText calls it itself.
HRESULT GPKeyValue::ClearValues()
{
    RETURN_IF_NO_TYPE();
    for (auto& entry : store_)
        entry.item.reset();
    return S_OK;
}

HRESULT GPKeyValue::GetValue(BSTR key, IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    RETURN_IF_NO_TYPE();
    const ComPtr<IGPValue>* held = store_.Item(BstrView(key));
    // E_INVALIDARG means that the store has no such key at all, not that the key lacks a value.
    RETURN_HR_IF_NULL(E_INVALIDARG, held);
    return held->copy_to(value);
}

// Stores only into an existing slot, so the key must have been added before. A null value clears
// the slot and leaves the key declared.
HRESULT GPKeyValue::SetValue(BSTR key, IGPValue* value)
{
    RETURN_IF_NO_TYPE();
    ComPtr<IGPValue>* held = store_.Item(BstrView(key));
    RETURN_HR_IF_NULL(E_INVALIDARG, held);
    *held = ComPtr<IGPValue>(value);
    SetModified();
    return S_OK;
}

HRESULT GPKeyValue::GetKeyDataType(BSTR key, IGPDataType** type)
{
    CLEAR_OUT_OR_RETURN(type);
    RETURN_IF_NO_TYPE();
    return type_->GetKeyDataType(key, type);
}

HRESULT GPKeyValue::IsKeyRequired(BSTR key, VARIANT_BOOL* required)
{
    RETURN_IF_NULL_OUT(required);
    RETURN_IF_NO_TYPE();
    return type_->IsKeyRequired(key, required);
}

// Walks the keys in the order of the type object and picks those that hold a value, or, with
// nonEmpty, only those whose value is not empty. Either output may be null. For three keys holding
// a filled value, an empty value and nothing, the count is 2 without nonEmpty and 1 with it.
HRESULT GPKeyValue::SetKeysOf(bool nonEmpty, LONG* count, IStringArray* keys)
{
    RETURN_IF_NO_TYPE();
    LONG declared = 0;
    RETURN_IF_FAILED(positions_->get_Count(&declared));
    LONG found = 0;
    for (LONG i = 0; i < declared; ++i) {
        BString key;
        ComPtr<IGPValue> value;
        RETURN_IF_FAILED(GetKeyValue(i, key.put(), value.put()));
        if (!value || (nonEmpty && IsEmptyValue(value.get())))
            continue;
        ++found;
        if (keys)
            RETURN_IF_FAILED(keys->Add(key.get()));
    }
    // The count is written only after the whole walk has succeeded, so callers that hand out the
    // number set it to 0 beforehand.
    if (count)
        *count = found;
    return S_OK;
}

// The list is handed over only once it is complete; a failure partway releases it.
HRESULT GPKeyValue::NewKeyList(bool nonEmpty, IStringArray** keys)
{
    CLEAR_OUT_OR_RETURN(keys);
    ComPtr<IStringArray> made;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_StringArrayObject, made)) || !made);
    RETURN_IF_FAILED(SetKeysOf(nonEmpty, nullptr, made.get()));
    *keys = made.detach();
    return S_OK;
}

// A failed walk counts as nothing set, so an object without a type object reports itself as empty
// and as having no records.
bool GPKeyValue::AnyKeySet()
{
    LONG count = 0;
    return SUCCEEDED(SetKeysOf(false, &count, nullptr)) && count > 0;
}

HRESULT GPKeyValue::get_SetKeys(IStringArray** keys) { return NewKeyList(false, keys); }
HRESULT GPKeyValue::get_NonEmptyKeys(IStringArray** keys) { return NewKeyList(true, keys); }

// --- IGPKeyValueIndex -------------------------------------------------------------------

HRESULT GPKeyValue::get_Count(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    RETURN_IF_NO_TYPE();
    return positions_->get_Count(count);
}

HRESULT GPKeyValue::get_Key(LONG index, BSTR* key)
{
    RETURN_IF_NO_TYPE();
    return positions_->get_Key(index, key);
}

HRESULT GPKeyValue::get_KeyIndex(BSTR key, LONG* index)
{
    RETURN_IF_NULL_OUT(index);
    RETURN_IF_NO_TYPE();
    return positions_->get_KeyIndex(key, index);
}

// A key without a value is no error: the key comes back with a null value and S_OK, and callers
// recognise an unset key by that null.
HRESULT GPKeyValue::GetKeyValue(LONG index, BSTR* key, IGPValue** value)
{
    RETURN_HR_IF(E_POINTER, !key || !value);
    *key = nullptr;
    *value = nullptr;
    RETURN_IF_NO_TYPE();
    RETURN_IF_FAILED(positions_->get_Key(index, key));
    if (const ComPtr<IGPValue>* held = store_.Item(BstrView(*key)))
        held->copy_to(value);
    return S_OK;
}

// The index is a position in the type object, not in store_, so it is turned into a key before the
// store is searched.
HRESULT GPKeyValue::SetValueAt(LONG index, IGPValue* value)
{
    RETURN_IF_NO_TYPE();
    BString key;
    RETURN_IF_FAILED(positions_->get_Key(index, key.put()));
    return SetValue(key.get(), value);
}

HRESULT GPKeyValue::GetValueAt(LONG index, IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    RETURN_IF_NO_TYPE();
    BString key;
    RETURN_IF_FAILED(positions_->get_Key(index, key.put()));
    return GetValue(key.get(), value);
}

HRESULT GPKeyValue::get_KeyDataType(LONG index, IGPDataType** type)
{
    CLEAR_OUT_OR_RETURN(type);
    RETURN_IF_NO_TYPE();
    return positions_->get_KeyDataType(index, type);
}

HRESULT GPKeyValue::get_KeyRequired(LONG index, VARIANT_BOOL* required)
{
    RETURN_IF_NULL_OUT(required);
    RETURN_IF_NO_TYPE();
    return positions_->get_KeyRequired(index, required);
}

HRESULT GPKeyValue::get_SetCount(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = 0;
    return SetKeysOf(false, count, nullptr);
}

HRESULT GPKeyValue::get_NonEmptyCount(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = 0;
    return SetKeysOf(true, count, nullptr);
}

// --- IGPValueTable --------------------------------------------------------------------------

HRESULT GPKeyValue::get_DataTypeCount(LONG* count) { return get_Count(count); }
// In the table view each key is a column, so a column index is the same number as a key index.
HRESULT GPKeyValue::get_DataType(LONG index, IGPDataType** type) { return get_KeyDataType(index, type); }

// A column needs a key, which NewColumnKey supplies from the type object and the current number of
// keys. The new column is optional and starts without a value.
HRESULT GPKeyValue::AddDataType(IGPDataType* type)
{
    RETURN_IF_NO_TYPE();
    LONG count = 0;
    RETURN_IF_FAILED(positions_->get_Count(&count));
    BString key;
    RETURN_IF_FAILED(NewColumnKey(type_.get(), count, key));
    return AddKey(key.get(), type, VARIANT_FALSE, nullptr);
}

HRESULT GPKeyValue::RemoveDataType(LONG index)
{
    RETURN_IF_NO_TYPE();
    BString key;
    RETURN_IF_FAILED(positions_->get_Key(index, key.put()));
    return RemoveKey(key.get());
}

// All the values together form one record, which exists as soon as one key holds a value; clearing
// the last value makes the count 0 again.
HRESULT GPKeyValue::get_RecordCount(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = AnyKeySet() ? 1 : 0;
    return S_OK;
}

HRESULT GPKeyValue::GetValue(LONG row, LONG column, IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    // Only rows above 0 are refused, so a negative row addresses the single record as well.
    RETURN_HR_IF(E_INVALIDARG, row > 0);
    return GetValueAt(column, value);
}

HRESULT GPKeyValue::SetValue(LONG row, LONG column, IGPValue* value)
{
    RETURN_HR_IF(E_INVALIDARG, row > 0);
    return SetValueAt(column, value);
}

// There is room for one record only, so adding fails while any key holds a value. Otherwise it
// amounts to replacing record 0.
HRESULT GPKeyValue::AddRecord(IArray* record)
{
    RETURN_HR_IF_NULL(E_INVALIDARG, record);
    RETURN_HR_IF(E_FAIL, AnyKeySet());
    return ReplaceRecord(0, record);
}

HRESULT GPKeyValue::InsertRecord(LONG index, IArray* record)
{
    RETURN_HR_IF(E_INVALIDARG, index > 0 || !record);
    RETURN_HR_IF(E_FAIL, AnyKeySet());
    return ReplaceRecord(0, record);
}

HRESULT GPKeyValue::ReplaceRecord(LONG index, IArray* record)
{
    RETURN_HR_IF(E_INVALIDARG, index > 0 || !record);
    RETURN_IF_NO_TYPE();
    LONG count = 0;
    LONG elements = 0;
    RETURN_IF_FAILED(positions_->get_Count(&count));
    RETURN_IF_FAILED(record->get_Count(&elements));
    // Every column is set, whatever the length of the record. With 3 keys and 2 elements the third
    // key is cleared; with 5 elements the last two are ignored. An element that is no IGPValue
    // clears its key too.
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        if (i < elements)
            record->get_Element(i, element.put());
        RETURN_IF_FAILED(SetValueAt(i, QueryAs<IGPValue>(element.get()).get()));
    }
    return S_OK;
}

HRESULT GPKeyValue::RemoveRecord(LONG index)
{
    RETURN_HR_IF(E_INVALIDARG, index > 0);
    // Removing the record takes the values only, so the columns remain.
    return ClearValues();
}

HRESULT GPKeyValue::GetRecord(LONG index, IArray** record)
{
    RETURN_IF_NULL_OUT(record);
    RETURN_HR_IF(E_INVALIDARG, index > 0);
    *record = nullptr;
    RETURN_IF_NO_TYPE();
    LONG count = 0;
    RETURN_IF_FAILED(positions_->get_Count(&count));
    // A table without columns answers null with S_OK, while one that has columns but no value set
    // has no record to give and answers E_FAIL.
    if (count == 0)
        return S_OK;
    RETURN_HR_IF(E_FAIL, !AnyKeySet());
    ComPtr<IArray> made;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_ArrayObject, made)) || !made);
    // Keys without a value are added as null entries, so that an element's index stays equal to
    // its column.
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPValue> value;
        RETURN_IF_FAILED(GetValueAt(i, value.put()));
        RETURN_IF_FAILED(made->Add(value.get()));
    }
    *record = made.detach();
    return S_OK;
}

// Compares object identity, not content, and clears the first match only; the key stays declared.
// A null argument matches the first slot that is already unset, so that call succeeds without
// changing a value.
HRESULT GPKeyValue::RemoveValue(IGPValue* value)
{
    RETURN_IF_NO_TYPE();
    for (auto& entry : store_) {
        const bool same = value ? entry.item && IsSameObject(entry.item.get(), value) : !entry.item;
        if (same) {
            entry.item.reset();
            return S_OK;
        }
    }
    return E_FAIL;
}

// --- IDocumentVersionSupport, IXMLVersionSupport -------------------------------------------------

HRESULT GPKeyValue::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersion(kKeyValueSupportedFrom, version, supported);
}

HRESULT GPKeyValue::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    RETURN_IF_NULL_OUT(replacement);
    (void)ReplaceWithText(static_cast<IGPValue*>(this), replacement); // none when it cannot be made
    return S_OK;
}

HRESULT GPKeyValue::get_MinNamespaceSupported(BSTR* xmlNamespace)
{
    RETURN_IF_NULL_OUT(xmlNamespace);
    return CopyToBstr(c_xml_ns_kavo_330, xmlNamespace);
}

// --- IPersistStream ---------------------------------------------------------------------------------

HRESULT GPKeyValue::Load(IStream* stream)
{
    // The reading order has to mirror Save: version, base class data, name object of the type,
    // count, then a key and a value for each entry.
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_IF_NO_TYPE();
    SHORT version = 0;
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, version)) || version < 0 || version > kStreamVersion);
    RETURN_FAIL_IF_FAILED(GPValue::Load(stream));
    // The stored name must open into an object with indexed keys. This is checked before the
    // current keys are removed.
    ComPtr<IName> name;
    ComPtr<IUnknown> opened;
    RETURN_HR_IF(E_FAIL, FAILED(LoadObject(stream, name)) || !name || FAILED(name->Open(opened.put())) ||
                             !QueryAs<IGPKeyValueTypeIndex>(opened.get()));
    // Every entry is read before the list lets go of its own.
    LONG count = 0;
    RETURN_IF_FAILED(OxStreamReadCount(stream, count, kOxStreamLeastTextBytes + kOxStreamLeastObjectBytes));
    return Boundary([&]() -> HRESULT {
        std::vector<std::pair<BString, ComPtr<IGPValue>>> entries;
        for (LONG i = 0; i < count; ++i) {
            // These references point into the vector and hold only for this turn, since the next
            // emplace_back may move the entries.
            auto& [key, value] = entries.emplace_back();
            RETURN_HR_IF(E_FAIL, FAILED(OxStreamReadText(stream, key.put())) || FAILED(LoadObject(stream, value)));
        }
        RETURN_IF_FAILED(RemoveAll());
        RETURN_IF_FAILED(AddKeysFromType(opened.get()));
        for (const auto& [key, value] : entries)
            SetValue(key.get(), value.get()); // a key the stored type does not declare is dropped
        return LoadComplete();
    });
}

HRESULT GPKeyValue::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_IF_NO_TYPE();
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, kStreamVersion));
    RETURN_FAIL_IF_FAILED(GPValue::Save(stream, clearDirty));
    ComPtr<IGPDataType> type = type_.query<IGPDataType>();
    ComPtr<IName> name;
    // The type goes into the stream as its name object, which Load opens again to get the key
    // declarations back.
    RETURN_HR_IF(E_FAIL, !type || FAILED(type->get_FullName(name.put())) ||
                             FAILED(SaveObject(stream, name.get(), clearDirty)));
    LONG count = 0;
    RETURN_IF_FAILED(positions_->get_Count(&count));
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, count));
    // Unset keys are written too, with a null value, so that the number of entries matches the
    // count written before them.
    for (LONG i = 0; i < count; ++i) {
        BString key;
        ComPtr<IGPValue> value;
        RETURN_HR_IF(E_FAIL, FAILED(GetKeyValue(i, key.put(), value.put())) ||
                                 FAILED(OxStreamWriteText(stream, key.view())) ||
                                 FAILED(SaveObject(stream, value.get(), clearDirty)));
    }
    return SaveComplete(clearDirty);
}

// --- IXMLSerialize -------------------------------------------------------------------------------------

HRESULT GPKeyValue::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_NO_TYPE();
    return Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(SetXmlType(data, Identity.name));
        RETURN_IF_FAILED(GPValue::Serialize(data));
        RETURN_IF_FAILED(XmlWriteObject(data, kTypeElement, type_.get()));
        // An empty object ends after its type. Deserialize tests the same flag and then does not
        // look for the pairs, so the two tests have to stay alike.
        if (EmptyFlag())
            return S_OK;
        ComPtr<IArray> pairs;
        RETURN_IF_FAILED(NewXmlItemArray(GPKeyValuePair::Identity.name, pairs));
        LONG count = 0;
        RETURN_IF_FAILED(positions_->get_Count(&count));
        // Each declared key becomes a pair, including unset ones, whose pair carries a null value.
        for (LONG i = 0; i < count; ++i) {
            BString key;
            ComPtr<IGPValue> value;
            RETURN_IF_FAILED(GetKeyValue(i, key.put(), value.put()));
            ComPtr<IGPKeyValuePair> pair;
            RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPKeyValuePair, pair)) || !pair);
            RETURN_IF_FAILED(pair->put_Key(key.get()));
            RETURN_IF_FAILED(pair->putref_Value(value.get()));
            RETURN_IF_FAILED(pairs->Add(pair.get()));
        }
        return XmlWriteObject(data, kPairsElement, pairs.get());
    });
}

HRESULT GPKeyValue::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_NO_TYPE();
    return Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(GPValue::Deserialize(data));
        // From here on the old keys are gone, even if reading the type fails; Load, by contrast,
        // reads all its entries before it clears anything.
        RETURN_IF_FAILED(RemoveAll());
        // The type is stored as its name object, which opens into the type.
        ComPtr<IUnknown> type;
        RETURN_IF_FAILED(XmlReadObject(data, kTypeElement, kTypeXmlType, type));
        // An object that is already a key type is taken as it stands, and only something else is
        // opened as a name. If that does not work, the check after this block fails the call.
        if (!QueryAs<IGPKeyValueType>(type.get())) {
            auto name = QueryAs<IName>(type.get());
            ComPtr<IUnknown> opened;
            if (name && SUCCEEDED(name->Open(opened.put())))
                type = std::move(opened);
        }
        RETURN_HR_IF(E_FAIL, !QueryAs<IGPKeyValueType>(type.get()) || FAILED(AddKeysFromType(type.get())));
        if (EmptyFlag())
            return S_OK;
        ComPtr<IArray> pairs;
        const HRESULT read = XmlReadArray(data, kPairsElement, kPairsType, pairs);
        RETURN_IF_FAILED(read);
        // A success code other than S_OK is taken as there being no pairs: the keys stay declared
        // and unset, and reading succeeds.
        if (read != S_OK)
            return S_OK;
        // The lambda answers S_OK whatever happens to a pair, so an unreadable one does not stop
        // those after it.
        return ForEachArrayItem<IGPKeyValuePair>(pairs.get(), [&](IGPKeyValuePair* pair) {
            BString key;
            ComPtr<IUnknown> value;
            if (SUCCEEDED(pair->get_Key(key.put())) && SUCCEEDED(pair->get_Value(value.put())))
                SetValue(key.get(), QueryAs<IGPValue>(value.get()).get()); // an undeclared key is dropped
            return S_OK;
        });
    });
}

// --- IClone -------------------------------------------------------------------------------------------------

HRESULT GPKeyValue::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    // The source must offer its values by index and also answer IGPValue, which supplies its data
    // type. Anything else is refused before this object loses its keys.
    auto positions = QueryAs<IGPKeyValueIndex>(source);
    auto value = QueryAs<IGPValue>(source);
    RETURN_HR_IF(E_INVALIDARG, !positions || !value);
    RETURN_IF_NO_TYPE();
    if (IsSameObject(positions.get(), static_cast<IGPKeyValueIndex*>(this)))
        return S_OK; // removing everything first would lose it
    RETURN_IF_FAILED(RemoveAll());
    ComPtr<IGPDataType> type;
    RETURN_IF_FAILED(value->get_DataType(type.put()));
    RETURN_IF_FAILED(AddKeysFromType(type.get()));
    LONG count = 0;
    RETURN_IF_FAILED(positions->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        BString key;
        ComPtr<IGPValue> held;
        RETURN_IF_FAILED(positions->GetKeyValue(i, key.put(), held.put()));
        // Its key has already been declared through the type, so an unset value needs no further
        // step.
        if (!held)
            continue;
        ComPtr<IGPValue> copy;
        // A variable is shared, so both objects go on referring to the same one. Any other value
        // is copied, which keeps later changes on one side from reaching the other.
        if (QueryAs<IGPVariable>(held.get()))
            copy = held;
        else
            RETURN_FAIL_IF_FAILED(CopyOf(held.get(), copy));
        RETURN_IF_FAILED(SetValue(key.get(), copy.get()));
    }
    return GPValue::Assign(source);
}

HRESULT GPKeyValue::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    RETURN_HR_IF_NULL(E_POINTER, other);
    *equal = VARIANT_FALSE;
    auto keys = QueryAs<IGPKeyValue>(other);
    auto positions = QueryAs<IGPKeyValueIndex>(other);
    auto value = QueryAs<IGPValue>(other);
    // An object of another kind is unequal, not an error, and so is any object while this one has
    // no type.
    if (!keys || !positions || !value || !type_)
        return S_OK;
    ComPtr<IGPDataType> theirType;
    RETURN_IF_FAILED(value->get_DataType(theirType.put()));
    bool same = false;
    RETURN_IF_FAILED(ClonesEqual(type_.get(), theirType.get(), same));
    LONG count = 0;
    LONG theirCount = 0;
    RETURN_IF_FAILED(positions_->get_Count(&count));
    RETURN_IF_FAILED(positions->get_Count(&theirCount));
    // Comparing declarations and counts first settles many cases without touching the values.
    if (!same || count != theirCount)
        return S_OK;
    for (LONG i = 0; i < count; ++i) {
        BString key;
        ComPtr<IGPValue> own;
        RETURN_IF_FAILED(GetKeyValue(i, key.put(), own.put()));
        ComPtr<IGPValue> theirs;
        // Values are paired by key and not by position, and the first unequal pair ends the
        // comparison.
        RETURN_IF_FAILED(keys->GetValue(key.get(), theirs.put()));
        RETURN_IF_FAILED(ClonesEqual(own.get(), theirs.get(), same));
        if (!same)
            return S_OK;
    }
    // The answer has been false up to here; with types and values equal, the base class decides
    // the rest.
    return GPValue::IsEqual(other, equal);
}

HRESULT GPKeyValue::IsIdentical(IClone* other, VARIANT_BOOL* identical)
{
    RETURN_HR_IF_NULL(E_POINTER, other);
    // Identity asks whether both pointers lead to the same object, so an equal copy is not
    // identical.
    return IsIdenticalObject(static_cast<IGPKeyValue*>(this), other, identical);
}

#undef RETURN_IF_NO_TYPE

// --- GPKeyValuePair ----------------------------------------------------------------------------------------------

HRESULT GPKeyValuePair::get_Key(BSTR* key)
{
    RETURN_IF_NULL_OUT(key);
    return key_.copy_to(key);
}

HRESULT GPKeyValuePair::put_Key(BSTR key)
{
    // Null and empty keys are refused, the same rule as in GPKeyValue::AddKey.
    RETURN_HR_IF(E_INVALIDARG, SysStringLen(key) == 0);
    return Boundary([&] {
        key_ = BString(BstrView(key));
        return S_OK;
    });
}

HRESULT GPKeyValuePair::get_Value(IUnknown** value)
{
    RETURN_HR_IF_NULL(E_INVALIDARG, value);
    return value_.copy_to(value);
}

HRESULT GPKeyValuePair::putref_Value(IUnknown* value)
{
    // Putting the object already held changes nothing, so its reference is left alone.
    if (value_.get() != value)
        value_ = ComPtr<IUnknown>(value);
    return S_OK;
}

HRESULT GPKeyValuePair::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(SetXmlType(data, Identity.name));
        // Deserialize looks for these same two element names, so they have to change together.
        XmlWriteBString(data, L"Key", key_);
        return XmlWriteObject(data, L"Value", value_.get());
    });
}

HRESULT GPKeyValuePair::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        // Both members are read into local variables and stored at the end, so a failed read
        // leaves the pair as it was.
        BString key;
        RETURN_IF_FAILED(XmlReadBString(data, L"Key", key));
        ComPtr<IUnknown> value;
        RETURN_IF_FAILED(XmlReadObject(data, L"Value", L"GPValue", value));
        key_ = std::move(key);
        // An object that does not answer IGPValue is dropped, leaving a pair with a key and no
        // value; putref_Value makes no such test.
        value_ = ComPtr<IUnknown>(QueryAs<IGPValue>(value.get()).get());
        return S_OK;
    });
}

} // namespace kavo
