/*
 * Checks a unit value or a variant value against a minimum and a maximum. The limits and their
 * value type live not in this class but in a range object created by the constructor, which also
 * makes the inside test. Saving, loading, the XML form and copying pass through a local Limits
 * value, so a source that fails while being read leaves the range object as it was. CheckValue
 * starts with a refusal already in the message and replaces it once the value has been tested.
 */
#include "domains/GPRangeDomain.h"

#include "com/casefold.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "storefound/StorefoundTypes.h"
#include "values/XmlMembers.h"
#include "veltraxis/UnitInterfaces.h"
#include "veltraxis/ValueInterfaces.h"

#include <cwchar>

namespace kavo {
namespace {

constexpr SHORT kVersion = 1;
// The message a value that is no unit or variant value keeps.
constexpr LONG kNotARangeKindCode = 1;
// A unit text that names no unit is not shown after the maximum.
constexpr std::wstring_view kUnknownUnitText = L" unknown";

// A limit as the message prints it.
std::wstring PrintedLimit(const Variant& limit)
{
    Variant number;
    // A limit that does not convert to a number prints as 0. %g keeps six significant digits, so
    // 1234567 prints as 1.23457e+06, and its output fits the 64 characters easily.
    const double value = SUCCEEDED(limit.ChangeTypeTo(number, VT_R8)) ? number.get().dblVal : 0.0;
    wchar_t text[64] = {};
    std::swprintf(text, std::size(text), L"%g", value);
    return text;
}

// The number of a unit value as a double VARIANT, and its unit text: its text
// from the first blank on, the blank included.
template <class Unit>
HRESULT UnitNumber(Unit* unit, IGPValue* value, Variant& tested, std::wstring& unitText)
{
    // A value of 10 whose text is "10 Kilometers" gives the number 10 and the text " Kilometers".
    // Without a blank, or when the text cannot be had, the unit text stays empty and the check
    // goes on.
    double number = 0.0;
    RETURN_IF_FAILED(unit->get_Value(&number));
    tested = Variant::FromR8(number);
    BString text;
    if (SUCCEEDED(value->GetAsText(text.put())))
        if (const std::size_t blank = text.view().find(L' '); blank != std::wstring_view::npos)
            unitText = text.view().substr(blank);
    return S_OK;
}

// A limit read from XML is a scalar: an object is no limit.
bool IsScalarLimit(const Variant& limit) noexcept { return limit.vt() != VT_UNKNOWN && limit.vt() != VT_DISPATCH; }

// The persisted part of the range object: its value type and its limits.
struct Limits {
    LONG type = 0;
    Variant min;
    Variant max;
};

// The stream form holds all three; the XML form, Assign and IsEqual the
// limits alone.
constexpr auto kLimits = std::tuple{
    MemberOf(L"Min", &Limits::min, &IRangeDomain::get_Min),
    MemberOf(L"Max", &Limits::max, &IRangeDomain::get_Max),
};
// The value type stands first in the stream. It has no name because the XML form uses kLimits,
// which leaves it out.
constexpr auto kStreamMembers = std::tuple_cat(std::tuple{StoredMember(nullptr, &Limits::type)}, kLimits);

// The limits of the range object (E_UNEXPECTED when there is none).
HRESULT ReadLimits(IRangeDomain* range, Limits& limits)
{
    // If the maximum fails after the minimum was read, the structure is half filled; callers must
    // not use it after a failure.
    RETURN_HR_IF_NULL(E_UNEXPECTED, range);
    RETURN_IF_FAILED(range->get_Min(limits.min.put()));
    return range->get_Max(limits.max.put());
}

// The limits set through the domain, which marks itself changed.
HRESULT PutLimits(IRangeDomain& domain, const Limits& limits)
{
    RETURN_IF_FAILED(domain.put_Min(limits.min.get()));
    return domain.put_Max(limits.max.get());
}

} // namespace

GPRangeDomain::GPRangeDomain(IUnknown* outer) : Domain(outer, CLSID_GPRangeDomain)
{
    // Without a range object the domain still exists, but its limits cannot be read or set: those
    // methods answer E_UNEXPECTED.
    if (FAILED(OxCreateInstance(CLSID_RangeDomainObject, range_)))
        range_.reset();
    // Double from the start, the type in which UnitNumber hands over the number of a unit value.
    if (auto membership = Membership())
        membership->SetValueType(kavoFieldTypeDouble);
}

ComPtr<IRangeDomainMembership> GPRangeDomain::Membership() const noexcept
{
    // Asked for anew at each use, so no second pointer has to be kept in step with range_. Callers
    // have to test for null.
    return range_.query<IRangeDomainMembership>();
}

HRESULT GPRangeDomain::get_Min(VARIANT* min)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, range_);
    return range_->get_Min(min);
}

