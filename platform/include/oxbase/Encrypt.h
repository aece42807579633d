// The foundation library's keyed cipher. A text is sealed with an
// authenticated cipher (XChaCha20-Poly1305) under a random nonce, the form
// tag bound as associated data; its enciphered text is the four-digit form
// tag followed by the hexadecimal digits of the nonce and the sealed bytes.
// Every reader takes every form; a text whose tag was changed does not
// authenticate.
//
// The 32-byte key is the installation's: the per-user registry key
// HKEY_CURRENT_USER\Software\KAVO\Veltraxis\Cipher holds either "Key"
// (64 hexadecimal digits) or "KeyFile" (the path of a regular file of
// exactly 32 bytes that only its owner, the current user, can read). The
// code holds no key and no fallback; the key is read for each call and
// wiped after use, and so are the clear texts the cipher handles.
#pragma once

#include "com/types.h"
#include "com/variant.h"

#include <string>
#include <string_view>

// No key is set.
inline constexpr HRESULT NTE_NO_KEY = MakeHresult(0x8009000Du);
// A key is set but cannot be used: not 64 hexadecimal digits, or a key file
// that is not a regular file of 32 bytes readable by its owner alone.
inline constexpr HRESULT NTE_BAD_KEY = MakeHresult(0x80090003u);
// An enciphered text that is not of the form, or does not authenticate
// under the key.
inline constexpr HRESULT NTE_BAD_DATA = MakeHresult(0x80090005u);

inline constexpr wchar_t kCipherKeyPath[] = L"Software\\KAVO\\Veltraxis\\Cipher";
inline constexpr wchar_t kCipherKeyValue[] = L"Key";
inline constexpr wchar_t kCipherKeyFileValue[] = L"KeyFile";

// The form tags: Encrypt's texts, and the geoprocessing core library's.
inline constexpr wchar_t kCipherFormEncrypt[] = L"0001";
inline constexpr wchar_t kCipherFormEncryptString[] = L"0002";

// Seals clear under the key with the form tag (one of the two above).
HRESULT OxCipherSeal(std::wstring_view clear, std::wstring_view form, std::wstring& enciphered);
// Opens an enciphered text of either form into a new BSTR.
HRESULT OxCipherOpen(std::wstring_view enciphered, BSTR* clear);
// Whether the text has the enciphered form (a known tag, an even count of
// hexadecimal digits, room for the nonce and the seal); says nothing of
// whether it authenticates.
bool OxCipherIsEnciphered(std::wstring_view text) noexcept;

// Overwrites the characters of a clear text with zeros once it is no
// longer needed (a null text is left alone).
void OxWipeText(BSTR text) noexcept;

// The object through which documents encipher a text: the enciphered value
// is a VARIANT (a VT_BSTR holding the enciphered text) that ToString and
// FromString turn into the text that is stored, and back.
class Encrypt {
public:
    // Enciphers clear into a new VARIANT. Every style uses the same keyed
    // cipher; the style is kept for the callers that name one.
    HRESULT EncryptString(BSTR clear, VARIANT* enciphered, LONG style = 1);
    // The clear text of an enciphered value, in a new BSTR.
    HRESULT DecryptString(const VARIANT& enciphered, BSTR* clear);
    // The stored text of an enciphered value; E_INVALIDARG for a VARIANT
    // that holds no enciphered text.
    HRESULT ToString(const VARIANT& enciphered, BSTR* text);
    // The enciphered value of a stored text; NTE_BAD_DATA for a text not of
    // the enciphered form.
    HRESULT FromString(BSTR text, VARIANT* enciphered);
};
