// Archives (zip, 7z, tar and the other forms libarchive reads) unpacked
// into private folders of their own.
//
// Only plain files and folders are written. An entry with an absolute
// name, a ".." step (either separator counts), a link, a device or a pipe
// refuses the whole archive, as do more entries or more bytes than the
// limits allow; a refused or broken archive leaves nothing in the folder.
#pragma once

#include "com/types.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ArchiveUnpack {

// An entry is unsafe to write: absolute, leaving the folder, a link, a
// device or a pipe.
inline constexpr HRESULT kUnsafeEntry = E_INVALIDARG;
// More entries or more bytes than the limits allow.
inline constexpr HRESULT kTooLarge = HRESULT_FROM_WIN32(223); // ERROR_FILE_TOO_LARGE

struct Limits {
    std::size_t maxEntries = 10'000;
    std::uint64_t maxBytes = std::uint64_t{4} << 30;
};

// A new folder of mode 0700 below the process's private folder, removed
// with everything in it (links are removed, never followed) when the
// object goes. Moving hands the folder on.
class PrivateFolder {
public:
    PrivateFolder() = default;
    ~PrivateFolder();
    PrivateFolder(PrivateFolder&& other) noexcept;
    PrivateFolder& operator=(PrivateFolder&& other) noexcept;
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // Makes the folder (removing one made before); E_FAIL when it cannot.
    HRESULT Create() noexcept;
    // Removes the folder now; nothing when none was made.
    void Remove() noexcept;
    const std::wstring& path() const noexcept { return path_; }
    bool empty() const noexcept { return path_.empty(); }

private:
    std::wstring path_;
};

// Unpacks the archive file into the folder (which must exist), giving the
// full paths of the files written in the archive's order (entry names are
// taken as the system's bytes). E_INVALIDARG when the folder is none,
// E_FAIL for a file that is no archive libarchive reads or is broken.
HRESULT UnpackFile(std::wstring_view archive, std::wstring_view folder, std::vector<std::wstring>& files,
                   const Limits& limits = {}) noexcept;
// The same for archive bytes held in memory.
HRESULT UnpackBytes(std::span<const std::byte> archive, std::wstring_view folder, std::vector<std::wstring>& files,
                    const Limits& limits = {}) noexcept;

} // namespace ArchiveUnpack
