// The map domain and the layout domain: maps narrowed to a list of map types
// and, for the map domain, of viewing modes. Both test maps (map values and
// map document elements), the layout domain by type alone; both filter a
// container's children down to the maps they accept and offer the
// composite maps' browse filter.
#pragma once

#include "domains/BrowseFilters.h"
#include "domains/DomainPattern.h"
#include "domains/EnumerationList.h"
#include "veltraxis/IGPMap.h"

namespace kavo {

// The messages (type 100, no argument): the value is no map; the map's type
// or viewing mode is not allowed.
inline constexpr LONG kNotAMapMessage = 1689;
inline constexpr LONG kMapNotAllowedMessage = 1690;

// The shared steps: the message and unpacking of CheckValue, the children
// of FilterChildren, and reading a candidate's type and viewing mode.
class MapDomainBase : public Domain, public SaveFiltersAsOpen {
protected:
    using Domain::Domain;
    ~MapDomainBase() override = default;

    // The domain's own test of a map.
    virtual bool Passes(IGPValue* candidate) const noexcept = 0;

    // IGPDomain::CheckValue: a value that is no map is refused with 1689,
    // one that does not pass with 1690.
    HRESULT CheckMap(IGPValue* value, IGPMessage** message) noexcept;
    // The children of the container's element that are values and pass,
    // in order; the array handed out whenever the container has children.
    HRESULT PassingMaps(IGPValue* container, IArray** children) noexcept;

    // A candidate's map type and viewing mode (both 0 unless found): a map
    // value's own, else those of the map its text opens, closed again
    // whether it opened or not.
    static void TypeAndModeOf(IGPValue* candidate, LONG& type, LONG& mode) noexcept;
    // The browse filters of the listed types.
    static HRESULT FiltersOf(const EnumerationList& types, IArray** filters) noexcept;
};

class GPMapDomain final : public MapDomainBase, public IGPMapDomain {
    KAVO_DOMAIN_INTERFACES(GPMapDomain, IGPMapDomain, IGxFilterInfo)

    EnumerationList types_{changed_};
    EnumerationList modes_{changed_};

public:
    static constexpr ClassIdentity Identity{&CLSID_GPMapDomain, L"GPMapDomain"};
    explicit GPMapDomain(IUnknown* outer) : MapDomainBase(outer, CLSID_GPMapDomain) {}

    // IGPMapDomain
    HRESULT get_MapTypeCount(LONG* count) override { return types_.get_Count(count); }
    HRESULT get_MapType(LONG index, kavoCIMMapType* type) override;
    HRESULT AddMapType(kavoCIMMapType type) override { return types_.Add(type); }
    HRESULT RemoveMapType(kavoCIMMapType type) override { return types_.Remove(type); }
    HRESULT get_ViewingModeCount(LONG* count) override { return modes_.get_Count(count); }
    HRESULT get_ViewingMode(LONG index, kavoCIMMapViewingMode* mode) override;
    HRESULT AddViewingMode(kavoCIMMapViewingMode mode) override { return modes_.Add(mode); }
    HRESULT RemoveViewingMode(kavoCIMMapViewingMode mode) override { return modes_.Remove(mode); }
    HRESULT FilterChildren(IGPValue* container, IArray** children) override;

    // IGxFilterInfo: the composite maps' import for each listed Map or
    // Basemap type; the array handed out even empty.
    HRESULT get_OpenGxObjectFilters(IArray** filters) override { return FiltersOf(types_, filters); }

    // IGPDomain: a map of a listed type and, where modes are listed, of a
    // listed viewing mode; an empty domain takes every map.
    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override;

    // Stream form: version 3 (the types) or, from the newer line's later
    // documents on, 4 (the types, then the modes); nothing for the older
    // line. Loading empties both lists first. XML form: type "GPMapDomain",
    // "TypeArray" with the types' words and "ModeArray" with the modes'
    // words, each when it has any.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // Both lists copied entry by entry; equal when both hold the same
    // values as often.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPMapDomain() override = default;

    // The XML form's member list.
    static constexpr auto XmlForm();

    bool Passes(IGPValue* candidate) const noexcept override;
};

class GPLayoutDomain final : public MapDomainBase, public IGPLayoutDomain {
    KAVO_DOMAIN_INTERFACES(GPLayoutDomain, IGPLayoutDomain, IGxFilterInfo)

    EnumerationList types_{changed_};

public:
    static constexpr ClassIdentity Identity{&CLSID_GPLayoutDomain, L"GPLayoutDomain"};
    explicit GPLayoutDomain(IUnknown* outer) : MapDomainBase(outer, CLSID_GPLayoutDomain) {}

    // IGPLayoutDomain
    HRESULT get_MapTypeCount(LONG* count) override { return types_.get_Count(count); }
    HRESULT get_MapType(LONG index, kavoCIMMapType* type) override;
    HRESULT AddMapType(kavoCIMMapType type) override { return types_.Add(type); }
    HRESULT RemoveMapType(kavoCIMMapType type) override { return types_.Remove(type); }
    HRESULT FilterChildren(IGPValue* container, IArray** children) override;

    HRESULT get_OpenGxObjectFilters(IArray** filters) override { return FiltersOf(types_, filters); }

    // IGPDomain: a map of a listed type; it tests maps, so a layout value
    // is refused as no map.
    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override;

    // Stream form: version 1 and the types. XML form: type
    // "GPLayoutDomain", "TypeArray" with "Basemap" for type 2 and "Map" for
    // any other.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPLayoutDomain() override = default;

    // The XML form's member list.
    static constexpr auto XmlForm();

    bool Passes(IGPValue* candidate) const noexcept override;
};

} // namespace kavo
