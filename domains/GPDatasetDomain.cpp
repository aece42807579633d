/*
 * Narrows datasets by a list of types and by two pairs of versioning flags. One test, Passes,
 * serves both CheckValue, for a single value, and GetValidDatasets, for the children of a
 * container. The same type list picks the browse filters. The stream, XML, copy and comparison
 * methods run over the member lists declared in the header, so those lists decide what is kept and
 * in what order.
 */
#include "domains/GPDatasetDomain.h"

#include "domains/DomainFlags.h"
#include "domains/ElementDomainSupport.h"
#include "elemfound/DataElement.h"

namespace kavo {
namespace {

// Save writes this number and Load hands it to the reader, so a change to what Members() lists, or
// to its order, changes the layout this version stands for.
constexpr SHORT kVersion = 1;

// Each row pairs a dataset type, matched against the domain's type list, with its browse filter.
// Types 5 and 6 together give only featureClasses_all, since 6 has no row.
constexpr BrowseFilterRow kFilterRows[] = {
    {4, {L"geodatabaseItems_featureDataset"}},  {5, {L"featureClasses_all"}},
    {7, {L"geodatabaseItems_geometricNetwork"}}, {8, {L"geodatabaseItems_topology"}},
    {10, {L"tables_all"}},                       {11, {L"geodatabaseItems_relationship"}},
    {12, {L"rasters"}},                          {14, {L"tinDatasets"}},
    {15, {L"cad"}},                              {16, {L"geodatabaseItems_rasterCatalog"}},
    {19, {L"geodatabaseItems_networkDataset"}},  {20, {L"geodatabaseItems_terrain"}},
    {22, {L"geodatabaseItems_cadastralFabric"}}, {24, {L"locators_allTypes"}},
    {29, {L"geodatabaseItems_mosaicDataset"}},   {30, {L"las"}},
    {38, {L"geodatabaseItems_parcelDataset"}},   {41, {L"revit"}},
};
// A type without a filter of its own adds none.
constexpr BrowseFilterTable kFilters{kFilterRows};

// A flag of the element; a failed read counts as false.
bool ElementFlag(IDEDataset4* dataset, HRESULT (IDEDataset4::*read)(VARIANT_BOOL*))
{
    VARIANT_BOOL flag = VARIANT_FALSE;
    return SUCCEEDED((dataset->*read)(&flag)) && IsTrue(flag);
}

} // namespace

HRESULT GPDatasetDomain::SetFilterVersioned(VARIANT_BOOL filterVersioned, VARIANT_BOOL versionedType)
{
    filterVersioned_ = Canonical(filterVersioned);
    // The wanted value is kept even while the filter is off. The stream form carries it then, but
    // the XML form leaves the pair out, so (false, true) comes back from XML as (false, false).
    filterVersionedType_ = Canonical(versionedType);
    SetChanged();
    return S_OK;
}

HRESULT GPDatasetDomain::get_FilterVersioned(VARIANT_BOOL* filterVersioned)
{
    return HandOutFlag(filterVersioned_, filterVersioned);
}

HRESULT GPDatasetDomain::get_FilterVersionedType(VARIANT_BOOL* versionedType)
{
    return HandOutFlag(filterVersionedType_, versionedType);
}

HRESULT GPDatasetDomain::SetFilterCanVersion(VARIANT_BOOL filterCanVersion, VARIANT_BOOL canVersionType)
{
    filterCanVersion_ = Canonical(filterCanVersion);
    filterCanVersionType_ = Canonical(canVersionType);
    SetChanged();
    return S_OK;
}

HRESULT GPDatasetDomain::get_FilterCanVersion(VARIANT_BOOL* filterCanVersion)
{
    return HandOutFlag(filterCanVersion_, filterCanVersion);
}

HRESULT GPDatasetDomain::get_FilterCanVersionType(VARIANT_BOOL* canVersionType)
{
    return HandOutFlag(filterCanVersionType_, canVersionType);
}

bool GPDatasetDomain::Passes(IDEDataset4* dataset) const noexcept
{
    // A failed read of the type counts like type 0, and an empty list accepts every type. With
    // only 5 in the list, a dataset of type 10 stops here, while one of type 0 goes on to the flag
    // tests.
    LONG type = 0;
    // A dataset without a type passes the type test.
    if (SUCCEEDED(dataset->get_DatasetType(&type)) && type != 0 && types_.Count() > 0 && !types_.Contains(type))
        return false;
    // An unreadable flag counts as false, so such a dataset passes when the filter wants false and
    // fails when it wants true.
    if (IsTrue(filterCanVersion_) && ElementFlag(dataset, &IDEDataset4::get_CanVersion) != IsTrue(filterCanVersionType_))
        return false;
    return !IsTrue(filterVersioned_) ||
           ElementFlag(dataset, &IDEDataset4::get_Versioned) == IsTrue(filterVersionedType_);
}

HRESULT GPDatasetDomain::CheckValue(IGPValue* value, IGPMessage** message)
{
    return CheckElement<IDEDataset4>(value, message, Layers::Resolved, kNotADatasetMessage,
                                    [&](IDEDataset4* dataset, std::wstring&) {
                                        // 0 stands for no problem; a message number refuses the
                                        // value.
                                        return Passes(dataset) ? 0 : kDatasetFilteredOutMessage;
                                    });
}

HRESULT GPDatasetDomain::GetValidDatasets(IGPValue* value, IArray** datasets)
{
    return PassingChildrenOf<IDEDataset4>(value, [&](IDEDataset4* dataset) { return Passes(dataset); }, datasets);
}

HRESULT GPDatasetDomain::get_OpenGxObjectFilters(IArray** filters)
{
    // The span only views the list's own storage, so the list must not change until the filters
    // are built.
    const std::span<const LONG> keys(types_.begin(), types_.end());
    return BuildBrowseFilters(kFilters, keys, filters);
}

HRESULT GPDatasetDomain::Save(IStream* stream, BOOL clearDirty)
{
    return SaveMembers(stream, clearDirty, kVersion, *this, Members());
}

HRESULT GPDatasetDomain::Load(IStream* stream)
{
    // A stream cut off part-way keeps the types and flags read before its
    // end.
    return LoadMembers(stream, kVersion, *this, Members(), Keep::EachRead);
}

HRESULT GPDatasetDomain::Serialize(IXMLSerializeData* data)
{
    return SerializeMembers(data, Identity, *this, Members());
}

HRESULT GPDatasetDomain::Deserialize(IXMLSerializeData* data)
{
    RETURN_IF_NULL_OUT(data);
    // Marked before reading, so a read that fails part-way still leaves the object changed. If the
    // types fail to read, the flags keep their old values, because they are reset only afterwards.
    SetChanged();
    RETURN_IF_FAILED(members::ReadXml(data, *this, Types()));
    // Flag pairs the element leaves out (the writer leaves out those that
    // are off) are the defaults.
    filterVersioned_ = filterVersionedType_ = filterCanVersion_ = filterCanVersionType_ = VARIANT_FALSE;
    return members::ReadXml(data, *this, Flags());
}

HRESULT GPDatasetDomain::Assign(IClone* source)
{
    return AssignMembers<IGPDatasetDomain>(source, *this, Members());
}

HRESULT GPDatasetDomain::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    return EqualMembers<IGPDatasetDomain>(other, equal, *this, Members());
}

} // namespace kavo
