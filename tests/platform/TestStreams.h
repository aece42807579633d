// Streams for the stream-form tests: the bytes of a memory stream, a memory
// stream on given bytes, and a bare stream double that can refuse to tell
// its size, take only so many bytes, and has no document-version control;
// its Stat fills the whole record, as a host's stream does.
#pragma once

#include "com/PlatformObject.h"
#include "com/com.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace teststreams {

using Bytes = std::vector<unsigned char>;

inline ComPtr<IStream> NewStream()
{
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateMemoryStream(stream.put()), S_OK);
    return stream;
}

inline ComPtr<IStream> StreamOn(const Bytes& bytes)
{
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateMemoryStreamOnBytes(bytes.data(), static_cast<ULONG>(bytes.size()), stream.put()), S_OK);
    return stream;
}

// Everything the stream holds, from its start; the position is kept.
inline Bytes AllBytes(IStream* stream)
{
    ULARGE_INTEGER position{};
    stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_CUR, &position);
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    Bytes bytes(static_cast<std::size_t>(stat.cbSize.QuadPart));
    stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    if (!bytes.empty())
        stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    stream->Seek(LARGE_INTEGER{static_cast<LONGLONG>(position.QuadPart)}, STREAM_SEEK_SET, nullptr);
    return bytes;
}

inline void Rewind(IStream* stream)
{
    stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr);
}

// A stream over a byte buffer with knobs for the failure paths.
class BareStream final : public platform::PlatformObject<IStream, platform::AnswerAs<ISequentialStream, IStream>> {
public:
    explicit BareStream(Bytes bytes = {}) : data_(std::move(bytes)) {}

    Bytes data_;
    std::size_t position_ = 0;
    std::size_t capacity_ = static_cast<std::size_t>(-1); // bytes a write may reach
    bool tellsSize_ = true;
    int reads_ = 0; // calls of Read and Write so far
    int writes_ = 0;

    HRESULT Read(void* buffer, ULONG size, ULONG* read) override
    {
        ++reads_;
        const std::size_t n = std::min<std::size_t>(size, data_.size() - std::min(position_, data_.size()));
        if (n)
            std::memcpy(buffer, data_.data() + position_, n);
        position_ += n;
        if (read)
            *read = static_cast<ULONG>(n);
        return n == size ? S_OK : S_FALSE;
    }
    HRESULT Write(const void* buffer, ULONG size, ULONG* written) override
    {
        ++writes_;
        const std::size_t room = capacity_ > position_ ? capacity_ - position_ : 0;
        const std::size_t n = std::min<std::size_t>(size, room);
        if (data_.size() < position_ + n)
            data_.resize(position_ + n);
        if (n)
            std::memcpy(data_.data() + position_, buffer, n);
        position_ += n;
        if (written)
            *written = static_cast<ULONG>(n);
        return n == size ? S_OK : STG_E_MEDIUMFULL;
    }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override
    {
        if (!tellsSize_)
            return E_NOTIMPL;
        const LONGLONG base = origin == STREAM_SEEK_SET ? 0
                              : origin == STREAM_SEEK_CUR ? static_cast<LONGLONG>(position_)
                                                          : static_cast<LONGLONG>(data_.size());
        if (base + move.QuadPart < 0)
            return STG_E_INVALIDFUNCTION;
        position_ = static_cast<std::size_t>(base + move.QuadPart);
        if (position)
            position->QuadPart = position_;
        return S_OK;
    }
    HRESULT SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    // Fills every field of the record, as a host's stream does.
    HRESULT Stat(STATSTG* stat, DWORD) override
    {
        if (!tellsSize_)
            return E_NOTIMPL;
        stat->pwcsName = nullptr;
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = data_.size();
        stat->mtime = {0x11111111, 0x01D00000};
        stat->ctime = {0x22222222, 0x01D00001};
        stat->atime = {0x33333333, 0x01D00002};
        stat->grfMode = 0x12;
        stat->grfLocksSupported = 0x3;
        stat->clsid = kStatClass;
        stat->grfStateBits = 0xA5A5A5A5;
        stat->reserved = 0x5A5A5A5A;
        return S_OK;
    }
    static constexpr CLSID kStatClass = MakeGuid("{3C3A8B9E-1F4D-5E6A-9B7C-8D9E0F1A2B3C}");
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }

private:
    ~BareStream() override = default;
};

inline ComPtr<BareStream> NewBareStream(Bytes bytes = {})
{
    return ComPtr<BareStream>::attach(new BareStream(std::move(bytes)));
}

} // namespace teststreams
