/*
 * Offers file streams as a creatable object, and makes temporary files in a folder private to the
 * process. The stream object is empty until Open stores a stream in inner_; until then its other
 * stream calls fail, and afterwards they are passed on to that stream. GetTempName gets the folder
 * from OxPrivateFolder, which makes it on first use and keeps its path in g_folder for later
 * calls, and then creates an empty file under a random name there.
 */
#include "oxbase/FileStream.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "com/utf8.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The private folder, made on first use; removed at exit when nothing is
// left in it (every temporary file is removed by its owner).
struct PrivateFolderState {
    // Guards path, so that threads asking for the folder at the same moment share one instead of
    // each making their own.
    std::mutex mutex;
    std::string path;
    ~PrivateFolderState()
    {
        if (!path.empty())
            ::rmdir(path.c_str());
    }
} g_folder;

constexpr wchar_t kNameCharacters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kRandomCharacters = 12;
constexpr int kAttempts = 100;

class FileStreamObject final
    : public platform::PlatformObject<IFileStream, IStream, platform::AnswerAs<ISequentialStream, IStream>> {
public:
    HRESULT Open(BSTR path, LONG mode) override
    {
        // An object that already holds a stream refuses another Open, so it does not change files
        // while in use.
        RETURN_HR_IF(E_UNEXPECTED, inner_);
        RETURN_HR_IF(E_INVALIDARG, !path || !*path);
        const char* flags = nullptr;
        if (mode == kavoFileStreamRead)
            flags = "r";
        else if (mode == kavoFileStreamCreate)
            flags = "x";
        // A mode other than the two above leaves flags null and ends here.
        RETURN_HR_IF_NULL(E_INVALIDARG, flags);
        return CreateFileStream(path, flags, inner_.put());
    }

    HRESULT Read(void* buffer, ULONG size, ULONG* read) override
    {
        // The count is optional, and is cleared before the check so that a caller sees 0 even when
        // no stream is open.
        if (read)
            *read = 0;
        RETURN_HR_IF_NULL(E_UNEXPECTED, inner_);
        return inner_->Read(buffer, size, read);
    }
    HRESULT Write(const void* buffer, ULONG size, ULONG* written) override
    {
        if (written)
            *written = 0;
        RETURN_HR_IF_NULL(E_UNEXPECTED, inner_);
        return inner_->Write(buffer, size, written);
    }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override
    {
        RETURN_HR_IF_NULL(E_UNEXPECTED, inner_);
        return inner_->Seek(move, origin, position);
    }
    HRESULT SetSize(ULARGE_INTEGER size) override
    {
        RETURN_HR_IF_NULL(E_UNEXPECTED, inner_);
        return inner_->SetSize(size);
    }
    HRESULT CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override
    {
        RETURN_HR_IF_NULL(E_UNEXPECTED, inner_);
        return inner_->CopyTo(target, size, read, written);
    }
    HRESULT Commit(DWORD flags) override
    {
        RETURN_HR_IF_NULL(E_UNEXPECTED, inner_);
        return inner_->Commit(flags);
    }
    HRESULT Revert() override
    {
        RETURN_HR_IF_NULL(E_UNEXPECTED, inner_);
        return inner_->Revert();
    }
    HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override
    {
        RETURN_HR_IF_NULL(E_UNEXPECTED, inner_);
        return inner_->LockRegion(offset, size, type);
    }
    HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override
    {
        RETURN_HR_IF_NULL(E_UNEXPECTED, inner_);
        return inner_->UnlockRegion(offset, size, type);
    }
    HRESULT Stat(STATSTG* stat, DWORD flags) override
    {
        RETURN_HR_IF_NULL(E_UNEXPECTED, inner_);
        return inner_->Stat(stat, flags);
    }
    HRESULT Clone(IStream** copy) override
    {
        CLEAR_OUT_OR_RETURN(copy);
        RETURN_HR_IF_NULL(E_UNEXPECTED, inner_);
        return inner_->Clone(copy);
    }

private:
    // Private, so the object cannot be deleted or put on the stack by outside code; its life ends
    // through its reference count.
    ~FileStreamObject() override = default;

    ComPtr<IStream> inner_;
};

// The initialiser registers the class while static objects are set up, so no explicit call is
// needed.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_FileStream, &platform::CreatePlatformObject<FileStreamObject>));

} // namespace

HRESULT OxPrivateFolder(std::wstring& folder)
{
    return kavo::Boundary([&]() -> HRESULT {
        // Held while the folder is made, not just while path is read, so a second thread waits for
        // the finished path.
        const std::lock_guard lock(g_folder.mutex);
        if (g_folder.path.empty()) {
            std::error_code error;
            // mkdtemp replaces the six X characters in place, so pattern holds the real name
            // afterwards. It is stored only on success, and a failed call leaves path empty for
            // the next one to try again.
            std::string pattern = (std::filesystem::temp_directory_path(error) / "veltraxis-XXXXXX").string();
            if (error)
                return E_FAIL;
            // mkdtemp makes the folder with mode 0700.
            if (!::mkdtemp(pattern.data()))
                return E_FAIL;
            g_folder.path = pattern;
        }
        folder = std::filesystem::path(g_folder.path).wstring();
        return S_OK;
    });
}

// Creates the file as well as naming it, which reserves the name. The file is left closed and
// empty, and the caller has to remove it. On failure path is empty.
HRESULT GetTempName(std::wstring_view prefix, std::wstring_view extension, String& path)
{
    path.Empty();
    std::wstring folder;
    RETURN_IF_FAILED(OxPrivateFolder(folder));
    return kavo::Boundary([&]() -> HRESULT {
        // Each thread has its own generator, seeded once, so drawing characters needs no lock.
        thread_local std::mt19937_64 random{std::random_device{}()};
        // The bounds are inclusive and the array size counts the ending null: 37 elements less 2
        // gives 35, the index of the last of the 36 characters.
        std::uniform_int_distribution<std::size_t> pick(0, std::size(kNameCharacters) - 2);
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            std::wstring name(prefix);
            for (int i = 0; i < kRandomCharacters; ++i)
                name += kNameCharacters[pick(random)];
            // The extension comes without its dot: "xs" and "run" give "xs", twelve random
            // characters and ".run".
            if (!extension.empty())
                name += L"." + std::wstring(extension);
            const std::filesystem::path candidate = std::filesystem::path(folder) / name;
            // O_EXCL makes the check for an existing file and its creation one step, so two
            // callers cannot both get the same name.
            const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                // Only a name already taken is worth another draw; other errors, such as a missing
                // folder, end the search at once.
                if (errno == EEXIST)
                    continue;
                return E_FAIL;
            }
            ::close(fd);
            path = String(candidate.wstring());
            return S_OK;
        }
        return E_FAIL;
    });
}
