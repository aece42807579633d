/*
 * Turns wide text into bytes and back without losing bytes that are not valid UTF-8.
 * WideFromSystem decodes strictly and maps a byte it cannot use to 0xDC00 plus its value;
 * SystemFromWide recognises that range and writes the byte back. For example, a lone byte 0xE9
 * becomes U+DCE9 and returns as 0xE9.
 */
#include "SystemText.h"

#include "oxbase/Utf8Text.h"

#include <cstdint>

namespace platform {

std::string SystemFromWide(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const wchar_t wc : text) {
        const auto c = static_cast<std::uint32_t>(wc);
        if (c >= 0xDC80 && c <= 0xDCFF) {
            out += static_cast<char>(c - 0xDC00);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

std::wstring WideFromSystem(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out += static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        std::size_t extra = 0;
        std::uint32_t code = 0;
        std::uint32_t minimum = 0;
        if ((b & 0xE0) == 0xC0)
            extra = 1, code = b & 0x1F, minimum = 0x80;
        else if ((b & 0xF0) == 0xE0)
            extra = 2, code = b & 0x0F, minimum = 0x800;
        else if ((b & 0xF8) == 0xF0)
            extra = 3, code = b & 0x07, minimum = 0x10000;
        // The last continuation byte must lie inside the text before the loop below may read it.
        bool valid = extra != 0 && i + extra < bytes.size();
        for (std::size_t k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (next & 0x3F);
        }
        // Over-long forms are refused here: C0 80 decodes to 0, below the minimum of 0x80, so both
        // bytes are kept raw.
        if (valid && code >= minimum && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
            out += static_cast<wchar_t>(code);
            i += extra + 1;
        } else {
            out += static_cast<wchar_t>(0xDC00 + b);
            // One byte is consumed, so the bytes after it get their own chance to start a
            // character.
            ++i;
        }
    }
    return out;
}

} // namespace platform
