// The kinds of the field info and field mapping values: their class
// identifiers, value identities and type records.
#pragma once

#include "server/ClassIdentity.h"
#include "values/DataType.h"
#include "veltraxis/IGPFieldInfo.h"
#include "veltraxis/IGPFieldMapping.h"

namespace kavo {

// These identifiers are constant expressions, so the records below can take their addresses at
// compile time.
inline constexpr CLSID CLSID_GPFieldInfoType = MakeGuid("{0602F3B9-E9F6-49D8-9C54-6E13E47F06C3}");
inline constexpr CLSID CLSID_GPFieldMapping = MakeGuid("{D9272DB9-F03C-4484-8FD2-8A5047B2CBB6}");
inline constexpr CLSID CLSID_GPFieldMappingType = MakeGuid("{92AD7ED4-25DE-45BC-B460-BEE20AFF7769}");

// The identity names its type's class through dataTypeClass, and the type record below points back
// to this identity, so value and type lead to each other. Both links are addresses; as inline
// variables, these objects have one address across the whole program.
inline constexpr ClassIdentity kGPFieldInfoIdentity{
    .clsid = &CLSID_GPFieldInfo, .name = L"GPFieldInfo", .dataTypeClass = &CLSID_GPFieldInfoType};
inline constexpr ClassIdentity kGPFieldMappingIdentity{
    .clsid = &CLSID_GPFieldMapping, .name = L"GPFieldMapping", .dataTypeClass = &CLSID_GPFieldMappingType};

// Unlike the identities above, which name their members, this initializer is positional, so the
// order of the three numbers and of the three identifiers at the end decides where each one lands.
inline constexpr DataTypeKind kGPFieldInfoTypeKind{
    {&CLSID_GPFieldInfoType, L"GPFieldInfoType", nullptr, nullptr, 4635},
    &kGPFieldInfoIdentity, 4635, 4634, 4636,
    MakeGuid("{C7E0586B-A181-4084-9ACF-E524D75E5E63}"), IGPFieldInfoType::iid, IGPFieldInfo::iid};

inline constexpr DataTypeKind kGPFieldMappingTypeKind{
    {&CLSID_GPFieldMappingType, L"GPFieldMappingType", nullptr, nullptr, 4748},
    &kGPFieldMappingIdentity, 4748, 4747, 4749,
    MakeGuid("{55348748-2BE4-4F55-A971-AEE8C89A8AFF}"), IGPFieldMappingType::iid, IGPFieldMapping::iid};

} // namespace kavo
