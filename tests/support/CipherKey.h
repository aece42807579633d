// Sets the platform cipher's key setting for the life of a test: the "Key"
// value (64 hexadecimal digits) or the "KeyFile" value, and removes the
// setting afterwards.
#pragma once

#include <string>

namespace kavo::testing {

// A key of the test's own, never one of an installation.
inline constexpr wchar_t kTestCipherKey[] = L"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
inline constexpr wchar_t kOtherCipherKey[] = L"f0e0d0c0b0a090807060504030201000f1e1d1c1b1a191817161514131211101";

class ScopedCipherKey {
public:
    // Sets the named value ("Key" or "KeyFile") to the text.
    explicit ScopedCipherKey(const std::wstring& text, const wchar_t* value = L"Key");
    ~ScopedCipherKey();
    ScopedCipherKey(const ScopedCipherKey&) = delete;
    ScopedCipherKey& operator=(const ScopedCipherKey&) = delete;
};

} // namespace kavo::testing
