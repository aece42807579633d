// The data types whose values are data elements: any data element
// (DEType), any dataset (COMDEDatasetType) and a dataset with an extent
// and a spatial reference (COMDEGeoDatasetType). Each is the component base
// in front of the platform's data type base, filled from its kind's record;
// a caller tells them apart by the marker interfaces they answer.
#pragma once

#include "dataelements/types/DataElementTypeKinds.h"
#include "elemfound/DETableBase.h"
#include "values/DataType.h"
#include "veltraxis/IGxFilterInfo.h"

#include <array>

namespace kavo {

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
