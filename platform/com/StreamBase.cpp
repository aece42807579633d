/*
 * Copies one stream into another, stores a version number and works out seek positions for the
 * streams derived from this class. CopyTo pulls chunks through the derived stream's own Read and
 * pushes each into the target's Write. SeekTarget touches no stream state: it checks the move and
 * hands back a position, which the caller has to store.
 */
#include "StreamBase.h"

#include "com/errors.h"

#include <limits>
#include <vector>

namespace platform {

HRESULT StreamBase::CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                           ULARGE_INTEGER* written)
{
    if (read)
        read->QuadPart = 0;
    if (written)
        written->QuadPart = 0;
    // The counters are zeroed before this check, so a caller that passes a null target still reads
    // 0 from both.
    RETURN_HR_IF_NULL(STG_E_INVALIDPOINTER, target);
    return kavo::Boundary([&]() -> HRESULT {
        // Through a buffer of our own, so a target that shares our bytes (a
        // clone) sees each chunk as it stood before the write.
        constexpr ULONG kChunk = 64 * 1024;
        std::vector<unsigned char> buffer(kChunk);
        ULONGLONG left = size.QuadPart;
        while (left > 0) {
            // With 100000 bytes asked for, the first pass wants 65536 and the second 34464.
            const ULONG want = left < kChunk ? static_cast<ULONG>(left) : kChunk;
            ULONG got = 0;
            RETURN_IF_FAILED(Read(buffer.data(), want, &got));
            if (got == 0)
                break;
            if (read)
                read->QuadPart += got;
            ULONG put = 0;
            RETURN_IF_FAILED(target->Write(buffer.data(), got, &put));
            if (written)
                written->QuadPart += put;
            // A partial write ends the copy with an error; written already counts the part that
            // was taken.
            RETURN_HR_IF(STG_E_MEDIUMFULL, put < got);
            left -= got;
            // A short read is taken as the end of the source and still counts as success.
            if (got < want)
                break;
        }
        return S_OK;
    });
}

HRESULT StreamBase::get_DocumentVersion(LONG* version)
{
    RETURN_IF_NULL_OUT(version);
    *version = documentVersion_;
    return S_OK;
}

HRESULT StreamBase::put_DocumentVersion(LONG version)
{
    documentVersion_ = version;
    return S_OK;
}

HRESULT StreamBase::SeekTarget(LARGE_INTEGER move, DWORD origin, ULONGLONG current, ULONGLONG size,
                               ULONGLONG& target)
{
    ULONGLONG base = 0;
    switch (origin) {
    case STREAM_SEEK_SET:
        base = 0;
        break;
    case STREAM_SEEK_CUR:
        base = current;
        break;
    case STREAM_SEEK_END:
        base = size;
        break;
    default:
        return STG_E_INVALIDFUNCTION;
    }
    const LONGLONG delta = move.QuadPart;
    if (delta < 0) {
        // Negating the lowest LONGLONG directly would overflow, so one is added first: for -5 this
        // gives 4 + 1 = 5.
        const ULONGLONG back = static_cast<ULONGLONG>(-(delta + 1)) + 1;
        RETURN_HR_IF(STG_E_INVALIDFUNCTION, back > base);
        target = base - back;
    } else {
        const auto forward = static_cast<ULONGLONG>(delta);
        // Comparing with the room left above base avoids a sum that could wrap round.
        RETURN_HR_IF(STG_E_INVALIDFUNCTION, forward > std::numeric_limits<ULONGLONG>::max() - base);
        target = base + forward;
    }
    return S_OK;
}

} // namespace platform
