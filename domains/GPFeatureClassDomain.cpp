/*
 * Decides whether a feature class fits a set of allowed types and flag conditions, and saves,
 * loads and copies those conditions. Verdict holds the tests: CheckValue turns its number into a
 * message for one value, while GetValidFeatureClasses keeps the children for which it is 0. The
 * browse filters come from the type lists and ignore the flags. The stream, XML, copy and
 * comparison code works from the member tuples the class declares, so a new field has to join a
 * tuple to take part. In XML the data store types have reading and writing code of their own.
 */
#include "domains/GPFeatureClassDomain.h"

#include "domains/ElementDomainSupport.h"
#include "domains/TypeArrayXml.h"
#include "elemfound/DataElement.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/EnumNameConverter.h"
#include "toolrunner/GeometryTypeNames.h"

namespace kavo {
namespace {

// The version by the document's position in the older line; newer-line
// documents take the last.
constexpr SaveVersionEntry kSaveVersions[] = {2, 3, 3, 3, 3, 3, 3, 4};
// Load passes this to ReadStreamVersion as the newest version it knows. It has to match the
// largest entry of kSaveVersions, since those are the numbers Save writes.
constexpr SHORT kNewestVersion = 4;

// The data store types' entries in XML.
constexpr wchar_t kDataStoreCatalogLayer[] = L"kavoDataStoreCatalogLayer";

constexpr BrowseFilterRow kGeometryFilterRows[] = {
    {1, {L"featureClasses_point"}},   {2, {L"featureClasses_multipoint"}}, {3, {L"featureClasses_line"}},
    {13, {L"featureClasses_line"}},   {4, {L"featureClasses_polygon"}},    {9, {L"featureClasses_multipatch"}},
};
// Has the same keys as the table above, so one list of geometry types can be looked up in either.
// Types 2 and 9 keep the plain filter names here.
constexpr BrowseFilterRow kDataStoreFilterRows[] = {
    {1, {L"featureClasses_DataStoreCatalogServices_point"}},
    {2, {L"featureClasses_multipoint"}},
    {3, {L"featureClasses_DataStoreCatalogServices_line"}},
    {13, {L"featureClasses_DataStoreCatalogServices_line"}},
    {4, {L"featureClasses_DataStoreCatalogServices_polygon"}},
    {9, {L"featureClasses_multipatch"}},
};
constexpr BrowseFilterTable kGeometryFilters{kGeometryFilterRows};
constexpr BrowseFilterTable kDataStoreFilters{kDataStoreFilterRows};
// Serves data store types without a geometry limit, where there is no key to look up in the
// tables.
constexpr wchar_t kDataStoreAllFilter[] = L"featureClasses_DataStoreCatalogServices_all";

// A flag of the element; a failed read counts as false.
bool ElementFlag(IDEFeatureClass* featureClass, HRESULT (IDEFeatureClass::*read)(VARIANT_BOOL*))
{
    VARIANT_BOOL flag = VARIANT_FALSE;
    return SUCCEEDED((featureClass->*read)(&flag)) && IsTrue(flag);
}

// The words of the list's types joined with " | ".
std::wstring JoinedWords(const EnumerationList& types, std::wstring (*word)(LONG))
{
    std::wstring joined;
    for (const LONG type : types) {
        // The separator goes in front of a word once something has been joined, so words A and B
        // give "A | B" and a single word stays bare.
        if (!joined.empty())
            joined += L" | ";
        joined += word(type);
    }
    return joined;
}

// The indexes of the children named "TypeArray", in document order.
HRESULT TypeArrayChildren(IXMLSerializeData* data, std::vector<LONG>& indexes)
{
    indexes.clear();
    LONG count = 0;
    RETURN_IF_FAILED(data->GetElementCount(&count));
    for (LONG i = 0; i < count; ++i) {
        BString name;
        RETURN_IF_FAILED(data->GetElementName(i, name.put()));
        // What is kept is the position among all children, not among the arrays: children
        // TypeArray, FeatureTypeArray, TypeArray give the indexes 0 and 2.
        if (name.view() == kTypeArrayElement)
            indexes.push_back(i);
    }
    return S_OK;
}

} // namespace

// ---------------------------------------------------------------------------
// The flags

HRESULT GPFeatureClassDomain::SetFilterIndex(VARIANT_BOOL filterIndex, VARIANT_BOOL indexType)
{
    // The second value matters to Verdict only while the first is on: with (false, true) the index
    // is not tested, although both values still count when two domains are compared.
    filterIndex_ = Canonical(filterIndex);
    filterIndexType_ = Canonical(indexType);
    SetChanged();
    return S_OK;
}

HRESULT GPFeatureClassDomain::get_FilterIndex(VARIANT_BOOL* filterIndex) { return HandOutFlag(filterIndex_, filterIndex); }
HRESULT GPFeatureClassDomain::get_FilterIndexType(VARIANT_BOOL* indexType)
{
    return HandOutFlag(filterIndexType_, indexType);
}

HRESULT GPFeatureClassDomain::SetFilterHasMs(VARIANT_BOOL filterHasMs, VARIANT_BOOL includeHasMs)
{
    // With the filter on, a false includeHasMs does not switch the test off. It demands feature
    // classes without M values.
    filterHasMs_ = Canonical(filterHasMs);
    includeHasMs_ = Canonical(includeHasMs);
    SetChanged();
    return S_OK;
}

HRESULT GPFeatureClassDomain::get_FilterHasMs(VARIANT_BOOL* filterHasMs) { return HandOutFlag(filterHasMs_, filterHasMs); }
HRESULT GPFeatureClassDomain::get_IncludeHasMs(VARIANT_BOOL* includeHasMs)
{
    return HandOutFlag(includeHasMs_, includeHasMs);
}

HRESULT GPFeatureClassDomain::SetFilterHasZs(VARIANT_BOOL filterHasZs, VARIANT_BOOL includeHasZs)
{
    // Independent of the M pair. When both pairs are on and both differ, Verdict reports M,
    // because it looks at M first.
    filterHasZs_ = Canonical(filterHasZs);
    includeHasZs_ = Canonical(includeHasZs);
    SetChanged();
    return S_OK;
}

HRESULT GPFeatureClassDomain::get_FilterHasZs(VARIANT_BOOL* filterHasZs) { return HandOutFlag(filterHasZs_, filterHasZs); }
HRESULT GPFeatureClassDomain::get_IncludeHasZs(VARIANT_BOOL* includeHasZs)
{
    return HandOutFlag(includeHasZs_, includeHasZs);
}

// ---------------------------------------------------------------------------
// The tests

LONG GPFeatureClassDomain::Verdict(IDEFeatureClass* featureClass, std::wstring& argument) const
{
    // Emptied first, so that a caller using one string for many feature classes, as
    // GetValidFeatureClasses does, gets no words of an earlier verdict. The flag messages leave it
    // empty.
    argument.clear();
    LONG type = 0;
    // A feature class without a shape type passes the geometry test.
    if (geometryTypes_.Count() > 0 && SUCCEEDED(featureClass->get_ShapeType(&type)) && type != 0 &&
        !geometryTypes_.Contains(type)) {
        // The argument lists the types that are allowed, not the one that was found.
        argument = JoinedWords(geometryTypes_, &GeoprocessingUtil::ConvertGeometryTypeToString);
        return kGeometryTypeMessage;
    }
    // Reset because it still holds the shape type. This test is stricter than the one above: a
    // shape type that cannot be read passes, while a feature type that cannot be read is rejected
    // as soon as the list has an entry.
    type = 0;
    if (featureTypes_.Count() > 0 && (FAILED(featureClass->get_FeatureType(&type)) || !featureTypes_.Contains(type))) {
        argument = JoinedWords(featureTypes_, &GeoprocessingUtil::ConvertFeatureTypeToString);
        return kFeatureTypeMessage;
    }
    // The order of the rows decides which message is given when several flags differ, since the
    // loop stops at the first mismatch.
    const struct {
        VARIANT_BOOL filter;
        VARIANT_BOOL required;
        HRESULT (IDEFeatureClass::*read)(VARIANT_BOOL*);
        LONG message;
    } flags[] = {
        {filterIndex_, filterIndexType_, &IDEFeatureClass::get_HasSpatialIndex, kSpatialIndexMessage},
        {filterHasMs_, includeHasMs_, &IDEFeatureClass::get_HasM, kHasMsMessage},
        {filterHasZs_, includeHasZs_, &IDEFeatureClass::get_HasZ, kHasZsMessage},
    };
    // With the M filter on and includeHasMs off, a feature class that has M values compares true
    // with false and gets kHasMsMessage. A flag that cannot be read counts as false, so it is
    // rejected when the flag is required and passes when its absence is.
    for (const auto& flag : flags)
        if (IsTrue(flag.filter) && ElementFlag(featureClass, flag.read) != IsTrue(flag.required))
            return flag.message;
    return 0;
}

HRESULT GPFeatureClassDomain::CheckValue(IGPValue* value, IGPMessage** message)
{
    return CheckElement<IDEFeatureClass>(value, message, Layers::Resolved, kNotAFeatureClassMessage,
                                         [&](IDEFeatureClass* featureClass, std::wstring& argument) {
                                             // An element that answers both interfaces is turned
                                             // away before any type or flag is tested, with the
                                             // message used for a value that is no feature class.
                                             if (QueryAs<IDERasterCatalog>(featureClass))
                                                 return kNotAFeatureClassMessage;
                                             return Verdict(featureClass, argument);
                                         });
}

HRESULT GPFeatureClassDomain::GetValidFeatureClasses(IGPValue* value, IArray** featureClasses)
{
    // Raster catalogs are not left out here.
    std::wstring argument;
    // Only whether the verdict is 0 counts here; the argument is there because Verdict needs
    // somewhere to put its words.
    return PassingChildrenOf<IDEFeatureClass>(
        value, [&](IDEFeatureClass* featureClass) { return Verdict(featureClass, argument) == 0; }, featureClasses);
}

// ---------------------------------------------------------------------------
// IDocumentVersionSupport, IGxFilterInfo

HRESULT GPFeatureClassDomain::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedExceptVersionZero(version, supported);
}

