// Archives that tests write with libarchive itself: zip (or tar) files of
// plain files, folders, links and devices, in memory or on disk.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace kavo::testing {

struct ArchiveEntry {
    enum class Kind { File, Folder, SymbolicLink, HardLink, Device, Pipe };

    std::string name;
    // The file's bytes, or the target of a link.
    std::string data;
    Kind kind = Kind::File;
};

enum class ArchiveForm { Zip, Tar };

// The archive's bytes; fails the test when libarchive cannot write them.
std::vector<std::byte> ArchiveBytes(const std::vector<ArchiveEntry>& entries, ArchiveForm form = ArchiveForm::Zip);
// Writes the archive to path (replacing a file there).
void WriteArchive(const std::filesystem::path& path, const std::vector<ArchiveEntry>& entries,
                  ArchiveForm form = ArchiveForm::Zip);

} // namespace kavo::testing
