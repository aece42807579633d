// The kinds of the map, layout and raster values: their class identifiers,
// value identities and type records.
#pragma once

#include "framework/DataTypeClassIds.h"
#include "server/ClassIdentity.h"
#include "values/DataType.h"
#include "veltraxis/IGPMap.h"
#include "veltraxis/IGPRasterBuilder.h"
#include "veltraxis/IGPRasterData.h"
#include "veltraxis/IGPRasterDataLayer.h"

namespace kavo {

// The identities below keep pointers to these constants, so they must have static storage.
inline constexpr CLSID CLSID_GPRasterData = MakeGuid("{A4D40FBD-CFD8-4D8D-94D1-3726C6FF792F}");
inline constexpr CLSID CLSID_GPRasterDataType = MakeGuid("{1E0EAE49-76A6-48FC-8E6B-93A58E594C11}");
// The dialog control of both raster data types.
inline constexpr CLSID kRasterDataControlClass = MakeGuid("{DA8EA072-AD53-11D5-A685-0008C711C8C1}");
// The data type class that goes with this value comes in through the includes, as does the raster
// builder's.
inline constexpr CLSID CLSID_GPRasterDataLayer = MakeGuid("{FF917E83-04F9-4328-A336-2CFD3C12D889}");
inline constexpr CLSID CLSID_GPRasterBuilder = MakeGuid("{2FCC620C-1C8C-4A96-A0F9-465B4AA3EA7A}");
inline constexpr CLSID kRasterBuilderControlClass = MakeGuid("{E91BE068-D021-4D86-8D5C-52082DC18316}");

// Identity and type record refer to each other: the identity by the type's class identifier, the
// record by the identity's address, so the identity must come first.
inline constexpr ClassIdentity kGPMapIdentity{
    .clsid = &CLSID_GPMap, .name = L"GPMap", .dataTypeClass = &CLSID_GPMapType};
inline constexpr ClassIdentity kGPLayoutIdentity{
    .clsid = &CLSID_GPLayout, .name = L"GPLayout", .dataTypeClass = &CLSID_GPLayoutType};
inline constexpr ClassIdentity kGPRasterDataIdentity{
    .clsid = &CLSID_GPRasterData, .name = L"GPRasterData", .dataTypeClass = &CLSID_GPRasterDataType};
inline constexpr ClassIdentity kGPRasterDataLayerIdentity{
    .clsid = &CLSID_GPRasterDataLayer, .name = L"GPRasterDataLayer",
    .dataTypeClass = &CLSID_GPRasterDataLayerType};
inline constexpr ClassIdentity kGPRasterBuilderIdentity{
    .clsid = &CLSID_GPRasterBuilder, .name = L"GPRasterBuilder", .dataTypeClass = &CLSID_GPRasterBuilderType};

// The control class is written out with the same value as kLayerControlClass in
// layers/LayerKinds.h; a change to one does not reach the other.
inline constexpr DataTypeKind kGPMapTypeKind{
    {&CLSID_GPMapType, L"GPMapType", nullptr, nullptr, 4661},
    &kGPMapIdentity, 4661, 4658, 4657,
    MakeGuid("{330553E6-A5FD-11D5-A682-0008C711C8C1}"), IGPMapType::iid, IGPMap::iid};

// This is a second copy of the map type's control class, so the two must be changed together to
// stay alike.
inline constexpr DataTypeKind kGPLayoutTypeKind{
    {&CLSID_GPLayoutType, L"GPLayoutType", nullptr, nullptr, 4674},
    &kGPLayoutIdentity, 4674, 4670, 4666,
    MakeGuid("{330553E6-A5FD-11D5-A682-0008C711C8C1}"), IGPLayoutType::iid, IGPLayout::iid};

// One number, 4517, fills all four places; the raster data layer uses 4789 for three and 4791 for
// the last.
inline constexpr DataTypeKind kGPRasterDataTypeKind{
    {&CLSID_GPRasterDataType, L"GPRasterDataType", nullptr, nullptr, 4517},
    &kGPRasterDataIdentity, 4517, 4517, 4517, kRasterDataControlClass, IGPRasterDataType::iid, IGPRasterData::iid};

// The record names IGPRasterDataLayer because IGPRasterData comes with the part that both raster
// data values share and would not tell them apart.
inline constexpr DataTypeKind kGPRasterDataLayerTypeKind{
    {&CLSID_GPRasterDataLayerType, L"GPRasterDataLayerType", nullptr, nullptr, 4789},
    &kGPRasterDataLayerIdentity, 4789, 4789, 4791, kRasterDataControlClass, IGPRasterDataLayerType::iid,
    IGPRasterDataLayer::iid};

// Unlike the two raster data types, this one has a control class of its own.
inline constexpr DataTypeKind kGPRasterBuilderTypeKind{
    {&CLSID_GPRasterBuilderType, L"GPRasterBuilderType", nullptr, nullptr, 4097},
    &kGPRasterBuilderIdentity, 4097, 4096, 4098, kRasterBuilderControlClass, IGPRasterBuilderType::iid,
    IGPRasterBuilder::iid};

} // namespace kavo
