/*
 * Takes the dataset out of a data connection and hands it over only if it answers the interface
 * for the wanted kind. The public functions differ just in the interface id they pass to one
 * shared helper, which makes the checks. Topology, mosaic and parcel datasets are tested for
 * IDataset alone, so those three functions do not tell such datasets apart.
 */
#include "viewfound/DatasetOpeners.h"

#include "com/com_ptr.h"
#include "com/errors.h"
#include "storefound/ITable.h"
#include "viewfound/LayerKindFaces.h"

namespace Tavrin {
namespace {

// The dataset the connection carries, when it answers the kind's face.
HRESULT CarriedDataset(IUnknown* connection, REFIID kind, IUnknown** dataset)
{
    CLEAR_OUT_OR_RETURN(dataset);
    auto carrier = QueryAs<IConnectionDataset>(connection);
    RETURN_HR_IF_NULL(E_FAIL, carrier);
    ComPtr<IUnknown> opened;
    RETURN_FAIL_IF_FAILED(carrier->get_OpenedDataset(opened.put()));
    // A getter that succeeds without giving a dataset is turned into E_FAIL, so S_OK comes with an
    // object.
    RETURN_HR_IF_NULL(E_FAIL, opened);
    ComPtr<IUnknown> asKind;
    // The query is only a test, and its reference is dropped on return. The caller receives the
    // plain IUnknown and must query it again for the kind's own interface.
    RETURN_FAIL_IF_FAILED(opened->QueryInterface(kind, asKind.put_void()));
    *dataset = opened.detach();
    return S_OK;
}

} // namespace

HRESULT GetTinFromDataConnection(IUnknown* connection, IUnknown** tin)
{
    return CarriedDataset(connection, ITin::iid, tin);
}

HRESULT GetTerrainFromDataConnection(IUnknown* connection, IUnknown** terrain)
{
    return CarriedDataset(connection, ITerrain::iid, terrain);
}

HRESULT GetLasDatasetFromDataConnection(IUnknown* connection, IUnknown** lasDataset)
{
    return CarriedDataset(connection, ILasDataset::iid, lasDataset);
}

HRESULT GetTopologyDatasetFromDataConnection(IUnknown* connection, IUnknown** dataset)
{
    return CarriedDataset(connection, IDataset::iid, dataset);
}

HRESULT GetMosaicFromDataConnection(IUnknown* connection, IUnknown** mosaic)
{
    return CarriedDataset(connection, IDataset::iid, mosaic);
}

HRESULT GetCadastralDatasetFromDataConnection(IUnknown* connection, IUnknown** dataset)
{
    return CarriedDataset(connection, ICadastralFabric::iid, dataset);
}

HRESULT GetParcelDatasetFromDataConnection(IUnknown* connection, IUnknown** dataset)
{
    return CarriedDataset(connection, IDataset::iid, dataset);
}

} // namespace Tavrin
