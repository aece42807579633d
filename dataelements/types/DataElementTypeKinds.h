// The kinds of the data element, dataset and geodataset types: the value
// classes they create, their marker faces and their type records.
#pragma once

#include "elemfound/DETableBase.h"
#include "elemfound/RasterKinds.h"
#include "framework/DataTypeClassIds.h"
#include "server/ClassIdentity.h"
#include "values/DataType.h"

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

} // namespace kavo
