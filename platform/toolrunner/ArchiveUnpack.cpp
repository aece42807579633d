/*
 * Unpacks an archive, from a file or from memory, into an existing folder and lists the files
 * written. Both entry points pass Unpack a callable that opens the libarchive reader; Unpack
 * checks the folder first, then UnpackOpened runs the entry loop and empties the folder if the
 * loop fails. The entry count and the byte total run over the whole archive, so the limits bound
 * the archive and not a single file. PrivateFolder owns a newly made temporary folder and deletes
 * it, contents included, when it is destroyed.
 */
#include "toolrunner/ArchiveUnpack.h"

#include "com/errors.h"
#include "com/utf8.h"
#include "oxbase/FileStream.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

namespace ArchiveUnpack {

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

struct ReaderDeleter {
    void operator()(archive* reader) const noexcept { archive_read_free(reader); }
};
using Reader = std::unique_ptr<archive, ReaderDeleter>;

Reader NewReader()
{
    Reader reader(archive_read_new());
    if (reader) {
        // A new reader recognizes no compression or container until told to; with these two calls
        // libarchive detects both from the data, whatever the archive is called.
        archive_read_support_filter_all(reader.get());
        archive_read_support_format_all(reader.get());
    }
    return reader;
}

// The entry's name as relative steps below the folder (empty for the folder
// itself, "./"); none when the name is empty, absolute or steps out with
// "..". Backslashes count as separators so that a name written on another
// system cannot climb either.
std::optional<std::filesystem::path> SafeRelativeName(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return std::nullopt;
    std::filesystem::path relative;
    std::size_t at = 0;
    // After the last step at is name.size() + 1, which ends the loop. "a//./b" gives the steps
    // "a", "", "." and "b" and so a/b, while "a/.." is refused although it would end inside the
    // folder.
    while (at <= name.size()) {
        const std::size_t end = std::min(name.find_first_of("/\\", at), name.size());
        const std::string_view step = name.substr(at, end - at);
        if (step == "..")
            return std::nullopt;
        if (!step.empty() && step != ".")
            relative /= std::string(step);
        at = end + 1;
    }
    return relative;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

HRESULT WriteAll(int fd, const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            // A signal arrived before anything was written, so the same bytes are tried again. A
            // short write is no error either: the pointer moves on and the loop writes the rest.
            if (errno == EINTR)
                continue;
            return E_FAIL;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return S_OK;
}

// Writes the entry's data to a new file; a file already there (an entry
// named twice) is not replaced.
HRESULT WriteEntry(archive* reader, const std::filesystem::path& target, std::uint64_t& bytes, const Limits& limits)
{
    // A second entry with the same target fails here and thereby, through UnpackOpened, fails the
    // whole archive.
    const FileDescriptor file(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0)
        return E_FAIL;
    std::vector<char> block(kBlockSize);
    for (;;) {
        const la_ssize_t read = archive_read_data(reader, block.data(), block.size());
        if (read == 0)
            return S_OK;
        if (read < 0)
            return E_FAIL;
        // Counts the bytes really produced, not the size the entry's header claims, and does so
        // before writing. With maxBytes at 100000, a first block of 65536 is written; a second
        // full one makes 131072 and is not.
        bytes += static_cast<std::uint64_t>(read);
        if (bytes > limits.maxBytes)
            return kTooLarge;
        RETURN_IF_FAILED(WriteAll(file.get(), block.data(), static_cast<std::size_t>(read)));
    }
}

HRESULT MakeFolders(const std::filesystem::path& folder)
{
    std::error_code error;
    // A folder that already exists is no error, so this can run for every file of the same parent.
    std::filesystem::create_directories(folder, error);
    if (error)
        return E_FAIL;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    return S_OK;
}

HRESULT UnpackEntries(archive* reader, const std::filesystem::path& folder, std::vector<std::wstring>& files,
                      const Limits& limits)
{
    std::uint64_t bytes = 0;
    std::size_t entries = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader, &entry);
        if (status == ARCHIVE_EOF)
            return S_OK;
        // An entry read with a warning is still usable; a worse status ends the unpacking.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            return E_FAIL;
        // Folders count as well, so an archive of nothing but empty folders, which adds no bytes,
        // is bounded too.
        if (++entries > limits.maxEntries)
            return kTooLarge;
        // The UTF-8 form is null when the name cannot be converted; the raw name then stands in.
        // If both are null, the empty name makes SafeRelativeName refuse the entry.
        const char* utf8 = archive_entry_pathname_utf8(entry);
        const char* name = utf8 ? utf8 : archive_entry_pathname(entry);
        const auto relative = SafeRelativeName(name ? name : "");
        const mode_t type = archive_entry_filetype(entry);
        // Links are refused outright, since a later entry could be written through one to a place
        // outside the folder. An empty relative name means the folder itself, which only a
        // directory entry may be.
        if (!relative || archive_entry_hardlink(entry) || archive_entry_symlink(entry) ||
            (type != AE_IFREG && type != AE_IFDIR) || (relative->empty() && type != AE_IFDIR))
            return kUnsafeEntry;
        const std::filesystem::path target = folder / *relative;
        if (type == AE_IFDIR) {
            RETURN_IF_FAILED(MakeFolders(target));
            continue;
        }
        // An archive may hold a file without an entry for its folder, or list that folder later.
        RETURN_IF_FAILED(MakeFolders(target.parent_path()));
        RETURN_IF_FAILED(WriteEntry(reader, target, bytes, limits));
        files.push_back(platform::WideFromSystem(target.native()));
    }
}

