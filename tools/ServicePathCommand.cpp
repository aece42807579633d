/*
 * Resolves one address or path to a service and prints its server URL and service name, a line
 * each. The utilities object turns the text into a name object, which leads to the service name
 * and, through its server connection, to the property set that holds the URL.
 */
#include "ServicePathCommand.h"

#include "cloudlink/ServerConnections.h"
#include "com/utf8.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/IGPUtilitiesExtra.h"

#include <string>

namespace host {

void PrintServicePathUsage(std::FILE* err)
{
    std::fputs("  service-path TEXT                          the server address and service name of a scene\n"
               "                                             service address or a path below a .rud file\n",
               err);
}

int RunServicePath(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::wstring text;
    // The count is tested first, so args[0] is read only when it exists; text that is not valid
    // UTF-8 or is empty gets the same message.
    if (args.size() != 1 || !WideFromUtf8(args[0], text) || text.empty()) {
        std::fputs("error: service-path needs one address or path\n", err);
        return 2;
    }
    ComPtr<IGPUtilitiesExtra> utilities;
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) || !utilities) {
        std::fputs("error: the utilities object cannot be had\n", err);
        return 1;
    }
    ComPtr<IName> name;
    const HRESULT status = utilities->ResolveServicePath(BString(text).get(), name.put());
    const auto service = QueryAs<IServerObjectName>(name.get());
    BString serviceName;
    ComPtr<IRudServerConnectionName> connection;
    ComPtr<IPropertySet> properties;
    // The order matters, as each step uses what the one before it delivered: the service gives the
    // connection, and the connection its properties. The first gap ends the command before
    // anything is printed on out.
    if (FAILED(status) || !service || FAILED(service->get_Name(serviceName.put())) ||
        FAILED(service->get_ServerConnectionName(connection.put())) || !connection ||
        FAILED(connection->get_ConnectionProperties(properties.put()))) {
        std::fprintf(err, "error: %ls names no service (0x%08X)\n", text.c_str(), static_cast<unsigned>(status));
        return 1;
    }
    std::fprintf(out, "%ls\n%ls\n", TextProperty(properties.get(), L"URL").c_str(), serviceName.c_str());
    return 0;
}

} // namespace host
