/*
 * Seals text with XChaCha20-Poly1305 under the current user's key and opens it again. The stored
 * form is a four-character tag, then the nonce and the sealed bytes in hex. The tag is
 * authenticated along with the text, so changing it makes opening fail. The Encrypt methods wrap
 * OxCipherSeal and OxCipherOpen for callers that hold BSTRs and VARIANTs. The key is loaded anew
 * for each operation and wiped afterwards, as are the buffers that hold clear text here.
 */
#include "oxbase/Encrypt.h"

#include "com/utf8.h"

#include "com/bstr.h"
#include "com/errors.h"
#include "com/readfile.h"
#include "com/registry.h"
#include "oxbase/BString.h"
#include "oxbase/HexText.h"

#include <sodium.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kSealBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t kTagLength = 4;
static_assert(kKeyBytes == 32);

// Bytes that are wiped when they go.
template <class T>
struct Wiped {
    // Only the current elements are wiped, so users set the capacity before filling: a vector that
    // grew would free its old storage with the text still in it.
    std::vector<T> bytes;
    ~Wiped()
    {
        if (!bytes.empty())
            sodium_memzero(bytes.data(), bytes.size() * sizeof(T));
    }
};

struct Key {
    std::array<unsigned char, kKeyBytes> bytes{};
    ~Key() { sodium_memzero(bytes.data(), bytes.size()); }
};

bool Ready()
{
    // sodium_init returns 0 the first time, 1 if already done and -1 on failure. The result is
    // kept, so a failure is not retried.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool KnownTag(std::wstring_view tag)
{
    return tag == kCipherFormEncrypt || tag == kCipherFormEncryptString;
}

// A key file: a regular file (not a link) of the current user, readable by
// no one else, of exactly the key's size.
HRESULT ReadKeyFile(const std::wstring& path, Key& key)
{
    platform::ReadOnlyFile file;
    RETURN_HR_IF(NTE_BAD_KEY, FAILED(file.Open(platform::SystemFromWide(path), platform::Links::Refuse)));
    const struct stat& info = file.Info();
    // Any permission bit for group or others disqualifies the file, as does any size but the
    // key's.
    const bool usable = info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0 &&
                        info.st_size == static_cast<off_t>(kKeyBytes);
    std::size_t read = 0;
    RETURN_HR_IF(NTE_BAD_KEY, !usable || FAILED(file.Read(key.bytes.data(), key.bytes.size(), read)) ||
                                  read != kKeyBytes);
    return S_OK;
}

HRESULT LoadKey(Key& key)
{
    std::wstring value;
    // A key stored as hex wins over a key file. If it is present but malformed the result is
    // NTE_BAD_KEY, and the file is not tried.
    if (RegistryReadString(HKEY_CURRENT_USER, kCipherKeyPath, kCipherKeyValue, value)) {
        const bool read = OxReadHex(value, key.bytes.data(), key.bytes.size());
        // The hex text is the key itself, so it is wiped whether or not it could be read.
        sodium_memzero(value.data(), value.size() * sizeof(wchar_t));
        return read ? S_OK : NTE_BAD_KEY;
    }
    if (RegistryReadString(HKEY_CURRENT_USER, kCipherKeyPath, kCipherKeyFileValue, value) && !value.empty())
        return ReadKeyFile(value, key);
    return NTE_NO_KEY;
}

// The associated data: the tag's four characters.
std::array<unsigned char, kTagLength> TagBytes(std::wstring_view tag)
{
    std::array<unsigned char, kTagLength> bytes{};
    for (std::size_t i = 0; i < kTagLength; ++i)
        bytes[i] = static_cast<unsigned char>(tag[i]);
    return bytes;
}

} // namespace

