#include "oxbase/StreamHelpers.h"

#include "com/com_ptr.h"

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

// Texts are converted a block at a time: a block with nothing to pair or
// split is a plain copy of each character, which the compiler vectorizes.
constexpr std::size_t kBlock = 64;

// The two conversions are also built for the wider vector unit of the
// processors that have one, picked when the platform is loaded. Not under
// ThreadSanitizer: the picking runs before its runtime is ready.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OX_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define OX_THREAD_SANITIZER 1
#endif
#if defined(__x86_64__) && defined(__ELF__) && !defined(OX_THREAD_SANITIZER)
#define OX_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define OX_VECTOR_CLONES
#endif

// Whether a whole block of characters lies in the basic plane.
[[gnu::always_inline]] inline bool BlockIsPlain(const wchar_t* chars) noexcept
{
    std::uint32_t all = 0;
    for (std::size_t k = 0; k < kBlock; ++k)
        all |= static_cast<std::uint32_t>(chars[k]);
    return all < 0x10000;
}

// The UTF-16 code units of the text at out (room for two per character);
// answers how many were written. Characters outside the basic plane become
// surrogate pairs, values that are no character the replacement character.
OX_VECTOR_CLONES std::size_t WideToUnits(std::wstring_view text, char16_t* out) noexcept
{
    const wchar_t* chars = text.data();
    char16_t* next = out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = std::min(kBlock, text.size() - i);
        if (n == kBlock && BlockIsPlain(chars + i)) {
            for (std::size_t k = 0; k < kBlock; ++k)
                next[k] = static_cast<char16_t>(chars[i + k]);
            next += kBlock;
            i += kBlock;
            continue;
        }
        for (const std::size_t end = i + n; i < end; ++i) {
            const auto c = static_cast<std::uint32_t>(chars[i]);
            if (c < 0x10000) {
                *next++ = static_cast<char16_t>(c);
            } else if (c <= 0x10FFFF) {
                const std::uint32_t v = c - 0x10000;
                *next++ = static_cast<char16_t>(0xD800 + (v >> 10));
                *next++ = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
            } else {
                *next++ = u'\uFFFD';
            }
        }
    }
    return static_cast<std::size_t>(next - out);
}

// Code units in memory to and from their little-endian stored order.
[[gnu::always_inline]] inline void SwapToLittleEndian(char16_t* units, std::size_t count) noexcept
{
    if constexpr (std::endian::native != std::endian::little)
        for (std::size_t i = 0; i < count; ++i)
            units[i] = oxstream_detail::ToLittleEndian(units[i]);
}

// Whether a whole block of code units holds no surrogate.
[[gnu::always_inline]] inline bool BlockIsPlain(const char16_t* units) noexcept
{
    // Surrogates are the units 0xD800 to 0xDFFF: their distance from
    // 0xD800, taken modulo 2^16, is below 0x800.
    std::uint16_t nearest = 0xFFFF;
    for (std::size_t k = 0; k < kBlock; ++k)
        nearest = std::min(nearest, static_cast<std::uint16_t>(units[k] - 0xD800u));
    return nearest >= 0x800;
}

// The characters of count code units stored little-endian at stored, into
// chars (room for count); answers how many were written. A pair of
// surrogates is one character, a lone surrogate stays as it is.
//
// The units may lie in the upper half of the characters' own block (bytes
// 2 * count to 4 * count): character o then covers units below 2 * o + 2 -
// count, never more than o, and the units a character comes from are read
// before it is written.
OX_VECTOR_CLONES std::size_t DecodeStoredUnits(const unsigned char* stored, std::size_t count,
                                                wchar_t* chars) noexcept
{
    const auto unitAt = [stored](std::size_t i) {
        return static_cast<char16_t>(stored[2 * i] | stored[2 * i + 1] << 8);
    };
    std::size_t out = 0;
    for (std::size_t i = 0; i < count;) {
        if (count - i >= kBlock) {
            char16_t block[kBlock];
            std::memcpy(block, stored + 2 * i, sizeof block);
            SwapToLittleEndian(block, kBlock);
            if (BlockIsPlain(block)) {
                for (std::size_t k = 0; k < kBlock; ++k)
                    chars[out + k] = static_cast<wchar_t>(block[k]);
                out += kBlock;
                i += kBlock;
                continue;
            }
        }
        // Up to a block's worth one unit at a time; a pair may end one unit
        // past it.
        for (const std::size_t end = std::min(count, i + kBlock); i < end; ++i) {
            const char16_t u = unitAt(i);
            const char16_t next = i + 1 < count ? unitAt(i + 1) : u'\0';
            if (u >= 0xD800 && u <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
                chars[out++] = static_cast<wchar_t>(0x10000 + ((static_cast<std::uint32_t>(u) - 0xD800) << 10) +
                                                    (static_cast<std::uint32_t>(next) - 0xDC00));
                ++i;
            } else {
                chars[out++] = static_cast<wchar_t>(u);
            }
        }
    }
    return out;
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
            return keep(DecodeStoredUnits(reinterpret_cast<const unsigned char*>(stored.data()), count, chars));
        }
        wchar_t* chars = place(std::size_t{count});
        RETURN_HR_IF_NULL(E_OUTOFMEMORY, chars);
        auto* stored = reinterpret_cast<unsigned char*>(chars) + 2ull * count;
        if (count > 0)
            RETURN_IF_FAILED(ReadBytes(stream, stored, 2ull * count));
        return keep(DecodeStoredUnits(stored, count, chars));
    });
}

} // namespace

std::u16string Utf16FromWide(std::wstring_view text)
{
    std::u16string units(2 * text.size(), u'\0');
    units.resize(WideToUnits(text, units.data()));
    return units;
}

std::wstring WideFromUtf16(std::u16string_view units)
{
    std::u16string stored(units);
    SwapToLittleEndian(stored.data(), stored.size());
    std::wstring text(units.size(), L'\0');
    text.resize(DecodeStoredUnits(reinterpret_cast<const unsigned char*>(stored.data()), stored.size(), text.data()));
    return text;
}

HRESULT OxStreamWriteText(IStream* stream, std::wstring_view text)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_HR_IF(E_FAIL, text.size() > kMaxTextUnits);
    return kavo::Boundary([&]() -> HRESULT {
        // The count's two units, then at most two units per character.
        UnitBuffer buffer(2 + 2 * text.size());
        char16_t* units = buffer.get() + 2;
        const std::size_t count = WideToUnits(text, units);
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
