// The parts of a document-model data connection.
#include "viewfound/Tavrin.h"

#include "com/com_ptr.h"
#include "com/errors.h"
#include "docmodel/DataConnection.h"
#include "oxbase/BString.h"

namespace Tavrin {

HRESULT GetDatasetNameFromDataConnection(ICIMDataConnection* connection, BSTR* name)
{
    // The output is cleared before the connection is checked, so a null connection still leaves
    // the caller with a null name.
    CLEAR_OUT_OR_RETURN(name);
    RETURN_HR_IF_NULL(E_POINTER, connection);
    return connection->get_Dataset(name);
}

HRESULT GetParentDatasetNameFromDataConnection(ICIMDataConnection* connection, BSTR* name)
{
    CLEAR_OUT_OR_RETURN(name);
    RETURN_HR_IF_NULL(E_POINTER, connection);
    // The parts interface is optional: a connection without it succeeds with an empty parent name
    // instead of failing.
    if (auto parts = QueryAs<ICIMDataConnectionParts>(connection))
        return parts->get_ParentDatasetName(name);
    return BString(L"").copy_to(name);
}

HRESULT GetBaseTableDataConnection(ICIMDataConnection* connection, ICIMDataConnection** base)
{
    CLEAR_OUT_OR_RETURN(base);
    RETURN_HR_IF_NULL(E_POINTER, connection);
    // The base is the very connection passed in, not a copy. The added reference belongs to the
    // caller, who must release it.
    connection->AddRef();
    *base = connection;
    return S_OK;
}

HRESULT GetTableNameFromNetworkDiagramConnection(ICIMDataConnection* connection, BSTR* name)
{
    CLEAR_OUT_OR_RETURN(name);
    RETURN_HR_IF_NULL(E_POINTER, connection);
    auto diagram = QueryAs<ICIMNetworkDiagramDataConnection>(connection);
    // Here the interface is required, so another kind of connection fails with E_NOINTERFACE.
    RETURN_HR_IF_NULL(E_NOINTERFACE, diagram);
    return diagram->get_TableName(name);
}

} // namespace Tavrin
