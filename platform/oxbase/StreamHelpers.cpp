#include "oxbase/StreamHelpers.h"

#include "com/com_ptr.h"

#include <algorithm>
#include <iterator>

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

// ---------------------------------------------------------------------------
// Text

std::u16string Utf16FromWide(std::wstring_view text)
{
    std::u16string units;
    units.reserve(text.size());
    for (const wchar_t wc : text) {
        const auto c = static_cast<std::uint32_t>(wc);
        if (c < 0x10000) {
            units.push_back(static_cast<char16_t>(c));
        } else if (c <= 0x10FFFF) {
            const std::uint32_t v = c - 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            units.push_back(u'\uFFFD'); // not a character: the replacement
        }
    }
    return units;
}

std::wstring WideFromUtf16(std::u16string_view units)
{
    std::wstring text;
    text.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            const std::uint32_t c = 0x10000 + ((static_cast<std::uint32_t>(u) - 0xD800) << 10) +
                                    (static_cast<std::uint32_t>(units[i + 1]) - 0xDC00);
            text.push_back(static_cast<wchar_t>(c));
            ++i;
        } else {
            text.push_back(static_cast<wchar_t>(u)); // a lone surrogate stays as it is
        }
    }
    return text;
}

HRESULT OxStreamWriteText(IStream* stream, std::wstring_view text)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    return kavo::Boundary([&]() -> HRESULT {
        const std::u16string units = Utf16FromWide(text);
        RETURN_HR_IF(E_FAIL, units.size() > 0x7FFFFFFFu / 2);
        const auto count = static_cast<std::uint32_t>(units.size());
        std::string bytes;
        bytes.resize(4 + 2 * units.size());
        const std::uint32_t le = oxstream_detail::ToLittleEndian(count);
        std::memcpy(bytes.data(), &le, 4);
        for (std::size_t i = 0; i < units.size(); ++i) {
            bytes[4 + 2 * i] = static_cast<char>(units[i] & 0xFF);
            bytes[4 + 2 * i + 1] = static_cast<char>(units[i] >> 8);
        }
        return OxStreamWrite(stream, bytes.data(), static_cast<ULONG>(bytes.size()));
    });
}

HRESULT OxStreamReadText(IStream* stream, std::wstring& text)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    std::uint32_t count = 0;
    RETURN_IF_FAILED(OxStreamRead(stream, count));
    const ULONGLONG bytes = 2ull * count;
    ULONGLONG remaining = 0;
    if (OxStreamRemaining(stream, &remaining)) {
        RETURN_HR_IF(E_FAIL, bytes > remaining);
    } else {
        // A stream that cannot tell its size: read in chunks, so that a wild
        // count fails at the stream's end instead of allocating up front.
        RETURN_HR_IF(E_FAIL, bytes > 0x7FFFFFFEull);
    }
    return kavo::Boundary([&]() -> HRESULT {
        std::u16string units;
        constexpr std::uint32_t kChunk = 4096;
        unsigned char buffer[2 * kChunk];
        if (bytes <= remaining)
            units.reserve(count);
        for (std::uint32_t done = 0; done < count;) {
            const std::uint32_t n = std::min(kChunk, count - done);
            RETURN_IF_FAILED(OxStreamRead(stream, buffer, 2 * n));
            for (std::uint32_t i = 0; i < n; ++i)
                units.push_back(static_cast<char16_t>(buffer[2 * i] | (buffer[2 * i + 1] << 8)));
            done += n;
        }
        text = WideFromUtf16(units);
        return S_OK;
    });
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
