// Inside the geometry stand-in: the unit, datum and spheroid objects that a
// coordinate system hands out, made from the numbers PROJ gives.
#pragma once

#include "geometry/CoordinateSystems.h"

#include <string>

namespace platform::geometry {

HRESULT MakeLinearUnit(std::wstring name, double metersPerUnit, LONG code, ILinearUnit** unit);
HRESULT MakeAngularUnit(std::wstring name, double radiansPerUnit, IAngularUnit** unit);
HRESULT MakeDatum(std::wstring name, std::wstring spheroidName, double semiMajor, double semiMinor, IDatum** datum);

} // namespace platform::geometry
