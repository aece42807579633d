#include "domains/GPNumericDomain.h"

#include "oxbase/OxCreateInstance.h"
#include "values/XmlMembers.h"
#include "veltraxis/UnitInterfaces.h"
#include "veltraxis/ValueInterfaces.h"

#include <cmath>

namespace kavo {
namespace {

constexpr SHORT kVersion = 1;

constexpr wchar_t kAllowEmptyElement[] = L"AllowEmpty";
constexpr wchar_t kLowLimitElement[] = L"LowLimit";
constexpr wchar_t kInclusiveElement[] = L"Inclusive";
// Holds the low flag too: documents have always carried it so.
constexpr wchar_t kAllowHighLimitElement[] = L"AllowHighLimit";
constexpr wchar_t kHighLimitElement[] = L"HighLimit";
constexpr wchar_t kHighInclusiveElement[] = L"HighInclusive";

// Limits compare by value; two NaN limits are the same limit.
bool SameLimit(double a, double b) noexcept { return a == b || (std::isnan(a) && std::isnan(b)); }

} // namespace

GPNumericDomain::GPNumericDomain(IUnknown* outer) : Domain(outer, CLSID_GPNumericDomain)
{
    if (FAILED(OxCreateInstance(CLSID_GPCoreUtility, messageMaker_)))
        messageMaker_.reset();
}

HRESULT GPNumericDomain::put_AllowEmpty(VARIANT_BOOL allow)
{
    allowEmpty_ = allow;
    SetChanged();
    return S_OK;
}

HRESULT GPNumericDomain::get_AllowEmpty(VARIANT_BOOL* allow)
{
    RETURN_IF_NULL_OUT(allow);
    *allow = allowEmpty_;
    return S_OK;
}

HRESULT GPNumericDomain::put_LowLimit(double limit)
{
    lowLimit_ = limit;
    SetChanged();
    return S_OK;
}

HRESULT GPNumericDomain::get_LowLimit(double* limit)
{
    RETURN_IF_NULL_OUT(limit);
    *limit = lowLimit_;
    return S_OK;
}

HRESULT GPNumericDomain::put_LowInclusive(VARIANT_BOOL inclusive)
{
    lowInclusive_ = inclusive;
    SetChanged();
    return S_OK;
}

HRESULT GPNumericDomain::get_LowInclusive(VARIANT_BOOL* inclusive)
{
    RETURN_IF_NULL_OUT(inclusive);
    *inclusive = lowInclusive_;
    return S_OK;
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
    RETURN_HR_IF(E_POINTER, !inclusive || !limit);
    *inclusive = highInclusive_;
    *limit = highLimit_;
    return S_OK;
}

LONG GPNumericDomain::TestNumber(double number) const noexcept
{
    // Not a number lies inside no interval.
    if (std::isnan(number) || number > highLimit_ || (number == highLimit_ && highInclusive_ == 0))
        return kOutsideLimitsMessage;
    if (lowInclusive_ == VARIANT_TRUE && number < lowLimit_)
        return kOutsideLimitsMessage;
    if (lowInclusive_ == VARIANT_FALSE && number <= lowLimit_)
        return kOutsideLimitsMessage;
    return 0;
}

HRESULT GPNumericDomain::CheckValue(IGPValue* value, IGPMessage** message)
{
    RETURN_IF_NULL_OUT(message);
    *message = nullptr;
    RETURN_HR_IF_NULL(E_POINTER, value);
    ComPtr<IGPValue> tested;
    RETURN_IF_FAILED(UnpackValue(value, tested.put()));
    if (!messageMaker_ && FAILED(OxCreateInstance(CLSID_GPCoreUtility, messageMaker_)))
        messageMaker_.reset();
    RETURN_HR_IF_NULL(E_UNEXPECTED, messageMaker_);

    const auto number = QueryAs<IGPDouble>(tested.get());
    const auto whole = QueryAs<IGPLong>(tested.get());
    const auto distance = QueryAs<IGPLinearUnit>(tested.get());
    LONG code = 0;
    VARIANT_BOOL empty = VARIANT_FALSE;
    if (!number && !whole && !distance) {
        code = kNotANumberKindMessage;
    } else if (SUCCEEDED(tested->IsEmpty(&empty)) && empty) {
        code = allowEmpty_ ? 0 : kEmptyNotAllowedMessage;
    } else {
        double read = 0.0;
        if (number) {
            RETURN_IF_FAILED(number->get_Value(&read));
        } else if (whole) {
            LONG integer = 0;
            RETURN_IF_FAILED(whole->get_Value(&integer));
            read = static_cast<double>(integer);
        } else {
            // A distance is judged by its number, whatever its unit.
            RETURN_IF_FAILED(distance->get_Value(&read));
        }
        code = TestNumber(read);
    }
    return messageMaker_->MakeDomainMessage(code == 0 ? S_OK : E_FAIL, code, message);
}

HRESULT GPNumericDomain::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_IF_FAILED(WriteStreamVersion(stream, kVersion));
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, allowEmpty_)));
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, lowLimit_)));
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, lowInclusive_)));
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, highInclusive_)));
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, highLimit_)));
    Saved(clearDirty);
    return S_OK;
}

