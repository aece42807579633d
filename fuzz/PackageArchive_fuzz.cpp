// Geoprocessing packages read from any bytes, as ".gpk" or ".gpkx" files
// the utilities object opens: no exception, no crash, no leak; nothing
// written outside the package object's private folder (entries such as
// "../x", "/etc/x" and links are refused), and that folder gone after a
// reset of level 0.
//
// The first byte picks the kind (even: ".gpk", odd: ".gpkx"), the rest is
// the archive.
#include "ResultFuzzing.h"

#include "oxbase/FileStream.h"

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using fuzztarget::Bytes;

fuzztarget::ResultScratch& TheScratch()
{
    static fuzztarget::ResultScratch scratch("package-archive-fuzz");
    return scratch;
}

std::filesystem::path PrivateRoot()
{
    std::wstring root;
    FUZZ_CHECK(OxPrivateFolder(root) == S_OK);
    return std::filesystem::path(platform::SystemPathFromWide(root));
}

struct Entry {
    std::string name;
    std::string data;
    bool link = false;
};

// A zip archive of the entries, written by libarchive.
Bytes Zip(const std::vector<Entry>& entries)
{
    std::vector<char> buffer(1 << 16);
    std::size_t used = 0;
    archive* writer = archive_write_new();
    FUZZ_CHECK(archive_write_set_format_zip(writer) == ARCHIVE_OK);
    FUZZ_CHECK(archive_write_open_memory(writer, buffer.data(), buffer.size(), &used) == ARCHIVE_OK);
    for (const Entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_perm(entry, 0644);
        if (e.link) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.data.c_str());
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
        }
        FUZZ_CHECK(archive_write_header(writer, entry) == ARCHIVE_OK);
        if (!e.link)
            FUZZ_CHECK(archive_write_data(writer, e.data.data(), e.data.size()) ==
                       static_cast<la_ssize_t>(e.data.size()));
        archive_entry_free(entry);
    }
    FUZZ_CHECK(archive_write_close(writer) == ARCHIVE_OK);
    archive_write_free(writer);
    return Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(used));
}

} // namespace

// Packages of a newer and an older result, and packages whose entries would
// reach outside: a step up, an absolute name, a link.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    const std::string result = R"({"format": "rltx", "runs": [{"tool": "Buffer"}]})";
    seeds.Add(1, Zip({{"r.rltx", result}}));
    seeds.Add(0, Zip({{"data/notes.txt", "x"}, {"r.rlt", "not a compound file"}}));
    seeds.Add(1, Zip({{"../x.rltx", result}}));
    seeds.Add(0, Zip({{"/etc/x.rlt", "x"}}));
    seeds.Add(1, Zip({{"up.rltx", "../../x", true}, {"r.rltx", result}}));
    seeds.Words(Text::Characters, {L"PK\x03\x04", L"PK\x01\x02", L"PK\x05\x06", L"../", L".rltx", L".rlt"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool older = data[0] % 2 == 0;
    const auto privateBefore = fuzztarget::ResultScratch::ListingOf(PrivateRoot());
    TheScratch().Run(older ? "p.gpk" : "p.gpkx", data + 1, size - 1,
                     [&](kavo::GPUtilities* utilities, const std::wstring& path) {
                         if (older) {
                             (void)utilities->OpenResultPackage(path.c_str());
                         } else {
                             LONG results = -1;
                             (void)utilities->OpenResultPackageEx(path.c_str(), &results, nullptr, nullptr);
                             FUZZ_CHECK(results >= 0);
                         }
                         // Whatever was unpacked lies in one private folder of mode 0700.
                         for (const auto& entry : fuzztarget::ResultScratch::ListingOf(PrivateRoot()))
                             if (!privateBefore.contains(entry) && entry.parent_path() == PrivateRoot()) {
                                 struct stat info {};
                                 FUZZ_CHECK(::lstat(entry.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
                                            (info.st_mode & 0777) == 0700);
                             }
                         FUZZ_CHECK(utilities->ClearMemoryWorkspaces(0) == S_OK);
                         FUZZ_CHECK(fuzztarget::ResultScratch::ListingOf(PrivateRoot()) == privateBefore);
                     });
    return 0;
}
