/*
 * Provides an IStream over a byte vector that grows as it is written. The create functions copy
 * the caller's bytes into a new shared vector, and Clone passes on that same vector, so a write or
 * resize through one stream shows in its clones. The position belongs to each stream alone and may
 * lie past the end, so reads and writes compare it with the current size each time.
 */
#include "StreamBase.h"

#include "com/errors.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {
namespace {

using Bytes = std::vector<unsigned char>;

// A growable stream over bytes in memory; clones share the bytes.
class MemoryStream final : public StreamBase {
public:
    explicit MemoryStream(std::shared_ptr<Bytes> bytes) : bytes_(std::move(bytes)) {}

    HRESULT Read(void* buffer, ULONG size, ULONG* read) override
    {
        if (read)
            *read = 0;
        RETURN_HR_IF_NULL(STG_E_INVALIDPOINTER, buffer);
        const ULONGLONG end = bytes_->size();
        // The position can be past the end after a seek, or after a clone has shrunk the bytes.
        // The test keeps the unsigned subtraction from wrapping round.
        const ULONGLONG available = position_ < end ? end - position_ : 0;
        const ULONG count = available < size ? static_cast<ULONG>(available) : size;
        if (count)
            std::memcpy(buffer, bytes_->data() + position_, count);
        position_ += count;
        if (read)
            *read = count;
        // A short read is a success with S_FALSE: with 10 bytes, position 8 and size 4, two bytes
        // are copied.
        return count == size ? S_OK : S_FALSE;
    }

    HRESULT Write(const void* buffer, ULONG size, ULONG* written) override
    {
        if (written)
            *written = 0;
        RETURN_HR_IF_NULL(STG_E_INVALIDPOINTER, buffer);
        if (size == 0)
            return S_OK;
        // Written as a subtraction because position_ + size could overflow.
        RETURN_HR_IF(STG_E_MEDIUMFULL, position_ > bytes_->max_size() - size);
        return kavo::Boundary([&] {
            // Bytes past the end are appended as they are copied, not
            // zero-filled first; a gap left by a seek past the end is zeros.
            const auto* bytes = static_cast<const unsigned char*>(buffer);
            const auto position = static_cast<std::size_t>(position_);
            const std::size_t end = position + size;
            if (position > bytes_->size())
                bytes_->resize(position);
            // The part that overwrites existing bytes; the rest is appended. With 10 bytes,
            // position 8 and size 5, two are overwritten, three appended, and the position becomes
            // 13.
            const std::size_t inside = std::min<std::size_t>(size, bytes_->size() - position);
            if (inside > 0)
                std::memcpy(bytes_->data() + position, bytes, inside);
            bytes_->insert(bytes_->end(), bytes + inside, bytes + size);
            // Moved only after the insert, so if memory runs out the position stays where it was.
            position_ = end;
            if (written)
                *written = size;
            return S_OK;
        });
    }

    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override
    {
        ULONGLONG target = 0;
        RETURN_IF_FAILED(SeekTarget(move, origin, position_, bytes_->size(), target));
        position_ = target;
        if (position)
            position->QuadPart = position_;
        return S_OK;
    }

    HRESULT SetSize(ULARGE_INTEGER size) override
    {
        RETURN_HR_IF(STG_E_MEDIUMFULL, size.QuadPart > bytes_->max_size());
        return kavo::Boundary([&] {
            // New bytes are zeros. The position is left alone, even if it now lies past the end.
            bytes_->resize(static_cast<std::size_t>(size.QuadPart));
            return S_OK;
        });
    }

    HRESULT Stat(STATSTG* stat, DWORD) override
    {
        RETURN_HR_IF_NULL(STG_E_INVALIDPOINTER, stat);
        *stat = STATSTG{};
        stat->pwcsName = nullptr; // a memory stream has no name
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = bytes_->size();
        return S_OK;
    }

    HRESULT Clone(IStream** copy) override
    {
        RETURN_HR_IF_NULL(STG_E_INVALIDPOINTER, copy);
        *copy = nullptr;
        return kavo::Boundary([&] {
            auto* clone = new MemoryStream(bytes_);
            // The clone starts at the same place and moves on its own from there.
            clone->position_ = position_;
            clone->documentVersion_ = documentVersion_;
            *copy = clone;
            return S_OK;
        });
    }

private:
    std::shared_ptr<Bytes> bytes_;
    ULONGLONG position_ = 0;
};

} // namespace
} // namespace platform

HRESULT CreateMemoryStream(IStream** stream) { return CreateMemoryStreamOnBytes(nullptr, 0, stream); }

HRESULT CreateMemoryStreamOnBytes(const void* bytes, ULONG size, IStream** stream)
{
    CLEAR_OUT_OR_RETURN(stream);
    RETURN_HR_IF(E_INVALIDARG, !bytes && size != 0);
    return kavo::Boundary([&] {
        const auto* first = static_cast<const unsigned char*>(bytes);
        // Null with size 0 is an empty range and gives an empty stream.
        auto data = std::make_shared<platform::Bytes>(first, first + size);
        *stream = new platform::MemoryStream(std::move(data));
        return S_OK;
    });
}