HRESULT GPNumericDomain::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, kVersion, version));
    // Each member is read into place; a short stream keeps those read.
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, allowEmpty_)));
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, lowLimit_)));
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, lowInclusive_)));
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, highInclusive_)));
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, highLimit_)));
    changed_ = false;
    return S_OK;
}

HRESULT GPNumericDomain::Serialize(IXMLSerializeData* data)
{
    RETURN_IF_FAILED(SetDomainXmlType(data, Identity));
    RETURN_IF_FAILED(XmlWriteBool(data, kAllowEmptyElement, allowEmpty_));
    RETURN_IF_FAILED(XmlWriteDouble(data, kLowLimitElement, lowLimit_));
    RETURN_IF_FAILED(XmlWriteBool(data, kInclusiveElement, lowInclusive_));
    RETURN_IF_FAILED(XmlWriteBool(data, kAllowHighLimitElement, lowInclusive_));
    RETURN_IF_FAILED(XmlWriteDouble(data, kHighLimitElement, highLimit_));
    return XmlWriteBool(data, kHighInclusiveElement, highInclusive_);
}

HRESULT GPNumericDomain::Deserialize(IXMLSerializeData* data)
{
    RETURN_IF_NULL_OUT(data);
    SetChanged();
    // The first element that is absent or unreadable ends the reading; the
    // members read before it keep their new values.
    RETURN_HR_IF(E_FAIL, XmlReadBool(data, kAllowEmptyElement, allowEmpty_) != S_OK);
    RETURN_HR_IF(E_FAIL, XmlReadDouble(data, kLowLimitElement, lowLimit_) != S_OK);
    RETURN_HR_IF(E_FAIL, XmlReadBool(data, kInclusiveElement, lowInclusive_) != S_OK);
    RETURN_HR_IF(E_FAIL, XmlReadBool(data, kAllowHighLimitElement, lowInclusive_) != S_OK);
    RETURN_HR_IF(E_FAIL, XmlReadDouble(data, kHighLimitElement, highLimit_) != S_OK);
    VARIANT_BOOL highInclusive = VARIANT_FALSE;
    RETURN_HR_IF(E_FAIL, FAILED(XmlReadBool(data, kHighInclusiveElement, highInclusive)));
    highInclusive_ = highInclusive;
    return S_OK;
}

HRESULT GPNumericDomain::Assign(IClone* source)
{
    ComPtr<IGPNumericDomain> other;
    RETURN_IF_FAILED(AssignSource(source, other));
    VARIANT_BOOL allowEmpty = VARIANT_FALSE;
    double lowLimit = 0.0;
    VARIANT_BOOL lowInclusive = VARIANT_FALSE;
    VARIANT_BOOL highInclusive = VARIANT_FALSE;
    double highLimit = 0.0;
    RETURN_IF_FAILED(other->get_AllowEmpty(&allowEmpty));
    RETURN_IF_FAILED(other->get_LowLimit(&lowLimit));
    RETURN_IF_FAILED(other->get_LowInclusive(&lowInclusive));
    RETURN_IF_FAILED(other->GetHighLimit(&highInclusive, &highLimit));
    allowEmpty_ = allowEmpty;
    lowLimit_ = lowLimit;
    lowInclusive_ = lowInclusive;
    highInclusive_ = highInclusive;
    highLimit_ = highLimit;
    SetChanged();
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
    if (FAILED(domain->get_AllowEmpty(&allowEmpty)) || FAILED(domain->get_LowLimit(&lowLimit)) ||
        FAILED(domain->get_LowInclusive(&lowInclusive)) || FAILED(domain->GetHighLimit(&highInclusive, &highLimit)))
        return S_OK;
    const bool same = allowEmpty == allowEmpty_ && SameLimit(lowLimit, lowLimit_) && lowInclusive == lowInclusive_ &&
                      highInclusive == highInclusive_ && SameLimit(highLimit, highLimit_);
    *equal = same ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

} // namespace kavo
