#include "oxbase/StreamHelpers.h"

#include "com/com_ptr.h"
#include "com/utf16.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

HRESULT OxStreamRead(IStream* stream, void* buffer, ULONG size)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    if (size == 0)
        return S_OK;
    RETURN_HR_IF_NULL(E_POINTER, buffer);
    ULONG read = 0;
    const HRESULT hr = stream->Read(buffer, size, &read);
    RETURN_HR_IF(E_FAIL, FAILED(hr) || read != size);
    return S_OK;
}

HRESULT OxStreamWrite(IStream* stream, const void* buffer, ULONG size)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    if (size == 0)
        return S_OK;
    RETURN_HR_IF_NULL(E_POINTER, buffer);
    ULONG written = 0;
    const HRESULT hr = stream->Write(buffer, size, &written);
    RETURN_HR_IF(E_FAIL, FAILED(hr) || written != size);
    return S_OK;
}

HRESULT OxStreamWrite(IStream* stream, const GUID& guid)
{
    unsigned char bytes[16];
    const std::uint32_t d1 = oxstream_detail::ToLittleEndian(guid.Data1);
    const std::uint16_t d2 = oxstream_detail::ToLittleEndian(guid.Data2);
    const std::uint16_t d3 = oxstream_detail::ToLittleEndian(guid.Data3);
    std::memcpy(bytes, &d1, 4);
    std::memcpy(bytes + 4, &d2, 2);
    std::memcpy(bytes + 6, &d3, 2);
    std::memcpy(bytes + 8, guid.Data4, 8);
    return OxStreamWrite(stream, bytes, sizeof bytes);
}

HRESULT OxStreamRead(IStream* stream, GUID& guid)
{
    unsigned char bytes[16];
    RETURN_IF_FAILED(OxStreamRead(stream, bytes, sizeof bytes));
    GUID g{};
    std::memcpy(&g.Data1, bytes, 4);
    std::memcpy(&g.Data2, bytes + 4, 2);
    std::memcpy(&g.Data3, bytes + 6, 2);
    std::memcpy(g.Data4, bytes + 8, 8);
    g.Data1 = oxstream_detail::ToLittleEndian(g.Data1);
    g.Data2 = oxstream_detail::ToLittleEndian(g.Data2);
    g.Data3 = oxstream_detail::ToLittleEndian(g.Data3);
    guid = g;
    return S_OK;
}

bool OxStreamRemaining(IStream* stream, ULONGLONG* remaining)
{
    if (!stream || !remaining)
        return false;
    ULARGE_INTEGER position{};
    if (FAILED(stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_CUR, &position)))
        return false;
    STATSTG stat{};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)))
        return false;
    *remaining = stat.cbSize.QuadPart > position.QuadPart ? stat.cbSize.QuadPart - position.QuadPart : 0;
    return true;
}

HRESULT OxStreamReadCount(IStream* stream, LONG& count, ULONG leastBytesEach)
{
    LONG read = 0;
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, read)) || read < 0);
    ULONGLONG remaining = 0;
    RETURN_HR_IF(E_FAIL, OxStreamRemaining(stream, &remaining) &&
                             static_cast<ULONGLONG>(read) * leastBytesEach > remaining);
    count = read;
    return S_OK;
}

// ---------------------------------------------------------------------------
// Text

namespace {

// The most code units a stored text may have (its bytes fit a signed 32-bit
// size).
constexpr std::uint32_t kMaxTextUnits = 0x7FFFFFFFu / 2;
// Texts up to this many characters are converted in a buffer on the stack.
constexpr std::size_t kStackTextLength = 120;
// A stream that cannot tell its size is read this many units at a time.
constexpr std::uint32_t kChunkUnits = 4096;
// The most bytes one read or write is asked for.
constexpr std::size_t kMaxCallBytes = 0x7FFFFFFEu;

// Code units in memory to and from their little-endian stored order.
[[gnu::always_inline]] inline void SwapToLittleEndian(char16_t* units, std::size_t count) noexcept
{
    if constexpr (std::endian::native != std::endian::little)
        for (std::size_t i = 0; i < count; ++i)
            units[i] = oxstream_detail::ToLittleEndian(units[i]);
}

// A block of code units: on the stack for short texts, else on the heap.
class UnitBuffer {
public:
    explicit UnitBuffer(std::size_t units)
    {
        if (units > std::size(local_)) {
            heap_.reset(new char16_t[units]);
            units_ = heap_.get();
        }
    }
    UnitBuffer(const UnitBuffer&) = delete;
    UnitBuffer& operator=(const UnitBuffer&) = delete;

