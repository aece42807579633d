// Helpers of the geoprocessing core library for layer values: the data
// connection of a layer's definition, and whether a dataset lives in a
// GeoPackage or SQLite workspace.
#pragma once

#include "com/unknown.h"

struct IName;

namespace GeoprocessingUtil {

// The data connection of a document-model layer definition. E_POINTER for
// a null out (set to null first); S_FALSE and none for a null element or
// one that names no data.
HRESULT GetDataConnectionFromDataElement(IUnknown* element, IUnknown** connection);

// The name of the dataset behind a data layer: a dataset's own full name,
// a feature layer's feature class's, or the name its definition's data
// connection describes (LayerMapHelperClass). E_POINTER for a null out
// (set to null first); S_FALSE and none for a layer without data.
HRESULT GetDataLayerDatasetName(IUnknown* layer, IName** name);

// Whether the dataset's workspace is a GeoPackage, SQLite or mobile
// geodatabase file.
bool IsSqliteWorkspace(IUnknown* dataset) noexcept;

} // namespace GeoprocessingUtil
