// The floating-point number value (a 64-bit double) and its data type.
#pragma once

#include "values/DataType.h"
#include "values/ScalarValue.h"

namespace kavo {

inline constexpr CLSID CLSID_GPDouble = MakeGuid("{374C4574-5D6E-4D77-9A67-5489C6BBE932}");
inline constexpr CLSID CLSID_GPDoubleType = MakeGuid("{2F418EF4-0FB4-40DB-9780-B5EE3926143E}");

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
    static constexpr ClassIdentity identity{.clsid = &CLSID_GPDouble, .name = L"GPDouble",
                                            .dataTypeClass = &CLSID_GPDoubleType};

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

inline constexpr DataTypeKind kGPDoubleTypeKind{
    {&CLSID_GPDoubleType, L"GPDoubleType", nullptr, nullptr, 4617},
    &GPDouble::Identity, 4617, 4616, 4618,
    MakeGuid("{330553E0-A5FD-11D5-A682-0008C711C8C1}"), IGPDoubleType::iid, IGPDouble::iid};
using GPDoubleType = DataType<kGPDoubleTypeKind, IGPVariantType, IGPDoubleType>;

} // namespace kavo
