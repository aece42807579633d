// GPKeyValueType: the data type of a key-value list. It declares the list's
// keys in order, each with its data type and required flag, sees them as the
// columns of a one-record value table, validates a list key by key and is
// stored through its name object (tables/GPKeyValueTypeName.h).
#pragma once

#include "elemfound/DocumentVersionSupport.h"
#include "elemfound/GPDataType.h"
#include "elemfound/XMLVersionSupport.h"
#include "oxbase/BString.h"
#include "tables/KeyedList.h"
#include "toolrunner/IGPValueTable.h"
#include "values/DataType.h"
#include "veltraxis/IGPKeyValue.h"

namespace kavo {

inline constexpr CLSID CLSID_GPKeyValue = MakeGuid("{75E306F8-43BB-4470-90B3-BB2DD19DB174}");
inline constexpr CLSID CLSID_GPKeyValueType = MakeGuid("{ADAEA3B6-4E26-4A05-A6B2-8BBF29D35094}");
// The key-value class's identity, here for its type's record to name.
inline constexpr ClassIdentity kGPKeyValueIdentity{.clsid = &CLSID_GPKeyValue, .name = L"GPKeyValue",
                                                   .dataTypeClass = &CLSID_GPKeyValueType};

// The first document version that holds key-value lists and their types.
inline constexpr kavoTerrixVersion kKeyValueSupportedFrom = kavoTerrixVersionVyn330;
// The display name's resource ("Key Value"), the description's and the
// category's.
inline constexpr LONG kKeyValueDisplayNameId = 4872;
inline constexpr LONG kKeyValueDescriptionId = 4871;
inline constexpr LONG kKeyValueCategoryId = 4870;

inline constexpr DataTypeKind kGPKeyValueTypeKind{
    {&CLSID_GPKeyValueType, L"GPKeyValueType", nullptr, nullptr, kKeyValueDisplayNameId},
    &kGPKeyValueIdentity, kKeyValueDisplayNameId, kKeyValueDescriptionId, kKeyValueCategoryId,
    MakeGuid("{DA8EA072-AD53-11D5-A685-0008C711C8C1}"), IGPKeyValueType::iid, IGPKeyValue::iid};

// The key a new column without a name gets: the decimal text of count, or,
// while the type declares that key, the text of a new GUID.
HRESULT NewColumnKey(IGPKeyValueType* type, LONG count, BString& key);

// The numbered error of a key-value text, or a member of one, that cannot
// be read.
inline constexpr LONG kMessageKeyValueText = 888;

class GPKeyValueType final : public DataType<kGPKeyValueTypeKind, IGPKeyValueType, IGPKeyValueTypeIndex,
                                             IGPValueTableType, IDocumentVersionSupport, IXMLVersionSupport> {
    KAVO_INTERFACES(GPKeyValueType, IGPKeyValueType, IGPKeyValueTypeIndex, IGPValueTableType,
                    IDocumentVersionSupport, IXMLVersionSupport, IGPDataType, IClone)

public:
    using DataType::DataType;

    // IGPDataType
    using GPDataType::get_ControlCLSID;
    using GPDataType::get_DisplayName;
    // A GPKeyValueTypeName with every declaration whose data type has a
    // data type name.
    HRESULT get_FullName(IName** name) override;
    // A new list declaring this type's keys, read from the text when it has
    // a character; a text that cannot be read hands out no value.
    HRESULT CreateValue(BSTR text, IGPValue** value) override;
    // Another key-value type is compared position by position.
    HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) override;
    // One message per declared key, in a list.
    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override;

    // IGPKeyValueType
    HRESULT get_Keys(IStringArray** keys) override;
    HRESULT AddKey(BSTR key, IGPDataType* type, VARIANT_BOOL required) override;
    HRESULT HasKey(BSTR key, VARIANT_BOOL* declared) override;
    HRESULT RemoveKey(BSTR key) override;
    HRESULT RemoveAllKeys() override;
    HRESULT GetKeyDataType(BSTR key, IGPDataType** type) override;
    HRESULT SetKeyDataType(BSTR key, IGPDataType* type) override;
    HRESULT IsKeyRequired(BSTR key, VARIANT_BOOL* required) override;
    HRESULT SetKeyRequired(BSTR key, VARIANT_BOOL required) override;

    // IGPKeyValueTypeIndex (get_Count also serves IGPValueTableType). A
    // position outside the declarations gives E_INVALIDARG.
    HRESULT get_Count(LONG* count) override;
    HRESULT get_Key(LONG index, BSTR* key) override;
    HRESULT get_KeyIndex(BSTR key, LONG* index) override;
    HRESULT RemoveKeyAt(LONG index) override;
    HRESULT get_KeyDataType(LONG index, IGPDataType** type) override;
    HRESULT putref_KeyDataType(LONG index, IGPDataType* type) override;
    HRESULT get_KeyRequired(LONG index, VARIANT_BOOL* required) override;
    HRESULT put_KeyRequired(LONG index, VARIANT_BOOL required) override;

    // IGPValueTableType: the declarations as columns named by their keys;
    // widths are 0, there are no controls, nothing is read-only. A column
    // added without a name gets NewColumnKey's key.
    HRESULT get_DataType(LONG index, IGPDataType** type) override;
    HRESULT get_Width(LONG index, LONG* width) override;
    HRESULT get_DisplayName(LONG index, BSTR* name) override;
    HRESULT AddDataType(IGPDataType* type, BSTR displayName, LONG width, IUID* control) override;
    HRESULT RemoveDataType(LONG index) override;
    HRESULT get_ControlCLSID(LONG index, IUID** control) override;
    HRESULT put_ReadOnly(LONG index, VARIANT_BOOL readOnly) override;
    HRESULT get_ReadOnly(LONG index, VARIANT_BOOL* readOnly) override;

    // From document version 330; below it a GPStringType stands in.
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;
    HRESULT get_MinNamespaceSupported(BSTR* xmlNamespace) override;

    // IClone: Assign takes the source's declarations, sharing their data
    // type objects; IsEqual compares keys, flags and data types by position.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPKeyValueType() override = default;

    struct Declaration {
        ComPtr<IGPDataType> type;
        bool required = false;
    };

    Declaration* Declared(BSTR key) { return keys_.Item(BstrView(key)); }

    KeyedList<Declaration> keys_;
};

} // namespace kavo
