// The boolean value (a yes/no parameter) and its data type.
#pragma once

#include "values/DataType.h"
#include "values/ScalarValue.h"

namespace kavo {

inline constexpr CLSID CLSID_GPBoolean = MakeGuid("{66E9D559-5E0E-45B4-ADA8-D7C207BA6B49}");
inline constexpr CLSID CLSID_GPBooleanType = MakeGuid("{2C90766B-5023-4672-853C-54D4A658AFFE}");

// Stored, copied, compared and written exactly as given; only the text and
// variant forms read it as a truth value (nonzero is true). Stream form
// version 1: the base's part, then the 16-bit value; XML form: type
// "GPBoolean", the value as the boolean "Value".
struct GPBooleanTraits : ScalarTraits {
    using Stored = VARIANT_BOOL;
    using Kind = IGPBoolean;
    using Argument = VARIANT_BOOL;
    static constexpr auto getValue = &IGPBoolean::get_Value;
    static constexpr auto putValue = &IGPBoolean::put_Value;
    static constexpr VARTYPE variantType = VT_BOOL;
    static constexpr ClassIdentity identity{.clsid = &CLSID_GPBoolean, .name = L"GPBoolean",
                                            .dataTypeClass = &CLSID_GPBooleanType};

    // "true" or "false".
    static HRESULT PrintText(VARIANT_BOOL value, std::wstring& text);
    // "true" and "1", "false" and "0" in any case; anything else E_FAIL.
    static HRESULT ReadText(BSTR text, IGPMessage* message, VARIANT_BOOL& value);
};
using GPBoolean = ScalarValue<GPBooleanTraits>;

inline constexpr DataTypeKind kGPBooleanTypeKind{
    {&CLSID_GPBooleanType, L"GPBooleanType", nullptr, nullptr, 4504},
    &GPBoolean::Identity, 4504, 4503, 4502,
    MakeGuid("{330553DC-A5FD-11D5-A682-0008C711C8C1}"), IGPBooleanType::iid, IGPBoolean::iid};
using GPBooleanType = DataType<kGPBooleanTypeKind, IGPBooleanType, IGPVariantType>;

} // namespace kavo
