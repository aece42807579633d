// The field info value (an ordered list of field entries with a
// case-insensitive name index, a text form, a tool-tip form, stream and XML
// persistence) and its data type.
#pragma once

#include "elemfound/DocumentVersionSupport.h"
#include "elemfound/GPValue.h"
#include "fields/FieldEntries.h"
#include "fields/FieldKinds.h"
#include "server/ClassIdentity.h"
#include "server/Unknown.h"
#include "storefound/IWorkspace.h"
#include "values/DataType.h"
#include "veltraxis/IGPFieldInfo.h"
#include "veltraxis/IGPToolTip.h"

struct IGPParseString;

namespace kavo {

// An entry of the text that cannot be read.
inline constexpr LONG kUnreadableFieldInfoEntryMessage = 812;

class GPFieldInfo final : public Unknown,
                          public GPValue,
                          public IGPFieldInfo,
                          public IGPFieldInfo2,
                          public IGPFieldInfo3,
                          public IGPFieldInfo4,
                          public IDocumentVersionSupport,
                          public IGPToolTip {
    KAVO_INTERFACES(GPFieldInfo, IGPValue, IGPDescribe, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>,
                    IXMLSerialize, IGPFieldInfo, IGPFieldInfo2, IGPFieldInfo3, IGPFieldInfo4,
                    IDocumentVersionSupport, IGPToolTip)
    KAVO_IDENTITY(kGPFieldInfoIdentity)

    FieldEntries entries_;
    // The table the entries were built from, and the target queried for the
    // workspace interface; either may be null.
    ComPtr<IUnknown> sourceTable_;
    ComPtr<IWorkspace> targetWorkspace_;

public:
    explicit GPFieldInfo(IUnknown* outer) : Unknown(outer), GPValue(*Identity.clsid, *Identity.dataTypeClass) {}

    // IGPValue: empty while there is no entry. The text form is one entry
    // after another, joined by ";": field name, new name, VISIBLE or HIDDEN,
    // NONE or RATIO; a name that needs quoting is written in single quotes
    // (in double quotes when it holds a single quote but no double quote,
    // and with its single quotes doubled when it holds both), an empty name
    // as ''. Reading splits entries at ";" outside quoted words; "#" alone
    // is an empty field info.
    HRESULT IsEmpty(VARIANT_BOOL* empty) override;
    HRESULT Empty() override;
    HRESULT GetAsText(BSTR* text) override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IGPFieldInfo
    HRESULT InitFromTable(IDETable* table, IUnknown* target) override;
    HRESULT UpdateFromTable(IDETable* table) override;
    HRESULT RemoveAll() override;
    HRESULT AddField(LONG index, BSTR fieldName, BSTR newName, VARIANT_BOOL visible, LONG splitRule) override;
    HRESULT get_Count(LONG* count) override;
    HRESULT get_FieldName(LONG position, BSTR* name) override;
    HRESULT get_FieldIndex(LONG position, LONG* index) override;
    HRESULT get_HasError(LONG position, VARIANT_BOOL* hasError) override;
    HRESULT get_NewFieldName(LONG position, BSTR* name) override;
    HRESULT get_SplitRule(LONG position, LONG* splitRule) override;
    HRESULT get_Visible(LONG position, VARIANT_BOOL* visible) override;
    HRESULT put_FieldName(LONG position, BSTR name) override;
    HRESULT put_FieldIndex(LONG position, LONG index) override;
    HRESULT put_HasError(LONG position, VARIANT_BOOL hasError) override;
    HRESULT put_NewFieldName(LONG position, BSTR name) override;
    HRESULT put_SplitRule(LONG position, LONG splitRule) override;
    HRESULT put_Visible(LONG position, VARIANT_BOOL visible) override;
    HRESULT RemoveField(LONG position) override;
    HRESULT FindField(BSTR name, LONG* position) override;
    HRESULT FindFieldByNewName(BSTR newName, LONG* position) override;
    HRESULT FindFieldByIndex(LONG index, LONG* position) override;

    // IGPFieldInfo2, IGPFieldInfo3, IGPFieldInfo4
    HRESULT get_ExtraValue(LONG position, LONG* value) override;
    HRESULT put_ExtraValue(LONG position, LONG value) override;
    HRESULT get_ExtraText(LONG position, BSTR* text) override;
    HRESULT put_ExtraText(LONG position, BSTR text) override;
    HRESULT GetRange(LONG position, LONG* first, LONG* second) override;
    HRESULT SetRange(LONG position, LONG first, LONG second) override;
    HRESULT get_FieldAlias(LONG position, BSTR* alias) override;
    HRESULT put_FieldAlias(LONG position, BSTR alias) override;
    HRESULT get_ExtraFlag(LONG position, VARIANT_BOOL* flag) override;
    HRESULT put_ExtraFlag(LONG position, VARIANT_BOOL flag) override;

    // IDocumentVersionSupport: supported at every version of 0 or more; no
    // replacement.
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

    // IGPToolTip: the text form with a line feed between entries.
    HRESULT get_ToolTip(BSTR* toolTip) override;

    // Stream form: version 1 for the older documents up to their fifth
    // version, else 2; the base's part; the count; per entry the index, the
    // two names, the split rule and the visible flag, and in version 2 the
    // alias, the extra value, the extra text and the range. The has-error
    // and extra flags are not stored.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // XML form: type "GPFieldInfo", the base's part, then, unless empty, the
    // entries as an array of GPFieldInfoProperty items ("FieldProperties").
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone: Assign copies every member the stream form stores; IsEqual
    // compares index, names (without regard to case), split rule and
    // visible flag of every entry, then the base's part. Clone makes the
    // copy of this class itself, without activation, as Assign fills it.
    HRESULT Clone(IClone** copy) override;
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPFieldInfo() override = default;

    // The text form with the given separator between entries.
    HRESULT PrintEntries(const wchar_t* separator, BSTR* text);
    // Reads one entry's text; S_FALSE after error 812 on the message.
    HRESULT ReadEntry(IGPParseString* words, std::wstring_view entry, IGPMessage* message);
    HRESULT AddEntry(std::unique_ptr<FieldEntry> entry) noexcept;
};

using GPFieldInfoType = DataType<kGPFieldInfoTypeKind, IGPFieldInfoType>;

} // namespace kavo
