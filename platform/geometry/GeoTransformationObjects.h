// Inside the geometry stand-in: the transformation lists and sets the
// factory hands out.
#pragma once

#include "com/unknown.h"

struct IArray;
struct IEnumGeoTransformation;
struct IGeoTransformation;
struct IGeoTransformationOperationSet;

namespace platform::geometry {

// A new enumeration over the predefined transformations.
HRESULT PredefinedTransformations(IEnumGeoTransformation** transformations);
// The predefined transformation of an EPSG code.
HRESULT PredefinedTransformation(LONG code, IGeoTransformation** transformation);
// The process's default set and custom transformations, with a reference.
HRESULT DefaultTransformationSet(IGeoTransformationOperationSet** set);
HRESULT CustomTransformations(IArray** transformations);

} // namespace platform::geometry
