// The whole-number value and its data type.
#pragma once

#include "values/DataType.h"
#include "values/ScalarValue.h"
#include "values/ValueKinds.h"

namespace kavo {

// Message numbers of the text reader.
inline constexpr LONG kMessageNotAWholeNumber = 834;

// Text form: the variant text of the integer; a text the locale's variant
// conversion cannot make a 64-bit integer keeps the value and records
// message 834. IGPVariant: VT_I4 when the value fits in 32 bits, else VT_I8.
struct GPLongTraits : ScalarTraits {
    using Stored = LONGLONG;
    using Kind = IGPLong;
    // get_Value/put_Value are the 32-bit view; the whole value travels
    // through the 64-bit pair.
    using Argument = LONG;
    static constexpr auto getValue = &IGPLong::get_Int64Value;
    static constexpr auto putValue = &IGPLong::put_Int64Value;
    static constexpr VARTYPE variantType = VT_I8;
    static constexpr ClassIdentity identity = kGPLongIdentity;

    // Stream versions 1 (the value in 4 bytes) and 2 (in 8 bytes; 0 is read
    // as 8 bytes), by document version: the newer line writes the 32-bit
    // form for its first seventeen versions and the 64-bit form from the
    // eighteenth on, the current document included; the older line writes
    // the 32-bit form throughout.
    static constexpr SHORT streamVersion = 2;
    static constexpr SaveVersionEntry kNewerLineVersions[] = {1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                              1, 1, 1, 1, 1, 1, 1, 1, 2};
    static constexpr SaveVersionEntry kOlderLineVersions[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    static constexpr std::span<const SaveVersionEntry> saveVersions1{kNewerLineVersions};
    static constexpr std::span<const SaveVersionEntry> saveVersions2{kOlderLineVersions};

    static HRESULT PrintText(LONGLONG value, std::wstring& text);
    static HRESULT ReadText(BSTR text, IGPMessage* message, LONGLONG& value);
};

// The whole-number value: a 64-bit signed integer with a 32-bit view.
class GPLong final : public ScalarValue<GPLongTraits> {
public:
    using ScalarValue::ScalarValue;

    // IGPLong's 64-bit pair.
    HRESULT get_Int64Value(LONGLONG* value) override;
    HRESULT put_Int64Value(LONGLONG value) override;

    // A value that the chosen stream form cannot hold fails the save
    // before anything is written.
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

private:
    ~GPLong() override = default;

    // The member in 4 bytes for stream version 1, else in 8.
    HRESULT ReadMember(IStream* stream, SHORT version) override;
    HRESULT WriteMember(IStream* stream, SHORT version) override;
    // XML: "Value" as a double when the value fits in 32 bits, else
    // "Value64" as a VT_I8 variant.
    HRESULT ReadMember(IXMLSerializeData* data) override;
    HRESULT WriteMember(IXMLSerializeData* data) override;
};

using GPLongType = DataType<kGPLongTypeKind, IGPLongType, IGPVariantType>;

} // namespace kavo
