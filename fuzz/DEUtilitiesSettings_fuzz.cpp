// Builds the data element utilities object over settings of any type,
// length and bytes: the input's first two words are the types of "My
// Toolboxes Folder" and "DisableGPCaching", the next one the length of the
// first value; the rest are the two values' bytes. Construction must not
// fail, crash or leak, and what it reads must keep within its rules.
#include "FuzzTarget.h"

#include "dataelements/DEUtilities.h"

#include "com/registry.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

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

// The input that sets the toolbox folder to the bytes of toolbox as one
// type and "DisableGPCaching" to those of disable as another.
fuzztarget::Bytes Settings(DWORD toolboxType, const fuzztarget::Bytes& toolbox, DWORD disableType,
                           const fuzztarget::Bytes& disable)
{
    fuzztarget::Bytes input;
    for (const std::size_t word : {std::size_t{toolboxType}, std::size_t{disableType}, toolbox.size()}) {
        input.push_back(static_cast<std::uint8_t>(word & 0xFF));
        input.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    input.insert(input.end(), toolbox.begin(), toolbox.end());
    input.insert(input.end(), disable.begin(), disable.end());
    return input;
}

fuzztarget::Bytes Dword(DWORD value)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    return fuzztarget::Bytes(bytes, bytes + sizeof value);
}

} // namespace

// A toolbox folder as a terminated text, a list, an expandable text and an
// unterminated one, beside each value of the caching setting that means
// something (and one that does not).
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    const Bytes folder = BytesOf(Text::Utf16, std::wstring_view(L"/home/user/My Toolboxes\0", 25));
    Bytes list = folder;
    list.insert(list.end(), {'x', 0, 0, 0, 0, 0});
    const Bytes unterminated = BytesOf(Text::Utf16, L"/tmp/t");
    const DWORD disables[] = {0, 1, 5, 6, 7};
    const std::pair<DWORD, const Bytes*> toolboxes[] = {
        {REG_SZ, &folder}, {REG_MULTI_SZ, &list}, {REG_EXPAND_SZ, &folder}, {REG_SZ, &unterminated}, {REG_BINARY, &folder}};
    for (std::size_t i = 0; i < std::size(disables); ++i)
        seeds.Add(Settings(toolboxes[i].first, *toolboxes[i].second, REG_DWORD, Dword(disables[i])));
    // A caching setting of the wrong type or size.
    seeds.Add(Settings(REG_SZ, folder, REG_QWORD, Bytes(8, 1)));
    seeds.Add(Settings(REG_SZ, folder, REG_DWORD, Bytes{1, 0}));
    for (const DWORD value : disables)
        seeds.Word(Dword(value));
}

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
