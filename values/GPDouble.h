// The floating-point number value (a 64-bit double) and its data type.
#pragma once

#include "values/DataType.h"
#include "values/ScalarValue.h"
#include "values/ValueKinds.h"

namespace kavo {

// Message numbers of the text reader.
inline constexpr LONG kMessageNotANumber = 828;

// Stream form version 1 (0 is read too): the base's part, then the value in
// 8 bytes; XML form: type "GPDouble", the value as the double "Value".
struct GPDoubleTraits : ScalarTraits {
    using Stored = double;
    using Kind = IGPDouble;
    using Argument = double;
    static constexpr auto getValue = &IGPDouble::get_Value;
    static constexpr auto putValue = &IGPDouble::put_Value;
    static constexpr VARTYPE variantType = VT_R8;
    static constexpr ClassIdentity identity = kGPDoubleIdentity;

    // The locale's variant text when it reads back exactly, else the
    // shortest exact text; written straight into the BSTR.
    static HRESULT PrintText(double value, BSTR* text);
    // Either decimal separator is read; a text that is no number keeps the
    // value and records message 828.
    static HRESULT ReadText(BSTR text, IGPMessage* message, double& value);
    // Two NaNs are equal, and so are 0.0 and -0.0.
    static bool Same(double a, double b);
};
using GPDouble = ScalarValue<GPDoubleTraits>;

using GPDoubleType = DataType<kGPDoubleTypeKind, IGPVariantType, IGPDoubleType>;

} // namespace kavo