HRESULT GPFeatureClassDomain::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    RETURN_IF_NULL_OUT(replacement);
    return ReplaceWithNothing(replacement);
}

HRESULT GPFeatureClassDomain::get_OpenGxObjectFilters(IArray** filters)
{
    CLEAR_OUT_OR_RETURN(filters);
    return Boundary([&]() -> HRESULT {
        // Without geometry types the table lookup below would have no keys, so data store types
        // alone take the general filter. When both lists are empty the code goes on with no keys
        // and the plain table.
        if (geometryTypes_.Count() == 0 && dataStoreTypes_.Count() > 0) {
            BrowseFilterList list;
            RETURN_IF_FAILED(list.Start());
            RETURN_IF_FAILED(list.AddFilter(kDataStoreAllFilter));
            return list.HandOut(filters, true);
        }
        const std::span<const LONG> keys(geometryTypes_.begin(), geometryTypes_.end());
        // It matters only that there is a data store type, not which one. Geometry types 1 and 4
        // give the plain point and polygon filters, or their DataStoreCatalogServices counterparts
        // once a data store type is held.
        return BuildBrowseFilters(dataStoreTypes_.Count() > 0 ? kDataStoreFilters : kGeometryFilters, keys, filters);
    });
}

// ---------------------------------------------------------------------------
// Persistence

