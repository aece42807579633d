// Server connections of connection files and name objects of service
// connections.
#include "viewfound/ServiceConnections.h"

#include "cloudlink/ServerConnections.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "docmodel/ServiceConnections.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"

#include <string>

namespace Tavrin {
namespace {

// A text out the caller may leave null.
HRESULT GiveText(const BString& text, BSTR* out)
{
    return out ? text.copy_to(out) : S_OK;
}

// The file's "CONNECTIONTYPE" as a number; 0 without one, or for one that
// is no number.
LONG ConnectionType(IPropertySet* properties)
{
    // A failed read, an empty value and a failed conversion all end as 0, so a caller cannot tell
    // them from a stored 0. lVal may be read only once ChangeType has made the value a VT_I4.
    Variant type;
    if (FAILED(properties->GetProperty(BString(L"CONNECTIONTYPE").get(), type.put())) ||
        type.get().vt == VT_EMPTY || FAILED(type.ChangeType(VT_I4, true)))
        return 0;
    return type.get().lVal;
}

} // namespace

// Reads the file into a property set and carries its URL and connection type over to a new
// connection object. The caller's pointer is filled last, after both puts have succeeded, so a
// half-configured connection is not handed out; detach passes the reference on to the caller.
HRESULT GetCIMServerConnection(BSTR path, ICIMProjectServerConnection** connection)
{
    CLEAR_OUT_OR_RETURN(connection);
    return kavo::Boundary([&]() -> HRESULT {
        ComPtr<IServerConnectionFileReader> reader;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_ServerConnectionUtility, reader));
        RETURN_HR_IF_NULL(E_FAIL, reader);
        ComPtr<IPropertySet> properties;
        RETURN_IF_FAILED(reader->ReadConnectionFile(path, properties.put()));
        ComPtr<ICIMProjectServerConnection> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_CIMProjectServerConnection, made));
        RETURN_HR_IF_NULL(E_FAIL, made);
        RETURN_IF_FAILED(made->put_URL(BString(TextProperty(properties.get(), L"URL")).get()));
        RETURN_IF_FAILED(made->put_ConnectionType(ConnectionType(properties.get())));
        *connection = made.detach();
        return S_OK;
    });
}

// Builds the name object from the connection's URL, service name and service type, and attaches a
// connection name that carries the server's address. The text outputs and number are optional,
// while name is required.
HRESULT GetNamedServerObject(ICIMRudServiceConnection* connection, BSTR* address, BSTR* serverAddress,
                             BSTR* serviceName, LONG* number, BSTR* serviceType, IUnknown** name)
{
    CLEAR_OUT_OR_RETURN(name);
    RETURN_HR_IF_NULL(E_POINTER, connection);
    return kavo::Boundary([&]() -> HRESULT {
        BString url, service, type, server;
        RETURN_IF_FAILED(connection->get_URL(url.put()));
        RETURN_IF_FAILED(connection->get_ServiceName(service.put()));
        RETURN_IF_FAILED(connection->get_ServiceType(type.put()));
        ComPtr<ICIMProjectServerConnection> serverConnection;
        RETURN_IF_FAILED(connection->get_ServerConnection(serverConnection.put()));
        // A connection may come without a server connection. The server text then stays empty, and
        // that empty text is used both for the property set and for serverAddress.
        if (serverConnection)
            RETURN_IF_FAILED(serverConnection->get_URL(server.put()));

        ComPtr<IPropertySet> properties;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_PropertySet, properties));
        RETURN_HR_IF_NULL(E_FAIL, properties);
        // Uses the same "URL" key that GetCIMServerConnection reads from a connection file.
        RETURN_IF_FAILED(properties->SetProperty(BString(L"URL").get(), Variant::FromString(server.view()).get()));
        ComPtr<IRudServerConnectionName> connectionName;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_RudServerConnectionName, connectionName));
        RETURN_HR_IF_NULL(E_FAIL, connectionName);
        RETURN_IF_FAILED(connectionName->put_ConnectionProperties(properties.get()));

        ComPtr<IServerObjectName> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_ServerObjectName, made));
        RETURN_HR_IF_NULL(E_FAIL, made);
        RETURN_IF_FAILED(made->put_Name(service.get()));
        RETURN_IF_FAILED(made->put_Type(type.get()));
        RETURN_IF_FAILED(made->put_URL(url.get()));
        RETURN_IF_FAILED(made->putref_ServerConnectionName(connectionName.get()));

        // Texts are copied out only after the name object is complete, so a failure before this
        // point leaves these outputs unwritten.
        RETURN_IF_FAILED(GiveText(url, address));
        RETURN_IF_FAILED(GiveText(server, serverAddress));
        RETURN_IF_FAILED(GiveText(service, serviceName));
        RETURN_IF_FAILED(GiveText(type, serviceType));
        // The number is a constant 0; nothing is read from the connection for it.
        if (number)
            *number = 0;
        *name = made.query<IUnknown>().detach();
        return S_OK;
    });
}

} // namespace Tavrin