// Unpacks from an opened reader; on any failure the folder is emptied again
// and no file is listed.
HRESULT UnpackOpened(archive* reader, const std::filesystem::path& folder, std::vector<std::wstring>& files,
                     const Limits& limits)
{
    files.clear();
    const HRESULT hr = UnpackEntries(reader, folder, files, limits);
    if (SUCCEEDED(hr))
        return hr;
    files.clear();
    std::error_code error;
    // Only the children go; the folder itself was there before the call and stays.
    for (const auto& child : std::filesystem::directory_iterator(folder, error))
        std::filesystem::remove_all(child.path(), error);
    return hr;
}

// The folder on its way to the system; E_INVALIDARG unless it is a folder.
HRESULT SystemFolder(std::wstring_view wide, std::filesystem::path& folder)
{
    folder = platform::SystemPathFromWide(wide);
    std::error_code error;
    // symlink_status does not follow a link, so a link to a folder is refused like a plain file.
    const auto status = std::filesystem::symlink_status(folder, error);
    return !error && std::filesystem::is_directory(status) ? S_OK : E_INVALIDARG;
}

// Opens a new reader with open and unpacks what it reads into the folder.
template <class Open>
HRESULT Unpack(std::wstring_view folderPath, std::vector<std::wstring>& files, const Limits& limits, Open open) noexcept
{
    files.clear();
    return kavo::Boundary([&]() -> HRESULT {
        std::filesystem::path folder;
        RETURN_IF_FAILED(SystemFolder(folderPath, folder));
        const Reader reader = NewReader();
        RETURN_HR_IF_NULL(E_OUTOFMEMORY, reader);
        if (open(reader.get()) != ARCHIVE_OK)
            return E_FAIL;
        return UnpackOpened(reader.get(), folder, files, limits);
    });
}

} // namespace

PrivateFolder::~PrivateFolder()
{
    Remove();
}

PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept : path_(std::move(other.path_))
{
    // A moved-from string need not be empty. Without the clear, the other object's destructor
    // could remove the folder that now belongs to this one.
    other.path_.clear();
}

PrivateFolder& PrivateFolder::operator=(PrivateFolder&& other) noexcept
{
    // Moving an object onto itself would otherwise delete the folder it still owns.
    if (this != &other) {
        Remove();
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

HRESULT PrivateFolder::Create() noexcept
{
    // An object owns one folder at a time. The earlier one is gone even when making the new one
    // fails, and path_ is then empty.
    Remove();
    return kavo::Boundary([&]() -> HRESULT {
        std::wstring parent;
        RETURN_IF_FAILED(OxPrivateFolder(parent));
        // mkdtemp replaces the six X's in place, so the pattern must be writable and holds the
        // real name afterwards.
        std::string pattern = platform::SystemPathFromWide(parent) + "/unpack-XXXXXX";
        // mkdtemp makes the folder with mode 0700.
        if (!::mkdtemp(pattern.data()))
            return E_FAIL;
        path_ = platform::WideFromSystem(pattern);
        return S_OK;
    });
}

void PrivateFolder::Remove() noexcept
{
    // An empty path means that nothing is owned, so a second call or a moved-from object does
    // nothing.
    if (path_.empty())
        return;
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(platform::SystemPathFromWide(path_)), error);
    path_.clear();
}

HRESULT UnpackFile(std::wstring_view archivePath, std::wstring_view folderPath, std::vector<std::wstring>& files,
                   const Limits& limits) noexcept
{
    return Unpack(folderPath, files, limits, [&](archive* reader) {
        const std::string archive = platform::SystemPathFromWide(archivePath);
        return archive_read_open_filename(reader, archive.c_str(), kBlockSize);
    });
}

HRESULT UnpackBytes(std::span<const std::byte> bytes, std::wstring_view folderPath, std::vector<std::wstring>& files,
                    const Limits& limits) noexcept
{
    // libarchive reads the caller's bytes in place. All the unpacking is done before this returns,
    // so they need not live longer than the call.
    return Unpack(folderPath, files, limits,
                  [&](archive* reader) { return archive_read_open_memory(reader, bytes.data(), bytes.size()); });
}

} // namespace ArchiveUnpack