bool OxCipherIsEnciphered(std::wstring_view text) noexcept
{
    // With a 24-byte nonce and a 16-byte seal the shortest form, that of an empty text, has 4 + 2
    // * 40 = 84 characters. After the tag the count must be even, two digits to a byte.
    if (text.size() < kTagLength + 2 * (kNonceBytes + kSealBytes) || (text.size() - kTagLength) % 2 != 0)
        return false;
    if (!KnownTag(text.substr(0, kTagLength)))
        return false;
    for (const wchar_t c : text.substr(kTagLength))
        if (OxHexDigitValue(c) < 0)
            return false;
    return true;
}

// The result is assigned last, so a failure leaves the caller's string alone. "Hi" is 4 bytes,
// sealed to 20, and gives 4 + 2 * (24 + 20) = 92 characters.
HRESULT OxCipherSeal(std::wstring_view clear, std::wstring_view form, std::wstring& enciphered)
{
    RETURN_HR_IF(E_INVALIDARG, !KnownTag(form));
    RETURN_HR_IF(E_FAIL, !Ready());
    return kavo::Boundary([&]() -> HRESULT {
        Key key;
        RETURN_IF_FAILED(LoadKey(key));
        Wiped<char16_t> units;
        // Each character gives at most two units, so the buffer does not move while it is filled.
        units.bytes.reserve(clear.size() * 2);
        for (const wchar_t c : clear) {
            const auto point = static_cast<char32_t>(c);
            // Characters beyond 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
            // which splits into 0xD83D and 0xDE00.
            if (point >= 0x10000 && point <= 0x10FFFF) {
                units.bytes.push_back(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
                units.bytes.push_back(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
            } else {
                units.bytes.push_back(static_cast<char16_t>(point));
            }
        }
        // The units are sealed as they lie in memory, which on a little-endian machine is the
        // low-byte-first order that OxCipherOpen reads.
        const auto* message = reinterpret_cast<const unsigned char*>(units.bytes.data());
        const std::size_t messageSize = units.bytes.size() * sizeof(char16_t);
        std::array<unsigned char, kNonceBytes> nonce{};
        // A nonce must not repeat under one key. This one is drawn at random for each call, so
        // sealing the same text twice gives different results.
        randombytes_buf(nonce.data(), nonce.size());
        std::vector<unsigned char> sealed(messageSize + kSealBytes);
        unsigned long long sealedSize = 0;
        const auto tag = TagBytes(form);
        crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data(), &sealedSize, message, messageSize, tag.data(),
                                                   tag.size(), nullptr, nonce.data(), key.bytes.data());
        std::wstring text(form);
        text.reserve(kTagLength + 2 * (nonce.size() + sealedSize));
        OxAppendHex(text, nonce.data(), nonce.size());
        OxAppendHex(text, sealed.data(), static_cast<std::size_t>(sealedSize));
        enciphered = std::move(text);
        return S_OK;
    });
}

HRESULT OxCipherOpen(std::wstring_view enciphered, BSTR* clear)
{
    CLEAR_OUT_OR_RETURN(clear);
    // The arithmetic below relies on this check: it ensures at least 40 bytes, so neither
    // subtraction can wrap, and only hex digits, so the result of OxReadHex needs no test.
    RETURN_HR_IF(NTE_BAD_DATA, !OxCipherIsEnciphered(enciphered));
    RETURN_HR_IF(E_FAIL, !Ready());
    return kavo::Boundary([&]() -> HRESULT {
        Key key;
        RETURN_IF_FAILED(LoadKey(key));
        const std::wstring_view hex = enciphered.substr(kTagLength);
        std::vector<unsigned char> bytes(hex.size() / 2);
        OxReadHex(hex, bytes.data(), bytes.size());
        const unsigned char* nonce = bytes.data();
        const unsigned char* sealed = bytes.data() + kNonceBytes;
        const std::size_t sealedSize = bytes.size() - kNonceBytes;
        Wiped<unsigned char> message;
        message.bytes.resize(sealedSize - kSealBytes);
        unsigned long long messageSize = 0;
        const auto tag = TagBytes(enciphered.substr(0, kTagLength));
        // A wrong key and an altered tag, nonce or text all fail here alike, and no clear text is
        // handed out.
        RETURN_HR_IF(NTE_BAD_DATA, crypto_aead_xchacha20poly1305_ietf_decrypt(
                                       message.bytes.data(), &messageSize, nullptr, sealed, sealedSize, tag.data(),
                                       tag.size(), nonce, key.bytes.data()) != 0);
        RETURN_HR_IF(NTE_BAD_DATA, messageSize % sizeof(char16_t) != 0);
        // UTF-16LE code units; a surrogate pair is one character.
        Wiped<wchar_t> wide;
        wide.bytes.reserve(static_cast<std::size_t>(messageSize / 2));
        for (std::size_t i = 0; i + 1 < messageSize; i += 2) {
            const char32_t unit = message.bytes[i] | (message.bytes[i + 1] << 8);
            // A high surrogate in the last unit has no partner to read and is kept as it is.
            const bool pair = unit >= 0xD800 && unit < 0xDC00 && i + 3 < messageSize;
            const char32_t next = pair ? (message.bytes[i + 2] | (message.bytes[i + 3] << 8)) : 0;
            if (pair && next >= 0xDC00 && next < 0xE000) {
                // 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without
                // its partner is passed through unchanged by the other branch.
                wide.bytes.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00)));
                i += 2;
            } else {
                wide.bytes.push_back(static_cast<wchar_t>(unit));
            }
        }
        *clear = SysAllocStringLen(wide.bytes.data(), static_cast<UINT>(wide.bytes.size()));
        return *clear ? S_OK : E_OUTOFMEMORY;
    });
}

