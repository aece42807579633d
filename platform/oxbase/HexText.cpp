/*
 * Converts between bytes and hexadecimal text, two digits per byte with the high half first.
 * Writing uses lower case; reading takes both cases and demands exactly the expected length.
 */
#include "oxbase/HexText.h"

int OxHexDigitValue(wchar_t c) noexcept
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

void OxAppendHex(std::wstring& out, const BYTE* bytes, std::size_t size)
{
    constexpr wchar_t kDigits[] = L"0123456789abcdef";
    out.reserve(out.size() + 2 * size);
    for (std::size_t i = 0; i < size; ++i) {
        // The byte 0xAF gives 'a' from its high four bits, then 'f' from its low four.
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0xF];
    }
}

bool OxReadHex(std::wstring_view hex, BYTE* out, std::size_t size) noexcept
{
    if (hex.size() != 2 * size)
        return false;
    for (std::size_t i = 0; i < size; ++i) {
        const int high = OxHexDigitValue(hex[2 * i]);
        const int low = OxHexDigitValue(hex[2 * i + 1]);
        // Bytes before the bad digit have already been written, so out is usable only when the
        // result is true.
        if (high < 0 || low < 0)
            return false;
        out[i] = static_cast<BYTE>(high * 16 + low);
    }
    return true;
}