HRESULT GPFeatureClassDomain::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    const SHORT version = DomainSaveVersion(stream, kSaveVersions);
    // A negative version ends the call with S_OK before any member is written and before
    // clearDirty is acted on.
    if (version < 0)
        return S_OK;
    // Members newer than the chosen version are left out, so a domain with data store types that
    // is saved as version 3 comes back without them.
    return SaveMembers(stream, clearDirty, version, *this, StreamMembers());
}

HRESULT GPFeatureClassDomain::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    RETURN_FAIL_IF_FAILED(ReadStreamVersion(stream, kNewestVersion, version));
    // This and the two reads below follow the order of StreamMembers piece by piece, with resets
    // in between. A change of order there needs the same change here, or later values are read
    // from the wrong place in the stream.
    RETURN_IF_FAILED(
        members::ReadStream(stream, *this, std::tuple_cat(GeometryTypes(), IndexFlags()), version, Keep::EachRead));
    // Below version 2 the next read takes nothing from the stream, and without this reset the
    // object would keep the flags it had before.
    filterHasMs_ = includeHasMs_ = filterHasZs_ = includeHasZs_ = VARIANT_FALSE;
    RETURN_IF_FAILED(members::ReadStream(stream, *this, MeasureFlags(), version, Keep::EachRead));
    // A list the stream's version does not carry is empty after loading.
    featureTypes_.Clear();
    dataStoreTypes_.Clear();
    RETURN_IF_FAILED(members::ReadStream(stream, *this, LaterTypes(), version));
    // Comes last because the lists share changed_ and may set it while they are filled. A load
    // that fails returns earlier and does not clear it.
    changed_ = false;
    return S_OK;
}

