// The raster layer value's faces as the cell size type asks for them: its
// data type's marker and the value's second face. Their operations are
// declared with the raster layer value.
#pragma once

#include "veltraxis/ValueInterfaces.h"

VELTRAXIS_MARKER_INTERFACE(IGPRasterLayerType, "{B2297CCA-6E6D-4C7B-B20B-53F457FB85AC}")
VELTRAXIS_MARKER_INTERFACE(IGPRasterLayer2, "{9D08ED26-AB4C-45D5-9F4E-32677670F7A0}")
