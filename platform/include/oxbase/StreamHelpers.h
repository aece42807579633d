// The foundation library's stream helpers: fixed-size little-endian values
// and raw bytes on a stream, text in the stream form every subsystem shares,
// and the document-version model that version-dependent savers consult.
#pragma once

#include "com/bstr.h"
#include "com/errors.h"
#include "com/stream.h"
#include "com/utf16.h"

#include <bit>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

// ---------------------------------------------------------------------------
// Raw bytes and fixed-size values

// Reads exactly size bytes; E_FAIL on a short read or a failing stream,
// E_POINTER for a null stream or buffer (size 0 reads nothing and succeeds).
HRESULT OxStreamRead(IStream* stream, void* buffer, ULONG size);
// Writes exactly size bytes; E_FAIL on a short or failing write.
HRESULT OxStreamWrite(IStream* stream, const void* buffer, ULONG size);

namespace oxstream_detail {

// Refused: bool (booleans are stored as a 16-bit VARIANT_BOOL) and wchar_t
// (4 bytes here, while stored text is 2-byte UTF-16 units: use the text form).
template <class T>
concept FixedValue = (std::is_arithmetic_v<T> || std::is_enum_v<T>) && !std::is_same_v<T, bool> &&
                     !std::is_same_v<T, wchar_t>;

template <class T>
T ToLittleEndian(T value)
{
    if constexpr (std::endian::native == std::endian::little || sizeof(T) == 1) {
        return value;
    } else {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (std::size_t i = 0; i < sizeof(T) / 2; ++i) {
            const unsigned char b = bytes[i];
            bytes[i] = bytes[sizeof(T) - 1 - i];
            bytes[sizeof(T) - 1 - i] = b;
        }
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
}

} // namespace oxstream_detail

// One integer, floating-point or enumeration value in its little-endian
// form, as many bytes as the type has.
template <oxstream_detail::FixedValue T>
HRESULT OxStreamWrite(IStream* stream, T value)
{
    const T le = oxstream_detail::ToLittleEndian(value);
    return OxStreamWrite(stream, &le, static_cast<ULONG>(sizeof(T)));
}

// Reads one value written by OxStreamWrite; value is untouched on failure.
template <oxstream_detail::FixedValue T>
HRESULT OxStreamRead(IStream* stream, T& value)
{
    T le{};
    RETURN_IF_FAILED(OxStreamRead(stream, &le, static_cast<ULONG>(sizeof(T))));
    value = oxstream_detail::ToLittleEndian(le);
    return S_OK;
}

// A GUID in its 16-byte layout with little-endian fields.
HRESULT OxStreamWrite(IStream* stream, const GUID& guid);
HRESULT OxStreamRead(IStream* stream, GUID& guid);

// The bytes left between the stream's position and its end, when the
// stream can tell (Seek and Stat); false when it cannot.
bool OxStreamRemaining(IStream* stream, ULONGLONG* remaining);

// The fewest bytes a member of a stored list takes: a persisted object
// (its class identifier) and a text (its count).
inline constexpr ULONG kOxStreamLeastObjectBytes = 16;
inline constexpr ULONG kOxStreamLeastTextBytes = 4;

// Reads the 32-bit count of a stored list. A negative count, and one whose
// members, at leastBytesEach bytes each, cannot fit in what is left of the
// stream (when the stream can tell), are refused with E_FAIL before any
// member is read; count is untouched on failure.
HRESULT OxStreamReadCount(IStream* stream, LONG& count, ULONG leastBytesEach);

// ---------------------------------------------------------------------------
// Text: a 32-bit count of UTF-16 code units, then the units as UTF-16LE.
// Characters outside the basic plane are written as surrogate pairs and read
// back as one character; a lone surrogate survives the round trip.

HRESULT OxStreamWriteText(IStream* stream, std::wstring_view text);
// Refuses (E_FAIL, text untouched) a count larger than what is left in the
// stream, and fails on a short read.
HRESULT OxStreamReadText(IStream* stream, std::wstring& text);
// The same into a new BSTR for an out-argument (null on failure).
HRESULT OxStreamReadText(IStream* stream, BSTR* text);
// A stored text that is also written as XML: one holding a zero character is
// refused (E_FAIL, text untouched), since the XML form ends a text at its
// first zero and such a text could not be written again in both forms alike.
HRESULT OxStreamReadTextWithoutZero(IStream* stream, std::wstring& text);

// The UTF-16 code units of a wide text, and back (the conversions the text
// form uses), come with the codec (com/utf16.h).

// ---------------------------------------------------------------------------
// Document versions
//
// kavoTerrixVersion numbers below 100 belong to the older (desktop) product
// line, 100 and above to the newer one. The platform keeps one ordered list
// per line, oldest first; the newest version of the newer line is the
// current one. A version that is not in the lists counts as the newest
// listed version below it (within its own line).

using kavoTerrixVersion = LONG;

inline constexpr kavoTerrixVersion kavoTerrixVersionDesktop0 = 0;
inline constexpr kavoTerrixVersion kavoTerrixVersionDesktop1 = 1;
inline constexpr kavoTerrixVersion kavoTerrixVersionDesktop2 = 2;
inline constexpr kavoTerrixVersion kavoTerrixVersionDesktop3 = 3;
inline constexpr kavoTerrixVersion kavoTerrixVersionDesktop4 = 4;
inline constexpr kavoTerrixVersion kavoTerrixVersionDesktop5 = 5;
inline constexpr kavoTerrixVersion kavoTerrixVersionDesktop6 = 6;
inline constexpr kavoTerrixVersion kavoTerrixVersionDesktop7 = 7;
inline constexpr kavoTerrixVersion kavoTerrixVersionDesktop8 = 8;
inline constexpr kavoTerrixVersion kavoTerrixVersionDesktop9 = 9;
inline constexpr kavoTerrixVersion kavoTerrixVersionDesktop10 = 10;
inline constexpr kavoTerrixVersion kavoTerrixVersionDesktop11 = 11;
inline constexpr kavoTerrixVersion kavoTerrixVersionDesktop12 = 12;
inline constexpr kavoTerrixVersion kavoTerrixVersionDesktop13 = 13;
inline constexpr kavoTerrixVersion kavoTerrixVersionDesktop14 = 14;
inline constexpr kavoTerrixVersion kavoTerrixVersionDesktop15 = 15;
inline constexpr kavoTerrixVersion kavoTerrixVersionDesktop16 = 16;
inline constexpr kavoTerrixVersion kavoTerrixVersionDesktop17 = 17;
inline constexpr kavoTerrixVersion kavoTerrixVersionDesktop18 = 18;
inline constexpr kavoTerrixVersion kavoTerrixVersionDesktop19 = 19;
inline constexpr kavoTerrixVersion kavoTerrixVersionDesktop20 = 20;

// The first number of the newer line.
inline constexpr kavoTerrixVersion kavoTerrixVersionVynFirst = 100;

inline constexpr kavoTerrixVersion kavoTerrixVersionVyn100 = 100;
inline constexpr kavoTerrixVersion kavoTerrixVersionVyn101 = 101;
inline constexpr kavoTerrixVersion kavoTerrixVersionVyn102 = 102;
inline constexpr kavoTerrixVersion kavoTerrixVersionVyn103 = 103;
inline constexpr kavoTerrixVersion kavoTerrixVersionVyn202 = 202;
inline constexpr kavoTerrixVersion kavoTerrixVersionVyn205 = 205;
inline constexpr kavoTerrixVersion kavoTerrixVersionVyn330 = 330;
inline constexpr kavoTerrixVersion kavoTerrixVersionVyn370 = 370;

// What a stream that nobody told otherwise is written for.
inline constexpr kavoTerrixVersion kavoTerrixVersionCurrent = kavoTerrixVersionVyn370;

// The two lists, oldest first. The newer line's list is as long as the
// longest save table of any class, so that its newest version takes every
// table's last entry.
inline constexpr kavoTerrixVersion kDesktopDocumentVersions[] = {
    kavoTerrixVersionDesktop0,  kavoTerrixVersionDesktop1,  kavoTerrixVersionDesktop2,
    kavoTerrixVersionDesktop3,  kavoTerrixVersionDesktop4,  kavoTerrixVersionDesktop5,
    kavoTerrixVersionDesktop6,  kavoTerrixVersionDesktop7,  kavoTerrixVersionDesktop8,
    kavoTerrixVersionDesktop9,  kavoTerrixVersionDesktop10, kavoTerrixVersionDesktop11,
    kavoTerrixVersionDesktop12, kavoTerrixVersionDesktop13, kavoTerrixVersionDesktop14,
    kavoTerrixVersionDesktop15, kavoTerrixVersionDesktop16, kavoTerrixVersionDesktop17,
    kavoTerrixVersionDesktop18, kavoTerrixVersionDesktop19, kavoTerrixVersionDesktop20,
};
inline constexpr kavoTerrixVersion kVynDocumentVersions[] = {
    100, 101, 102, 103, 104,
    200, 201, 202, 203, 204, 205, 206, 207, 208, 209,
    300, 310, 320, 330, 340, 350, 360, 370,
};

// Whether the version belongs to the newer line.
constexpr bool OxIsVynDocumentVersion(kavoTerrixVersion version)
{
    return version >= kavoTerrixVersionVynFirst;
}

// The position of the version within its own line's list. A version not
// listed takes the position of the newest listed version below it; one
// below every listed version takes position 0.
int OxDocumentVersionLinePosition(kavoTerrixVersion version);

// The document version the stream is written for or was read from, asked of
// its IDocumentVersion. A null stream, a stream without the interface, one
// whose answer fails and one that was never told (it answers
// kCurrentDocumentVersion) give the current version.
kavoTerrixVersion OxStreamGetDocumentVersion(IStream* stream);
// Tells the stream the document version it is written for; E_NOINTERFACE
// when it cannot be told, E_POINTER for a null stream.
HRESULT OxStreamSetDocumentVersion(IStream* stream, kavoTerrixVersion version);

// Save-version tables are 16-bit stream versions, one per document version
// of a line, indexed by the document's position in its line; a position
// past a table's end takes its last entry, so that the newest documents
// take a class's newest form. -1 means that the class has no form at that
// document version.
using SaveVersionEntry = SHORT;

// One table: an older-line document takes the entry at its position in the
// older line; a newer-line document takes the table's last entry. An empty
// table gives -1.
SaveVersionEntry OxStreamGetSaveVersion(kavoTerrixVersion doc, int count,
                                        const SaveVersionEntry* table);
inline SaveVersionEntry OxStreamGetSaveVersion(kavoTerrixVersion doc,
                                               std::span<const SaveVersionEntry> table)
{
    return OxStreamGetSaveVersion(doc, static_cast<int>(table.size()), table.data());
}

// One table per line: newerLine serves documents of the newer line (it is
// the table that ends in the class's newest version), olderLine those of
// the older one, each indexed by the document's position in its own line.
// A line given no table (count 0 or null) has no form there and gives -1.
SaveVersionEntry OxStreamGetVynSaveVersion(kavoTerrixVersion doc, int newerCount,
                                           const SaveVersionEntry* newerLine, int olderCount,
                                           const SaveVersionEntry* olderLine);
inline SaveVersionEntry OxStreamGetVynSaveVersion(kavoTerrixVersion doc,
                                                  std::span<const SaveVersionEntry> newerLine,
                                                  std::span<const SaveVersionEntry> olderLine)
{
    return OxStreamGetVynSaveVersion(doc, static_cast<int>(newerLine.size()), newerLine.data(),
                                     static_cast<int>(olderLine.size()), olderLine.data());
}
