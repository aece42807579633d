// The mapping core library's openers of the datasets behind TIN, terrain,
// LAS dataset, topology, mosaic, cadastral fabric and parcel fabric layers.
// GDAL reads none of these kinds, so an opener gives only a dataset that
// the connection carries already opened (IConnectionDataset) and that
// answers the kind's face; otherwise none and E_FAIL. E_POINTER for a null
// out (set to null first).
#pragma once

#include "com/unknown.h"

namespace Tavrin {

HRESULT GetTinFromDataConnection(IUnknown* connection, IUnknown** tin);
HRESULT GetTerrainFromDataConnection(IUnknown* connection, IUnknown** terrain);
HRESULT GetLasDatasetFromDataConnection(IUnknown* connection, IUnknown** lasDataset);
HRESULT GetTopologyDatasetFromDataConnection(IUnknown* connection, IUnknown** dataset);
HRESULT GetMosaicFromDataConnection(IUnknown* connection, IUnknown** mosaic);
HRESULT GetCadastralDatasetFromDataConnection(IUnknown* connection, IUnknown** dataset);
HRESULT GetParcelDatasetFromDataConnection(IUnknown* connection, IUnknown** dataset);

} // namespace Tavrin
