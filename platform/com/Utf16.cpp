#include "com/utf16.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// Code units between their little-endian stored order and the machine's
// (the same swap both ways).
[[gnu::always_inline]] inline void NativeFromLittleEndian(char16_t* units, std::size_t count) noexcept
{
    if constexpr (std::endian::native != std::endian::little)
        for (std::size_t i = 0; i < count; ++i)
            units[i] = static_cast<char16_t>((units[i] >> 8) | (units[i] << 8));
}

// Texts are converted a block at a time: a block with nothing to pair or
// split is a plain copy of each character, which the compiler vectorizes.
constexpr std::size_t kBlock = 64;

// The two conversions are also built for the wider vector unit of the
// processors that have one, picked when the platform is loaded. Not under
// ThreadSanitizer or coverage instrumentation: the picking runs while the
// platform is being relocated, before their runtimes are ready.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(coverage_sanitizer)
#define UTF16_NO_CLONES 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define UTF16_NO_CLONES 1
#endif
#if defined(__x86_64__) && defined(__ELF__) && !defined(UTF16_NO_CLONES)
#define UTF16_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define UTF16_VECTOR_CLONES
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
UTF16_VECTOR_CLONES std::size_t WideToUtf16Units(std::wstring_view text, char16_t* out) noexcept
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
UTF16_VECTOR_CLONES std::size_t WideFromStoredUtf16(const unsigned char* stored, std::size_t count,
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
            NativeFromLittleEndian(block, kBlock);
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

} // namespace

// Not in the unnamed namespace: the stream's text form calls them too.
std::size_t Utf16UnitsFromWide(std::wstring_view text, char16_t* out) noexcept { return WideToUtf16Units(text, out); }

std::size_t WideFromStoredUtf16Units(const unsigned char* stored, std::size_t count, wchar_t* chars) noexcept
{
    return WideFromStoredUtf16(stored, count, chars);
}

std::u16string Utf16FromWide(std::wstring_view text)
{
    std::u16string units(2 * text.size(), u'\0');
    units.resize(WideToUtf16Units(text, units.data()));
    return units;
}

std::wstring WideFromUtf16(std::u16string_view units)
{
    std::u16string stored(units);
    NativeFromLittleEndian(stored.data(), stored.size());
    std::wstring text(units.size(), L'\0');
    text.resize(WideFromStoredUtf16(reinterpret_cast<const unsigned char*>(stored.data()), stored.size(), text.data()));
    return text;
}
