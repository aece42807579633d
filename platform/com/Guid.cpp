/*
 * Converts GUIDs to and from their braced text form and compares COM objects by identity. Both
 * conversions go through 16 bytes in text order, which makes the result independent of the
 * machine's byte order. The parser is strict: braces, dashes and length must match exactly.
 */
#include "com/com_ptr.h"
#include "com/errors.h"
#include "com/guid.h"

namespace {

constexpr wchar_t kHexDigits[] = L"0123456789ABCDEF";
// 32 digits, 4 dashes and 2 braces.
constexpr int kGuidTextLength = 38; // braces included, terminator excluded

// The GUID's bytes in text order: Data1..Data3 as numbers, then Data4.
void TextBytes(const GUID& g, std::uint8_t (&bytes)[16])
{
    // Highest byte first: 0x12345678 gives 12, 34, 56, 78.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(g.Data1 >> (24 - 8 * i));
    bytes[4] = static_cast<std::uint8_t>(g.Data2 >> 8);
    bytes[5] = static_cast<std::uint8_t>(g.Data2);
    bytes[6] = static_cast<std::uint8_t>(g.Data3 >> 8);
    bytes[7] = static_cast<std::uint8_t>(g.Data3);
    for (int i = 0; i < 8; ++i)
        bytes[8 + i] = g.Data4[i];
}

int HexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// Positions of the dashes in the braced form.
constexpr bool IsDashPosition(int i) { return i == 9 || i == 14 || i == 19 || i == 24; }

} // namespace

// Needs room for 39 characters. Returns 38, the length without the terminator, or 0 with the
// buffer untouched.
int StringFromGUID2(const GUID& g, OLECHAR* buffer, int size)
{
    if (!buffer || size < kGuidTextLength + 1)
        return 0;
    std::uint8_t bytes[16];
    TextBytes(g, bytes);
    int out = 0;
    buffer[out++] = L'{';
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            buffer[out++] = L'-';
        buffer[out++] = kHexDigits[bytes[i] >> 4];
        buffer[out++] = kHexDigits[bytes[i] & 0xF];
    }
    buffer[out++] = L'}';
    buffer[out] = L'\0';
    return out;
}

// Null text counts as GUID_NULL and succeeds. On a syntax error the output keeps its old value.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out)
{
    RETURN_IF_NULL_OUT(out);
    if (!text) {
        *out = GUID_NULL;
        return S_OK;
    }
    if (text[0] != L'{')
        return CO_E_CLASSSTRING;
    std::uint8_t bytes[16] = {};
    int byte = 0;
    for (int i = 1; i < kGuidTextLength - 1; ++i) {
        if (IsDashPosition(i)) {
            if (text[i] != L'-')
                return CO_E_CLASSSTRING;
            continue;
        }
        const int high = HexValue(text[i]);
        // The second digit is read only if the first is valid, so a string that ends early is not
        // read past its terminator.
        const int low = high < 0 ? -1 : HexValue(text[i + 1]);
        if (low < 0)
            return CO_E_CLASSSTRING;
        bytes[byte++] = static_cast<std::uint8_t>((high << 4) | low);
        // Skips the low digit. Groups have even lengths, so a pair does not straddle a dash.
        ++i;
    }
    // The terminator test rejects trailing text.
    if (text[kGuidTextLength - 1] != L'}' || text[kGuidTextLength] != L'\0')
        return CO_E_CLASSSTRING;
    GUID g{};
    g.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
              (std::uint32_t{bytes[2]} << 8) | bytes[3];
    g.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = bytes[8 + i];
    *out = g;
    return S_OK;
}

HRESULT IIDFromString(LPCOLESTR text, IID* out) { return CLSIDFromString(text, out); }

bool IsSameObject(IUnknown* a, IUnknown* b) noexcept
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    // One object may expose different pointers for different interfaces; COM guarantees a stable
    // pointer only for IUnknown.
    const ComPtr<IUnknown> identityA = QueryAs<IUnknown>(a);
    const ComPtr<IUnknown> identityB = QueryAs<IUnknown>(b);
    // Without the null test, two failed queries would compare as equal.
    return identityA && identityA == identityB;
}
