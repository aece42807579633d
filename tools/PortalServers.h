// The host's "--servers LIST" option of the commands that read service
// paths: the portal's server connection files, named for this run only.
#pragma once

#include <string_view>

namespace host {

// Writes the list (".rud" paths separated by ";") as the portal settings'
// "Servers" value of this process's registry; false when it cannot.
bool UsePortalServers(std::wstring_view list);

} // namespace host