    char16_t* get() noexcept { return units_; }

private:
    char16_t local_[2 * kStackTextLength + 2];
    std::unique_ptr<char16_t[]> heap_;
    char16_t* units_ = local_;
};

HRESULT ReadBytes(IStream* stream, void* buffer, std::size_t size)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    do {
        const std::size_t n = std::min(size, kMaxCallBytes);
        RETURN_IF_FAILED(OxStreamRead(stream, bytes, static_cast<ULONG>(n)));
        bytes += n;
        size -= n;
    } while (size > 0);
    return S_OK;
}

// Reads a stored text's count and checks it against what the stream holds:
// more units than are left (or, for a stream that cannot tell its size,
// more than one call reads) fail with E_FAIL. known tells which check held.
HRESULT ReadStoredCount(IStream* stream, std::uint32_t& count, bool& known)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_IF_FAILED(OxStreamRead(stream, count));
    const ULONGLONG bytes = 2ull * count;
    ULONGLONG remaining = 0;
    known = OxStreamRemaining(stream, &remaining);
    RETURN_HR_IF(E_FAIL, known ? bytes > remaining : bytes > kMaxCallBytes);
    return S_OK;
}

// The stored units of a stream that cannot tell its size, read a chunk at a
// time so that a wild count fails at the stream's end.
HRESULT ReadChunked(IStream* stream, std::uint32_t count, std::string& stored)
{
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t n = std::min(kChunkUnits, count - done);
        stored.resize(2 * std::size_t{done + n});
        RETURN_IF_FAILED(OxStreamRead(stream, stored.data() + 2 * std::size_t{done}, 2 * n));
        done += n;
    }
    return S_OK;
}

// Reads a stored text: its count, then its code units into the upper half
// of the block of count characters that place(count) answers (all of them
// in one read when the stream can tell that they are there, else a chunk
// at a time), decoded in place. Answers the characters' count through
// keep(length), whose status is the result.
template <class Place, class Keep>
HRESULT ReadStoredText(IStream* stream, Place&& place, Keep&& keep)
{
    std::uint32_t count = 0;
    bool known = false;
    RETURN_IF_FAILED(ReadStoredCount(stream, count, known));
    return kavo::Boundary([&]() -> HRESULT {
        if (!known) {
            std::string stored;
            RETURN_IF_FAILED(ReadChunked(stream, count, stored));
            wchar_t* chars = place(std::size_t{count});
            RETURN_HR_IF_NULL(E_OUTOFMEMORY, chars);
            return keep(WideFromStoredUtf16Units(reinterpret_cast<const unsigned char*>(stored.data()), count, chars));
        }
        wchar_t* chars = place(std::size_t{count});
        RETURN_HR_IF_NULL(E_OUTOFMEMORY, chars);
        auto* stored = reinterpret_cast<unsigned char*>(chars) + 2ull * count;
        if (count > 0)
            RETURN_IF_FAILED(ReadBytes(stream, stored, 2ull * count));
        return keep(WideFromStoredUtf16Units(stored, count, chars));
    });
}

} // namespace

HRESULT OxStreamWriteText(IStream* stream, std::wstring_view text)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_HR_IF(E_FAIL, text.size() > kMaxTextUnits);
    return kavo::Boundary([&]() -> HRESULT {
        // The count's two units, then at most two units per character.
        UnitBuffer buffer(2 + 2 * text.size());
        char16_t* units = buffer.get() + 2;
        const std::size_t count = Utf16UnitsFromWide(text, units);
        RETURN_HR_IF(E_FAIL, count > kMaxTextUnits);
        SwapToLittleEndian(units, count);
        const std::uint32_t le = oxstream_detail::ToLittleEndian(static_cast<std::uint32_t>(count));
        std::memcpy(buffer.get(), &le, 4);
        return OxStreamWrite(stream, buffer.get(), static_cast<ULONG>(4 + 2 * count));
    });
}

