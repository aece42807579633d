// Compound files read through libgsf: the root storage of a file and its
// streams, each read whole into a memory stream, never written.
#include "com/storage.h"

#include "com/PlatformObject.h"
#include "com/errors.h"
#include "com/readfile.h"
#include "com/utf8.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// A libgsf object's reference, dropped at the end of its scope.
template <class T>
class GsfRef {
public:
    GsfRef() = default;
    // Takes over the reference it is given without adding one, so the caller must not drop it too.
    // Copying is deleted because two owners would drop the same reference twice.
    explicit GsfRef(T* object) : object_(object) {}
    ~GsfRef()
    {
        // Null is a normal state here, after a failed call or release(), and g_object_unref does
        // not accept it.
        if (object_)
            g_object_unref(object_);
    }
    GsfRef(const GsfRef&) = delete;
    GsfRef& operator=(const GsfRef&) = delete;
    T* get() const noexcept { return object_; }
    // Hands the reference to the caller; the destructor then has nothing left to drop.
    T* release() noexcept { return std::exchange(object_, nullptr); }

private:
    T* object_ = nullptr;
};

// Several threads may open their first file together: call_once lets one run gsf_init and holds
// the others until it is done.
void InitGsfOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

// STGM_READ is 0 and cannot be tested as a bit, so reading is recognized by the absence of both
// writing flags.
bool WritesAccess(DWORD mode) { return (mode & (STGM_WRITE | STGM_READWRITE)) != 0; }

class CompoundStorage final : public platform::PlatformObject<IStorage> {
public:
    explicit CompoundStorage(GsfInfile* file) : file_(file) {}

    HRESULT OpenStream(const OLECHAR* name, void* reserved1, DWORD mode, DWORD reserved2, IStream** stream) override
    {
        CLEAR_OUT_OR_RETURN(stream);
        RETURN_HR_IF(STG_E_INVALIDPOINTER, !name);
        RETURN_HR_IF(E_INVALIDARG, reserved1 || reserved2);
        RETURN_HR_IF(STG_E_ACCESSDENIED, WritesAccess(mode));
        // Of the bits in 0x70 exactly STGM_SHARE_EXCLUSIVE must be set; a mode that names no
        // sharing at all is refused as well.
        RETURN_HR_IF(STG_E_INVALIDFLAG, (mode & 0x70) != STGM_SHARE_EXCLUSIVE);
        return kavo::Boundary([&]() -> HRESULT {
            std::string utf8;
            // A name that cannot be converted to UTF-8 cannot match any child, so it is reported
            // as not found.
            RETURN_HR_IF(STG_E_FILENOTFOUND, !Utf8FromWide(name, utf8) || utf8.empty());
            std::lock_guard lock(mutex_);
            // libgsf returns streams and storages of a compound file alike as GsfInfile, so the
            // type alone does not tell them apart. The child count does: it is -1 for a stream and
            // 0 or more for a storage, even an empty one.
            GsfRef<GsfInput> child(gsf_infile_child_by_name(file_.get(), utf8.c_str()));
            RETURN_HR_IF(STG_E_FILENOTFOUND, !child.get());
            // A storage below this one is no stream.
            RETURN_HR_IF(STG_E_FILENOTFOUND,
                         GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0);
            const gsf_off_t size = gsf_input_size(child.get());
            RETURN_HR_IF(STG_E_READFAULT, size < 0);
            // Checked before the buffer is allocated, because the size comes from the file. The
            // cast is valid since negative sizes are already gone.
            RETURN_HR_IF(STG_E_DOCFILETOOLARGE, static_cast<std::uint64_t>(size) > kMaxStorageStreamBytes);
            std::vector<guint8> bytes(static_cast<std::size_t>(size));
            // An empty stream has nothing to read, and data() of an empty vector may be null, so
            // the read is skipped and an empty memory stream results.
            if (!bytes.empty())
                RETURN_HR_IF(STG_E_READFAULT, !gsf_input_read(child.get(), bytes.size(), bytes.data()));
            return CreateMemoryStreamOnBytes(bytes.data(), static_cast<ULONG>(bytes.size()), stream);
        });
    }

private:
    // Private, so an object cannot be deleted directly or placed on the stack; it ends through the
    // base's virtual destructor.
    ~CompoundStorage() override = default;

    // libgsf's readers keep a position: one stream is read at a time.
    std::mutex mutex_;
    GsfRef<GsfInfile> file_;
};

} // namespace

extern "C" HRESULT StgOpenStorage(const OLECHAR* path, IStorage* priority, DWORD mode, SNB exclude, DWORD reserved,
                                  IStorage** storage)
{
    CLEAR_OUT_OR_RETURN(storage);
    RETURN_HR_IF(STG_E_INVALIDNAME, !path || !*path);
    RETURN_HR_IF(E_INVALIDARG, priority || exclude || reserved);
    RETURN_HR_IF(STG_E_ACCESSDENIED, WritesAccess(mode));
    return kavo::Boundary([&]() -> HRESULT {
        InitGsfOnce();
        const std::string systemPath = platform::SystemPathFromWide(path);
        platform::ReadOnlyFile file;
        const HRESULT opened = file.Open(systemPath);
        RETURN_HR_IF(STG_E_FILENOTFOUND, opened == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
        // Only a missing file has its own code; other failures to open are reported as denied
        // access.
        RETURN_HR_IF(STG_E_ACCESSDENIED, FAILED(opened));
        FILE* handle = fdopen(file.Release(), "rb");
        RETURN_HR_IF(STG_E_ACCESSDENIED, !handle);
        // The input closes the handle when it goes.
        GsfRef<GsfInput> input(gsf_input_stdio_new_FILE(systemPath.c_str(), handle, FALSE));
        // Without an input object nobody else owns the handle, so it is closed here.
        if (!input.get()) {
            std::fclose(handle);
            return STG_E_ACCESSDENIED;
        }
        GError* error = nullptr;
        // The root takes its own reference on the input, so the file stays open after input goes
        // out of scope.
        GsfRef<GsfInfile> root(gsf_infile_msole_new(input.get(), &error));
        if (error)
            g_error_free(error);
        // The file exists and could be opened but is not a compound file libgsf can read.
        RETURN_HR_IF(STG_E_FILEALREADYEXISTS, !root.get());
        *storage = new CompoundStorage(root.release());
        return S_OK;
    });
}
