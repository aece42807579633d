// The travel-mode domain, which narrows a travel mode parameter to modes of
// listed unit types (other, time, distance), and the travel-mode choice
// list, which offers the travel modes of the network dataset behind the
// first dependency value.
#pragma once

#include "domains/ChoiceList.h"
#include "domains/DomainPattern.h"
#include "domains/EnumerationList.h"
#include "elemfound/DocumentVersionSupport.h"
#include "toolrunner/GPChoiceList.h"
#include "veltraxis/INetworkDomains.h"

namespace kavo {

// The messages (type 100, no argument): the value is no travel mode; the
// mode's unit type is not listed.
inline constexpr LONG kUnitTypeNotAllowedMessage = 3069;
inline constexpr LONG kNotATravelModeMessage = 3070;

class GPNetworkTravelModeDomain final : public Domain,
                                        public IGPNetworkTravelModeDomain,
                                        public IDocumentVersionSupport {
    KAVO_DOMAIN_INTERFACES(GPNetworkTravelModeDomain, IGPNetworkTravelModeDomain, IDocumentVersionSupport)

    EnumerationList types_{changed_};

public:
    static constexpr ClassIdentity Identity{&CLSID_GPNetworkTravelModeDomain, L"GPNetworkTravelModeDomain"};
    explicit GPNetworkTravelModeDomain(IUnknown* outer) : Domain(outer, CLSID_GPNetworkTravelModeDomain) {}

    HRESULT get_UnitTypeCount(LONG* count) override { return types_.get_Count(count); }
    HRESULT get_UnitType(LONG index, LONG* unitType) override { return types_.get_Item(index, unitType); }
    HRESULT AddUnitType(LONG unitType) override { return types_.Add(unitType); }
    // Every occurrence goes (a loaded list may hold one twice).
    HRESULT RemoveUnitType(LONG unitType) override;

    // A travel mode of a listed unit type; an empty list takes none.
    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override;

    // Stream form: version 1, the count and the unit types, from document
    // version 205 of the newer line on; nothing before or for the older
    // line. XML form: "TypeArray" with the unit types' words when it has any.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // Copied through the own AddUnitType; equal with the same unit types in
    // the same order.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

    // Supported from document version 205; nothing stands in below.
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

private:
    ~GPNetworkTravelModeDomain() override = default;

    // The XML form's member list.
    static constexpr auto XmlForm();
};

class GPNetworkTravelModeChoiceList final : public ChoiceList<GPNetworkTravelModeChoiceList> {
    KAVO_INTERFACES(GPNetworkTravelModeChoiceList, IXMLSerialize, IClone, IPersistStream,
                    AnswerAs<IPersist, IPersistStream>, IGPChoiceList)
    KAVO_IDENTITY(&CLSID_GPNetworkTravelModeChoiceList, L"GPNetworkTravelModeChoiceList")

public:
    // Any stream version up to 1 is taken, read as signed.
    static constexpr bool kLoadsAnyOlderVersion = true;

    explicit GPNetworkTravelModeChoiceList(IUnknown* outer) noexcept : ChoiceList(outer) {}

    // The travel modes of the first dependency's network dataset as codes
    // named by the modes; with a travel-mode domain, only those it takes.
    // S_FALSE, and no list, without a dependency, a network dataset or modes.
    HRESULT GetChoices(IArray* dependencies, IGPDomain* domain, IGPCodedValueDomain** choices) override;

private:
    ~GPNetworkTravelModeChoiceList() override = default;
};

} // namespace kavo
