/*
 * Holds one registry value under kCipherKeyPath for the life of an object.
 */
#include "support/CipherKey.h"

#include "com/registry.h"
#include "oxbase/Encrypt.h"

#include <gtest/gtest.h>

namespace kavo::testing {

ScopedCipherKey::ScopedCipherKey(const std::wstring& text, const wchar_t* value)
{
    // Starts from an empty key, so a value left under the other name cannot remain beside the new
    // one.
    RegDeleteTreeW(HKEY_CURRENT_USER, kCipherKeyPath);
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kCipherKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    // REG_SZ sizes are in bytes and include the final null: 64 digits count as 65 characters.
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                            static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))));
    RegCloseKey(key);
}

ScopedCipherKey::~ScopedCipherKey() { RegDeleteTreeW(HKEY_CURRENT_USER, kCipherKeyPath); }

} // namespace kavo::testing
