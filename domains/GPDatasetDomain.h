// The dataset domain: datasets of any kind narrowed by dataset type and by
// their versioning flags; the browse filters of the allowed types, and the
// datasets of a container that pass.
#pragma once

#include "domains/BrowseFilters.h"
#include "domains/DomainFlags.h"
#include "domains/ElementDomain.h"
#include "domains/EnumerationList.h"
#include "domains/TypeArrayXml.h"
#include "toolrunner/EnumNameConverter.h"
#include "veltraxis/IGPDataDomains.h"

struct IDEDataset4;

namespace kavo {

// The messages (type 100, no argument): the dataset fails the tests; the
// value is no dataset.
inline constexpr LONG kDatasetFilteredOutMessage = 808;
inline constexpr LONG kNotADatasetMessage = 809;

class GPDatasetDomain final : public ElementDomain, public IGPDatasetDomain, public SaveFiltersAsOpen {
    KAVO_DOMAIN_INTERFACES(GPDatasetDomain, IGPDatasetDomain, IGxFilterInfo)

    // Empty: every type. No type is held twice.
    EnumerationList types_{changed_};
    VARIANT_BOOL filterVersioned_ = VARIANT_FALSE;
    VARIANT_BOOL filterVersionedType_ = VARIANT_FALSE;
    VARIANT_BOOL filterCanVersion_ = VARIANT_FALSE;
    VARIANT_BOOL filterCanVersionType_ = VARIANT_FALSE;

public:
    static constexpr ClassIdentity Identity{&CLSID_GPDatasetDomain, L"GPDatasetDomain"};

    // The types, named in XML by the platform's names of dataset types.
    static constexpr auto Types()
    {
        using Face = IGPDatasetDomain;
        return std::tuple{
            ListOf(&GPDatasetDomain::types_, &Face::get_DatasetTypeCount, &Face::get_DatasetType)
                .InXml(kTypeArrayElement,
                       NamesBy<CLSID_EnumNameConverter, &IEnumNameConverter::DatasetTypeName,
                               &IEnumNameConverter::DatasetTypeFromName>(),
                       Unnamed::LeftOut, OtherArray::Passed)};
    }
    // The four flags, in their stream order, after the types; in XML each
    // pair only while its filter is on, and reading, a flag left out keeps
    // its value.
    static constexpr auto Flags()
    {
        using Face = IGPDatasetDomain;
        using Self = GPDatasetDomain;
        return std::tuple{
            FlagMember(L"FilterVersioned", &Self::filterVersioned_, &Face::get_FilterVersioned)
                .XmlWhen(&Self::filterVersioned_),
            FlagMember(L"FilterVersionedType", &Self::filterVersionedType_, &Face::get_FilterVersionedType)
                .XmlWhen(&Self::filterVersioned_),
            FlagMember(L"FilterCanVersion", &Self::filterCanVersion_, &Face::get_FilterCanVersion)
                .XmlWhen(&Self::filterCanVersion_),
            FlagMember(L"FilterCanVersionType", &Self::filterCanVersionType_, &Face::get_FilterCanVersionType)
                .XmlWhen(&Self::filterCanVersion_),
        };
    }
    // Every form: the type list, then the flags.
    static constexpr auto Members() { return std::tuple_cat(Types(), Flags()); }
    explicit GPDatasetDomain(IUnknown* outer) : ElementDomain(outer, CLSID_GPDatasetDomain) {}

    // IGPDatasetDomain
    HRESULT get_DatasetTypeCount(LONG* count) override { return types_.get_Count(count); }
    HRESULT get_DatasetType(LONG index, LONG* type) override { return types_.get_Item(index, type); }
    HRESULT AddType(LONG type) override { return types_.Add(type); }
    HRESULT RemoveType(LONG type) override { return types_.Remove(type); }
    HRESULT GetValidDatasets(IGPValue* value, IArray** datasets) override;
    HRESULT SetFilterVersioned(VARIANT_BOOL filterVersioned, VARIANT_BOOL versionedType) override;
    HRESULT get_FilterVersioned(VARIANT_BOOL* filterVersioned) override;
    HRESULT get_FilterVersionedType(VARIANT_BOOL* versionedType) override;
    HRESULT SetFilterCanVersion(VARIANT_BOOL filterCanVersion, VARIANT_BOOL canVersionType) override;
    HRESULT get_FilterCanVersion(VARIANT_BOOL* filterCanVersion) override;
    HRESULT get_FilterCanVersionType(VARIANT_BOOL* canVersionType) override;

    // IGxFilterInfo: one filter per allowed type that has one, in list
    // order; the array is handed out even empty.
    HRESULT get_OpenGxObjectFilters(IArray** filters) override;

    // IGPDomain: the value's dataset element (the value itself, or the
    // element of the layer it stands for) must pass: a type of 0 or one in
    // the list, then the can-version and versioned filters. A feature layer
    // without one passes untested.
    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override;

    // Stream form: version 1, the types, then FilterVersioned,
    // FilterVersionedType, FilterCanVersion and FilterCanVersionType.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // XML form: type "GPDatasetDomain"; "TypeArray" (with types); each flag
    // pair only when its filter is on. Reading keeps repeated types, as the
    // stream does, and gives a pair left out its defaults.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // The list copied entry by entry and the four flags; equal when the
    // lists hold the same types as often and the flags agree.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPDatasetDomain() override = default;

    bool Passes(IDEDataset4* dataset) const noexcept;
};

} // namespace kavo
