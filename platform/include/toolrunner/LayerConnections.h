// Helpers of the geoprocessing core library for layer values: the data
// connection of a layer's definition, and whether a dataset lives in a
// GeoPackage or SQLite workspace.
#pragma once

#include "com/unknown.h"

namespace GeoprocessingUtil {

// The data connection of a document-model layer definition. E_POINTER for
// a null out (set to null first); S_FALSE and none for a null element or
// one that names no data.
HRESULT GetDataConnectionFromDataElement(IUnknown* element, IUnknown** connection);

// Whether the dataset's workspace is a GeoPackage, SQLite or mobile
// geodatabase file.
bool IsSqliteWorkspace(IUnknown* dataset) noexcept;

} // namespace GeoprocessingUtil
