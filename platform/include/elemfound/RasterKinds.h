// The data element kinds of geographic and raster datasets, as the values'
// types and validations ask for them. Only their identity is asked of them
// here; their operations are declared when a caller first needs them.
#pragma once

#include "veltraxis/ValueInterfaces.h"

// The data types of geographic dataset data elements (layer types among
// them).
VELTRAXIS_MARKER_INTERFACE(IDEGeoDatasetType, "{264D4C00-A628-11D5-931D-0080C71A3226}")
// The data types of raster dataset and raster band data elements.
VELTRAXIS_MARKER_INTERFACE(IDERasterDatasetType, "{4A4A7C1E-7133-456B-85CF-47724861D8A3}")
VELTRAXIS_MARKER_INTERFACE(IDERasterBandType, "{CD3998C0-A631-11D5-931D-0080C71A3226}")
// Raster dataset and raster band data elements.
VELTRAXIS_MARKER_INTERFACE(IDERasterDataset, "{533C75E5-7CA0-40B5-9B20-5F6C1D4B4019}")
VELTRAXIS_MARKER_INTERFACE(IDERasterBand, "{6CB0DAF7-1E85-4822-850A-297F0FB76B1F}")