HRESULT GPRangeDomain::put_Min(VARIANT min)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, range_);
    // Marked before the range object answers, so the domain counts as changed even if the limit is
    // refused.
    SetChanged();
    return range_->put_Min(min);
}

HRESULT GPRangeDomain::get_Max(VARIANT* max)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, range_);
    return range_->get_Max(max);
}

HRESULT GPRangeDomain::put_Max(VARIANT max)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, range_);
    SetChanged();
    return range_->put_Max(max);
}

HRESULT GPRangeDomain::RejectOutside(IGPMessageCode* code, std::wstring_view unit)
{
    return Boundary([&]() -> HRESULT {
        Variant min;
        Variant max;
        RETURN_IF_FAILED(get_Min(min.put()));
        RETURN_IF_FAILED(get_Max(max.put()));
        // With limits 0 and 100 and the unit " Meters", the insertions become "0" and "100
        // Meters"; with " Unknown" the second stays "100".
        std::wstring printedMax = PrintedLimit(max);
        if (!StartsWithNoCase(unit, kUnknownUnitText))
            printedMax += unit;
        // The message's text for 854 is the template; the printed limits
        // are its two insertions.
        BString first(PrintedLimit(min));
        // Both strings are named objects, so they own their text until the call below has
        // returned.
        BString second(printedMax);
        RETURN_IF_FAILED(
            code->SetCodeWithArguments(GPMessageTypeError, kOutsideRangeMessage, first.get(), second.get()));
        // S_FALSE marks a refused value, as opposed to a failed check; the message says why.
        return S_FALSE;
    });
}

HRESULT GPRangeDomain::CheckValue(IGPValue* value, IGPMessage** message)
{
    RETURN_IF_NULL_OUT(message);
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPMessageCode> code;
        RETURN_IF_FAILED(NewDomainMessage(message, code));
        RETURN_IF_FAILED((*message)->put_Type(GPMessageTypeError));
        // Set in advance, so the return for an unsuitable kind needs no further step.
        RETURN_IF_FAILED((*message)->put_ErrorCode(kNotARangeKindCode));

        ComPtr<IGPValue> tested;
        RETURN_IF_FAILED(UnpackValue(value, tested.put()));
        const auto areal = QueryAs<IGPArealUnit>(tested.get());
        const auto linear = QueryAs<IGPLinearUnit>(tested.get());
        const auto time = QueryAs<IGPTimeUnit>(tested.get());
        const auto variant = QueryAs<IGPVariant>(tested.get());
        if (!areal && !linear && !time && !variant)
            return S_FALSE;

        Variant member;
        std::wstring unit;
        // A variant value is tested in its own type and has no unit text. It comes first, so a
        // value that also had a unit face would be read as a variant.
        if (variant)
            RETURN_IF_FAILED(variant->get_Value(member.put()));
        else if (linear)
            RETURN_IF_FAILED(UnitNumber(linear.get(), tested.get(), member, unit));
        else if (areal)
            RETURN_IF_FAILED(UnitNumber(areal.get(), tested.get(), member, unit));
        else
            RETURN_IF_FAILED(UnitNumber(time.get(), tested.get(), member, unit));

        const auto membership = Membership();
        RETURN_HR_IF_NULL(E_UNEXPECTED, membership);
        VARIANT_BOOL inside = VARIANT_FALSE;
        // The number alone is compared, without converting units: in a range from 0 to 10, both 5
        // meters and 5 kilometers are tested as 5.
        RETURN_IF_FAILED(membership->TestMember(member.get(), &inside));
        if (inside)
            return AcceptValue(*message);
        return RejectOutside(code.get(), unit);
    });
}

