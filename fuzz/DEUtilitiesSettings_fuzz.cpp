// Builds the data element utilities object over settings of any type,
// length and bytes: the input's first two words are the types of "My
// Toolboxes Folder" and "DisableGPCaching", the next one the length of the
// first value; the rest are the two values' bytes. Construction must not
// fail, crash or leak, and what it reads must keep within its rules.
#include "dataelements/DEUtilities.h"

#include "com/registry.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "DEUtilitiesSettings_fuzz: %s\n", what);
        std::abort();
    }
}

DWORD Word(const std::uint8_t*& data, std::size_t& size)
{
    DWORD word = 0;
    const std::size_t taken = size < 2 ? size : 2;
    std::memcpy(&word, data, taken);
    data += taken;
    size -= taken;
    return word;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const DWORD toolboxType = Word(data, size) % 12;
    const DWORD disableType = Word(data, size) % 12;
    const std::size_t toolboxLength = Word(data, size) % (size + 1);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kavo::kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return 0;
    RegSetValueExW(key, L"My Toolboxes Folder", 0, toolboxType, data, static_cast<DWORD>(toolboxLength));
    RegSetValueExW(key, L"DisableGPCaching", 0, disableType, data + toolboxLength,
                   static_cast<DWORD>(size - toolboxLength));
    RegCloseKey(key);

    auto* object = new kavo::DEUtilities(nullptr);
    const kavo::DEUtilities::CacheState state = object->State();
    Check(object->folders().toolbox.size() < 260, "a toolbox folder longer than its buffer");
    Check(state.workspaceMapLimit == 3 || state.workspaceMapLimit == 0, "a workspace map limit of no setting");
    Check(state.cachingEnabled || state.clearOnRequest, "two caching settings at once");
    object->Release();
    RegDeleteTreeW(HKEY_CURRENT_USER, kavo::kSettingsKey);
    return 0;
}
