// The coded-value domain: an ordered list of codes, each a value with a
// display name, against which values are tested; and its item class, which
// carries one code through XML.
#pragma once

#include "domains/CodeMatchIndex.h"
#include "domains/DomainPattern.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "oxbase/String.h"
#include "veltraxis/IGPCodedValueDomain.h"

#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace kavo {

// The message of a value that is not one of the codes.
inline constexpr LONG kNotACodeMessage = 800;

// Orders names character by character with ASCII letters lowered (other
// characters by code unit); a prefix orders first.
int CompareNamesNoCase(std::wstring_view a, std::wstring_view b) noexcept;

// The name of a code as it is stored: in a process whose decimal point is
// ",", a decimal number written with a point ("1.5", "-.5") gets a comma.
void ApplyDecimalPointRule(std::wstring& name, bool decimalComma);
// Whether the C runtime's locale uses "," as its decimal point, found out
// once per process, the first time it is asked.
bool DecimalPointIsComma() noexcept;
// Fixes that answer for the rest of the process (tests).
void SetDecimalPointIsCommaForTests(bool comma) noexcept;

class GPCodedValueDomain final : public Domain,
                                 public IGPCodedValueDomain,
                                 public IGPCodedValueDomainImpl,
                                 public ICPPGPCodedValueDomain {
    KAVO_DOMAIN_INTERFACES(GPCodedValueDomain, IGPCodedValueDomain, IGPCodedValueDomainImpl,
                           ICPPGPCodedValueDomain)

    struct Code {
        std::wstring name;
        ComPtr<IGPValue> value;
        CodeMatchIndex::Keys keys;
    };
    struct NameLess {
        bool operator()(std::wstring_view a, std::wstring_view b) const noexcept
        {
            return CompareNamesNoCase(a, b) < 0;
        }
    };
    using NameIndex = std::multimap<std::wstring_view, const Code*, NameLess>;

    // The codes in the order of addition; the entries do not move, so the
    // index may hold views of their names.
    std::vector<std::unique_ptr<Code>> codes_;
    // One node per code; among equal names the first added comes first.
    NameIndex index_;
    // Every code, for CheckValue's membership tests.
    CodeMatchIndex matches_;
    VARIANT_BOOL skipMemberOfTest_ = VARIANT_FALSE;

public:
    static constexpr ClassIdentity Identity{&CLSID_GPCodedValueDomain, L"GPCodedValueDomain"};
    explicit GPCodedValueDomain(IUnknown* outer);

    // IGPCodedValueDomain
    HRESULT get_CodeCount(LONG* count) override;
    HRESULT get_Name(LONG index, BSTR* name) override;
    HRESULT get_Value(LONG index, IGPValue** value) override;
    HRESULT FindValueByName(BSTR name, IGPValue** value) override;
    HRESULT AddCode(IGPValue* value, BSTR name) override;
    HRESULT AddStringCode(BSTR code, BSTR name) override;
    HRESULT DeleteCode(IGPValue* value) override;
    HRESULT Empty() override;
    HRESULT SetCodesFromText(BSTR codes, BSTR names, IGPDataType* type) override;
    HRESULT FindNameByValue(IGPValue* value, BSTR* name) override;

    // IGPCodedValueDomainImpl
    HRESULT get_SkipMemberOfTest(VARIANT_BOOL* skip) override;
    HRESULT put_SkipMemberOfTest(VARIANT_BOOL skip) override;

    // ICPPGPCodedValueDomain
    HRESULT SetCodesFromDelimitedText(BSTR codes, BSTR names, BSTR separator, IGPDataType* type) override;

    // IGPDomain: S_FALSE with message 800 for a value that is not a code; the
    // argument lists the allowed entries when the value has a kind.
    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override;

    // Stream form (version 1, or 2 with SkipMemberOfTest, chosen by the
    // document version): the names, then the values as objects.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // XML form: type "GPCodedValueDomain"; with codes, the array
    // "GPDomainPropertiesArray" of GPCodedValueDomainProperty items and the
    // boolean "SkipMemberOfTest".
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPCodedValueDomain() override = default;

    // The index of the first code whose value equals value (IClone::IsEqual,
    // or the same object for a code without IClone); -1 when none.
    int FindCodeIndex(IGPValue* value) const;
    // Appends a code with its index entries, the name stored as given; the
    // domain is unchanged when it throws.
    void Append(std::wstring name, IGPValue* value);
    void RemoveAll() noexcept;
    // Whether the value as passed in matches a code by its kind: the same
    // boolean, the same number text, or the unit name of a unit value.
    bool MatchesByKind(IGPValue* value) const;
    // The entries that message 800 lists.
    std::wstring AllowedEntries() const;
};

class GPCodedValueDomainProperty final : public Unknown, public IGPCodedValueDomainProperty, public IXMLSerialize {
    KAVO_INTERFACES(GPCodedValueDomainProperty, IGPCodedValueDomainProperty, IXMLSerialize)
    KAVO_IDENTITY(&CLSID_GPCodedValueDomainProperty, L"GPCodedValueDomainProperty")

    String name_;
    ComPtr<IUnknown> value_;

public:
    explicit GPCodedValueDomainProperty(IUnknown* outer) : Unknown(outer) {}

    HRESULT get_Name(BSTR* name) override;
    HRESULT put_Name(BSTR name) override;
    // The held value asked for IGPValue; none when none is held.
    HRESULT get_Value(IGPValue** value) override;
    HRESULT putref_Value(IGPValue* value) override;

    // XML form: type "GPCodedValueDomainProperty", the text "Name" and the
    // object "Value".
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

private:
    ~GPCodedValueDomainProperty() override = default;
};

} // namespace kavo
