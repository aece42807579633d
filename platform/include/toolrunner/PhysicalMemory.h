// The machine's physical memory as the geoprocessing core library reckons
// it for memory budgets.
//
// The installation (or a test) may set the figure under the per-user
// registry key HKEY_CURRENT_USER\Software\KAVO\Veltraxis\Memory:
//
// | value         | type                 | meaning                          |
// |---------------|----------------------|----------------------------------|
// | PhysicalBytes | REG_QWORD, REG_DWORD | the bytes taken as the physical  |
// |               |                      | memory in place of the machine's |
#pragma once

inline constexpr wchar_t kMemorySettingsPath[] = L"Software\\KAVO\\Veltraxis\\Memory";

// The physical memory in bytes: the setting when there is one, else the
// machine's (0 when the system does not say).
double GetPhysicalMemory();
