// Any bytes as a package file, unpacked for the values of its entries: no
// crash, no leak; S_OK with every entry a plain file inside the private
// folder, else a failure that leaves no folder; and nothing written
// outside the private folder, which goes when it is removed.
#include "FuzzTarget.h"
#include "ScratchFolder.h"

#include "com/utf8.h"
#include "oxbase/StringArrayObject.h"
#include "toolrunner/PackageUnpack.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;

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

// A zip archive of the entries (name, bytes; a name ending in "/" is a
// folder, bytes after a name ending in "@" are a link's target), written
// with libarchive in memory.
fuzztarget::Bytes ZipOf(std::initializer_list<std::pair<std::string, std::string>> entries)
{
    fuzztarget::Bytes bytes;
    archive* writer = archive_write_new();
    FUZZ_CHECK(writer && archive_write_set_format_zip(writer) == ARCHIVE_OK);
    const auto append = [](archive*, void* target, const void* data, std::size_t size) -> la_ssize_t {
        auto* out = static_cast<fuzztarget::Bytes*>(target);
        const auto* from = static_cast<const std::uint8_t*>(data);
        out->insert(out->end(), from, from + size);
        return static_cast<la_ssize_t>(size);
    };
    FUZZ_CHECK(archive_write_open2(writer, &bytes, nullptr, append, nullptr, nullptr) == ARCHIVE_OK);
    for (const auto& [name, data] : entries) {
        archive_entry* entry = archive_entry_new();
        const bool folder = name.ends_with('/');
        const bool link = name.ends_with('@');
        archive_entry_set_pathname(entry, link ? name.substr(0, name.size() - 1).c_str() : name.c_str());
        archive_entry_set_filetype(entry, folder ? AE_IFDIR : link ? AE_IFLNK : AE_IFREG);
        archive_entry_set_perm(entry, folder ? 0755 : 0644);
        if (link)
            archive_entry_set_symlink(entry, data.c_str());
        const bool hasData = !folder && !link;
        archive_entry_set_size(entry, hasData ? static_cast<la_int64_t>(data.size()) : 0);
        FUZZ_CHECK(archive_write_header(writer, entry) == ARCHIVE_OK);
        if (hasData)
            FUZZ_CHECK(archive_write_data(writer, data.data(), data.size()) == static_cast<la_ssize_t>(data.size()));
        archive_entry_free(entry);
    }
    FUZZ_CHECK(archive_write_close(writer) == ARCHIVE_OK);
    archive_write_free(writer);
    return bytes;
}

} // namespace

// Packages as their writers make them (files in folders, an empty one),
// and the entries that refuse one: a step out, an absolute name, a link.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    seeds.Add(ZipOf({{"a.gpkg", "SQLite format 3"}, {"data/", ""}, {"data/b.gpkg", "SQLite format 3"}}));
    seeds.Add(ZipOf({}));
    seeds.Add(ZipOf({{"p/../../x.gpkg", "x"}}));
    seeds.Add(ZipOf({{"/tmp/x.gpkg", "x"}}));
    seeds.Add(ZipOf({{"a.gpkg", "x"}, {"b.gpkg@", "/etc/passwd"}}));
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
    FUZZ_CHECK(fuzztarget::EntriesIn(scratch.Root()) == 1);
    if (FAILED(status)) {
        FUZZ_CHECK(!entries && folder.empty());
        return 0;
    }
    FUZZ_CHECK(status == S_OK && entries && !folder.empty());
    // Entry names are the system's bytes, which need not be text of the
    // locale.
    const fs::path root(platform::SystemPathFromWide(folder.path()));
    LONG count = 0;
    FUZZ_CHECK(entries->get_Count(&count) == S_OK);
    for (LONG i = 0; i < count; ++i) {
        BString entry;
        FUZZ_CHECK(entries->get_Element(i, entry.put()) == S_OK);
        const fs::path path(platform::SystemPathFromWide(entry.view()));
        FUZZ_CHECK(Inside(path, root));
        FUZZ_CHECK(fs::is_regular_file(fs::symlink_status(path)));
    }
    folder.Remove();
    FUZZ_CHECK(!fs::exists(root));
    return 0;
}
