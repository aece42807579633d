/*
 * Judges maps against a list of map types and, in one of the two domains, a list of viewing modes.
 * The base class does the shared work: CheckMap tests one value and PassingMaps a container's
 * children, and both call the virtual Passes, where each domain compares its own lists with what
 * TypeAndModeOf reads from the candidate. An empty list sets no limit. The same lists feed the
 * stream form, the XML form, the clone operations and the browse filters. In the streams the
 * version comes first, then the types, then the modes if the version has them, and Save and Load
 * must keep to that order together.
 */
#include "domains/GPMapDomain.h"

#include "domains/ElementDomainSupport.h"
#include "domains/TypeArrayXml.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "oxbase/BString.h"
#include "toolrunner/LayerMapHelper.h"

#include <array>

namespace kavo {
namespace {

// The map domain's stream versions by the newer line's documents: 3 (no
// modes) up to the seventh, 4 from the eighth on; the older line has none.
constexpr std::array<SaveVersionEntry, 8> kMapDomainVersions{3, 3, 3, 3, 3, 3, 3, 4};
// Has to keep pace with the highest entry of the table above, because Load passes it as the newest
// version it knows.
constexpr SHORT kNewestMapDomainVersion = 4;
// Save and Load both test against this number, so the modes are written exactly when they will be
// looked for on reading.
constexpr SHORT kFirstVersionWithModes = 4;
constexpr SHORT kLayoutDomainVersion = 1;
constexpr wchar_t kModeArrayElement[] = L"ModeArray";
constexpr kavoTerrixVersion kCloseVersion = 370;

// The composite maps' import for the Map and Basemap types; no filter for
// the others.
constexpr BrowseFilterRow kFilterRows[] = {
    {kavoCIMMapTypeMap, {L"composite_maps_import"}},
    {kavoCIMMapTypeBasemap, {L"composite_maps_import"}},
};
// The last value differs from the file domain's table: here an array is handed out even when no
// listed type has a filter.
constexpr BrowseFilterTable kFilters{kFilterRows, UnlistedKey::AddsNothing, {}, true};

// This function and MapTypeCode form a pair for the XML form, one for each direction. They must
// mirror each other, or a written type would read back as another; the same holds for the viewing
// mode pair.
HRESULT MapTypeName(LONG type, BSTR* name)
{
    return CopyToBstr(docmodel::MapTypeWord(type), name);
}
// A word that is not known raises no error at this point; the value it becomes is decided by
// MapTypeOfWord alone.
HRESULT MapTypeCode(BSTR name, LONG* type)
{
    *type = docmodel::MapTypeOfWord(BstrView(name));
    return S_OK;
}
HRESULT ViewingModeName(LONG mode, BSTR* name)
{
    return CopyToBstr(docmodel::ViewingModeWord(mode), name);
}
HRESULT ViewingModeCode(BSTR name, LONG* mode)
{
    *mode = docmodel::ViewingModeOfWord(BstrView(name));
    return S_OK;
}
// The layout domain knows Basemap alone; every other type is a Map.
HRESULT LayoutTypeName(LONG type, BSTR* name)
{
    return CopyToBstr(type == kavoCIMMapTypeBasemap ? L"Basemap" : L"Map", name);
}
// Any word other than "Basemap", even an unknown or empty one, reads as a Map. A listed type that
// is neither of the two is written as "Map" and so comes back as the Map type.
HRESULT LayoutTypeCode(BSTR name, LONG* type)
{
    *type = EqualsNoCase(BstrView(name), L"Basemap") ? kavoCIMMapTypeBasemap : kavoCIMMapTypeMap;
    return S_OK;
}

// An item of a list through a face whose items are enumerations.
template <class Enum>
HRESULT ItemOf(const EnumerationList& list, LONG index, Enum* item) noexcept
{
    RETURN_IF_NULL_OUT(item);
    // The list hands out LONG values, so the item is read into a local of that type and then cast.
    // A failed read leaves the caller's *item as it was.
    LONG value = 0;
    RETURN_IF_FAILED(list.get_Item(index, &value));
    *item = static_cast<Enum>(value);
    return S_OK;
}

// Another domain's list read through its count and item operations.
template <class Face, class Enum>
HRESULT CopyFrom(EnumerationList& list, Face* other, HRESULT (Face::*count)(LONG*),
                 HRESULT (Face::*item)(LONG, Enum*))
{
    LONG n = 0;
    // The count is asked before the list is touched, so a source that cannot give it leaves the
    // list as it was.
    RETURN_IF_FAILED((other->*count)(&n));
    return list.CopyEach(n, [&](LONG i, LONG* value) {
        Enum read{};
        // An item that cannot be read hands its error to CopyEach, and the value is not set from
        // the unread local.
        RETURN_IF_FAILED((other->*item)(i, &read));
        *value = read;
        return S_OK;
    });
}
template <class Face, class Enum>
HRESULT SameAs(const EnumerationList& list, Face* other, HRESULT (Face::*count)(LONG*),
               HRESULT (Face::*item)(LONG, Enum*), bool& same)
{
    // Set first, so that each early return leaves "not the same" behind. The HRESULT tells only
    // whether the comparison could be made; the verdict is in same.
    same = false;
    LONG n = 0;
    RETURN_IF_FAILED((other->*count)(&n));
    return list.SameValues(n, [&](LONG i, LONG* value) {
        Enum read{};
        RETURN_IF_FAILED((other->*item)(i, &read));
        *value = read;
        return S_OK;
    }, same);
}

} // namespace

// --- The shared steps -----------------------------------------------------------------------

HRESULT MapDomainBase::CheckMap(IGPValue* value, IGPMessage** message) noexcept
{
    CLEAR_OUT_OR_RETURN(message);
    ComPtr<IGPValue> unpacked;
    RETURN_IF_FAILED(UnpackValue(value, unpacked.put()));
    ComPtr<IGPMessageCode> code;
    RETURN_FAIL_IF_FAILED(NewDomainMessage(message, code));
    // Either kind of map will do. The test stands ahead of Passes because a domain with empty
    // lists passes any candidate, and without it such a domain would accept values that are no
    // maps at all.
    if (!QueryAs<IGPMap>(unpacked.get()) && !QueryAs<IDEMapDocument>(unpacked.get()))
        return RejectValueWithoutArgument(code.get(), kNotAMapMessage);
    if (!Passes(unpacked.get()))
        return RejectValueWithoutArgument(code.get(), kMapNotAllowedMessage);
    return AcceptValue(*message);
}

HRESULT MapDomainBase::PassingMaps(IGPValue* container, IArray** children) noexcept
{
    RETURN_HR_IF(E_POINTER, !container || !children);
    *children = nullptr;
    ComPtr<IGPValue> unpacked;
    RETURN_IF_FAILED(UnpackValue(container, unpacked.put()));
    auto element = QueryAs<IDataElement>(unpacked.get());
    RETURN_HR_IF(E_INVALIDARG, !element);
    ComPtr<IArray> all;
    // The result is kept instead of acted on at once. If there is no array, or it cannot be
    // counted or is empty, this result goes back to the caller and *children stays null.
    const HRESULT read = element->get_Children(all.put());
    LONG count = 0;
    if (!all || FAILED(all->get_Count(&count)) || count == 0)
        return read;
    return Boundary([&]() -> HRESULT {
        ComPtr<IArray> passing;
        RETURN_IF_FAILED(NewPlatformArray(passing));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> child;
            // A child that cannot be read is skipped so that the others still come through, while
            // a failing Add ends the call.
            if (FAILED(all->get_Element(i, child.put())))
                continue;
            // Being a value is enough to be tested here. The map test of CheckMap is not made, so
            // a domain without limits keeps each child that is a value.
            auto candidate = QueryAs<IGPValue>(child.get());
            if (candidate && Passes(candidate.get()))
                RETURN_IF_FAILED(passing->Add(child.get()));
        }
        *children = passing.detach();
        return S_OK;
    });
}