HRESULT GPFeatureClassDomain::Serialize(IXMLSerializeData* data)
{
    RETURN_IF_FAILED(SetDomainXmlType(data, Identity));
    return Boundary([&]() -> HRESULT {
        // The geometry and feature types (the data store types have no
        // element in the list).
        RETURN_IF_FAILED(members::WriteXml(data, *this, std::tuple_cat(GeometryTypes(), LaterTypes())));
        // Has to follow the geometry types, because the reader tells two arrays of the same name
        // apart by their order. Without geometry types this array is the only one.
        if (dataStoreTypes_.Count() > 0) {
            ComPtr<IStringArray> names;
            RETURN_IF_FAILED(NewTypeNameArray(names));
            for (const LONG type : dataStoreTypes_)
                RETURN_IF_FAILED(names->Add(BString(type != 0 ? kDataStoreCatalogLayer : L"").get()));
            RETURN_IF_FAILED(WriteTypeNameArray(data, names.get()));
        }
        return members::WriteXml(data, *this, std::tuple_cat(IndexFlags(), MeasureFlags()));
    });
}

HRESULT GPFeatureClassDomain::ReadDataStoreTypes(IXMLSerializeData* data) noexcept
{
    // Cleared before anything can fail or return early, so an element without such an array does
    // not leave the old types in place.
    dataStoreTypes_.Clear();
    return Boundary([&]() -> HRESULT {
        // Of two "TypeArray" children the second holds the data store types;
        // a single one does when none of its names is a geometry type's.
        std::vector<LONG> arrays;
        RETURN_IF_FAILED(TypeArrayChildren(data, arrays));
        if (arrays.empty())
            return S_OK;
        // Relies on the geometry types having been read from the same element just before: if they
        // filled their list, the lone array was theirs. Names that are no geometry type's are left
        // out there, so the list stays empty and the array is read here.
        if (arrays.size() == 1 && geometryTypes_.Count() > 0)
            return S_OK;
        ComPtr<IStringArray> names;
        RETURN_IF_FAILED(ReadTypeNameArrayAt(data, arrays.size() > 1 ? arrays[1] : arrays[0], names));
        if (!names)
            return S_OK;
        LONG count = 0;
        RETURN_IF_FAILED(names->get_Count(&count));
        for (LONG i = 0; i < count; ++i) {
            BString name;
            RETURN_IF_FAILED(names->get_Element(i, name.put()));
            // XML tells only 0 from other types: 0 and 5 are written as an empty text and the
            // layer name, and are read back as 0 and 1.
            RETURN_IF_FAILED(dataStoreTypes_.Append(name.view() == kDataStoreCatalogLayer ? 1 : 0));
        }
        return S_OK;
    });
}

HRESULT GPFeatureClassDomain::Deserialize(IXMLSerializeData* data)
{
    RETURN_IF_NULL_OUT(data);
    // Marked before reading, since a read that fails halfway may already have replaced some
    // members.
    SetChanged();
    return Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(members::ReadXml(data, *this, std::tuple_cat(GeometryTypes(), LaterTypes())));
        RETURN_IF_FAILED(ReadDataStoreTypes(data));
        // Flag pairs the element leaves out (the writer leaves out those
        // that are off) are the defaults.
        filterIndex_ = filterIndexType_ = VARIANT_FALSE;
        RETURN_IF_FAILED(members::ReadXml(data, *this, IndexFlags()));
        filterHasMs_ = includeHasMs_ = filterHasZs_ = includeHasZs_ = VARIANT_FALSE;
        return members::ReadXml(data, *this, MeasureFlags());
    });
}

// ---------------------------------------------------------------------------
// Copies

HRESULT GPFeatureClassDomain::Assign(IClone* source)
{
    // Copying and comparing share the one tuple, so a member added to Members takes part in both.
    return AssignMembers<IGPFeatureClassDomain2>(source, *this, Members());
}

HRESULT GPFeatureClassDomain::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    return EqualMembers<IGPFeatureClassDomain2>(other, equal, *this, Members());
}

} // namespace kavo
