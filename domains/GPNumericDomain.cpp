/*
 * Judges a number against an interval and has a support object turn the outcome into a message.
 * CheckValue unpacks the value, sorts out its kind and emptiness, and leaves the comparison to
 * TestNumber, whose code 0 means inside. Saving, loading and the XML form run on the member lists
 * declared with the class. The high limit and its flag travel as a pair, so Assign and IsEqual
 * fetch them with one call to GetHighLimit.
 */
#include "domains/GPNumericDomain.h"

#include "oxbase/OxCreateInstance.h"
#include "values/XmlMembers.h"
#include "veltraxis/UnitInterfaces.h"
#include "veltraxis/ValueInterfaces.h"

#include <cmath>

namespace kavo {
namespace {

constexpr SHORT kVersion = 1;

// Limits compare by value; two NaN limits are the same limit.
bool SameLimit(double a, double b) noexcept { return a == b || (std::isnan(a) && std::isnan(b)); }

} // namespace

// A constructor cannot return a failure, so a missing support object just leaves the pointer empty
// and CheckValue tries again.
GPNumericDomain::GPNumericDomain(IUnknown* outer) : Domain(outer, CLSID_GPNumericDomain)
{
    if (FAILED(OxCreateInstance(CLSID_GPCoreUtility, messageMaker_)))
        messageMaker_.reset();
}

HRESULT GPNumericDomain::SetHighLimit(VARIANT_BOOL inclusive, double limit)
{
    highInclusive_ = inclusive;
    highLimit_ = limit;
    SetChanged();
    return S_OK;
}

HRESULT GPNumericDomain::GetHighLimit(VARIANT_BOOL* inclusive, double* limit)
{
    // Both pointers are tested before either is written, so a refused call changes neither.
    RETURN_HR_IF(E_POINTER, !inclusive || !limit);
    *inclusive = highInclusive_;
    *limit = highLimit_;
    return S_OK;
}

// Tests the high end, then the low end. With the initial limits, 0 exclusive and the largest
// double exclusive, 0 gives 892 and 0.5 gives 0. A limit that is NaN compares false with every
// number, so it bounds nothing.
LONG GPNumericDomain::TestNumber(double number) const noexcept
{
    // Not a number lies inside no interval.
    if (std::isnan(number) || number > highLimit_ || (number == highLimit_ && highInclusive_ == 0))
        return kOutsideLimitsMessage;
    // Low limit 5, inclusive: 5 passes and 4.9 is outside.
    if (lowInclusive_ == VARIANT_TRUE && number < lowLimit_)
        return kOutsideLimitsMessage;
    // Low limit 5, exclusive: 5 itself is outside.
    if (lowInclusive_ == VARIANT_FALSE && number <= lowLimit_)
        return kOutsideLimitsMessage;
    return 0;
}

HRESULT GPNumericDomain::CheckValue(IGPValue* value, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    RETURN_HR_IF_NULL(E_POINTER, value);
    ComPtr<IGPValue> tested;
    RETURN_IF_FAILED(UnpackValue(value, tested.put()));
    if (!messageMaker_ && FAILED(OxCreateInstance(CLSID_GPCoreUtility, messageMaker_)))
        messageMaker_.reset();
    // Tested before the value is judged, since without the support object no outcome could be
    // reported.
    RETURN_HR_IF_NULL(E_UNEXPECTED, messageMaker_);

    const auto number = QueryAs<IGPDouble>(tested.get());
    const auto whole = QueryAs<IGPLong>(tested.get());
    const auto distance = QueryAs<IGPLinearUnit>(tested.get());
    LONG code = 0;
    VARIANT_BOOL empty = VARIANT_FALSE;
    // Kind comes before emptiness: an empty value of another kind gives 891, not 893.
    if (!number && !whole && !distance) {
        code = kNotANumberKindMessage;
    } else if (SUCCEEDED(tested->IsEmpty(&empty)) && empty) {
        code = allowEmpty_ ? 0 : kEmptyNotAllowedMessage;
    } else {
        double read = 0.0;
        if (number) {
            RETURN_IF_FAILED(number->get_Value(&read));
        } else if (whole) {
            // A LONG has 32 bits, so the double below holds it exactly and the limits are not
            // blurred by rounding.
            LONG integer = 0;
            RETURN_IF_FAILED(whole->get_Value(&integer));
            read = static_cast<double>(integer);
        } else {
            // A distance is judged by its number, whatever its unit.
            RETURN_IF_FAILED(distance->get_Value(&read));
        }
        code = TestNumber(read);
    }
    // An accepted value takes this path too, with S_OK and code 0, so it also gets its message
    // from the support object.
    return messageMaker_->MakeDomainMessage(code == 0 ? S_OK : E_FAIL, code, message);
}

HRESULT GPNumericDomain::Save(IStream* stream, BOOL clearDirty)
{
    // Save and Load must use the same list, as the order of its entries is the layout of the
    // stream.
    return SaveMembers(stream, clearDirty, kVersion, *this, Members());
}

HRESULT GPNumericDomain::Load(IStream* stream)
{
    return LoadMembers(stream, kVersion, *this, Members(), Keep::EachRead);
}

HRESULT GPNumericDomain::Serialize(IXMLSerializeData* data)
{
    return SerializeMembers(data, Identity, *this, XmlMembers());
}

HRESULT GPNumericDomain::Deserialize(IXMLSerializeData* data)
{
    // "Inclusive" and "AllowHighLimit" both land in the low flag, so the one read second decides.
    return DeserializeMembers(data, *this, XmlMembers());
}

HRESULT GPNumericDomain::Assign(IClone* source)
{
    // The high pair first: a source that cannot hand it out changes nothing.
    auto other = QueryAs<IGPNumericDomain>(source);
    VARIANT_BOOL highInclusive = VARIANT_FALSE;
    double highLimit = 0.0;
    if (other)
        RETURN_IF_FAILED(other->GetHighLimit(&highInclusive, &highLimit));
    // The high pair has no getters in the member list, so it is set separately below, once this
    // copy has succeeded.
    RETURN_IF_FAILED(AssignMembers<IGPNumericDomain>(source, *this, Members()));
    highInclusive_ = highInclusive;
    highLimit_ = highLimit;
    return S_OK;
}

HRESULT GPNumericDomain::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    ComPtr<IGPNumericDomain> domain;
    if (const HRESULT hr = EqualitySource(other, equal, domain); !domain)
        return hr;
    VARIANT_BOOL allowEmpty = VARIANT_FALSE;
    double lowLimit = 0.0;
    VARIANT_BOOL lowInclusive = VARIANT_FALSE;
    VARIANT_BOOL highInclusive = VARIANT_FALSE;
    double highLimit = 0.0;
    // A source that cannot hand out a member is not an error here: the call succeeds without
    // reporting equality.
    if (FAILED(domain->get_AllowEmpty(&allowEmpty)) || FAILED(domain->get_LowLimit(&lowLimit)) ||
        FAILED(domain->get_LowInclusive(&lowInclusive)) || FAILED(domain->GetHighLimit(&highInclusive, &highLimit)))
        return S_OK;
    // Limits go through SameLimit because NaN == NaN is false, which would make a domain with such
    // a limit differ from its own copy.
    const bool same = allowEmpty == allowEmpty_ && SameLimit(lowLimit, lowLimit_) && lowInclusive == lowInclusive_ &&
                      highInclusive == highInclusive_ && SameLimit(highLimit, highLimit_);
    *equal = same ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

} // namespace kavo
