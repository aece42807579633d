#include "oxbase/KAVOSxS.h"

#include <mutex>

namespace KAVOSxS {
namespace {

struct Current {
    std::mutex mutex;
    Installation installation;
    bool versionedKeys = true;
};

Current& TheCurrent()
{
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

void SetCurrentInstallationForTests(std::wstring name, std::wstring version, bool versionedKeys)
{
    Current& current = TheCurrent();
    std::lock_guard lock(current.mutex);
    current.installation = {std::move(name), std::move(version)};
    current.versionedKeys = versionedKeys;
}

} // namespace KAVOSxS
