// Helpers of the geoprocessing core library that find a tool's inputs among
// its parameters.
#pragma once

#include "com/com_ptr.h"

struct IArray;
struct IGPParameter;
struct IGPValue;

namespace GeoprocessingUtil {

// A new array of the values of the parameters the output depends on, in the
// order of its dependencies; a dependency that names no parameter of the
// list, or whose parameter holds no value, is passed over. tool and model
// are not used here (callers pass none).
HRESULT GetDependentValues(IArray* parameters, IGPParameter* output, IUnknown* tool, IUnknown* model,
                           IArray** values);

// The value of the first input parameter that holds a dataset: a data
// element, or a value table whose first record starts with one; none when
// no input does.
HRESULT GetFirstDatasetInputValue(IArray* parameters, IGPValue** value);

// A new array of the parameters among values that the definition depends
// on, in the order of its dependencies (names compared exactly); a name
// that no parameter of the list has is passed over. None (S_OK) when no
// dependency names one.
HRESULT GetDependentParameters(IArray* values, IGPParameter* definition, IArray** dependencies);

} // namespace GeoprocessingUtil
