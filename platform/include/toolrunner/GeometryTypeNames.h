// The geoprocessing core library's words for geometry and feature types,
// as its messages name them ("Point", "Polygon", "Simple", ...).
#pragma once

#include "com/types.h"

#include <string>

namespace GeoprocessingUtil {

// The word of a kavoGeometryType or kavoFeatureType value; a value without
// a word is written in decimal digits.
std::wstring ConvertGeometryTypeToString(LONG geometryType);
std::wstring ConvertFeatureTypeToString(LONG featureType);

} // namespace GeoprocessingUtil
