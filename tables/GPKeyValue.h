// GPKeyValue: the key-value list, a set of named entries whose keys, data
// types and required flags its own GPKeyValueType declares, filled by key,
// by position or as a value table of one record, with a JSON object as its
// text form (tables/KeyValueText.h). GPKeyValuePair carries one entry in
// its XML form.
#pragma once

#include "elemfound/DocumentVersionSupport.h"
#include "elemfound/GPValue.h"
#include "elemfound/XMLVersionSupport.h"
#include "oxbase/BString.h"
#include "server/Unknown.h"
#include "tables/GPKeyValueType.h"
#include "tables/KeyedList.h"
#include "toolrunner/IGPValueTable.h"
#include "veltraxis/IGPKeyValue.h"
#include "veltraxis/IGPUtilities.h"

namespace kavo {

inline constexpr CLSID CLSID_GPKeyValuePair = MakeGuid("{CD11BA57-42DF-4A6F-AC02-EA79972BEFB9}");

class GPKeyValue final : public Unknown,
                         public GPValue,
                         public IGPKeyValue,
                         public IGPKeyValueIndex,
                         public IGPValueTable,
                         public IDocumentVersionSupport,
                         public IXMLVersionSupport {
    KAVO_INTERFACES(GPKeyValue, IGPValue, IGPDescribe, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>,
                    IXMLSerialize, IGPKeyValue, IGPKeyValueIndex, IGPValueTable, IDocumentVersionSupport,
                    IXMLVersionSupport)
    KAVO_IDENTITY(kGPKeyValueIdentity)

public:
    // The list's declarations live in a GPKeyValueType of its own. Every
    // operation but get_DataType answers E_UNEXPECTED when that type could
    // not be made.
    explicit GPKeyValue(IUnknown* outer);

    // IGPValue. get_DataType hands out a copy of the held type. The list is
    // empty when no declared key is set; Empty releases the values and
    // keeps the keys. The text form is a JSON object (tables/KeyValueText.h).
    HRESULT get_DataType(IGPDataType** type) override;
    HRESULT IsEmpty(VARIANT_BOOL* empty) override;
    HRESULT Empty() override;
    HRESULT GetAsText(BSTR* text) override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IGPKeyValue. A key without an entry gives E_INVALIDARG to GetValue,
    // SetValue and RemoveKey.
    HRESULT get_Keys(IStringArray** keys) override;
    HRESULT AddKey(BSTR key, IGPDataType* type, VARIANT_BOOL required, IGPValue* value) override;
    HRESULT AddKeysFromType(IUnknown* type) override;
    HRESULT HasKey(BSTR key, VARIANT_BOOL* declared) override;
    HRESULT IsKeySet(BSTR key, VARIANT_BOOL* set) override;
    HRESULT RemoveKey(BSTR key) override;
    HRESULT RemoveAll() override;
    HRESULT ClearValues() override;
    HRESULT GetValue(BSTR key, IGPValue** value) override;
    HRESULT SetValue(BSTR key, IGPValue* value) override;
    HRESULT GetKeyDataType(BSTR key, IGPDataType** type) override;
    HRESULT IsKeyRequired(BSTR key, VARIANT_BOOL* required) override;
    HRESULT get_SetKeys(IStringArray** keys) override;
    HRESULT get_NonEmptyKeys(IStringArray** keys) override;

    // IGPKeyValueIndex: positions are the held type's.
    HRESULT get_Count(LONG* count) override;
    HRESULT get_Key(LONG index, BSTR* key) override;
    HRESULT get_KeyIndex(BSTR key, LONG* index) override;
    HRESULT GetKeyValue(LONG index, BSTR* key, IGPValue** value) override;
    HRESULT SetValueAt(LONG index, IGPValue* value) override;
    HRESULT GetValueAt(LONG index, IGPValue** value) override;
    HRESULT get_KeyDataType(LONG index, IGPDataType** type) override;
    HRESULT get_KeyRequired(LONG index, VARIANT_BOOL* required) override;
    HRESULT get_SetCount(LONG* count) override;
    HRESULT get_NonEmptyCount(LONG* count) override;

    // IGPValueTable: one record at most, whose columns are the declared
    // keys; any record at or below 0 is that record, one above 0 gives
    // E_INVALIDARG. RemoveDataType removes the key as RemoveKey does.
    HRESULT get_DataTypeCount(LONG* count) override;
    HRESULT get_DataType(LONG index, IGPDataType** type) override;
    HRESULT AddDataType(IGPDataType* type) override;
    HRESULT RemoveDataType(LONG index) override;
    HRESULT get_RecordCount(LONG* count) override;
    HRESULT GetValue(LONG row, LONG column, IGPValue** value) override;
    HRESULT SetValue(LONG row, LONG column, IGPValue* value) override;
    HRESULT AddRecord(IArray* record) override;
    HRESULT InsertRecord(LONG index, IArray* record) override;
    HRESULT ReplaceRecord(LONG index, IArray* record) override;
    HRESULT RemoveRecord(LONG index) override;
    HRESULT GetRecord(LONG index, IArray** record) override;
    HRESULT RemoveValue(IGPValue* value) override;

    // From document version 330; below it a GPString of the text stands in.
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;
    HRESULT get_MinNamespaceSupported(BSTR* xmlNamespace) override;

    // Stream form: version 1, the value base's part, the held type's name
    // object, the count of declarations and per declaration its key and
    // value (a null object when unset). An entry whose key the stored type
    // does not declare is dropped.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // XML form: the type "GPKeyValue", the held type as "Type" (written as
    // its name object) and, unless the base's empty flag is set, one
    // GPKeyValuePair per declaration in "KeyValuePairs".
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone: Assign copies the values (model variables are shared).
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

private:
    ~GPKeyValue() override;

    // Counts the declared keys whose value is set (and, with nonEmpty, not
    // empty), or lists them when keys is given.
    HRESULT SetKeysOf(bool nonEmpty, LONG* count, IStringArray* keys);
    HRESULT NewKeyList(bool nonEmpty, IStringArray** keys);
    bool AnyKeySet();

    KeyedList<ComPtr<IGPValue>> store_;
    ComPtr<IGPKeyValueType> type_;
    ComPtr<IGPKeyValueTypeIndex> positions_;
    ComPtr<IGPUtilities4> utilities_;
};

class GPKeyValuePair final : public Unknown, public IGPKeyValuePair, public IXMLSerialize {
    KAVO_INTERFACES(GPKeyValuePair, IGPKeyValuePair, IXMLSerialize)
    KAVO_IDENTITY(&CLSID_GPKeyValuePair, L"GPKeyValuePair")

public:
    explicit GPKeyValuePair(IUnknown* outer) : Unknown(outer) {}

    // A copy of the key, null when none was set.
    HRESULT get_Key(BSTR* key) override;
    HRESULT put_Key(BSTR key) override;
    // E_INVALIDARG for a null out.
    HRESULT get_Value(IUnknown** value) override;
    HRESULT putref_Value(IUnknown* value) override;

    // XML form: "Key" and "Value"; a "Value" of another kind than a value
    // reads as none.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

private:
    ~GPKeyValuePair() override = default;

    BString key_;
    ComPtr<IUnknown> value_;
};

} // namespace kavo
