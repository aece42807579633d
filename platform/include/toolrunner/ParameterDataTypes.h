// The geoprocessing core library's tests of a parameter's data type, the
// areal unit that goes with a linear one, and the value behind an element
// with its derived flag.
#pragma once

#include "com/unknown.h"
#include "oxbase/UnitConversion.h"

struct IGPDataType;

namespace GeoprocessingUtil {

// The name of the platform's data type of fields.
inline constexpr wchar_t kFieldDataTypeName[] = L"Field";

// Whether values of the type are fields: the type of that name (letter case
// aside), or a composite type with such a member. False for none.
bool IsFieldDataType(IGPDataType* type);

// Whether values of the type are strings: a string type, or a composite
// type with one among its members. False for none.
bool IsStringDataType(IGPDataType* type);

// The areal unit of the squares of a linear unit; the unknown areal unit
// for a unit without one (points, degrees, the unknown unit).
kavoAreaUnits GetEquivalentUnits(kavoUnits units) noexcept;

} // namespace GeoprocessingUtil

namespace GPFunctionBase {

// The value behind an element (a variable, parameter or environment, or a
// value itself) and whether it is derived, as the calling thread's
// utilities object reads them. E_POINTER for a null out; E_FAIL without a
// utilities object.
HRESULT UnpackGPValue(IUnknown* element, IUnknown** value, bool* derived);

} // namespace GPFunctionBase
