// The date value (an automation date in a VARIANT) and its data type.
// Dates are written and read in the calling thread's locale and calendar.
#pragma once

#include "values/DataType.h"
#include "values/ValueKinds.h"
#include "values/VariantValue.h"

namespace kavo {

// The message of a text that is no date.
inline constexpr LONG kMessageNotADate = 827;

// Empty while the member is VT_EMPTY; every set leaves VT_EMPTY or VT_DATE
// in it (Load restores whatever type the stream holds). Stream form version
// 1: the base's part, then the VARIANT. XML form: type "GPDate" in the
// namespace of the document being written; "Value" holds the whole VARIANT
// for 9.0 and 9.2 documents, the date for any other.
class GPDate final : public VariantValue {
    KAVO_INTERFACES(GPDate, IGPValue, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>, IXMLSerialize,
                    IGPVariant, IGPDate)
    KAVO_IDENTITY(kGPDateIdentity)

public:
    explicit GPDate(IUnknown* outer) noexcept : VariantValue(outer, Identity, Variant()) {}

    // IGPValue
    HRESULT IsEmpty(VARIANT_BOOL* empty) override;
    HRESULT Empty() override;
    // The date in the thread's locale and calendar: the date alone for a
    // whole day, the time alone below one day, both otherwise; "<?>"
    // outside the years 100 to 9999; day 0 and any other type the
    // member's own text.
    HRESULT GetAsText(BSTR* text) override;
    // An empty text empties the value; a text that is no date records
    // message 827 and keeps the value. S_OK either way.
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IGPVariant and IGPDate: a VARIANT of any type becomes a date; a text
    // is read in the thread's locale and calendar, then as ISO 8601, then
    // in the invariant form. E_FAIL, the value kept, when it cannot be.
    HRESULT put_Value(VARIANT value) override;

    // IXMLSerialize
    HRESULT Serialize(IXMLSerializeData* data) override;
    // Without "Value": S_OK, the value kept. A "Value" that is no date, or
    // a date that cannot be stored: E_FAIL, the value kept.
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone: the other date's VARIANT, converted on the way in.
    HRESULT Assign(IClone* source) override { return AssignThrough<IGPDate>(source); }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override { return IsEqualThrough<IGPDate>(other, equal); }

private:
    ~GPDate() override = default;
};

using GPDateType = DataType<kGPDateTypeKind, IGPDateType, IGPVariantType>;

} // namespace kavo
