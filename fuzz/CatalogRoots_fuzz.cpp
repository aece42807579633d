// Any text through the catalog root resolution and its way back, with the
// product's folders set to a scratch tree: no crash, no leak, and nothing
// created in the tree.
#include "dataelements/DEUtilities.h"

#include "com/registry.h"
#include "toolrunner/GeoprocessingEnvironment.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "CatalogRoots_fuzz: %s\n", what);
        std::abort();
    }
}

void WriteFolder(const wchar_t* name, const fs::path& path)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, GeoprocessingUtil::kFoldersKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return;
    const std::wstring text = path.wstring();
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

std::size_t Entries(const fs::path& root)
{
    std::size_t count = 0;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        ++count;
    return count;
}

struct Scratch {
    Scratch() : root(fs::temp_directory_path() / ("catalog-roots-fuzz-" + std::to_string(::getpid())))
    {
        for (const char* folder : {"app/Desktop1/Zentory", "app/Locators", "common/Zentory",
                                   "install/Resources/Vorlane/Toolboxes", "mestrel"})
            fs::create_directories(root / folder);
        WriteFolder(L"ApplicationData", root / "app");
        WriteFolder(L"CommonApplicationData", root / "common");
        WriteFolder(L"AppsInstall", root / "install");
        WriteFolder(L"MestrelData", root / "mestrel");
        object = new kavo::DEUtilities(nullptr);
        entries = Entries(root);
    }
    ~Scratch()
    {
        object->Release();
        fs::remove_all(root);
    }
    fs::path root;
    kavo::DEUtilities* object;
    std::size_t entries;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Scratch scratch;
    std::wstring text;
    for (std::size_t at = 0; at + 1 < size; at += 2)
        text.push_back(static_cast<wchar_t>(data[at] | (data[at + 1] << 8)));
    // The folders' own texts as prefixes now and then.
    if (size % 3 == 0)
        text = scratch.object->folders().catalogSettings + text;
    scratch.object->ResolveCatalogPath(text);
    scratch.object->MakeCatalogRootPath(text);
    Check(Entries(scratch.root) == scratch.entries, "the tree changed");
    return 0;
}
