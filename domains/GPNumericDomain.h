// The numeric domain: limits a double, a long or a linear distance to an
// interval whose ends are each inclusive or exclusive, and says whether an
// empty value passes. Its check's message is made by the geoprocessing
// platform's support object.
#pragma once

#include "domains/DomainPattern.h"
#include "toolrunner/GPCoreUtility.h"
#include "veltraxis/IGPNumericDomain.h"

#include <limits>

namespace kavo {

// The messages of the check.
inline constexpr LONG kNotANumberKindMessage = 891;
inline constexpr LONG kOutsideLimitsMessage = 892;
inline constexpr LONG kEmptyNotAllowedMessage = 893;

class GPNumericDomain final : public Domain, public IGPNumericDomain {
    KAVO_DOMAIN_INTERFACES(GPNumericDomain, IGPNumericDomain)

    VARIANT_BOOL allowEmpty_ = VARIANT_TRUE;
    double lowLimit_ = 0.0;
    VARIANT_BOOL lowInclusive_ = VARIANT_FALSE;
    VARIANT_BOOL highInclusive_ = VARIANT_FALSE;
    double highLimit_ = std::numeric_limits<double>::max();
    // Makes the check's message; created with the domain, or on the first
    // check when it could not be then.
    ComPtr<IGPCoreUtility> messageMaker_;

public:
    static constexpr ClassIdentity Identity{&CLSID_GPNumericDomain, L"GPNumericDomain"};
    explicit GPNumericDomain(IUnknown* outer);

    // The stream form, version 1, in its order; the high pair is handed out
    // together, and copied by the class itself.
    static constexpr auto Members()
    {
        using Face = IGPNumericDomain;
        return std::tuple{
            MemberOf(L"AllowEmpty", &GPNumericDomain::allowEmpty_, &Face::get_AllowEmpty),
            MemberOf(L"LowLimit", &GPNumericDomain::lowLimit_, &Face::get_LowLimit),
            MemberOf(L"Inclusive", &GPNumericDomain::lowInclusive_, &Face::get_LowInclusive),
            StoredMember(L"HighInclusive", &GPNumericDomain::highInclusive_),
            StoredMember(L"HighLimit", &GPNumericDomain::highLimit_),
        };
    }
    // The XML form: the low flag is written twice, as "Inclusive" and
    // "AllowHighLimit", as older readers expect; "HighInclusive" comes last
    // and is absent in older documents (false then).
    static constexpr auto XmlMembers()
    {
        return std::tuple{
            StoredMember(L"AllowEmpty", &GPNumericDomain::allowEmpty_),
            StoredMember(L"LowLimit", &GPNumericDomain::lowLimit_),
            StoredMember(L"Inclusive", &GPNumericDomain::lowInclusive_),
            StoredMember(L"AllowHighLimit", &GPNumericDomain::lowInclusive_),
            StoredMember(L"HighLimit", &GPNumericDomain::highLimit_),
            StoredMember(L"HighInclusive", &GPNumericDomain::highInclusive_).WhenAbsent(XmlAbsent::Empties),
        };
    }

    // IGPNumericDomain: the puts store without testing against the other
    // members, and mark the domain changed.
    HRESULT put_AllowEmpty(VARIANT_BOOL allow) override { return Put(allowEmpty_, allow); }
    HRESULT get_AllowEmpty(VARIANT_BOOL* allow) override { return members::HandOut(allowEmpty_, allow); }
    HRESULT put_LowLimit(double limit) override { return Put(lowLimit_, limit); }
    HRESULT get_LowLimit(double* limit) override { return members::HandOut(lowLimit_, limit); }
    HRESULT put_LowInclusive(VARIANT_BOOL inclusive) override { return Put(lowInclusive_, inclusive); }
    HRESULT get_LowInclusive(VARIANT_BOOL* inclusive) override { return members::HandOut(lowInclusive_, inclusive); }
    HRESULT SetHighLimit(VARIANT_BOOL inclusive, double limit) override;
    HRESULT GetHighLimit(VARIANT_BOOL* inclusive, double* limit) override;

    // IGPDomain: the outcome (891 not a number kind, 892 outside the limits
    // or not a number, 893 empty) goes to the support object, whose answer
    // and message are the check's. E_UNEXPECTED, with no message, when there
    // is no support object.
    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override;

    // Stream form: a short stream keeps the members read before it ends.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // XML form: type "GPNumericDomain", then the XML list. The first element
    // absent (but "HighInclusive") or unreadable ends the reading; the
    // members read before it keep their new values.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone: every member is copied and compared; two NaN limits are equal.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPNumericDomain() override = default;

    template <class M>
    HRESULT Put(M& member, M value) noexcept
    {
        member = value;
        SetChanged();
        return S_OK;
    }
    // The code of the number's violation, or 0 when it lies inside.
    LONG TestNumber(double number) const noexcept;
};

} // namespace kavo
