/*
 * Keeps one record per process of the current installation, a key flag and a folder, and finds the
 * folder of the module that an address lies in. The record is read and changed only under its
 * mutex, and the getters return copies, so a value already handed out does not change with a later
 * set.
 */
#include "oxbase/KAVOSxS.h"

#include "com/utf8.h"

#include <dlfcn.h>

#include <mutex>
#include <string_view>

namespace KAVOSxS {
namespace {

struct Current {
    std::mutex mutex;
    Installation installation;
    bool versionedKeys = true;
    std::wstring folder;
};

Current& TheCurrent()
{
    // Built at the first call, so it is ready even for code that runs during static initialization
    // elsewhere.
    static Current current;
    return current;
}

} // namespace

Installation GetCurrentInstallation()
{
    Current& current = TheCurrent();
    std::lock_guard lock(current.mutex);
    return current.installation;
}

bool InstallUsesVersionedRegKeys()
{
    Current& current = TheCurrent();
    std::lock_guard lock(current.mutex);
    return current.versionedKeys;
}

std::wstring GetCurrentInstallDir()
{
    Current& current = TheCurrent();
    std::lock_guard lock(current.mutex);
    return current.folder;
}

void SetCurrentInstallDir(std::wstring folder)
{
    Current& current = TheCurrent();
    std::lock_guard lock(current.mutex);
    current.folder = std::move(folder);
}

std::wstring GetModuleFolder(const void* address)
{
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname)
        return {};
    const std::string_view file(info.dli_fname);
    // For /opt/app/lib.so the last slash is at 8, which gives /opt/app; a name without a slash
    // gives an empty result.
    const std::size_t slash = file.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    return platform::WideFromSystem(file.substr(0, slash));
}

void SetCurrentInstallationForTests(std::wstring name, std::wstring version, bool versionedKeys)
{
    Current& current = TheCurrent();
    std::lock_guard lock(current.mutex);
    current.installation = {std::move(name), std::move(version)};
    current.versionedKeys = versionedKeys;
}

} // namespace KAVOSxS