HRESULT GPRangeDomain::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    return Boundary([&]() -> HRESULT {
        // The version goes first, because Load needs it before it can read the members.
        RETURN_IF_FAILED(WriteStreamVersion(stream, kVersion));
        const auto membership = Membership();
        RETURN_HR_IF_NULL(E_FAIL, membership);
        Limits limits;
        // The type and both limits are collected before any of them is written.
        RETURN_HR_IF(E_FAIL, FAILED(membership->GetValueType(&limits.type)) || FAILED(ReadLimits(range_.get(), limits)));
        RETURN_IF_FAILED(members::WriteStream(stream, limits, kStreamMembers, kVersion, clearDirty));
        Saved(clearDirty);
        return S_OK;
    });
}

HRESULT GPRangeDomain::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    const auto membership = Membership();
    // Tested before the stream is touched. The membership comes from range_, so range_ can be used
    // below without a test of its own.
    RETURN_HR_IF_NULL(E_UNEXPECTED, membership);
    return Boundary([&]() -> HRESULT {
        SHORT version = 0;
        Limits limits;
        RETURN_IF_FAILED(ReadStreamVersion(stream, kVersion, version));
        // Read into the local value first: a stream that ends early changes nothing in the range
        // object.
        RETURN_IF_FAILED(members::ReadStream(stream, limits, kStreamMembers, version));
        // The type is set before the limits, the order the constructor also leads to.
        RETURN_IF_FAILED(membership->SetValueType(limits.type));
        // Straight to the range object, not through the own put_Min, which would mark the freshly
        // loaded domain as changed.
        RETURN_IF_FAILED(range_->put_Min(limits.min.get()));
        RETURN_IF_FAILED(range_->put_Max(limits.max.get()));
        changed_ = false;
        return S_OK;
    });
}

HRESULT GPRangeDomain::Serialize(IXMLSerializeData* data)
{
    RETURN_IF_FAILED(SetDomainXmlType(data, Identity));
    return Boundary([&]() -> HRESULT {
        Limits limits;
        RETURN_IF_FAILED(ReadLimits(range_.get(), limits));
        // The value type is not written, so a domain read from XML keeps the type it already has.
        return members::WriteXml(data, limits, kLimits);
    });
}

HRESULT GPRangeDomain::Deserialize(IXMLSerializeData* data)
{
    RETURN_IF_NULL_OUT(data);
    return Boundary([&]() -> HRESULT {
        Limits limits;
        RETURN_FAIL_IF_FAILED(members::ReadXml(data, limits, kLimits));
        // Both limits are tested before either is set, so one bad limit does not leave the other
        // replaced.
        RETURN_HR_IF(E_FAIL, !IsScalarLimit(limits.min) || !IsScalarLimit(limits.max));
        // Unlike Load, this goes through the puts and leaves the domain marked as changed.
        return PutLimits(*this, limits);
    });
}

HRESULT GPRangeDomain::Assign(IClone* source)
{
    ComPtr<IRangeDomain> other;
    RETURN_IF_FAILED(AssignSource(source, other));
    return Boundary([&]() -> HRESULT {
        Limits limits;
        // Both limits are fetched before the first is set. The value type of the source is not
        // copied.
        RETURN_IF_FAILED(members::CopyFrom(other.get(), limits, kLimits));
        return PutLimits(*this, limits);
    });
}

HRESULT GPRangeDomain::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    ComPtr<IRangeDomain> range;
    if (const HRESULT hr = EqualitySource(other, equal, range, E_NOINTERFACE); !range)
        return hr;
    // A bare range object with the same limits is not enough; the other object has to be a domain
    // as well.
    RETURN_HR_IF(E_NOINTERFACE, !QueryAs<IGPDomain>(other));
    return Boundary([&]() -> HRESULT {
        Limits limits;
        RETURN_IF_FAILED(ReadLimits(range_.get(), limits));
        bool same = false;
        RETURN_IF_FAILED(members::SameAs(range.get(), limits, kLimits, same));
        // Different limits answer S_FALSE here, not S_OK, so a caller can tell the outcome from
        // the result too.
        if (!same)
            return S_FALSE;
        *equal = VARIANT_TRUE;
        return S_OK;
    });
}

} // namespace kavo
