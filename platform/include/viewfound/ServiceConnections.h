// The mapping core library's functions on service connections: the server
// connection of a ".rud" connection file and the name object of a service
// connection. Both read only what they are given; nothing connects.
#pragma once

#include "com/unknown.h"

struct ICIMProjectServerConnection;
struct ICIMRudServiceConnection;

namespace Tavrin {

// A new project server connection of a ".rud" connection file
// (cloudlink/ServerConnections.h): its "URL" and its "CONNECTIONTYPE" (0
// when the file has none). The reader's status for a missing, oversized or
// foreign file; E_POINTER for a null out.
HRESULT GetCIMServerConnection(BSTR path, ICIMProjectServerConnection** connection);

// The name object of a service connection: a server object name of the
// service's name, type and address whose server connection name holds the
// server connection's address as its "URL". The other outs, each optional,
// give the address, the server's address, the service's name, 0 and the
// service type. E_POINTER for a null connection or name out.
HRESULT GetNamedServerObject(ICIMRudServiceConnection* connection, BSTR* address, BSTR* serverAddress,
                             BSTR* serviceName, LONG* number, BSTR* serviceType, IUnknown** name);

} // namespace Tavrin
