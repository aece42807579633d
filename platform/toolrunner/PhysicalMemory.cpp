/*
 * Gives the amount of physical memory in bytes. A per-user registry value takes precedence over
 * what the system reports, and 0.0 means that neither gave an amount.
 */
#include "toolrunner/PhysicalMemory.h"

#include "com/registry.h"

#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace {

bool SettingBytes(std::uint64_t& bytes)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kMemorySettingsPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    BYTE data[8] = {};
    DWORD type = REG_NONE;
    DWORD size = sizeof(data);
    const LONG status = RegQueryValueExW(key, L"PhysicalBytes", nullptr, &type, data, &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return false;
    // Type and size must agree; another kind of value is treated as no setting.
    if (type == REG_QWORD && size == 8) {
        std::memcpy(&bytes, data, 8);
        return true;
    }
    if (type == REG_DWORD && size == 4) {
        std::uint32_t small = 0;
        std::memcpy(&small, data, 4);
        bytes = small;
        return true;
    }
    return false;
}

} // namespace

double GetPhysicalMemory()
{
    std::uint64_t bytes = 0;
    if (SettingBytes(bytes))
        return static_cast<double>(bytes);
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0.0;
    // Multiplied as doubles, so the product can't overflow a 32-bit long: 4194304 pages of 4096
    // bytes are 17179869184.
    return static_cast<double>(pages) * static_cast<double>(pageSize);
}
