// The memory blob: owned bytes, or a view of an owner's memory; a stream
// over its bytes and a byte array of them.
#include "oxbase/MemoryBlob.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "com/stream.h"
#include "oxbase/VariantBytes.h"

#include <cstring>
#include <vector>

namespace {

// The stream face works on a memory stream made over the blob's bytes when
// it is first used; the bytes are read back from it when the blob is asked
// for them, and a new fill drops it.
class MemoryBlobObject final
    : public platform::PlatformObject<IMemoryBlob, IMemoryBlobReference, IMemoryBlobVariant, IStream,
                                      platform::AnswerAs<ISequentialStream, IStream>> {
public:
    // The pointer is lent, not given: it is valid only until the blob changes. Once a stream
    // exists, each call here reads its bytes into a new buffer, so a pointer from an earlier call
    // must not be used after the next one.
    HRESULT get_Memory(BYTE** data, ULONG* size) override
    {
        RETURN_HR_IF(E_POINTER, !data || !size);
        RETURN_IF_FAILED(TakeBackStream());
        // Tested after TakeBackStream, because taking bytes back from a stream ends the view.
        if (owner_) {
            *data = view_;
            *size = viewSize_;
            return S_OK;
        }
        *data = bytes_.empty() ? nullptr : bytes_.data();
        *size = static_cast<ULONG>(bytes_.size());
        return S_OK;
    }

    HRESULT LoadFromMemory(BYTE* data, ULONG size) override
    {
        RETURN_HR_IF(E_POINTER, !data && size != 0);
        return kavo::Boundary([&] {
            // The copy is finished before anything is replaced, so data may point into the blob's
            // present bytes, and a failed allocation leaves the blob as it was.
            std::vector<BYTE> copied(data, data + size);
            bytes_.swap(copied);
            DropView();
            // A stream left here would make the next get_Memory put its old bytes back over the
            // new ones.
            stream_.reset();
            return S_OK;
        });
    }

    // The bytes are not copied; the blob keeps the owner beside the pointer. An owner is required
    // even for size 0, because a non-null owner_ is what tells a view from the blob's own bytes.
    HRESULT ReferTo(BYTE* data, ULONG size, IUnknown* owner) override
    {
        RETURN_HR_IF(E_POINTER, !owner || (!data && size != 0));
        owner_ = ComPtr<IUnknown>(owner);
        view_ = data;
        viewSize_ = size;
        bytes_.clear();
        stream_.reset();
        return S_OK;
    }

    // IMemoryBlobVariant
    HRESULT ImportFromVariant(VARIANT data) override
    {
        return kavo::Boundary([&] {
            // Collected apart from bytes_, so a variant that holds no usable bytes leaves the blob
            // and its stream unchanged.
            std::vector<BYTE> bytes;
            RETURN_HR_IF(E_INVALIDARG, !OxVariantBytes(data, bytes));
            bytes_.swap(bytes);
            DropView();
            stream_.reset();
            return S_OK;
        });
    }
    HRESULT ExportToVariant(VARIANT* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        // The caller must pass an initialized variant, since clearing releases whatever it holds.
        // If a later step fails, it stays cleared.
        VariantClear(data);
        BYTE* memory = nullptr;
        ULONG size = 0;
        RETURN_IF_FAILED(get_Memory(&memory, &size));
        // A second stream is used so that the export does not move the position of the blob's own
        // stream.
        ComPtr<IStream> copy;
        RETURN_IF_FAILED(CreateMemoryStreamOnBytes(memory, size, copy.put()));
        return OxVariantFromStream(copy.get(), data);
    }

    // IStream
    HRESULT Read(void* buffer, ULONG size, ULONG* read) override
    {
        RETURN_IF_FAILED(EnsureStream());
        return stream_->Read(buffer, size, read);
    }
    // What is written stays in stream_ until get_Memory takes it back into bytes_.
    HRESULT Write(const void* buffer, ULONG size, ULONG* written) override
    {
        RETURN_IF_FAILED(EnsureStream());
        return stream_->Write(buffer, size, written);
    }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override
    {
        RETURN_IF_FAILED(EnsureStream());
        return stream_->Seek(move, origin, position);
    }
    HRESULT SetSize(ULARGE_INTEGER size) override
    {
        RETURN_IF_FAILED(EnsureStream());
        return stream_->SetSize(size);
    }
    HRESULT CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override
    {
        RETURN_IF_FAILED(EnsureStream());
        return stream_->CopyTo(target, size, read, written);
    }
    HRESULT Commit(DWORD flags) override
    {
        RETURN_IF_FAILED(EnsureStream());
        return stream_->Commit(flags);
    }
    HRESULT Revert() override
    {
        RETURN_IF_FAILED(EnsureStream());
        return stream_->Revert();
    }
    HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override
    {
        RETURN_IF_FAILED(EnsureStream());
        return stream_->LockRegion(offset, size, type);
    }
    HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override
    {
        RETURN_IF_FAILED(EnsureStream());
        return stream_->UnlockRegion(offset, size, type);
    }
    HRESULT Stat(STATSTG* stat, DWORD flags) override
    {
        RETURN_IF_FAILED(EnsureStream());
        return stream_->Stat(stat, flags);
    }
    // The copy is made by the inner stream, so it is a stream and not a second blob.
    HRESULT Clone(IStream** copy) override
    {
        RETURN_IF_FAILED(EnsureStream());
        return stream_->Clone(copy);
    }

private:
    HRESULT EnsureStream()
    {
        // An existing stream is kept, so position and written bytes carry over from call to call.
        // When there is none, get_Memory finds nothing to take back, so the two methods do not
        // call each other in a loop.
        if (stream_)
            return S_OK;
        BYTE* memory = nullptr;
        ULONG size = 0;
        RETURN_IF_FAILED(get_Memory(&memory, &size));
        return CreateMemoryStreamOnBytes(memory, size, stream_.put());
    }

    // The stream's bytes become the blob's own; its position stays.
    HRESULT TakeBackStream()
    {
        if (!stream_)
            return S_OK;
        ULARGE_INTEGER position{};
        ULARGE_INTEGER end{};
        // The position is noted before the seek to the end that finds the length. With 10 bytes
        // and the position at 4, position is 4 and end is 10; all 10 bytes are read from the
        // start, then the position goes back to 4.
        RETURN_IF_FAILED(stream_->Seek(LARGE_INTEGER{0}, STREAM_SEEK_CUR, &position));
        RETURN_IF_FAILED(stream_->Seek(LARGE_INTEGER{0}, STREAM_SEEK_END, &end));
        // Sizes are handed out as ULONG, so a longer stream could not be reported whole;
        // 0xFFFFFFFF itself still passes.
        RETURN_HR_IF(E_OUTOFMEMORY, end.QuadPart > 0xFFFFFFFFu);
        RETURN_IF_FAILED(stream_->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr));
        return kavo::Boundary([&]() -> HRESULT {
            std::vector<BYTE> bytes(static_cast<std::size_t>(end.QuadPart));
            ULONG read = 0;
            if (!bytes.empty())
                RETURN_IF_FAILED(stream_->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read));
            RETURN_HR_IF(E_FAIL, read != bytes.size());
            RETURN_IF_FAILED(stream_->Seek(LARGE_INTEGER{static_cast<LONGLONG>(position.QuadPart)},
                                           STREAM_SEEK_SET, nullptr));
            // The swap comes after the read and the seek have succeeded, so a failure in them
            // leaves the earlier bytes or view in place.
            bytes_.swap(bytes);
            // get_Memory prefers the view while owner_ is set, so without this it would go on
            // showing the owner's bytes and not those from the stream.
            DropView();
            return S_OK;
        });
    }

    ~MemoryBlobObject() override = default;

    void DropView() noexcept
    {
        owner_.reset();
        view_ = nullptr;
        viewSize_ = 0;
    }

    // Where the current bytes are depends on the other fields: in stream_ if it exists, otherwise
    // in the view if owner_ is set, otherwise here.
    std::vector<BYTE> bytes_;
    ComPtr<IStream> stream_;
    ComPtr<IUnknown> owner_;
    BYTE* view_ = nullptr;
    ULONG viewSize_ = 0;
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_MemoryBlob, &platform::CreatePlatformObject<MemoryBlobObject>));

} // namespace
