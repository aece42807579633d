// GUID with the Windows layout, written in code from its published text form
// through a compile-time parser.
#pragma once

#include "com/types.h"

#include <bit>
#include <cstring>
#include <functional>

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};

using IID = GUID;
using CLSID = GUID;
using CATID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

// Identifiers are compared often (every interface query walks a list of
// them): as two 64-bit words, which the layout has no padding between.
struct GuidWords {
    std::uint64_t first;
    std::uint64_t second;
};
static_assert(sizeof(GUID) == sizeof(GuidWords));

constexpr bool operator==(const GUID& a, const GUID& b)
{
    const auto x = std::bit_cast<GuidWords>(a);
    const auto y = std::bit_cast<GuidWords>(b);
    return x.first == y.first && x.second == y.second;
}

inline bool IsEqualGUID(const GUID& a, const GUID& b) { return a == b; }
inline bool IsEqualIID(const GUID& a, const GUID& b) { return a == b; }
inline bool IsEqualCLSID(const GUID& a, const GUID& b) { return a == b; }

inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

namespace guid_detail {

constexpr int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    throw "invalid hexadecimal digit in GUID text";
}

constexpr std::uint64_t Hex(const char* text, int pos, int digits)
{
    std::uint64_t value = 0;
    for (int i = 0; i < digits; ++i)
        value = (value << 4) | static_cast<std::uint64_t>(HexDigit(text[pos + i]));
    return value;
}

} // namespace guid_detail

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional) at compile
// time; a malformed text does not compile.
template <std::size_t N>
consteval GUID MakeGuid(const char (&text)[N])
{
    static_assert(N == 37 || N == 39, "GUID text must be 36 characters, optionally in braces");
    const char* t = text;
    if constexpr (N == 39) {
        if (text[0] != '{' || text[37] != '}')
            throw "GUID braces expected";
        t = text + 1;
    }
    if (t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-')
        throw "GUID dashes expected";
    GUID g{};
    g.Data1 = static_cast<std::uint32_t>(guid_detail::Hex(t, 0, 8));
    g.Data2 = static_cast<std::uint16_t>(guid_detail::Hex(t, 9, 4));
    g.Data3 = static_cast<std::uint16_t>(guid_detail::Hex(t, 14, 4));
    g.Data4[0] = static_cast<std::uint8_t>(guid_detail::Hex(t, 19, 2));
    g.Data4[1] = static_cast<std::uint8_t>(guid_detail::Hex(t, 21, 2));
    for (int i = 0; i < 6; ++i)
        g.Data4[2 + i] = static_cast<std::uint8_t>(guid_detail::Hex(t, 24 + 2 * i, 2));
    return g;
}

// The two 64-bit halves of a GUID, as lookups compare them.
inline void GuidHalves(const GUID& g, std::uint64_t& low, std::uint64_t& high)
{
    std::memcpy(&low, &g, 8);
    std::memcpy(&high, reinterpret_cast<const unsigned char*>(&g) + 8, 8);
}

extern "C" {

// Formats the GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper case) into
// a buffer of at least 39 characters; returns the count written without the
// terminating zero.
int StringFromGUID2(const GUID& g, OLECHAR* buffer, int size);

// Parses the braced text form; CO_E_CLASSSTRING when it is malformed.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out);
HRESULT IIDFromString(LPCOLESTR text, IID* out);

} // extern "C"

template <>
struct std::hash<GUID> {
    std::size_t operator()(const GUID& g) const noexcept
    {
        std::uint64_t low = 0, high = 0;
        GuidHalves(g, low, high);
        return std::hash<std::uint64_t>{}(low ^ (high * 0x9E3779B97F4A7C15ull));
    }
};
