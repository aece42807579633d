// The data types whose values are data elements: any data element
// (DEType), any dataset (COMDEDatasetType) and a dataset with an extent
// and a spatial reference (COMDEGeoDatasetType). Each is the component base
// in front of the platform's data type base, filled from its kind's record;
// a caller tells them apart by the marker interfaces they answer.
#pragma once

#include "elemfound/DETableBase.h"
#include "elemfound/RasterKinds.h"
#include "framework/DataTypeClassIds.h"
#include "values/DataType.h"
#include "veltraxis/IGxFilterInfo.h"

#include <array>

namespace kavo {

// The value classes the types create: the plain file, table and feature
// class elements.
inline constexpr ClassIdentity kDataElementValueIdentity{&CLSID_DEFile, L"DEFile"};
inline constexpr ClassIdentity kDatasetValueIdentity{&CLSID_DETable, L"DETable"};
inline constexpr ClassIdentity kGeoDatasetValueIdentity{&CLSID_DEFeatureClass, L"DEFeatureClass"};

// The parameter control the data element types share.
inline constexpr CLSID kDataElementControl = MakeGuid("{330553E6-A5FD-11D5-A682-0008C711C8C1}");

// IDataElement, IDEDataset4 and IDEGeoDataset.
inline constexpr IID kElementValueFace = MakeGuid("{E2C87DF0-33D9-4A47-9B67-FA54B2FD7966}");
inline constexpr IID kDatasetValueFace = MakeGuid("{29FBED10-A332-11D5-931B-0080C71A3226}");
inline constexpr IID kGeoDatasetValueFace = MakeGuid("{5ED64E50-A2F2-11D5-931B-0080C71A3226}");

inline constexpr DataTypeKind kDETypeKind{
    {&CLSID_DEType, L"DEType", nullptr, nullptr, 4606},
    &kDataElementValueIdentity, 4606, 4605, 4607,
    kDataElementControl, IDataElementType::iid, kElementValueFace, L"DEType"};
inline constexpr DataTypeKind kDEDatasetTypeKind{
    {&CLSID_DEDatasetType, L"DEDatasetType", nullptr, L"COMDEDatasetType", 4546},
    &kDatasetValueIdentity, 4546, 4545, 4547,
    kDataElementControl, IDEDatasetType::iid, kDatasetValueFace, L"DEDatasetType"};
inline constexpr DataTypeKind kDEGeoDatasetTypeKind{
    {&CLSID_DEGeoDatasetType, L"DEGeoDatasetType", nullptr, L"COMDEGeoDatasetType", 4573},
    &kGeoDatasetValueIdentity, 4573, 4572, 4574,
    kDataElementControl, IDEGeoDatasetType::iid, kGeoDatasetValueFace, L"DEGeoDatasetType"};

// The browse dialog filters each type offers, for opening and saving
// alike: filter identifiers without their prefix; the unused places null.
struct ElementTypeFilters {
    std::array<const wchar_t*, 8> suffixes;
};
inline constexpr ElementTypeFilters kDataElementFilters{{L"folders", L"geodatabases_file", L"featureClasses_all",
                                                         L"tables_all", L"rasters", L"tinDatasets", L"cad", L"las"}};
inline constexpr ElementTypeFilters kDatasetFilters{
    {L"featureClasses_all", L"tables_all", L"rasters", L"tinDatasets", L"cad", L"las"}};
inline constexpr ElementTypeFilters kGeoDatasetFilters{
    {L"featureClasses_all", L"rasters", L"tinDatasets", L"cad", L"las"}};

// IClone::IsIdentical of the three: whether other is the object whose
// controlling unknown is self. E_POINTER for a null other or out.
HRESULT SameDataElementType(IUnknown* self, IClone* other, VARIANT_BOOL* identical) noexcept;
// The filters as GPString values in a new platform array.
HRESULT ElementTypeFilterList(const ElementTypeFilters& filters, IArray** list) noexcept;

template <const DataTypeKind& K, const ElementTypeFilters& F, class... Markers>
class DataElementTypeBase : public DataType<K, IDataElementType, IGxFilterInfo, Markers...> {
public:
    using DataType<K, IDataElementType, IGxFilterInfo, Markers...>::DataType;

    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        return SameDataElementType(this->ControllingUnknown(), other, identical);
    }

    // IDataElementType: an element of the type's value class.
    HRESULT CreateOutputDataElement(BSTR catalogPath, BSTR name, IDataElement** element) override
    {
        return platform::elemfound::NewOutputDataElement(*K.value->clsid, catalogPath, name, element);
    }

    // IGxFilterInfo
    HRESULT get_OpenGxObjectFilters(IArray** filters) override { return ElementTypeFilterList(F, filters); }
    HRESULT get_SaveGxObjectFilters(IArray** filters) override { return ElementTypeFilterList(F, filters); }

protected:
    ~DataElementTypeBase() override = default;
};

class DEType final : public DataElementTypeBase<kDETypeKind, kDataElementFilters> {
public:
    using DataElementTypeBase::DataElementTypeBase;

private:
    ~DEType() override = default;
};

class COMDEDatasetType final : public DataElementTypeBase<kDEDatasetTypeKind, kDatasetFilters, IDEDatasetType> {
public:
    using DataElementTypeBase::DataElementTypeBase;

private:
    ~COMDEDatasetType() override = default;
};

class COMDEGeoDatasetType final
    : public DataElementTypeBase<kDEGeoDatasetTypeKind, kGeoDatasetFilters, IDEDatasetType, IDEGeoDatasetType> {
public:
    using DataElementTypeBase::DataElementTypeBase;

private:
    ~COMDEGeoDatasetType() override = default;
};

} // namespace kavo