void MapDomainBase::TypeAndModeOf(IGPValue* candidate, LONG& type, LONG& mode) noexcept
{
    // A reading that fails is not reported to the caller: the number stays 0, and Passes looks up
    // that 0 in its lists.
    type = 0;
    mode = 0;
    if (auto map = QueryAs<IGPMap>(candidate)) {
        // The getters fill enumerations, so locals take the answers and only a successful read
        // reaches type or mode. The two are judged apart, so a type can be found without a mode.
        kavoCIMMapType mapType = kavoCIMMapTypeMap;
        kavoCIMMapViewingMode viewingMode = kavoCIMMapViewingModeMap;
        if (SUCCEEDED(map->get_MapType(&mapType)))
            type = mapType;
        if (SUCCEEDED(map->get_ViewingMode(&viewingMode)))
            mode = viewingMode;
        // A map value is not opened through its text, even when neither of its own reads
        // succeeded.
        return;
    }
    // For a candidate that is no map value, such as a map document element, the text is taken as
    // the map to open. Without a text, both numbers stay 0.
    BString text;
    if (!candidate || FAILED(candidate->GetAsText(text.put())))
        return;
    LayerMapHelperClass helper;
    if (SUCCEEDED(helper.OpenMap(text.get()))) {
        kavoCIMMapType mapType = kavoCIMMapTypeMap;
        kavoCIMMapViewingMode viewingMode = kavoCIMMapViewingModeMap;
        if (SUCCEEDED(helper.GetMapType(&mapType)))
            type = mapType;
        if (SUCCEEDED(helper.GetMapViewingMode(&viewingMode)))
            mode = viewingMode;
    }
    (void)helper.CloseMap(kCloseVersion);
}

