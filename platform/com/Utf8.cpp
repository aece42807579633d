/*
 * Converts between UTF-8 bytes and wide text, and between system names and wide text. Decoding
 * goes through DecodeOne, which gives a code point or a fault with a length, and encoding goes
 * through PointAt and AppendUtf8. The callers differ in what they do with a fault: the forms
 * returning bool stop and leave the caller's text alone, the others put U+FFFD in its place, and
 * the system pair carries the raw byte through. Runs of ASCII mostly skip that path and are copied
 * in bulk. No state is kept between calls.
 */
#include "com/utf8.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t point) { return point >= 0xD800 && point <= 0xDFFF; }

// Encodes without checking, so callers first replace or refuse what IsCharacter rejects. U+20AC
// takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t point)
{
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// One character read at the start of the bytes: its code point and length,
// or the fault and the length of the longest start of a sequence that could
// still have been completed (at least one byte).
struct Decoded {
    char32_t point = 0;
    // At least 1 even for a fault, so a loop that advances by it always ends.
    std::size_t length = 1;
    Utf8Fault fault = Utf8Fault::None;
};

// The bytes must not be empty, since the lead is read unconditionally; callers test for the end
// first.
Decoded DecodeOne(std::string_view bytes)
{
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80)
        return {lead, 1, Utf8Fault::None};
    // The lead's top bits give the number of bytes to follow: 110 one, 1110 two, 11110 three. Zero
    // is left for a stray continuation byte (0x80 to 0xBF) and for 0xF8 and above.
    const std::size_t extra = (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : 0;
    if (extra == 0)
        return {0, 1, Utf8Fault::NoLead};
    // The range of the second byte of a well-formed sequence with this lead
    // (none for a lead that starts only over-long or too large forms).
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead == 0xC0 || lead == 0xC1 || lead > 0xF4)
        high = 0;
    else if (lead == 0xE0)
        low = 0xA0;
    else if (lead == 0xED)
        high = 0x9F;
    else if (lead == 0xF0)
        low = 0x90;
    else if (lead == 0xF4)
        high = 0x8F;
    // Counts the bytes that fit so far, the lead included. For F0 9F 41 42 it stops at 2, so a
    // replacing caller writes one U+FFFD for F0 9F and then reads 41 as a character of its own.
    std::size_t prefix = 1;
    for (; prefix <= extra && prefix < bytes.size(); ++prefix) {
        const auto next = static_cast<unsigned char>(bytes[prefix]);
        if (next < (prefix == 1 ? low : 0x80) || next > (prefix == 1 ? high : 0xBF))
            break;
    }
    if (prefix == extra + 1) {
        // The mask keeps the lead's payload: five bits for one extra byte, four for two, three for
        // three. E2 82 AC gives 2, then 0x82, then 0x20AC.
        char32_t point = lead & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra; ++k)
            point = (point << 6) | (static_cast<unsigned char>(bytes[k]) & 0x3F);
        return {point, prefix, Utf8Fault::None};
    }
    Decoded fault{0, prefix, Utf8Fault::None};
    // Must come before the loop below, which reads up to bytes[extra].
    if (bytes.size() <= extra) {
        fault.fault = Utf8Fault::CutOffByEnd;
        return fault;
    }
    // The sequence is read again with the loose continuation test only, to name the fault. If each
    // byte passes, the second one was outside the narrowed range for this lead, and the value
    // tells why.
    char32_t point = lead & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(bytes[k]);
        if ((next & 0xC0) != 0x80) {
            fault.fault = Utf8Fault::CutOffByByte;
            return fault;
        }
        point = (point << 6) | (next & 0x3F);
    }
    // The least code point that needs each length, indexed by extra. C0 80 gives 0, below 0x80, so
    // OverLong; ED A0 80 gives 0xD800, a Surrogate; F4 90 80 80 gives 0x110000, PastLast.
    constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    fault.fault = point < kLeast[extra] ? Utf8Fault::OverLong
                  : IsSurrogate(point)  ? Utf8Fault::Surrogate
                                        : Utf8Fault::PastLast;
    return fault;
}

// The character at text[i]: a surrogate pair is one, and consumes both.
char32_t PointAt(std::wstring_view text, std::size_t& i)
{
    const auto unit = static_cast<char32_t>(static_cast<std::uint32_t>(text[i]));
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size()) {
        const auto next = static_cast<char32_t>(static_cast<std::uint32_t>(text[i + 1]));
        if (next >= 0xDC00 && next <= 0xDFFF) {
            // Leaves i on the second half; the caller's own loop increment then steps past the
            // pair.
            ++i;
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            return 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
        }
    }
    return unit;
}

bool IsCharacter(char32_t point) { return point <= 0x10FFFF && !IsSurrogate(point); }

// Where a run of ASCII that starts at units[from] ends: eight units are
// checked at a time, since texts are mostly ASCII.
template <class Unit>
std::size_t AsciiRunEnd(const Unit* units, std::size_t from, std::size_t size)
{
    using Bits = std::make_unsigned_t<Unit>;
    std::size_t end = from;
    for (; end + 8 <= size; end += 8) {
        // Bits is unsigned, so a byte of 0x80 or more in a signed char cannot turn negative and
        // pass for ASCII.
        Bits any = 0;
        for (std::size_t k = 0; k < 8; ++k)
            any |= static_cast<Bits>(units[end + k]);
        if (any >= 0x80)
            break;
    }
    // Finds the exact end inside the block that stopped the loop, or in a tail of fewer than eight
    // units.
    while (end < size && static_cast<Bits>(units[end]) < 0x80)
        ++end;
    return end;
}

