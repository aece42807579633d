// The boolean value (a yes/no parameter) and its data type.
#pragma once

#include "values/DataType.h"
#include "values/ScalarValue.h"
#include "values/ValueKinds.h"

namespace kavo {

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
    static constexpr ClassIdentity identity = kGPBooleanIdentity;

    // "true" or "false".
    static HRESULT PrintText(VARIANT_BOOL value, std::wstring& text);
    // "true" and "1", "false" and "0" in any case; anything else E_FAIL.
    static HRESULT ReadText(BSTR text, IGPMessage* message, VARIANT_BOOL& value);
};
using GPBoolean = ScalarValue<GPBooleanTraits>;

using GPBooleanType = DataType<kGPBooleanTypeKind, IGPBooleanType, IGPVariantType>;

} // namespace kavo
