// The range domain object: two limits, a value type and the membership test.
#include "storefound/IRangeDomain.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "com/variant_convert.h"
#include "oxbase/Variant.h"
#include "storefound/StorefoundTypes.h"

#include <compare>
#include <cwchar>
#include <optional>

namespace {

// The VARIANT type in which each field type's values compare.
struct ComparedType {
    LONG fieldType;
    VARTYPE vt;
};
// A field type with no row here has no comparison, so TestMember answers false for it whatever the
// limits are.
constexpr ComparedType kComparedTypes[] = {
    {kavoFieldTypeSmallInteger, VT_I2}, {kavoFieldTypeInteger, VT_I4},    {kavoFieldTypeSingle, VT_R4},
    {kavoFieldTypeDouble, VT_R8},       {kavoFieldTypeString, VT_BSTR},   {kavoFieldTypeDate, VT_DATE},
    {kavoFieldTypeOID, VT_I4},          {kavoFieldTypeBigInteger, VT_I8}, {kavoFieldTypeDateOnly, VT_DATE},
    {kavoFieldTypeTimeOnly, VT_DATE},   {kavoFieldTypeTimestampOffset, VT_DATE},
};

std::optional<VARTYPE> ComparedTypeOf(LONG fieldType) noexcept
{
    for (const ComparedType& row : kComparedTypes)
        if (row.fieldType == fieldType)
            return row.vt;
    return std::nullopt;
}

// Orders two values of the same compared type; texts by code unit.
std::partial_ordering Compare(const VARIANT& a, const VARIANT& b) noexcept
{
    // Only a's type is looked at, so both values must already have been changed to the same type;
    // reading b through another union member would give a meaningless order.
    switch (a.vt) {
    case VT_I2:
        return a.iVal <=> b.iVal;
    case VT_I4:
        return a.lVal <=> b.lVal;
    case VT_I8:
        return a.llVal <=> b.llVal;
    case VT_R4:
        // A NaN on either side is unordered, which makes both >= and <= false, so it never counts
        // as inside a range.
        return a.fltVal <=> b.fltVal;
    case VT_R8:
        return a.dblVal <=> b.dblVal;
    case VT_DATE:
        return a.date <=> b.date;
    case VT_BSTR: {
        // A null BSTR is the empty text and is compared as such.
        const int order = std::wcscmp(a.bstrVal ? a.bstrVal : L"", b.bstrVal ? b.bstrVal : L"");
        return order <=> 0;
    }
    default:
        return std::partial_ordering::unordered;
    }
}

class RangeDomainObject final : public platform::PlatformObject<IRangeDomain, IRangeDomainMembership> {
public:
    // IRangeDomain
    HRESULT get_Min(VARIANT* min) override { return min_.CopyTo(min); }
    HRESULT put_Min(VARIANT min) override { return Store(min, min_); }
    HRESULT get_Max(VARIANT* max) override { return max_.CopyTo(max); }
    HRESULT put_Max(VARIANT max) override { return Store(max, max_); }

    // IRangeDomainMembership
    HRESULT SetValueType(LONG type) override
    {
        valueType_ = type;
        return S_OK;
    }
    HRESULT GetValueType(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = valueType_;
        return S_OK;
    }
    HRESULT TestMember(VARIANT value, VARIANT_BOOL* member) override
    {
        RETURN_IF_NULL_OUT(member);
        *member = VARIANT_FALSE;
        // A type without a comparison, or a value or limit that cannot be changed to it, is no
        // member rather than an error: the call still returns S_OK.
        const std::optional<VARTYPE> vt = ComparedTypeOf(valueType_);
        if (!vt)
            return S_OK;
        Variant tested;
        Variant min;
        Variant max;
        // The value is converted before it is compared, so for an integer range of 1 to 10 the
        // text "7" becomes 7 and is inside, and 10.4 becomes 10 and is inside too. Texts are read
        // by the user's locale.
        if (FAILED(VariantChangeTypeEx(tested.put(), &value, LOCALE_USER_DEFAULT, 0, *vt)) ||
            FAILED(min_.ChangeTypeTo(min, *vt)) || FAILED(max_.ChangeTypeTo(max, *vt)))
            return S_OK;
        // Both limits belong to the range.
        const bool inside = Compare(tested.get(), min.get()) >= 0 && Compare(tested.get(), max.get()) <= 0;
        *member = inside ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    ~RangeDomainObject() override = default;

    static HRESULT Store(const VARIANT& value, Variant& limit) noexcept
    {
        return kavo::Boundary([&] {
            limit = Variant(value);
            return S_OK;
        });
    }

    Variant min_;
    Variant max_;
    // Until SetValueType is called, values are compared as doubles.
    LONG valueType_ = kavoFieldTypeDouble;
};

// The initializer registers the class when the module's statics are set up; the constant exists to
// run it.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_RangeDomainObject, &platform::CreatePlatformObject<RangeDomainObject>));

} // namespace
