// What the geoprocessing core library tells of the process it runs in: the
// product line, the revert-parsing setting, the product's folders, and the
// unqualified form of a catalog path.
#pragma once

#include "com/loader.h"

#include <string>
#include <string_view>

namespace GeoprocessingUtil {

// Whether the process runs as the newer product line (the data access
// framework's answer).
bool IsRunningInVyn();

// Whether catalog paths are parsed the older way. A platform setting: false
// unless set.
bool GetRevertParsing();
void SetRevertParsing(bool revert);

// The product's folders, as the installation names them under
// HKEY_CURRENT_USER\Software\KAVO\Veltraxis\Folders (the REG_SZ values
// "ApplicationData", "CommonApplicationData", "AppsInstall" and
// "MestrelData"); empty when a value is not set.
inline constexpr const wchar_t* kFoldersKey = L"Software\\KAVO\\Veltraxis\\Folders";
std::wstring GetApplicationDataPath();
std::wstring GetCommonApplicationDataPath();
// The module is the library asking; the installation folder does not depend
// on it here.
std::wstring GetAppsInstallPath(HMODULE module);
std::wstring GetMestrelDataPath();

// The path with a qualified last name ("db.owner.t", two dots or more)
// reduced to its table name ("t"); any other path unchanged.
std::wstring GetUnqualifiedPath(std::wstring_view path);

} // namespace GeoprocessingUtil
