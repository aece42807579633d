/*
 * Answers questions about the running environment: the configured folders, the host application
 * and one process-wide parsing flag. Folder paths are read from the current user's registry values
 * on each call, so a changed value shows up without a restart. Also shortens qualified dataset
 * names at the end of a path.
 */
#include "toolrunner/GeoprocessingEnvironment.h"

#include "com/registry.h"
#include "recordwork/FenwaCore.h"

#include <algorithm>
#include <atomic>

namespace GeoprocessingUtil {
namespace {

// Relaxed ordering is enough while the flag stands alone; it must not be used to publish other
// data between threads.
std::atomic<bool> g_revertParsing{false};

std::wstring Folder(const wchar_t* name)
{
    std::wstring value;
    // Makes a failed read give an empty string, whatever the call left in the value.
    if (!RegistryReadString(HKEY_CURRENT_USER, kFoldersKey, name, value))
        value.clear();
    return value;
}

} // namespace

bool IsRunningInVyn() { return FenwaCore::IsRunningInVyn(); }

bool GetRevertParsing() { return g_revertParsing.load(std::memory_order_relaxed); }

void SetRevertParsing(bool revert) { g_revertParsing.store(revert, std::memory_order_relaxed); }

std::wstring GetApplicationDataPath() { return Folder(L"ApplicationData"); }

std::wstring GetCommonApplicationDataPath() { return Folder(L"CommonApplicationData"); }

std::wstring GetAppsInstallPath(HMODULE) { return Folder(L"AppsInstall"); }

std::wstring GetMestrelDataPath() { return Folder(L"MestrelData"); }

std::wstring GetUnqualifiedPath(std::wstring_view path)
{
    const std::size_t separator = path.find_last_of(L"\\/");
    const std::size_t start = separator == std::wstring_view::npos ? 0 : separator + 1;
    const std::wstring_view last = path.substr(start);
    // Two dots are needed before anything is cut, so "data/db.own.roads" becomes "data/roads",
    // while "data/roads.shp" keeps its extension and comes back whole. Dots in folder names do not
    // count.
    if (std::count(last.begin(), last.end(), L'.') < 2)
        return std::wstring(path);
    return std::wstring(path.substr(0, start)) + std::wstring(last.substr(last.find_last_of(L'.') + 1));
}

} // namespace GeoprocessingUtil
