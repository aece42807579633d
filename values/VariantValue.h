// What the date and the variant values share: one VARIANT member, handed
// out as a copy through IGPVariant and IGPDate (whose two methods are the
// same), stored as the base's part and the member (Variant::Write), and
// compared with another value's VARIANT. The frame makes its Save; each
// class's Empty, XML form and copying are its own.
#pragma once

#include "oxbase/Variant.h"
#include "values/RecordValue.h"
#include "veltraxis/IGPDate.h"
#include "veltraxis/ValueInterfaces.h"

namespace kavo {

class VariantValue : public RecordValue<VariantValue>, public IGPVariant, public IGPDate {
public:
    static constexpr auto Members()
    {
        return std::tuple{MemberOf(L"Value", &VariantValue::value_, &IGPVariant::get_Value)};
    }

    // IGPVariant and IGPDate: a copy of the member, whatever its type.
    HRESULT get_Value(VARIANT* value) override { return Get(value_, value); }

    // Stream form version 1: the base's part, then the member; the frame
    // writes it, the reading is the class's.
    HRESULT Load(IStream* stream) override;

protected:
    // The value class and its data type class come from the identity.
    VariantValue(IUnknown* outer, const ClassIdentity& identity, Variant initial) noexcept;
    ~VariantValue() override = default;

    // IClone::IsEqual through the other value's interface I: different
    // VARIANTs are unequal, equal ones go to the base.
    template <class I>
    HRESULT IsEqualThrough(IClone* other, VARIANT_BOOL* equal);
    // IClone::Assign: the other value's VARIANT through its I, written
    // through this value's put_Value, then the base.
    template <class I>
    HRESULT AssignThrough(IClone* source);

    // Stores the VARIANT and makes the value non-empty and changed.
    HRESULT Store(Variant value);

    Variant value_;
};

template <class I>
HRESULT VariantValue::IsEqualThrough(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    auto kind = QueryAs<I>(other);
    if (!kind)
        return S_OK;
    Variant theirs;
    RETURN_IF_FAILED(kind->get_Value(theirs.put()));
    if (!(theirs == value_))
        return S_OK;
    return GPValue::IsEqual(other, equal);
}

template <class I>
HRESULT VariantValue::AssignThrough(IClone* source)
{
    auto kind = QueryAs<I>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, kind);
    Variant theirs;
    RETURN_IF_FAILED(kind->get_Value(theirs.put()));
    RETURN_IF_FAILED(static_cast<IGPDate*>(this)->put_Value(theirs.get()));
    return GPValue::Assign(source);
}

} // namespace kavo