// A run of ASCII is copied unit for unit, and i moves past it.
template <class From, class Out>
void CopyAsciiRun(std::basic_string_view<From> text, std::size_t& i, Out& out)
{
    const std::size_t end = AsciiRunEnd(text.data(), i, text.size());
    const std::size_t count = end - i;
    const std::size_t at = out.size();
    out.resize(at + count);
    auto* to = out.data() + at;
    const From* from = text.data() + i;
    for (std::size_t k = 0; k < count; ++k)
        to[k] = static_cast<typename Out::value_type>(from[k]);
    i = end;
}

} // namespace

// Decodes into a local string, so text is untouched on failure. The problem, which may be null,
// gets the fault and the byte offset where the sequence starts: 61 62 FF reports NoLead at 2.
// Success resets it.
bool WideFromUtf8(std::string_view bytes, std::wstring& text, Utf8Problem* problem)
{
    std::wstring decoded;
    decoded.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        CopyAsciiRun(bytes, i, decoded);
        if (i == bytes.size())
            break;
        const Decoded one = DecodeOne(bytes.substr(i));
        if (one.fault != Utf8Fault::None) {
            if (problem)
                *problem = {one.fault, i};
            return false;
        }
        decoded += static_cast<wchar_t>(one.point);
        i += one.length;
    }
    text = std::move(decoded);
    if (problem)
        *problem = {};
    return true;
}

std::wstring WideFromUtf8(std::string_view bytes)
{
    std::wstring decoded;
    decoded.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        CopyAsciiRun(bytes, i, decoded);
        if (i == bytes.size())
            break;
        const Decoded one = DecodeOne(bytes.substr(i));
        decoded += static_cast<wchar_t>(one.fault == Utf8Fault::None ? one.point : kReplacement);
        i += one.length;
    }
    return decoded;
}

// Needs room at out for bytes.size() characters: each one written uses up at least one byte. No
// terminator is added; the count is returned.
std::size_t WideFromUtf8(std::string_view bytes, wchar_t* out)
{
    std::size_t written = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t end = AsciiRunEnd(bytes.data(), i, bytes.size());
        for (; i < end; ++i)
            out[written++] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]));
        if (i == bytes.size())
            break;
        const Decoded one = DecodeOne(bytes.substr(i));
        out[written++] = static_cast<wchar_t>(one.fault == Utf8Fault::None ? one.point : kReplacement);
        i += one.length;
    }
    return written;
}

// Fails on a lone surrogate or a value above 0x10FFFF, and then leaves utf8 as it was.
bool Utf8FromWide(std::wstring_view text, std::string& utf8)
{
    std::string encoded;
    encoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        CopyAsciiRun(text, i, encoded);
        if (i == text.size())
            break;
        const char32_t point = PointAt(text, i);
        if (!IsCharacter(point))
            return false;
        AppendUtf8(encoded, point);
    }
    utf8 = std::move(encoded);
    return true;
}

void AppendUtf8FromWide(std::wstring_view text, std::string& utf8)
{
    // Only a lower bound, exact for ASCII; other characters take two to four bytes and may grow
    // the string.
    utf8.reserve(utf8.size() + text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        CopyAsciiRun(text, i, utf8);
        if (i == text.size())
            break;
        const char32_t point = PointAt(text, i);
        AppendUtf8(utf8, IsCharacter(point) ? point : kReplacement);
    }
}

std::string Utf8FromWide(std::wstring_view text)
{
    std::string encoded;
    AppendUtf8FromWide(text, encoded);
    return encoded;
}

namespace platform {

std::string SystemPathFromWide(std::wstring_view path)
{
    // No byte of an encoded non-ASCII character is a backslash, so the
    // separators can be turned after encoding.
    std::string encoded = SystemFromWide(path);
    std::replace(encoded.begin(), encoded.end(), '\\', '/');
    return encoded;
}

std::string SystemFromWide(std::wstring_view text)
{
    std::string encoded;
    encoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        CopyAsciiRun(text, i, encoded);
        if (i == text.size())
            break;
        const char32_t point = PointAt(text, i);
        // Has to be tested before IsCharacter, which would turn these surrogates into U+FFFD.
        // 0xDCE9 becomes the byte E9.
        if (point >= 0xDC80 && point <= 0xDCFF)
            encoded += static_cast<char>(point - 0xDC00);
        else
            AppendUtf8(encoded, IsCharacter(point) ? point : kReplacement);
    }
    return encoded;
}

std::wstring WideFromSystem(std::string_view bytes)
{
    std::wstring decoded;
    decoded.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const Decoded one = DecodeOne(bytes.substr(i));
        if (one.fault == Utf8Fault::None) {
            decoded += static_cast<wchar_t>(one.point);
            i += one.length;
        } else {
            // DecodeOne faults only on a lead of 0x80 or more, so the result lies in U+DC80 to
            // U+DCFF. Stepping one byte, not one.length, keeps each byte of a broken sequence: E2
            // 82 41 becomes DCE2, DC82, 'A'.
            decoded += static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(bytes[i]));
            ++i;
        }
    }
    return decoded;
}

} // namespace platform
