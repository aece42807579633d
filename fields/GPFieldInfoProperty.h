// The object that carries one field info entry through XML.
#pragma once

#include "elemfound/XmlSerialize.h"
#include "oxbase/String.h"
#include "server/ClassIdentity.h"
#include "server/Unknown.h"
#include "veltraxis/IGPFieldInfo.h"

namespace kavo {

class GPFieldInfoProperty final : public Unknown,
                                  public IGPFieldInfoProperty,
                                  public IGPFieldInfoProperty2,
                                  public IGPFieldInfoProperty3,
                                  public IXMLSerialize {
    KAVO_INTERFACES(GPFieldInfoProperty, IGPFieldInfoProperty, IGPFieldInfoProperty2, IGPFieldInfoProperty3,
                    IXMLSerialize)
    KAVO_IDENTITY(&CLSID_GPFieldInfoProperty, L"GPFieldInfoProperty")

    LONG index_ = -1;
    LONG rangeFirst_ = -1;
    LONG rangeSecond_ = -1;
    String fieldName_;
    String newName_;
    String alias_;
    String extraText_;
    LONG splitRule_ = 0;
    LONG extraValue_ = 0;
    VARIANT_BOOL visible_ = VARIANT_TRUE;
    VARIANT_BOOL hasError_ = VARIANT_FALSE;

public:
    explicit GPFieldInfoProperty(IUnknown* outer) noexcept : Unknown(outer) {}

    // IGPFieldInfoProperty
    HRESULT get_Index(LONG* index) override;
    HRESULT put_Index(LONG index) override;
    HRESULT get_FieldName(BSTR* name) override;
    HRESULT put_FieldName(BSTR name) override;
    HRESULT get_NewFieldName(BSTR* name) override;
    HRESULT put_NewFieldName(BSTR name) override;
    HRESULT get_SplitRule(LONG* splitRule) override;
    HRESULT put_SplitRule(LONG splitRule) override;
    HRESULT get_Visible(VARIANT_BOOL* visible) override;
    HRESULT put_Visible(VARIANT_BOOL visible) override;
    HRESULT get_HasError(VARIANT_BOOL* hasError) override;
    HRESULT put_HasError(VARIANT_BOOL hasError) override;

    // IGPFieldInfoProperty2, IGPFieldInfoProperty3
    HRESULT get_ExtraValue(LONG* value) override;
    HRESULT put_ExtraValue(LONG value) override;
    HRESULT get_ExtraText(BSTR* text) override;
    HRESULT put_ExtraText(BSTR text) override;
    HRESULT GetRange(LONG* first, LONG* second) override;
    HRESULT SetRange(LONG first, LONG second) override;
    HRESULT get_FieldAlias(BSTR* alias) override;
    HRESULT put_FieldAlias(BSTR alias) override;

    // XML form, type "GPFieldInfoProperty": "Index" and "SplitRule" as
    // numbers, "Name" the field name, "Alias" the new name, "Visible" and
    // "HasError"; then "FieldAlias", "ExtraValue", "ExtraText",
    // "RangeFirst" and "RangeSecond". Reading takes the members only when
    // every element present reads; an absent one gives its start value
    // (absent "Index" 0, "Visible" -1).
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

private:
    ~GPFieldInfoProperty() override = default;
};

} // namespace kavo
