// The coverage domains: a coverage feature class of allowed types,
// optionally only with a given topology state; and a coverage that, when
// the domain holds a feature class domain, has at least one feature class
// that domain accepts.
#pragma once

#include "domains/BrowseFilters.h"
#include "domains/DomainFlags.h"
#include "domains/DomainPattern.h"
#include "domains/EnumerationList.h"
#include "domains/TypeArrayXml.h"
#include "elemfound/InfoNameConverter.h"
#include "veltraxis/IGPCoverageDomains.h"

struct IDECoverageFeatureClass;

namespace kavo {

// No feature class of the coverage passes; not a coverage; a feature class
// that fails the filter; not a coverage feature class.
inline constexpr LONG kNoFeatureClassPassesMessage = 803;
inline constexpr LONG kNotACoverageMessage = 804;
inline constexpr LONG kFeatureClassFilteredOutMessage = 805;
inline constexpr LONG kNotACoverageFeatureClassMessage = 806;

class GPCoverageFeatureClassDomain final : public Domain, public IGPCoverageFeatureClassDomain {
    KAVO_DOMAIN_INTERFACES(GPCoverageFeatureClassDomain, IGPCoverageFeatureClassDomain)

    static constexpr LONG kDefaultTopologyType = 2;

    // Empty: every type. No type is held twice.
    EnumerationList types_{changed_};
    VARIANT_BOOL filterTopology_ = VARIANT_FALSE;
    LONG filterTopologyType_ = kDefaultTopologyType;

public:
    static constexpr ClassIdentity Identity{&CLSID_GPCoverageFeatureClassDomain, L"GPCoverageFeatureClassDomain"};
    explicit GPCoverageFeatureClassDomain(IUnknown* outer) : Domain(outer, CLSID_GPCoverageFeatureClassDomain) {}

    // The types (each held once), named in XML by the platform's names of
    // coverage feature class types.
    static constexpr auto Types()
    {
        using Face = IGPCoverageFeatureClassDomain;
        return std::tuple{
            ListOf(&GPCoverageFeatureClassDomain::types_, &Face::get_FeatureClassTypeCount,
                   &Face::get_FeatureClassType)
                .Reading(EnumerationList::Repeats::ReadOnce)
                .CopiedBy(ListRule::EachOnce)
                .InXml(kTypeArrayElement,
                       NamesBy<CLSID_InfoNameConverter, &IInfoNameConverter::CoverageFeatureClassTypeName,
                               &IInfoNameConverter::CoverageFeatureClassTypeFromName>(),
                       Unnamed::LeftOut, OtherArray::Passed)};
    }
    // The stream form, copy and comparison: the types, then from version 2
    // the topology filter and its type (whose XML form, a double, stays the
    // class's).
    static constexpr auto Members()
    {
        using Face = IGPCoverageFeatureClassDomain;
        using Self = GPCoverageFeatureClassDomain;
        return std::tuple_cat(Types(), std::tuple{
            FlagMember(L"FilterTopology", &Self::filterTopology_, &Face::get_FilterTopology).From(2),
            MemberOf(L"FilterTopologyType", &Self::filterTopologyType_, &Face::get_FilterTopologyType).From(2),
        });
    }

    // IGPCoverageFeatureClassDomain
    HRESULT get_FeatureClassTypeCount(LONG* count) override { return types_.get_Count(count); }
    HRESULT get_FeatureClassType(LONG index, LONG* type) override { return types_.get_Item(index, type); }
    HRESULT AddFeatureClassType(LONG type) override { return types_.Add(type); }
    HRESULT RemoveFeatureClassType(LONG type) override { return types_.Remove(type); }
    HRESULT GetFeatureClasses(IGPValue* value, IArray** featureClasses) override;
    HRESULT SetFilterTopology(VARIANT_BOOL filter, LONG type) override;
    HRESULT get_FilterTopology(VARIANT_BOOL* filter) override;
    HRESULT get_FilterTopologyType(LONG* type) override;

    // IGPDomain: S_FALSE with 806 for a value that is no coverage feature
    // class, 805 for one that fails the filter.
    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override;

    // Stream form (version 2; 1 is read too, without the topology pair).
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // XML form: type "GPCoverageFeatureClassDomain"; "TypeArray" (with
    // types) and, when filtering, "FilterTopology" and "FilterTopologyType"
    // (a number). Reading starts from the defaults.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPCoverageFeatureClassDomain() override = default;

    void SetDefaults() noexcept;
    bool PassesFilter(IDECoverageFeatureClass* featureClass) const noexcept;
};

class GPCoverageDomain final : public Domain, public IGPCoverageDomain, public SaveFiltersAsOpen {
    KAVO_DOMAIN_INTERFACES(GPCoverageDomain, IGPCoverageDomain, IGxFilterInfo)

    ComPtr<IGPCoverageFeatureClassDomain> featureClassDomain_;

public:
    static constexpr ClassIdentity Identity{&CLSID_GPCoverageDomain, L"GPCoverageDomain"};
    explicit GPCoverageDomain(IUnknown* outer) noexcept : Domain(outer, CLSID_GPCoverageDomain) {}

    // IGPCoverageDomain
    HRESULT get_FeatureClassDomain(IGPCoverageFeatureClassDomain** domain) override;
    HRESULT putref_FeatureClassDomain(IGPCoverageFeatureClassDomain* domain) override;

    // IGPDomain: S_FALSE with 804 for a value that is no coverage, 803 for a
    // coverage none of whose feature classes the held domain accepts.
    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override;

    // IGxFilterInfo: one browse filter object, named by the coverage data
    // type, that shows what this domain accepts.
    HRESULT get_OpenGxObjectFilters(IArray** filters) override;

    // Stream form (version 1): the held domain as an object, which only the
    // feature class domain's class may be. XML form: type
    // "GPCoverageDomain" and the held domain's element.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPCoverageDomain() override = default;
};

} // namespace kavo
