// The domain of a field info parameter: it admits field info values only
// and holds an optional coded-value domain for the tool's dialog, which
// takes no part in the check.
#pragma once

#include "domains/DomainPattern.h"
#include "veltraxis/IGPCodedValueDomain.h"
#include "veltraxis/IGPFieldInfoDomain.h"

namespace kavo {

// A value that is no field info.
inline constexpr LONG kNotAFieldInfoMessage = 813;

class GPFieldInfoDomain final : public Domain, public IGPFieldInfoDomain {
    KAVO_DOMAIN_INTERFACES(GPFieldInfoDomain, IGPFieldInfoDomain)

    ComPtr<IGPCodedValueDomain> codedValueDomain_;

public:
    static constexpr ClassIdentity Identity{&CLSID_GPFieldInfoDomain, L"GPFieldInfoDomain", nullptr,
                                            L"FieldInfoDomain"};
    explicit GPFieldInfoDomain(IUnknown* outer) noexcept : Domain(outer, CLSID_GPFieldInfoDomain) {}

    // IGPFieldInfoDomain
    HRESULT get_CodedValueDomain(IGPCodedValueDomain** domain) override;
    HRESULT putref_CodedValueDomain(IGPCodedValueDomain* domain) override;

    // IGPDomain: S_OK for a field info value, else S_FALSE with 813.
    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override;

    // Stream form (version 1): the coded-value domain in the object form
    // (the null identifier without one); only that class is read back.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // XML form: type "GPFieldInfoDomain"; the coded-value domain, when one
    // is held, as "GPCodedValueDomain". Reading without it holds none.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // A copy holds a copy of the source's coded-value domain, or none when
    // the source holds none.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPFieldInfoDomain() override = default;
};

} // namespace kavo
