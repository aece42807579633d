// The data types whose values are data elements: any data element
// (DEType), any dataset (COMDEDatasetType) and a dataset with an extent
// and a spatial reference (COMDEGeoDatasetType). Each is the component base
// in front of the platform's data type base, filled from its kind's record;
// a caller tells them apart by the marker interfaces they answer.
#pragma once

#include "dataelements/types/DataElementTypeKinds.h"
#include "elemfound/DETableBase.h"
#include "values/DataType.h"

namespace kavo {

// IClone::IsIdentical of the three: whether other is the object whose
// controlling unknown is self. E_POINTER for a null other or out.
HRESULT SameDataElementType(IUnknown* self, IClone* other, VARIANT_BOOL* identical) noexcept;

template <const DataTypeKind& K, class... Markers>
class DataElementTypeBase : public DataType<K, Markers...> {
public:
    using DataType<K, Markers...>::DataType;

    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        return SameDataElementType(this->ControllingUnknown(), other, identical);
    }

protected:
    ~DataElementTypeBase() override = default;
};

class DEType final : public DataElementTypeBase<kDETypeKind, IDataElementType> {
public:
    using DataElementTypeBase::DataElementTypeBase;

private:
    ~DEType() override = default;
};

class COMDEDatasetType final : public DataElementTypeBase<kDEDatasetTypeKind, IDataElementType, IDEDatasetType> {
public:
    using DataElementTypeBase::DataElementTypeBase;

private:
    ~COMDEDatasetType() override = default;
};

class COMDEGeoDatasetType final
    : public DataElementTypeBase<kDEGeoDatasetTypeKind, IDataElementType, IDEDatasetType, IDEGeoDatasetType> {
public:
    using DataElementTypeBase::DataElementTypeBase;

private:
    ~COMDEGeoDatasetType() override = default;
};

} // namespace kavo
