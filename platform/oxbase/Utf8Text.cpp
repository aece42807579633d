/*
 * Converts between UTF-8 and code points: a strict decoder for whole texts and an encoder that
 * appends one code point. The decoder takes the length from the lead byte, gathers six bits from
 * each following byte, and then checks the value.
 */
#include "oxbase/Utf8Text.h"

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

} // namespace

// Builds the result aside, so text is unchanged when false is returned. Bytes E2 82 AC give 0x02,
// then 0x82, then 0x20AC, the euro sign.
bool WideFromUtf8(std::string_view bytes, std::wstring& text)
{
    std::wstring decoded;
    decoded.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        char32_t point = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            length = 1;
            point = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            point = lead & 0x1F;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            point = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            point = lead & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        // Makes sure the whole sequence is present before bytes[i + k] is read below.
        if (bytes.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if (!IsContinuation(next))
                return false;
            point = (point << 6) | (next & 0x3F);
        }
        // least rejects overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes require.
        // Surrogates and values past 0x10FFFF are refused too.
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        // One wchar_t per code point, which needs a wchar_t that can hold 0x10FFFF.
        decoded += static_cast<wchar_t>(point);
        i += length;
    }
    text = std::move(decoded);
    return true;
}

// Does not check the point, so the caller must pass no surrogate and nothing above 0x10FFFF.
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
        out += static_cast<char>(0xF0 | ((point >> 18) & 0x07));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}
