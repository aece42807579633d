// The INFO item domain: an item of an INFO table that passes a filter
// (allowed item types, optionally only indexed or only non-indexed items,
// whether redefined and pseudo items may be used); it lists the passing
// items of a table, or of the table of a coverage's feature class. And its
// choice list, which offers those items as a coded-value domain.
#pragma once

#include "domains/ChoiceList.h"
#include "domains/DomainFlags.h"
#include "domains/DomainPattern.h"
#include "domains/EnumerationList.h"
#include "domains/TypeArrayXml.h"
#include "elemfound/InfoNameConverter.h"
#include "toolrunner/GPChoiceList.h"
#include "veltraxis/IGPDramiqItemDomain.h"

struct IDEInfoItem;
struct IDEInfoTable;

namespace kavo {

// An item that fails the filter; a value that is no INFO item.
inline constexpr LONG kItemFilteredOutMessage = 796;
inline constexpr LONG kNotAnItemMessage = 797;

class GPDramiqItemDomain final : public Domain, public IGPDramiqItemDomain {
    KAVO_DOMAIN_INTERFACES(GPDramiqItemDomain, IGPDramiqItemDomain)

    static constexpr LONG kDefaultCoverageFeatureClassType = 1;

    // Empty: every type. No type is held twice.
    EnumerationList itemTypes_{changed_};
    LONG coverageFeatureClassType_ = kDefaultCoverageFeatureClassType;
    VARIANT_BOOL filterIndex_ = VARIANT_FALSE;
    VARIANT_BOOL filterIndexType_ = VARIANT_FALSE;
    VARIANT_BOOL showRedefined_ = VARIANT_TRUE;
    VARIANT_BOOL showPseudo_ = VARIANT_TRUE;

public:
    static constexpr ClassIdentity Identity{&CLSID_GPDramiqItemDomain, L"GPDramiqItemDomain"};
    explicit GPDramiqItemDomain(IUnknown* outer) : Domain(outer, CLSID_GPDramiqItemDomain) {}

    // The types (each held once), named in XML by the platform's names of
    // item types.
    static constexpr auto Types()
    {
        using Face = IGPDramiqItemDomain;
        return std::tuple{
            ListOf(&GPDramiqItemDomain::itemTypes_, &Face::get_ItemTypeCount, &Face::get_ItemType)
                .Reading(EnumerationList::Repeats::ReadOnce)
                .CopiedBy(ListRule::EachOnce)
                .InXml(kTypeArrayElement,
                       NamesBy<CLSID_InfoNameConverter, &IInfoNameConverter::ItemTypeName,
                               &IInfoNameConverter::ItemTypeFromName>(),
                       Unnamed::LeftOut, OtherArray::Passed)};
    }
    // The four flags; in XML the index pair only while its filter is on, the
    // two showing flags only while off.
    static constexpr auto Flags()
    {
        using Face = IGPDramiqItemDomain;
        using Self = GPDramiqItemDomain;
        return std::tuple{
            FlagMember(L"FilterIndex", &Self::filterIndex_, &Face::get_FilterIndex).XmlWhen(&Self::filterIndex_),
            FlagMember(L"FilterIndexType", &Self::filterIndexType_, &Face::get_FilterIndexType)
                .XmlWhen(&Self::filterIndex_),
            FlagMember(L"ShowRedefined", &Self::showRedefined_, &Face::get_ShowRedefined)
                .XmlWhen(&Self::showRedefined_, false),
            FlagMember(L"ShowPseudo", &Self::showPseudo_, &Face::get_ShowPseudo).XmlWhen(&Self::showPseudo_, false),
        };
    }
    // The stream form, copy and comparison: the types, the coverage feature
    // class type (named in XML by the class itself) and the four flags.
    static constexpr auto Members()
    {
        return std::tuple_cat(Types(),
                              std::tuple{MemberOf(nullptr, &GPDramiqItemDomain::coverageFeatureClassType_,
                                                  &IGPDramiqItemDomain::get_CoverageFeatureClassType)},
                              Flags());
    }

    // IGPDramiqItemDomain
    HRESULT get_ItemTypeCount(LONG* count) override { return itemTypes_.get_Count(count); }
    HRESULT get_ItemType(LONG index, LONG* type) override { return itemTypes_.get_Item(index, type); }
    HRESULT AddItemType(LONG type) override { return itemTypes_.Add(type); }
    HRESULT RemoveItemType(LONG type) override { return itemTypes_.Remove(type); }
    HRESULT GetItems(IGPValue* value, IArray** items) override;
    HRESULT get_CoverageFeatureClassType(LONG* type) override;
    HRESULT put_CoverageFeatureClassType(LONG type) override;
    HRESULT SetFilterIndex(VARIANT_BOOL filter, VARIANT_BOOL type) override;
    HRESULT get_FilterIndex(VARIANT_BOOL* filter) override;
    HRESULT get_FilterIndexType(VARIANT_BOOL* type) override;
    HRESULT get_ShowRedefined(VARIANT_BOOL* show) override;
    HRESULT put_ShowRedefined(VARIANT_BOOL show) override;
    HRESULT get_ShowPseudo(VARIANT_BOOL* show) override;
    HRESULT put_ShowPseudo(VARIANT_BOOL show) override;

    // IGPDomain: S_FALSE with 797 for a value that is no INFO item, 796 for
    // one that fails the filter.
    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override;

    // Stream form (version 1): the types, the coverage feature class type
    // and the four flags.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // XML form: type "GPDramiqItemDomain"; "TypeArray" (with types),
    // "CoverageFeatureClassType" (by name), the index pair (when
    // filtering) and the two show flags (when false). Reading starts from
    // the defaults, so an absent member means its default.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPDramiqItemDomain() override = default;

    void SetDefaults() noexcept;
    bool PassesItemFilter(IDEInfoItem* item) const noexcept;
    // The passing items of a table in a new array; none when none passes.
    HRESULT ListItems(IDEInfoTable* table, IArray** items) const noexcept;
};

// The INFO table a value stands for: the value itself when it is one, else
// the table of the value's first coverage feature class of the given type
// (none when it has none). A failure to read the children is passed on.
HRESULT InfoTableOf(IUnknown* value, LONG coverageFeatureClassType, ComPtr<IDEInfoTable>& table) noexcept;

class GPDramiqItemChoiceList final : public ChoiceList<GPDramiqItemChoiceList> {
    KAVO_INTERFACES(GPDramiqItemChoiceList, IGPChoiceList, IXMLSerialize, IClone, IPersistStream,
                    AnswerAs<IPersist, IPersistStream>)
    KAVO_IDENTITY(&CLSID_GPDramiqItemChoiceList, L"GPDramiqItemChoiceList")

public:
    explicit GPDramiqItemChoiceList(IUnknown* outer) noexcept : ChoiceList(outer) {}

    // IGPChoiceList: the items of the table that the first dependency value
    // stands for, as codes named by the items; with a domain, only those it
    // accepts. S_FALSE without a dependency value.
    HRESULT GetChoices(IArray* dependencies, IGPDomain* domain, IGPCodedValueDomain** choices) override;

private:
    ~GPDramiqItemChoiceList() override = default;
};

} // namespace kavo