// Clears the characters but does not free the string, which the caller still has to do.
void OxWipeText(BSTR text) noexcept
{
    if (text)
        sodium_memzero(text, SysStringLen(text) * sizeof(OLECHAR));
}

HRESULT Encrypt::EncryptString(BSTR clear, VARIANT* enciphered, LONG /*style*/)
{
    RETURN_IF_NULL_OUT(enciphered);
    // VariantInit does not release earlier contents, so the caller must pass a variant that owns
    // nothing.
    VariantInit(enciphered);
    return kavo::Boundary([&]() -> HRESULT {
        std::wstring text;
        RETURN_IF_FAILED(OxCipherSeal(BstrView(clear), kCipherFormEncrypt, text));
        BSTR stored = nullptr;
        RETURN_IF_FAILED(CopyToBstr(text, &stored));
        // The type is set only once the copy exists; on failure the variant stays empty.
        enciphered->vt = VT_BSTR;
        enciphered->bstrVal = stored;
        return S_OK;
    });
}

// Accepts either known tag, although EncryptString writes only one of them.
HRESULT Encrypt::DecryptString(const VARIANT& enciphered, BSTR* clear)
{
    CLEAR_OUT_OR_RETURN(clear);
    RETURN_HR_IF(NTE_BAD_DATA, enciphered.vt != VT_BSTR);
    return OxCipherOpen(BstrView(enciphered.bstrVal), clear);
}

// Checks the form alone and needs no key, so a text that passes may still fail to open.
HRESULT Encrypt::ToString(const VARIANT& enciphered, BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    RETURN_HR_IF(E_INVALIDARG, enciphered.vt != VT_BSTR || !OxCipherIsEnciphered(BstrView(enciphered.bstrVal)));
    return CopyToBstr(BstrView(enciphered.bstrVal), text);
}

HRESULT Encrypt::FromString(BSTR text, VARIANT* enciphered)
{
    RETURN_IF_NULL_OUT(enciphered);
    VariantInit(enciphered);
    // The same check of form as in ToString, but reported as bad data and not as a bad argument.
    RETURN_HR_IF(NTE_BAD_DATA, !OxCipherIsEnciphered(BstrView(text)));
    BSTR stored = nullptr;
    RETURN_IF_FAILED(CopyToBstr(BstrView(text), &stored));
    enciphered->vt = VT_BSTR;
    enciphered->bstrVal = stored;
    return S_OK;
}
