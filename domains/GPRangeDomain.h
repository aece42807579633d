// The range domain: limits a value to a minimum and a maximum held as
// VARIANTs by the geodatabase core's range domain object, to which it
// passes its limits and the membership question; its own are the value's
// VARIANT, the persistence of the limits and message 854.
#pragma once

#include "domains/DomainPattern.h"
#include "storefound/IRangeDomain.h"

#include <string>

namespace kavo {

inline constexpr CLSID CLSID_GPRangeDomain = MakeGuid("{5B2241C0-A61C-11D5-931D-0080C71A3226}");

// The message of a value outside the range: the minimum, and the maximum
// with the value's unit.
inline constexpr LONG kOutsideRangeMessage = 854;

class GPRangeDomain final : public Domain, public IRangeDomain {
    KAVO_DOMAIN_INTERFACES(GPRangeDomain, IRangeDomain)

    // The range object with its limits and value type (3, doubles);
    // created with the domain.
    ComPtr<IRangeDomain> range_;

public:
    static constexpr ClassIdentity Identity{&CLSID_GPRangeDomain, L"GPRangeDomain"};
    explicit GPRangeDomain(IUnknown* outer);

    // IRangeDomain, passed on to the range object; the puts mark the domain
    // changed.
    HRESULT get_Min(VARIANT* min) override;
    HRESULT put_Min(VARIANT min) override;
    HRESULT get_Max(VARIANT* max) override;
    HRESULT put_Max(VARIANT max) override;

    // IGPDomain: S_FALSE with type 100 and code 1 (no text) for a value that
    // is no unit or variant value; S_FALSE with 854 for one outside.
    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override;

    // Stream form, version 1: the value type, then the two limits in the
    // VARIANT form. Loading changes nothing until all of it is read.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // XML form: type "GPRangeDomain", the VARIANTs "Min" and "Max" (the value
    // type is not written).
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone: the limits only. IsEqual answers E_NOINTERFACE for another kind
    // of object, S_FALSE for other limits.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPRangeDomain() override = default;

    ComPtr<IRangeDomainMembership> Membership() const noexcept;
    // The text of message 854 for the limits, the unit text after the
    // maximum.
    HRESULT RejectOutside(IGPMessageCode* code, std::wstring_view unit);
};

} // namespace kavo