HRESULT MapDomainBase::FiltersOf(const EnumerationList& types, IArray** filters) noexcept
{
    // The span views the list's own storage, so the list must not change while the filters are
    // being built.
    const std::span<const LONG> keys(types.begin(), types.end());
    return BuildBrowseFilters(kFilters, keys, filters);
}

// --- GPMapDomain ----------------------------------------------------------------------------

HRESULT GPMapDomain::get_MapType(LONG index, kavoCIMMapType* type) { return ItemOf(types_, index, type); }
HRESULT GPMapDomain::get_ViewingMode(LONG index, kavoCIMMapViewingMode* mode) { return ItemOf(modes_, index, mode); }

bool GPMapDomain::Passes(IGPValue* candidate) const noexcept
{
    // Answered before TypeAndModeOf is called, so a domain without limits does not open a map just
    // to accept it.
    if (types_.Count() == 0 && modes_.Count() == 0)
        return true;
    LONG type = 0;
    LONG mode = 0;
    TypeAndModeOf(candidate, type, mode);
    if (types_.Count() != 0 && !types_.Contains(type))
        return false;
    // With Basemap as the only type and no modes, a Basemap passes whatever its mode and a Map has
    // already been refused. With both lists filled, type and mode must each be listed.
    return modes_.Count() == 0 || modes_.Contains(mode);
}

HRESULT GPMapDomain::CheckValue(IGPValue* value, IGPMessage** message) { return CheckMap(value, message); }
HRESULT GPMapDomain::FilterChildren(IGPValue* container, IArray** children)
{
    return PassingMaps(container, children);
}

HRESULT GPMapDomain::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    // The target of the stream picks the version: the seventh table entry gives 3, the types
    // alone, and the eighth gives 4, the types followed by the modes.
    const SHORT version = DomainSaveVersion(stream, kMapDomainVersions, {});
    // For -1 nothing is written and the call still succeeds. Returning ahead of Saved leaves the
    // changed mark as it is.
    if (version == -1)
        return S_OK;
    RETURN_FAIL_IF_FAILED(WriteStreamVersion(stream, version));
    RETURN_FAIL_IF_FAILED(types_.Write(stream));
    // In version 3 the modes are not written, so a domain saved in that form comes back with its
    // types alone.
    if (version >= kFirstVersionWithModes)
        RETURN_FAIL_IF_FAILED(modes_.Write(stream));
    Saved(clearDirty);
    return S_OK;
}

// A version without modes leaves none from before.
HRESULT GPMapDomain::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    RETURN_FAIL_IF_FAILED(ReadStreamVersion(stream, kNewestMapDomainVersion, version));
    // Emptied only after the version was read, so a failure up to that point leaves the domain
    // untouched. A failure further down does not bring the old entries back.
    types_.Clear();
    modes_.Clear();
    RETURN_FAIL_IF_FAILED(types_.Read(stream));
    if (version >= kFirstVersionWithModes)
        RETURN_FAIL_IF_FAILED(modes_.Read(stream));
    // Both lists are built on changed_, and emptying or filling them may set it, so it is reset
    // last.
    changed_ = false;
    return S_OK;
}

// The XML form: the types, then the viewing modes, each by its word.
constexpr auto GPMapDomain::XmlForm()
{
    // Serialize and Deserialize both work from this one list, so the element names, the words and
    // the order cannot drift apart between writing and reading.
    return std::tuple{
        XmlListOf(&GPMapDomain::types_).InXml(kTypeArrayElement, NamesBy<&MapTypeName, &MapTypeCode>(),
                                              Unnamed::LeftOut, OtherArray::Passed),
        XmlListOf(&GPMapDomain::modes_).InXml(kModeArrayElement, NamesBy<&ViewingModeName, &ViewingModeCode>(),
                                              Unnamed::LeftOut, OtherArray::Passed)};
}

HRESULT GPMapDomain::Serialize(IXMLSerializeData* data)
{
    return SerializeMembers(data, Identity, *this, XmlForm());
}

// Modes are read with or without types, so that a domain of modes alone
// reads back as it was written.
HRESULT GPMapDomain::Deserialize(IXMLSerializeData* data)
{
    RETURN_IF_NULL_OUT(data);
    // Types that cannot be read leave no modes either.
    modes_.Clear();
    RETURN_FAIL_IF_FAILED(DeserializeMembers(data, *this, XmlForm()));
    return S_OK;
}

