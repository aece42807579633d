// What the platform's memory and file streams share: their interfaces, the
// document version they are written for, positioning arithmetic and CopyTo
// over their own Read.
#pragma once

#include "com/PlatformObject.h"
#include "com/stream.h"

namespace platform {

class StreamBase : public PlatformObject<IStream, AnswerAs<ISequentialStream, IStream>, IDocumentVersion> {
public:
    HRESULT CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                   ULARGE_INTEGER* written) override;
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

    HRESULT get_DocumentVersion(LONG* version) override;
    HRESULT put_DocumentVersion(LONG version) override;

protected:
    StreamBase() = default;
    ~StreamBase() override = default;

    // The position that Seek(move, origin) gives from current in a stream of
    // the given size; STG_E_INVALIDFUNCTION for an unknown origin or a
    // position before the start.
    static HRESULT SeekTarget(LARGE_INTEGER move, DWORD origin, ULONGLONG current, ULONGLONG size,
                              ULONGLONG& target);

    LONG documentVersion_ = kCurrentDocumentVersion;
};

} // namespace platform
