// The platform's string and double arrays as the pairwise weights table and
// its data type hand them out and read them.
#pragma once

#include "oxbase/DoubleArray.h"
#include "oxbase/StringArrayObject.h"

#include <string>
#include <vector>

namespace kavo {

// New arrays holding the items in order.
HRESULT NewStringArray(const std::vector<std::wstring>& texts, IStringArray** array);
HRESULT NewDoubleArray(const std::vector<double>& values, IDoubleArray** array);

// Every element in order; E_POINTER for a null array.
HRESULT ReadStringArray(IStringArray* array, std::vector<std::wstring>& texts);
HRESULT ReadDoubleArray(IDoubleArray* array, std::vector<double>& values);

} // namespace kavo
