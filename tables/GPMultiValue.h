// GPMultiValue and GPMultiValueType: a list of values of one member data
// type, with its text form (tables/MultiValueText.h), also seen as a value
// table of one column; and its data type, which hands every check of a
// member to the member data type.
#pragma once

#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "server/BaseArray.h"
#include "server/Unknown.h"
#include "tables/TableKinds.h"
#include "toolrunner/IGPValueExpression.h"
#include "toolrunner/IGPValueTable.h"
#include "values/DataType.h"
#include "veltraxis/IGPMultiValue.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace kavo {

class MemberMaker;

// The numbered error put on the message of a text with a member that
// cannot be made.
inline constexpr LONG kMessageInvalidMember = 818;
// The most members the text form reads into a list.
inline constexpr LONG kMaxMultiValueMembers = 1000000;

class GPMultiValue final : public Unknown,
                           public GPValue,
                           public IGPMultiValue,
                           public IGPValueTable,
                           public IGPValueExpression {
    KAVO_INTERFACES(GPMultiValue, IGPMultiValue, IGPValueTable, IGPValue, IGPValueExpression, IXMLSerialize, IClone,
                    IPersistStream, AnswerAs<IPersist, IPersistStream>)
    KAVO_IDENTITY(kGPMultiValueIdentity)

public:
    explicit GPMultiValue(IUnknown* outer);

    // IGPValue
    HRESULT get_DataType(IGPDataType** type) override;
    HRESULT IsEmpty(VARIANT_BOOL* empty) override;
    HRESULT Empty() override;
    HRESULT GetAsText(BSTR* text) override;
    // A text of more than kMaxMultiValueMembers members gives E_INVALIDARG
    // and changes nothing; when memory runs out the answer is E_OUTOFMEMORY
    // and the members read so far are released. Either way the message is
    // an error carrying that status and saying why.
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IGPMultiValue
    HRESULT get_Value(LONG index, IGPValue** value) override;
    // The enumerator passes over null members.
    HRESULT GetValues(IEnumGPValue** values) override;
    HRESULT putref_MemberDataType(IGPDataType* type) override;
    HRESULT get_MemberDataType(IGPDataType** type) override;
    HRESULT get_Count(LONG* count) override;
    HRESULT AddValue(IGPValue* value) override;
    // An index above the count gives E_INVALIDARG.
    HRESULT InsertValue(LONG index, IGPValue* value) override;
    HRESULT RemoveValue(IGPValue* value) override;
    HRESULT Remove(LONG index) override;
    // A null value gives E_POINTER and an index outside the list
    // E_INVALIDARG, each changing nothing; otherwise the member is removed
    // and the value inserted in its place.
    HRESULT ReplaceValue(LONG index, IGPValue* value) override;

    // IGPValueTable: one column; column arguments are ignored.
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

    // IGPValueExpression
    HRESULT get_Resolved(VARIANT_BOOL* resolved) override;
    HRESULT put_Resolved(VARIANT_BOOL resolved) override;
    HRESULT ResolveValue(IGPVariableManager* manager, IGPValue** resolved) override;
    HRESULT GetVariableNames(IStringArray** names) override;
    HRESULT get_Variables(IArray** variables) override;
    HRESULT putref_Variables(IArray* variables) override;
    HRESULT GetAsText(IGPVariableManager* manager, BSTR* text) override;

    // Stream form: version 1, the value base's part, the member data
    // type's name object, the member count and the members.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // XML form: the type "GPMultiValue", "MemberDataType" by name and the
    // members as "Values".
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    HRESULT Assign(IClone* source) override;
    // E_POINTER for a null other.
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

private:
    ~GPMultiValue() override;

    // The text form; with variableNames, members that are model variables
    // are written by their names.
    HRESULT TextForm(bool variableNames, BSTR* text);
    // The text's members, made by the utilities object one by one.
    HRESULT ReadSeparated(std::wstring_view text, IGPMessage* message, MemberMaker& maker);
    HRESULT ReadQuoted(std::wstring_view text, IGPMessage* message, MemberMaker& maker);
    // Empties the list for a text of count members, or refuses the text
    // when the list cannot hold them.
    HRESULT StartReading(std::size_t count, IGPMessage* message);
    // Runs the making of the members; when memory runs out the members made
    // so far are released.
    template <class Making>
    HRESULT MakeMembers(Making making);
    // Appends a member as it is, a null one included; the list takes the
    // reference.
    HRESULT Append(ComPtr<IGPValue> member);
    void ReleaseMembers() noexcept { members_.ReleaseAndRemoveAll(); }
    bool InRange(LONG index) const noexcept { return index >= 0 && index < members_.GetCount(); }
    static HRESULT RecordValue(IArray* record, ComPtr<IGPValue>& value);

    ComPtr<IGPDataType> memberType_;
    BaseArray<IGPValue*> members_;
    VARIANT_BOOL resolved_ = VARIANT_FALSE;
};

class GPMultiValueType final : public DataType<kGPMultiValueTypeKind, IGPMultiValueType, IGPValueTableType> {
    KAVO_INTERFACES(GPMultiValueType, IGPMultiValueType, IGPValueTableType, IGPDataType, IClone)

public:
    using DataType::DataType;

    // IGPDataType
    using GPDataType::get_ControlCLSID;
    using GPDataType::get_DisplayName;
    // A GPMultiValueTypeName holding the member data type's name.
    HRESULT get_FullName(IName** name) override;
    // The value is handed out even when its text cannot be read (S_FALSE).
    HRESULT CreateValue(BSTR text, IGPValue** value) override;
    HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) override;
    // A multivalue is checked member by member, one message each in a list.
    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override;

    // IGPMultiValueType
    HRESULT putref_MemberDataType(IGPDataType* type) override;
    HRESULT get_MemberDataType(IGPDataType** type) override;

    // IGPValueTableType: one column; index arguments are ignored.
    HRESULT get_Count(LONG* count) override;
    HRESULT get_DataType(LONG index, IGPDataType** type) override;
    HRESULT get_Width(LONG index, LONG* width) override;
    HRESULT get_DisplayName(LONG index, BSTR* name) override;
    HRESULT AddDataType(IGPDataType* type, BSTR displayName, LONG width, IUID* control) override;
    HRESULT RemoveDataType(LONG index) override;
    HRESULT get_ControlCLSID(LONG index, IUID** control) override;
    HRESULT put_ReadOnly(LONG index, VARIANT_BOOL readOnly) override;
    HRESULT get_ReadOnly(LONG index, VARIANT_BOOL* readOnly) override;

    // IClone: the member data type is shared, nothing else is taken.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPMultiValueType() override = default;

    ComPtr<IGPDataType> memberType_;
    GUID memberControl_ = GUID_NULL;
};

} // namespace kavo