HRESULT GPMapDomain::Assign(IClone* source)
{
    ComPtr<IGPMapDomain> other;
    RETURN_IF_FAILED(AssignSource(source, other));
    RETURN_IF_FAILED(CopyFrom(types_, other.get(), &IGPMapDomain::get_MapTypeCount, &IGPMapDomain::get_MapType));
    // A failure here returns with the types already taken over from the source.
    RETURN_IF_FAILED(
        CopyFrom(modes_, other.get(), &IGPMapDomain::get_ViewingModeCount, &IGPMapDomain::get_ViewingMode));
    SetChanged();
    return S_OK;
}

HRESULT GPMapDomain::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    ComPtr<IGPMapDomain> domain;
    // The test is on domain and not on hr: without a domain to compare with, whatever
    // EqualitySource returned goes back as it is, success or failure.
    if (const HRESULT hr = EqualitySource(other, equal, domain); !domain)
        return hr;
    bool sameTypes = false;
    bool sameModes = false;
    // Both comparisons are made before *equal is written below, so a list that cannot be read
    // returns its error first.
    RETURN_IF_FAILED(
        SameAs(types_, domain.get(), &IGPMapDomain::get_MapTypeCount, &IGPMapDomain::get_MapType, sameTypes));
    RETURN_IF_FAILED(SameAs(modes_, domain.get(), &IGPMapDomain::get_ViewingModeCount,
                            &IGPMapDomain::get_ViewingMode, sameModes));
    *equal = sameTypes && sameModes ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// --- GPLayoutDomain -------------------------------------------------------------------------

HRESULT GPLayoutDomain::get_MapType(LONG index, kavoCIMMapType* type) { return ItemOf(types_, index, type); }

bool GPLayoutDomain::Passes(IGPValue* candidate) const noexcept
{
    // As in the map domain, an empty list accepts without reading or opening the candidate.
    if (types_.Count() == 0)
        return true;
    LONG type = 0;
    // Needed only because TypeAndModeOf fills both numbers; this domain has no list of modes to
    // compare it with.
    LONG mode = 0;
    TypeAndModeOf(candidate, type, mode);
    return types_.Contains(type);
}

HRESULT GPLayoutDomain::CheckValue(IGPValue* value, IGPMessage** message) { return CheckMap(value, message); }
HRESULT GPLayoutDomain::FilterChildren(IGPValue* container, IArray** children)
{
    return PassingMaps(container, children);
}

HRESULT GPLayoutDomain::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    // The version is fixed: unlike GPMapDomain::Save, this method does not ask for the target's
    // version and skips no target.
    RETURN_FAIL_IF_FAILED(WriteStreamVersion(stream, kLayoutDomainVersion));
    RETURN_FAIL_IF_FAILED(types_.Write(stream));
    Saved(clearDirty);
    return S_OK;
}

HRESULT GPLayoutDomain::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    RETURN_FAIL_IF_FAILED(ReadStreamVersion(stream, kLayoutDomainVersion, version));
    // The old types are dropped only once the version has been read.
    types_.Clear();
    RETURN_FAIL_IF_FAILED(types_.Read(stream));
    changed_ = false;
    return S_OK;
}

constexpr auto GPLayoutDomain::XmlForm()
{
    // Uses the two-word pair, so a list holding Basemap and some third type is written as
    // "Basemap" and "Map".
    return std::tuple{XmlListOf(&GPLayoutDomain::types_)
                          .InXml(kTypeArrayElement, NamesBy<&LayoutTypeName, &LayoutTypeCode>(), Unnamed::LeftOut,
                                 OtherArray::Passed)};
}

HRESULT GPLayoutDomain::Serialize(IXMLSerializeData* data)
{
    return SerializeMembers(data, Identity, *this, XmlForm());
}

HRESULT GPLayoutDomain::Deserialize(IXMLSerializeData* data)
{
    RETURN_IF_NULL_OUT(data);
    RETURN_FAIL_IF_FAILED(DeserializeMembers(data, *this, XmlForm()));
    return S_OK;
}

HRESULT GPLayoutDomain::Assign(IClone* source)
{
    ComPtr<IGPLayoutDomain> other;
    RETURN_IF_FAILED(AssignSource(source, other));
    RETURN_IF_FAILED(
        CopyFrom(types_, other.get(), &IGPLayoutDomain::get_MapTypeCount, &IGPLayoutDomain::get_MapType));
    SetChanged();
    return S_OK;
}

HRESULT GPLayoutDomain::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    ComPtr<IGPLayoutDomain> domain;
    // As in GPMapDomain::IsEqual, a missing domain ends the comparison with the result of
    // EqualitySource.
    if (const HRESULT hr = EqualitySource(other, equal, domain); !domain)
        return hr;
    bool same = false;
    RETURN_IF_FAILED(
        SameAs(types_, domain.get(), &IGPLayoutDomain::get_MapTypeCount, &IGPLayoutDomain::get_MapType, same));
    *equal = same ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

} // namespace kavo
