// What the platform's memory and file streams share: identity, reference
// count, the document version they are written for, positioning arithmetic
// and CopyTo over their own Read.
#pragma once

#include "com/stream.h"

#include <atomic>

namespace platform {

class StreamBase : public IStream, public IDocumentVersion {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;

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
    virtual ~StreamBase() = default;

    // The position that Seek(move, origin) gives from current in a stream of
    // the given size; STG_E_INVALIDFUNCTION for an unknown origin or a
    // position before the start.
    static HRESULT SeekTarget(LARGE_INTEGER move, DWORD origin, ULONGLONG current, ULONGLONG size,
                              ULONGLONG& target);

    LONG documentVersion_ = kCurrentDocumentVersion;

private:
    std::atomic<ULONG> refs_{1};
};

} // namespace platform
