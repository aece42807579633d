// The composite domain: an ordered list of member domains; the first member
// that accepts a value settles the check, and when none does the caller gets
// all their messages together. It also gathers its members' browse filters.
#pragma once

#include "domains/BrowseFilters.h"
#include "domains/DomainPattern.h"
#include "server/InterfaceArray.h"
#include "veltraxis/IGPCompositeDomain.h"

namespace kavo {

class GPCompositeDomain final : public Domain, public IGPCompositeDomain, public SaveFiltersAsOpen {
    KAVO_INTERFACES(GPCompositeDomain, IGPCompositeDomain, IGPDomain, IXMLSerialize, IClone, IPersistStream,
                    AnswerAs<IPersist, IPersistStream>, IGxFilterInfo)

    // One reference per member; an empty entry is null.
    InterfaceArray<IGPDomain> members_;

public:
    static constexpr ClassIdentity Identity{&CLSID_GPCompositeDomain, L"GPCompositeDomain"};
    explicit GPCompositeDomain(IUnknown* outer) : Domain(outer, CLSID_GPCompositeDomain) {}

    // IGPCompositeDomain: every change marks the domain changed.
    HRESULT get_DomainCount(LONG* count) override;
    HRESULT get_Domain(LONG index, IGPDomain** domain) override;
    HRESULT AddDomain(IGPDomain* domain) override;
    HRESULT RemoveDomain(LONG index) override;
    HRESULT ReplaceDomain(LONG index, IGPDomain* domain) override;

    // IGxFilterInfo: each member's filters in order, "filter_datatype" for a
    // member without any; null without members.
    HRESULT get_OpenGxObjectFilters(IArray** filters) override;

    // IGPDomain: S_OK, with the message of the first member that reports no
    // problem, else the list of every member's message; a member's failure
    // is passed on with no message.
    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override;

    // Stream form, version 1: the count, then the members as objects.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // XML form: type "GPCompositeDomain"; with members, the array
    // "GPDomainArray" of "GPDomain" items.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone: Assign copies each member (an empty entry for one that cannot
    // be copied); IsEqual compares the counts and every entry.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPCompositeDomain() override = default;

    void RemoveAllDomains() noexcept;
};

} // namespace kavo
