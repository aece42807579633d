// Any text through the catalog root resolution and its way back, with the
// product's folders set to a scratch tree: no crash, no leak, and nothing
// created in the tree.
#include "FuzzTarget.h"

#include "dataelements/DEUtilities.h"

#include "com/registry.h"
#include "toolrunner/GeoprocessingEnvironment.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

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

Scratch& TheScratch()
{
    static Scratch scratch;
    return scratch;
}

// A text as the target reads it: two bytes a character.
void AddText(fuzztarget::Seeds& seeds, const std::wstring& text)
{
    seeds.Add(fuzztarget::BytesOf(fuzztarget::Text::Utf16, text));
}

} // namespace

// The catalog forms the library makes of files in each of the product's
// folders, and the same files' paths within the folder (read after the
// per-user catalog folder when their length is a multiple of three).
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    Scratch& scratch = TheScratch();
    const kavo::DEUtilities::Folders& folders = scratch.object->folders();
    const std::pair<const std::wstring*, const wchar_t*> files[] = {
        {&folders.catalogSettings, L"/a.zor"},      {&folders.commonCatalog, L"/b.zor"},
        {&folders.catalogSettings, L"/srv.wex/t"},  {&folders.catalogSettings, L"/gis.yuf"},
        {&folders.locators, L"/x.loc"},             {&folders.mestrelData, L"/i.fdl"},
        {&folders.systemToolboxes, L"/Tools.tbx"},  {&folders.install, L"/Coordinate Systems/w.prj"},
    };
    for (const auto& [folder, file] : files) {
        FUZZ_CHECK(!folder->empty());
        const std::wstring root = scratch.object->MakeCatalogRootPath(*folder + file);
        AddText(seeds, root);
        std::wstring inside = file;
        inside.insert(1, (3 - inside.size() % 3) % 3, L'x');
        AddText(seeds, inside);
        if (const std::wstring head = root.substr(0, root.find_first_of(L"\\/")); head != root && head.size() <= 32)
            seeds.Word(BytesOf(Text::Utf16, head));
    }
    AddText(seeds, L"GDB\\GDB\\item\\f");
    seeds.Words(Text::Utf16, {L"\\", L"/", L".zor", L".wex", L".loc", L".prj", L".shortcut", L"GDB\\GDB\\"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Scratch& scratch = TheScratch();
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
