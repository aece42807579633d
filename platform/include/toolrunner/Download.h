// Downloads of the geoprocessing core library: https only, capped in size
// and time, to hosts the installation allows, into files only the current
// user can read.
//
// The settings are the installation's, under the per-user registry key
// HKEY_CURRENT_USER\Software\KAVO\Veltraxis\Downloads:
//
// | value          | type      | meaning                                         |
// |----------------|-----------|-------------------------------------------------|
// | Enabled        | REG_DWORD | 0 switches every download off (absent: on)      |
// | AllowedHosts   | REG_SZ    | host names or addresses, separated by ";" or    |
// |                |           | blanks, compared without regard to case; absent |
// |                |           | or empty: no host is allowed                    |
// | CAFile         | REG_SZ    | certificates trusted in place of the system's   |
// | MaxBytes       | REG_DWORD | largest body taken (absent or 0: 64 MiB)        |
// | TimeoutSeconds | REG_DWORD | longest a download may take, its redirects     |
// |                |           | included (absent or 0: 60 s)                    |
//
// Every address, and every address a redirect leads to, must be https and
// name an allowed host; anything else is refused before a connection is
// made. A token goes in a request header, never into the address, and only
// to the host first asked; a token or referer with a control character is
// refused (E_INVALIDARG). Connections go straight to the host: proxies named
// in the environment are not used.
#pragma once

#include "com/types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Download {

inline constexpr wchar_t kSettingsPath[] = L"Software\\KAVO\\Veltraxis\\Downloads";

// Downloads are switched off, the address is not https or names a host that
// is not allowed.
inline constexpr HRESULT kRefused = E_ACCESSDENIED;
// The body is larger than the size cap.
inline constexpr HRESULT kTooLarge = HRESULT_FROM_WIN32(223); // ERROR_FILE_TOO_LARGE
// The download took longer than the time cap.
inline constexpr HRESULT kTimedOut = HRESULT_FROM_WIN32(1460); // ERROR_TIMEOUT
// The transfer failed otherwise: no connection, a certificate that is not
// trusted, an answer other than 200.
inline constexpr HRESULT kFailed = MakeHresult(0x800C0008u); // INET_E_DOWNLOAD_FAILURE

struct Settings {
    bool enabled = true;
    std::vector<std::wstring> allowedHosts;
    std::wstring caFile;
    std::uint64_t maxBytes = 64ull * 1024 * 1024;
    long timeoutSeconds = 60;
};

// The settings as the registry holds them now.
Settings CurrentSettings();

// Who is asking: an optional token (sent as "Authorization: Bearer") and an
// optional referer.
struct Credentials {
    std::wstring_view token;
    std::wstring_view referer;
};

// Whether the address may be fetched under the settings (https, an allowed
// host); the check every address and redirect passes.
bool IsAllowed(std::wstring_view url, const Settings& settings);

// The body of the address into text (UTF-8 bytes).
HRESULT ToMemory(std::wstring_view url, const Credentials& credentials, std::string& body);

// The body of the address into a new file at path, created exclusively with
// mode 0600; on any failure no file is left at path. A path that exists
// already is refused (HRESULT_FROM_WIN32(ERROR_FILE_EXISTS)).
HRESULT ToFile(std::wstring_view url, const Credentials& credentials, const std::wstring& path);

// Bytes into a new file at path, made as ToFile makes it; on failure no
// file is left.
HRESULT WriteNewFile(const std::wstring& path, std::string_view bytes);

// The process's private folder for downloads (mode 0700, made on first
// use under the temporary directory).
HRESULT PrivateFolder(std::wstring& folder);

} // namespace Download

namespace GeoprocessingUtil {

// A new, unused file name in the private download folder, with the
// extension given (".dat"); the file itself is not made.
HRESULT GenerateTempFileName(std::wstring_view extension, std::wstring& path);

} // namespace GeoprocessingUtil