HRESULT OxStreamReadText(IStream* stream, std::wstring& text)
{
    std::wstring read;
    return ReadStoredText(
        stream,
        [&](std::size_t count) {
            read.resize(count);
            return read.data();
        },
        [&](std::size_t length) {
            read.resize(length);
            text.swap(read);
            return S_OK;
        });
}

HRESULT OxStreamReadTextWithoutZero(IStream* stream, std::wstring& text)
{
    std::wstring read;
    RETURN_IF_FAILED(OxStreamReadText(stream, read));
    RETURN_HR_IF(E_FAIL, read.find(L'\0') != std::wstring::npos);
    text.swap(read);
    return S_OK;
}

HRESULT OxStreamReadText(IStream* stream, BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    BSTR read = nullptr;
    const HRESULT hr = ReadStoredText(
        stream,
        [&](std::size_t count) {
            read = SysAllocStringLen(nullptr, static_cast<UINT>(count));
            return read;
        },
        [&](std::size_t length) -> HRESULT {
            // Surrogate pairs made fewer characters than units.
            if (length < SysStringLen(read) && !SysReAllocStringLen(&read, read, static_cast<UINT>(length)))
                return E_OUTOFMEMORY;
            *text = std::exchange(read, nullptr);
            return S_OK;
        });
    SysFreeString(read);
    return hr;
}

// ---------------------------------------------------------------------------
// Document versions

namespace {

// Position within one ordered list: the newest listed version at or below
// the given one; 0 when every listed version is newer.
int PositionIn(std::span<const kavoTerrixVersion> list, kavoTerrixVersion version)
{
    const auto after = std::upper_bound(list.begin(), list.end(), version);
    return after == list.begin() ? 0 : static_cast<int>(after - list.begin()) - 1;
}

SaveVersionEntry EntryAt(int position, int count, const SaveVersionEntry* table)
{
    if (count <= 0 || !table)
        return -1;
    return table[std::min(position, count - 1)];
}

} // namespace

int OxDocumentVersionLinePosition(kavoTerrixVersion version)
{
    return OxIsVynDocumentVersion(version) ? PositionIn(kVynDocumentVersions, version)
                                           : PositionIn(kDesktopDocumentVersions, version);
}

kavoTerrixVersion OxStreamGetDocumentVersion(IStream* stream)
{
    if (!stream)
        return kavoTerrixVersionCurrent;
    ComPtr<IDocumentVersion> control;
    if (FAILED(stream->QueryInterface(IDocumentVersion::iid, control.put_void())) || !control)
        return kavoTerrixVersionCurrent;
    LONG version = kCurrentDocumentVersion;
    if (FAILED(control->get_DocumentVersion(&version)) || version == kCurrentDocumentVersion)
        return kavoTerrixVersionCurrent;
    return version;
}

HRESULT OxStreamSetDocumentVersion(IStream* stream, kavoTerrixVersion version)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    ComPtr<IDocumentVersion> control;
    RETURN_IF_FAILED(stream->QueryInterface(IDocumentVersion::iid, control.put_void()));
    RETURN_HR_IF_NULL(E_NOINTERFACE, control.get());
    return control->put_DocumentVersion(version);
}

SaveVersionEntry OxStreamGetSaveVersion(kavoTerrixVersion doc, int count, const SaveVersionEntry* table)
{
    const int position = OxIsVynDocumentVersion(doc) ? count - 1 : OxDocumentVersionLinePosition(doc);
    return EntryAt(position, count, table);
}

SaveVersionEntry OxStreamGetVynSaveVersion(kavoTerrixVersion doc, int newerCount,
                                           const SaveVersionEntry* newerLine, int olderCount,
                                           const SaveVersionEntry* olderLine)
{
    const int position = OxDocumentVersionLinePosition(doc);
    return OxIsVynDocumentVersion(doc) ? EntryAt(position, newerCount, newerLine)
                                       : EntryAt(position, olderCount, olderLine);
}
