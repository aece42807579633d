// The unit domain: judges linear, areal and time unit values through two
// other domains, one given the value's number expressed in the domain's own
// units and one given the value's unit (with the number 0). Its check
// always answers S_OK and reports through the message it hands out.
#pragma once

#include "domains/BrowseFilters.h"
#include "domains/DomainPattern.h"
#include "veltraxis/IGPUnitDomain.h"

namespace kavo {

class GPUnitDomain final : public Domain, public IGPUnitDomain, public SaveFiltersAsOpen {
    KAVO_DOMAIN_INTERFACES(GPUnitDomain, IGPUnitDomain, IGxFilterInfo)

    ComPtr<IGPDomain> valueDomain_;
    ComPtr<IGPDomain> unitsDomain_;
    LONG linearUnits_ = 0;
    LONG areaUnits_ = 0;
    LONG timeUnits_ = 0;

public:
    static constexpr ClassIdentity Identity{&CLSID_GPUnitDomain, L"GPUnitDomain"};
    explicit GPUnitDomain(IUnknown* outer) : Domain(outer, CLSID_GPUnitDomain) {}

    // IGPUnitDomain: every change marks the domain changed.
    HRESULT SetDomains(IGPDomain* valueDomain, IGPDomain* unitsDomain) override;
    HRESULT GetDomains(IGPDomain** valueDomain, IGPDomain** unitsDomain) override;
    HRESULT put_LinearUnits(LONG units) override;
    HRESULT get_LinearUnits(LONG* units) override;
    HRESULT put_AreaUnits(LONG units) override;
    HRESULT get_AreaUnits(LONG* units) override;
    HRESULT put_TimeUnits(LONG units) override;
    HRESULT get_TimeUnits(LONG* units) override;

    // IGxFilterInfo: no filters.
    HRESULT get_OpenGxObjectFilters(IArray** filters) override;

    // IGPDomain: S_OK; the message is the held domains' errors (a list of
    // both when both report one), else a new message that reports nothing.
    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override;

    // Stream form, version 1: the two domains as objects, then the three
    // unit codes.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // XML form: type "GPUnitDomain"; the array "GPDomainArray" of the two
    // domains, then three "Units" texts: linear, areal, time, read back in
    // that order.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone: Assign copies the held domains (E_FAIL, nothing changed, when
    // one cannot be copied).
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPUnitDomain() override = default;

    HRESULT PutUnits(LONG& member, LONG units) noexcept;
    // The value a held domain is given: a copy of a unit value with its
    // number in the domain's own units (or 0 for the units domain).
    HRESULT ValueForDomain(IGPValue* value, bool forUnits, ComPtr<IGPValue>& given) const;
    // The name of the time unit, as "Units" holds it.
    HRESULT TimeUnitsText(std::wstring& text) const;
};

} // namespace kavo
