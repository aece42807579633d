// Any bytes as a package file, unpacked for the values of its entries: no
// crash, no leak; S_OK with every entry a plain file inside the private
// folder, else a failure that leaves no folder; and nothing written
// outside the private folder, which goes when it is removed.
#include "FuzzTarget.h"
#include "ScratchFolder.h"

#include "oxbase/StringArrayObject.h"
#include "toolrunner/PackageUnpack.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::size_t EntriesIn(const fs::path& folder)
{
    std::size_t count = 0;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
        ++count;
    return count;
}

fuzztarget::ScratchFolder& Scratch()
{
    static fuzztarget::ScratchFolder folder("package-entries-fuzz");
    return folder;
}

// Whether the path is the folder or below it, by its names alone.
bool Inside(const fs::path& path, const fs::path& folder)
{
    const fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

// Zip archives as the package writers make them: entries in folders, an
// empty archive, and one entry that would leave the folder.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    // A stored (uncompressed) zip of one file "a.txt" holding "hi".
    const std::uint8_t oneFile[] = {
        'P', 'K', 3, 4, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAC, 0x2A, 0x93, 0xD8, 2, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0,
        'a', '.', 't', 'x', 't', 'h', 'i',
        'P', 'K', 1, 2, 20, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAC, 0x2A, 0x93, 0xD8, 2, 0, 0, 0, 2, 0, 0, 0, 5, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a', '.', 't', 'x', 't',
        'P', 'K', 5, 6, 0, 0, 0, 0, 1, 0, 1, 0, 51, 0, 0, 0, 37, 0, 0, 0, 0, 0};
    seeds.Add(Bytes(std::begin(oneFile), std::end(oneFile)));
    seeds.Add(Bytes{'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    seeds.Word(Bytes{'P', 'K', 3, 4});
    seeds.Word(Bytes{'P', 'K', 1, 2});
    seeds.Word(Bytes{'P', 'K', 5, 6});
    seeds.Words(Text::Characters, {L"../", L"/", L"a.gpkg", L"data/"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzztarget::ScratchFolder& scratch = Scratch();
    const fs::path package = scratch.Root() / "bundle.mpkx";
    {
        std::ofstream out(package, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        FUZZ_CHECK(out.good());
    }
    ArchiveUnpack::PrivateFolder folder;
    ComPtr<IStringArray> entries;
    const HRESULT status = GeoprocessingUtil::UnpackPackage(BString(package.wstring()).get(), folder, entries.put());
    FUZZ_CHECK(EntriesIn(scratch.Root()) == 1);
    if (FAILED(status)) {
        FUZZ_CHECK(!entries && folder.empty());
        return 0;
    }
    FUZZ_CHECK(status == S_OK && entries && !folder.empty());
    const fs::path root(folder.path());
    LONG count = 0;
    FUZZ_CHECK(entries->get_Count(&count) == S_OK);
    for (LONG i = 0; i < count; ++i) {
        BString entry;
        FUZZ_CHECK(entries->get_Element(i, entry.put()) == S_OK);
        const fs::path path(entry.str());
        FUZZ_CHECK(Inside(path, root));
        FUZZ_CHECK(fs::is_regular_file(fs::symlink_status(path)));
    }
    folder.Remove();
    FUZZ_CHECK(!fs::exists(root));
    return 0;
}
