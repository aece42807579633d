// The kinds of the values the domains subsystem holds: their class
// identifiers, value identities and type records.
#pragma once

#include "server/ClassIdentity.h"
#include "values/DataType.h"
#include "veltraxis/IGPRouteMeasureEventProperties.h"

namespace kavo {

// Being inline, each identifier has one address in the whole program, which the records below
// store as a pointer.
inline constexpr CLSID CLSID_GPRouteMeasureEventProperties = MakeGuid("{35527F95-BB45-4BCE-A813-EA1369E735BC}");
inline constexpr CLSID CLSID_GPRouteMeasureEventPropertiesType = MakeGuid("{5714BB1D-9C50-4EBE-8885-B7E3DBD301FC}");

// Names the type's class identifier, while the type record below points back at this identity;
// change the pair together.
inline constexpr ClassIdentity kGPRouteMeasureEventPropertiesIdentity{
    .clsid = &CLSID_GPRouteMeasureEventProperties, .name = L"GPRouteMeasureEventProperties",
    .dataTypeClass = &CLSID_GPRouteMeasureEventPropertiesType};

// Filled by position, so the order matters: the type's interface identifier comes before the
// value's.
inline constexpr DataTypeKind kGPRouteMeasureEventPropertiesTypeKind{
    {&CLSID_GPRouteMeasureEventPropertiesType, L"GPRouteMeasureEventPropertiesType", nullptr, nullptr, 4681},
    &kGPRouteMeasureEventPropertiesIdentity, 4681, 4680, 4682,
    MakeGuid("{EEE084C7-C330-443F-A137-CBFCE8A248A3}"), IGPRouteMeasureEventPropertiesType::iid, IGPRouteMeasureEventProperties::iid};

} // namespace kavo
