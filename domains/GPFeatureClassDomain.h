// The feature class domain: feature classes and feature layers narrowed by
// geometry type, feature type, spatial index, Z and M values; the browse
// filters of the allowed geometry types, and the feature classes of a
// container that pass.
#pragma once

#include "domains/BrowseFilters.h"
#include "domains/DomainFlags.h"
#include "domains/ElementDomain.h"
#include "domains/EnumerationList.h"
#include "domains/TypeArrayXml.h"
#include "elemfound/DocumentVersionSupport.h"
#include "toolrunner/EnumNameConverter.h"
#include "veltraxis/IGPDataDomains.h"

#include <string>

struct IDEFeatureClass;

namespace kavo {

// The messages (type 100): no feature class (or a raster catalog); the
// spatial index, M or Z flag differs; the geometry or feature type is not
// allowed (with the allowed types' words joined by " | ").
inline constexpr LONG kNotAFeatureClassMessage = 811;
inline constexpr LONG kSpatialIndexMessage = 3914;
inline constexpr LONG kHasMsMessage = 3915;
inline constexpr LONG kHasZsMessage = 3916;
inline constexpr LONG kGeometryTypeMessage = 3917;
inline constexpr LONG kFeatureTypeMessage = 3918;

class GPFeatureClassDomain final : public ElementDomain,
                                   public IGPFeatureClassDomain2,
                                   public IDocumentVersionSupport,
                                   public SaveFiltersAsOpen {
    KAVO_DOMAIN_INTERFACES(GPFeatureClassDomain, IGPFeatureClassDomain2,
                           ::kavo::AnswerAs<IGPFeatureClassDomain, IGPFeatureClassDomain2>, IDocumentVersionSupport,
                           IGxFilterInfo)

    // Each list empty: every type. No type is held twice.
    EnumerationList geometryTypes_{changed_};
    EnumerationList featureTypes_{changed_};
    EnumerationList dataStoreTypes_{changed_};
    VARIANT_BOOL filterIndex_ = VARIANT_FALSE;
    VARIANT_BOOL filterIndexType_ = VARIANT_FALSE;
    VARIANT_BOOL filterHasMs_ = VARIANT_FALSE;
    VARIANT_BOOL includeHasMs_ = VARIANT_FALSE;
    VARIANT_BOOL filterHasZs_ = VARIANT_FALSE;
    VARIANT_BOOL includeHasZs_ = VARIANT_FALSE;

public:
    static constexpr ClassIdentity Identity{&CLSID_GPFeatureClassDomain, L"GPFeatureClassDomain"};
    explicit GPFeatureClassDomain(IUnknown* outer) : ElementDomain(outer, CLSID_GPFeatureClassDomain) {}

    // The flags in their stream order: the index pair after the geometry
    // types, then from version 2 the M and Z pairs. Each pair list is read
    // after its members go back to off, so a failure in the first leaves
    // the second as it was; reading the XML form, a flag left out is off.
    static constexpr auto IndexFlags()
    {
        using Face = IGPFeatureClassDomain;
        using Self = GPFeatureClassDomain;
        return std::tuple{
            FlagMember(L"FilterIndex", &Self::filterIndex_, &Face::get_FilterIndex).XmlWhen(&Self::filterIndex_),
            FlagMember(L"FilterIndexType", &Self::filterIndexType_, &Face::get_FilterIndexType)
                .XmlWhen(&Self::filterIndex_),
        };
    }
    static constexpr auto MeasureFlags()
    {
        using Face = IGPFeatureClassDomain;
        using Self = GPFeatureClassDomain;
        return std::tuple{
            FlagMember(L"FilterHasMs", &Self::filterHasMs_, &Face::get_FilterHasMs).From(2).XmlWhen(&Self::filterHasMs_),
            FlagMember(L"IncludeHasMs", &Self::includeHasMs_, &Face::get_IncludeHasMs)
                .From(2)
                .XmlWhen(&Self::filterHasMs_),
            FlagMember(L"FilterHasZs", &Self::filterHasZs_, &Face::get_FilterHasZs).From(2).XmlWhen(&Self::filterHasZs_),
            FlagMember(L"IncludeHasZs", &Self::includeHasZs_, &Face::get_IncludeHasZs)
                .From(2)
                .XmlWhen(&Self::filterHasZs_),
        };
    }
    // The type lists: the geometry types first in the stream form, the
    // feature types from version 3 and the data store types from version 4
    // last. In XML the geometry and feature types by the platform's names
    // of them; the data store types' XML form stays the class's.
    static constexpr auto GeometryTypes()
    {
        using Face = IGPFeatureClassDomain;
        return std::tuple{
            ListOf(&GPFeatureClassDomain::geometryTypes_, &Face::get_GeometryTypeCount, &Face::get_GeometryType)
                .InXml(kTypeArrayElement,
                       NamesBy<CLSID_EnumNameConverter, &IEnumNameConverter::GeometryTypeName,
                               &IEnumNameConverter::GeometryTypeFromName>(),
                       Unnamed::LeftOut, OtherArray::Passed)};
    }
    static constexpr auto LaterTypes()
    {
        using Face = IGPFeatureClassDomain2;
        using Self = GPFeatureClassDomain;
        return std::tuple{
            ListOf(&Self::featureTypes_, &Face::get_FeatureTypeCount, &Face::get_FeatureType)
                .From(3)
                .InXml(L"FeatureTypeArray",
                       NamesBy<CLSID_EnumNameConverter, &IEnumNameConverter::FeatureTypeName,
                               &IEnumNameConverter::FeatureTypeFromName>(),
                       Unnamed::LeftOut, OtherArray::Passed),
            ListOf(&Self::dataStoreTypes_, &Face::get_DataStoreTypeCount, &Face::get_DataStoreType).From(4),
        };
    }
    // The stream form in its order; the copy and the comparison take the
    // lists first, then the flags.
    static constexpr auto StreamMembers()
    {
        return std::tuple_cat(GeometryTypes(), IndexFlags(), MeasureFlags(), LaterTypes());
    }
    static constexpr auto Members() { return std::tuple_cat(GeometryTypes(), LaterTypes(), IndexFlags(), MeasureFlags()); }

    // IGPFeatureClassDomain
    HRESULT get_GeometryTypeCount(LONG* count) override { return geometryTypes_.get_Count(count); }
    HRESULT get_GeometryType(LONG index, LONG* type) override { return geometryTypes_.get_Item(index, type); }
    HRESULT AddGeometryType(LONG type) override { return geometryTypes_.Add(type); }
    HRESULT RemoveGeometryType(LONG type) override { return geometryTypes_.Remove(type); }
    HRESULT GetValidFeatureClasses(IGPValue* value, IArray** featureClasses) override;
    HRESULT SetFilterIndex(VARIANT_BOOL filterIndex, VARIANT_BOOL indexType) override;
    HRESULT get_FilterIndex(VARIANT_BOOL* filterIndex) override;
    HRESULT get_FilterIndexType(VARIANT_BOOL* indexType) override;
    HRESULT SetFilterHasMs(VARIANT_BOOL filterHasMs, VARIANT_BOOL includeHasMs) override;
    HRESULT get_FilterHasMs(VARIANT_BOOL* filterHasMs) override;
    HRESULT get_IncludeHasMs(VARIANT_BOOL* includeHasMs) override;
    HRESULT SetFilterHasZs(VARIANT_BOOL filterHasZs, VARIANT_BOOL includeHasZs) override;
    HRESULT get_FilterHasZs(VARIANT_BOOL* filterHasZs) override;
    HRESULT get_IncludeHasZs(VARIANT_BOOL* includeHasZs) override;
    HRESULT get_FeatureTypeCount(LONG* count) override { return featureTypes_.get_Count(count); }
    HRESULT get_FeatureType(LONG index, LONG* type) override { return featureTypes_.get_Item(index, type); }
    HRESULT AddFeatureType(LONG type) override { return featureTypes_.Add(type); }
    HRESULT RemoveFeatureType(LONG type) override { return featureTypes_.Remove(type); }

    // IGPFeatureClassDomain2
    HRESULT get_DataStoreTypeCount(LONG* count) override { return dataStoreTypes_.get_Count(count); }
    HRESULT get_DataStoreType(LONG index, LONG* type) override { return dataStoreTypes_.get_Item(index, type); }
    HRESULT AddDataStoreType(LONG type) override { return dataStoreTypes_.Add(type); }
    HRESULT RemoveDataStoreType(LONG type) override { return dataStoreTypes_.Remove(type); }

    // IDocumentVersionSupport: every document version but 0; nothing
    // stands in.
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

    // IGxFilterInfo: one filter per allowed geometry type that has one (of
    // data store catalogs when there are data store types), or the data
    // store catalogs' general filter for data store types alone; the array
    // is handed out even empty.
    HRESULT get_OpenGxObjectFilters(IArray** filters) override;

    // IGPDomain: the value's feature class element (the value itself, or
    // the element of the layer it stands for) must pass the tests, in the
    // order of the messages above; a feature layer without one passes
    // untested.
    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override;

    // Stream form: version 2, 3 or 4 by the document version; the geometry
    // types, the index pair, from 2 the M and Z pairs, from 3 the feature
    // types, from 4 the data store types.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // XML form: type "GPFeatureClassDomain"; "TypeArray" (geometry types),
    // "FeatureTypeArray" and a second "TypeArray" for the data store types
    // ("kavoDataStoreCatalogLayer" for a type other than 0, an empty text
    // for 0), each only with types; each flag pair only when its filter is
    // on. Reading keeps repeated types, as the stream does, and gives a
    // pair left out its defaults.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // The three lists copied entry by entry and the six flags; equal when
    // the lists hold the same types as often, in any order, and the flags
    // agree.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPFeatureClassDomain() override = default;

    // 0 when the feature class passes; otherwise the message and, for the
    // type messages, its argument.
    LONG Verdict(IDEFeatureClass* featureClass, std::wstring& argument) const;
    HRESULT ReadDataStoreTypes(IXMLSerializeData* data) noexcept;
};

} // namespace kavo
