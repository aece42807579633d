/*
 * Builds zip or pax tar archives in memory with libarchive and can put the bytes in a file.
 * ArchiveBytes opens a writer whose output callback appends to a vector, adds a header for each
 * entry and contents for plain files only, then closes the writer and returns the vector.
 * WriteArchive stores that result at a path. Failures are reported through GoogleTest.
 */
#include "support/Archives.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <fstream>
#include <memory>

namespace kavo::testing {

namespace {

struct WriterDeleter {
    void operator()(archive* writer) const noexcept { archive_write_free(writer); }
};
struct EntryDeleter {
    void operator()(archive_entry* entry) const noexcept { archive_entry_free(entry); }
};

struct KindRow {
    ArchiveEntry::Kind kind;
    mode_t type;
};
// A hard link has the type of a regular file, because in libarchive it is the hardlink target, set
// separately, that makes it a link.
constexpr std::array<KindRow, 6> kKinds = {{
    {ArchiveEntry::Kind::File, AE_IFREG},
    {ArchiveEntry::Kind::Folder, AE_IFDIR},
    {ArchiveEntry::Kind::SymbolicLink, AE_IFLNK},
    {ArchiveEntry::Kind::HardLink, AE_IFREG},
    {ArchiveEntry::Kind::Device, AE_IFCHR},
    {ArchiveEntry::Kind::Pipe, AE_IFIFO},
}};

mode_t TypeOf(ArchiveEntry::Kind kind)
{
    for (const KindRow& row : kKinds)
        if (row.kind == kind)
            return row.type;
    // Reached only by a kind that has no row in kKinds.
    return AE_IFREG;
}

} // namespace

std::vector<std::byte> ArchiveBytes(const std::vector<ArchiveEntry>& entries, ArchiveForm form)
{
    // Declared before the writer and so destroyed after it. The writer keeps this address, and
    // freeing a writer that is still open, as on the early returns, can call append once more.
    std::vector<std::byte> bytes;
    const std::unique_ptr<archive, WriterDeleter> writer(archive_write_new());
    if (form == ArchiveForm::Zip)
        archive_write_set_format_zip(writer.get());
    else
        archive_write_set_format_pax_restricted(writer.get());
    const auto append = [](archive*, void* target, const void* data, std::size_t size) -> la_ssize_t {
        const auto* first = static_cast<const std::byte*>(data);
        static_cast<std::vector<std::byte>*>(target)->insert(static_cast<std::vector<std::byte>*>(target)->end(),
                                                             first, first + size);
        // The return value is the number of bytes taken; the whole block is reported, so
        // libarchive has no rest to offer again.
        return static_cast<la_ssize_t>(size);
    };
    if (archive_write_open2(writer.get(), &bytes, nullptr, append, nullptr, nullptr) != ARCHIVE_OK) {
        ADD_FAILURE() << archive_error_string(writer.get());
        return {};
    }
    for (const ArchiveEntry& source : entries) {
        const std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
        // Names go in as their bytes: in the C locale the tar writer cannot
        // translate them and warns, which is fine for a test archive.
        archive_entry_set_pathname(entry.get(), source.name.c_str());
        archive_entry_set_filetype(entry.get(), TypeOf(source.kind));
        archive_entry_set_perm(entry.get(), source.kind == ArchiveEntry::Kind::Folder ? 0755 : 0644);
        const bool hasData = source.kind == ArchiveEntry::Kind::File;
        if (source.kind == ArchiveEntry::Kind::SymbolicLink)
            archive_entry_set_symlink(entry.get(), source.data.c_str());
        if (source.kind == ArchiveEntry::Kind::HardLink)
            archive_entry_set_hardlink(entry.get(), source.data.c_str());
        // The size has to be set before the header is written, since the header carries it. The
        // data of a link is its target, not contents, so its size is 0.
        archive_entry_set_size(entry.get(), hasData ? static_cast<la_int64_t>(source.data.size()) : 0);
        // Warnings pass, as libarchive's worse results are lower numbers than ARCHIVE_WARN. The
        // data is written only once the header has gone through.
        if (archive_write_header(writer.get(), entry.get()) < ARCHIVE_WARN ||
            (hasData && archive_write_data(writer.get(), source.data.data(), source.data.size()) < 0)) {
            ADD_FAILURE() << source.name << ": " << archive_error_string(writer.get());
            return {};
        }
    }
    // Closing writes the end of the archive, for zip the central directory, through append, so the
    // bytes are complete only after this.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        ADD_FAILURE() << archive_error_string(writer.get());
    return bytes;
}

void WriteArchive(const std::filesystem::path& path, const std::vector<ArchiveEntry>& entries, ArchiveForm form)
{
    // After a failed header or open this is empty; the file is then still written, with no bytes.
    const std::vector<std::byte> bytes = ArchiveBytes(entries, form);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A stream that did not open stays failed through the write, so this check catches that too.
    ASSERT_TRUE(file.good()) << path;
}

} // namespace kavo::testing
