// Feeds the enciphered-text readers (GeoprocessingUtil::DecryptString, and
// Encrypt::FromString with Encrypt::DecryptString) under a key the target
// sets. The first byte picks arbitrary text, or a text sealed under the key
// with some of its digits changed by the rest of the input. No exception
// may escape; a text opens only when it is unchanged, and then to the clear
// text it sealed; anything else is NTE_BAD_DATA.
#include "ValueFuzzing.h"

#include "com/registry.h"
#include "oxbase/Encrypt.h"
#include "toolrunner/CipherStrings.h"

#include <cstdint>
#include <string>

namespace {

using namespace valuefuzzing;
using fuzztarget::Bytes;
using fuzztarget::Text;

constexpr wchar_t kKey[] = L"8899aabbccddeeff00112233445566778899aabbccddeeff0011223344556677";
constexpr wchar_t kClear[] = L"fuzzed secret";

const bool g_keySet = [] {
    HKEY key = nullptr;
    VALUE_FUZZ_CHECK(RegCreateKeyExW(HKEY_CURRENT_USER, kCipherKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS);
    VALUE_FUZZ_CHECK(RegSetValueExW(key, kCipherKeyValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(kKey),
                                    sizeof kKey) == ERROR_SUCCESS);
    RegCloseKey(key);
    return true;
}();

// Both readers; they agree.
HRESULT Open(const std::wstring& text, std::wstring& clear)
{
    BString opened;
    const HRESULT hr = GeoprocessingUtil::DecryptString(text, opened.put());
    Encrypt cipher;
    Variant value;
    BString stored(text);
    HRESULT second = cipher.FromString(stored.get(), value.put());
    BString again;
    if (SUCCEEDED(second))
        second = cipher.DecryptString(value.get(), again.put());
    VALUE_FUZZ_CHECK(hr == second || hr == E_OUTOFMEMORY || second == E_OUTOFMEMORY);
    if (hr == S_OK && second == S_OK)
        VALUE_FUZZ_CHECK(opened.view() == again.view());
    clear = opened.str();
    return hr;
}

} // namespace

// A sealed text with one digit changed (for the readers of arbitrary text,
// first byte even), and changes to the target's own sealed text: none, a
// digit's case, a digit.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    String sealed;
    VALUE_FUZZ_CHECK(GeoprocessingUtil::EncryptString(L"another secret", sealed) == S_OK);
    std::wstring changed = sealed.str();
    changed.back() = changed.back() == L'0' ? L'1' : L'0';
    seeds.Add(0, Text::Utf16, changed);
    seeds.Add(0, Text::Utf16, changed.substr(0, changed.size() / 2));
    seeds.Add(Bytes{1});
    seeds.Add(Bytes{1, 9, 'A', 10, 'f'});
    seeds.Add(Bytes{1, 3, '7', 200, 'x'});
    seeds.Words(Text::Utf16, {sealed.str().substr(0, 4), L"0", L"f", L"F"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || !g_keySet)
        return 0;
    try {
        if (data[0] % 2 == 0) {
            std::wstring clear;
            const HRESULT hr = Open(WideFromBytes(data + 1, size - 1), clear);
            VALUE_FUZZ_CHECK(hr == NTE_BAD_DATA || hr == E_OUTOFMEMORY);
            return 0;
        }
        String sealed;
        VALUE_FUZZ_CHECK(GeoprocessingUtil::EncryptString(kClear, sealed) == S_OK);
        std::wstring text = sealed.str();
        // Each pair of bytes: a position and a character to put there.
        bool changed = false;
        for (std::size_t i = 1; i + 1 < size; i += 2) {
            const std::size_t at = data[i] % text.size();
            const auto c = static_cast<wchar_t>(data[i + 1]);
            changed = changed || text[at] != c;
            text[at] = c;
        }
        std::wstring clear;
        const HRESULT hr = Open(text, clear);
        if (hr == S_OK)
            VALUE_FUZZ_CHECK(clear == kClear);
        // Changed digits of the same value (a case) still open.
        VALUE_FUZZ_CHECK(hr == S_OK || hr == NTE_BAD_DATA || hr == E_OUTOFMEMORY);
        VALUE_FUZZ_CHECK(changed || hr != NTE_BAD_DATA);
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
