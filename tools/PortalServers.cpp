/*
 * Stores the list as the "Servers" value under the current user's portal settings key, creating
 * the key when absent.
 */
#include "PortalServers.h"

#include "cloudlink/ServerConnections.h"
#include "com/registry.h"

#include <string>

namespace host {

bool UsePortalServers(std::wstring_view list)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kPortalSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // A view need not end in a null but REG_SZ data should, hence the copy and the + 1: "a.rud" is
    // written as 6 characters.
    const std::wstring value(list);
    const LONG status = RegSetValueExW(key, L"Servers", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

} // namespace host
