/*
 * Checks how texts are enciphered and opened again, through GeoprocessingUtil and through the
 * Encrypt object. Two pairs of helpers seal and open by each route, and the tests cross them,
 * since either reader must accept either form. A ScopedCipherKey puts a key in force until its
 * block ends, so the braces in the tests decide which key, if any, a call sees. The last test
 * takes its key from files that a fixture writes to a temporary directory.
 */
#include "oxbase/Encrypt.h"

#include "com/bstr.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/Variant.h"
#include "support/CipherKey.h"
#include "toolrunner/CipherStrings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using kavo::testing::kOtherCipherKey;
using kavo::testing::kTestCipherKey;
using kavo::testing::ScopedCipherKey;

std::wstring Sealed(const std::wstring& clear)
{
    String enciphered;
    EXPECT_EQ(S_OK, GeoprocessingUtil::EncryptString(clear, enciphered));
    return enciphered.str();
}

// Copies the output even when the call failed, so a caller can check that a refused text gives
// nothing away.
HRESULT Open(const std::wstring& enciphered, std::wstring& clear)
{
    BString text;
    const HRESULT hr = GeoprocessingUtil::DecryptString(enciphered, text.put());
    clear = text.str();
    return hr;
}

// The older form through the Encrypt object, as documents store it.
std::wstring SealedByEncrypt(const std::wstring& clear)
{
    Encrypt cipher;
    Variant value;
    BString text(clear);
    EXPECT_EQ(S_OK, cipher.EncryptString(text.get(), value.put(), 2));
    BString stored;
    EXPECT_EQ(S_OK, cipher.ToString(value.get(), stored.put()));
    return stored.str();
}

// A stored text that can't be parsed returns early and leaves clear as it was; a failed
// decryption, by contrast, still overwrites it.
HRESULT OpenByEncrypt(const std::wstring& stored, std::wstring& clear)
{
    Encrypt cipher;
    Variant value;
    BString text(stored);
    RETURN_IF_FAILED(cipher.FromString(text.get(), value.put()));
    BString read;
    const HRESULT hr = cipher.DecryptString(value.get(), read.put());
    clear = read.str();
    return hr;
}

TEST(Cipher, BothFormsRoundTripThroughBothReaders)
{
    ScopedCipherKey key(kTestCipherKey);
    for (const std::wstring& clear : {std::wstring(L"p\u00E4ss w\u00F6rd \U0001F511"), std::wstring()}) {
        const std::wstring current = Sealed(clear);
        const std::wstring older = SealedByEncrypt(clear);
        EXPECT_EQ(L"0002", current.substr(0, 4));
        EXPECT_EQ(L"0001", older.substr(0, 4));
        // The nonce, the seal and the text's UTF-16 units, in hexadecimal.
        std::size_t units = 0;
        // A wide character holds a whole code point here, while the sealed text counts UTF-16
        // units, so a character above 0xFFFF counts twice.
        for (const wchar_t c : clear)
            units += c > 0xFFFF ? 2 : 1;
        // Four digits name the form, each of the 40 fixed bytes takes two, and each unit takes
        // four. The first text has 12 units, so 4 + 80 + 48 = 132; the empty one still takes 84.
        EXPECT_EQ(4 + 2 * (24 + 16) + 4 * units, current.size());
        for (const std::wstring& enciphered : {current, older}) {
            std::wstring read;
            ASSERT_EQ(S_OK, Open(enciphered, read));
            EXPECT_EQ(clear, read);
            ASSERT_EQ(S_OK, OpenByEncrypt(enciphered, read));
            EXPECT_EQ(clear, read);
        }
    }
    // A random nonce per text: the same clear text never seals the same.
    EXPECT_NE(Sealed(L"same"), Sealed(L"same"));
}

TEST(Cipher, ATextThatDoesNotAuthenticateIsBadData)
{
    std::wstring sealed;
    {
        ScopedCipherKey key(kTestCipherKey);
        sealed = Sealed(L"secret");
    }
    std::wstring read = L"untouched";
    {
        ScopedCipherKey other(kOtherCipherKey);
        EXPECT_EQ(NTE_BAD_DATA, Open(sealed, read));
    }
    ScopedCipherKey key(kTestCipherKey);
    // A changed digit in the nonce, in the sealed text, in its tag of
    // authentication; the form tag swapped; a digit dropped.
    for (const std::size_t at : {std::size_t{5}, std::size_t{60}, sealed.size() - 1}) {
        std::wstring changed = sealed;
        // The replacement is again a valid hexadecimal digit, so the text still parses and only
        // authentication can reject it.
        changed[at] = changed[at] == L'0' ? L'1' : L'0';
        EXPECT_EQ(NTE_BAD_DATA, Open(changed, read)) << at;
    }
    // 0001 is a known form and the remaining digits are intact, so the refusal shows that the tag
    // itself matters. 0003 below is no known form.
    EXPECT_EQ(NTE_BAD_DATA, Open(L"0001" + sealed.substr(4), read));
    EXPECT_EQ(NTE_BAD_DATA, Open(sealed.substr(0, sealed.size() - 1), read));
    EXPECT_EQ(NTE_BAD_DATA, Open(L"0003" + sealed.substr(4), read));
    EXPECT_EQ(NTE_BAD_DATA, Open(L"secret", read));
    // The variable began as "untouched", so an empty result shows that the failed calls left no
    // text behind.
    EXPECT_EQ(L"", read);

    Encrypt cipher;
    Variant value;
    BString plain(L"not enciphered");
    EXPECT_EQ(NTE_BAD_DATA, cipher.FromString(plain.get(), value.put()));
    BString text;
    EXPECT_EQ(E_INVALIDARG, cipher.ToString(Variant::FromI4(3).get(), text.put()));
    EXPECT_EQ(NTE_BAD_DATA, cipher.DecryptString(Variant::FromI4(3).get(), text.put()));
}

TEST(Cipher, WithoutAUsableKeyNothingIsSealedOrOpened)
{
    std::wstring sealed;
    {
        ScopedCipherKey key(kTestCipherKey);
        sealed = Sealed(L"secret");
    }
    String enciphered(L"kept");
    std::wstring read;
    // The key above ended with its block, so none is in force. The output must keep its old value.
    EXPECT_EQ(NTE_NO_KEY, GeoprocessingUtil::EncryptString(L"secret", enciphered));
    EXPECT_EQ(L"kept", enciphered.str());
    EXPECT_EQ(NTE_NO_KEY, Open(sealed, read));
    Encrypt cipher;
    Variant value;
    BString clear(L"x");
    EXPECT_EQ(NTE_NO_KEY, cipher.EncryptString(clear.get(), value.put()));
    EXPECT_EQ(VT_EMPTY, value.vt());

    // A key that is set but can't be used gives a different error from no key at all. The first is
    // a single byte; the second has the 64 digits of a 32-byte key but starts with two that aren't
    // hexadecimal.
    for (const wchar_t* bad : {L"00", L"zz0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", L""}) {
        ScopedCipherKey key(bad);
        EXPECT_EQ(NTE_BAD_KEY, GeoprocessingUtil::EncryptString(L"secret", enciphered)) << bad;
    }
}

class CipherKeyFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number keeps test processes that run at the same time out of each other's
        // directory.
        dir_ = std::filesystem::temp_directory_path() / ("cipher-key-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path Write(const char* name, std::size_t size, mode_t mode)
    {
        const std::filesystem::path path = dir_ / name;
        // The temporary stream closes at the end of this statement, so the bytes are written
        // before the mode is changed. The mode is set separately because the one given at creation
        // depends on the process's umask.
        std::ofstream(path, std::ios::binary) << std::string(size, '\x5A');
        ::chmod(path.c_str(), mode);
        return path;
    }

    std::filesystem::path dir_;
};

TEST_F(CipherKeyFile, OnlyAPrivateFileOfThirtyTwoBytesIsAKey)
{
    const auto good = Write("good", 32, 0600);
    std::wstring sealed;
    {
        ScopedCipherKey key(good.wstring(), kCipherKeyFileValue);
        sealed = Sealed(L"from a file");
        std::wstring read;
        ASSERT_EQ(S_OK, Open(sealed, read));
        EXPECT_EQ(L"from a file", read);
    }
    const auto link = dir_ / "link";
    std::filesystem::create_symlink(good, link);
    // Each entry breaks one condition: readable by others, a byte short, a byte long, a link to
    // the good file, absent, or a directory.
    const std::filesystem::path refused[] = {Write("shared", 32, 0644), Write("short", 31, 0600),
                                             Write("long", 33, 0600), link, dir_ / "missing", dir_};
    for (const auto& path : refused) {
        ScopedCipherKey key(path.wstring(), kCipherKeyFileValue);
        std::wstring read;
        // The sealed text is the one that opened above, so the error can only come from the key.
        EXPECT_EQ(NTE_BAD_KEY, Open(sealed, read)) << path;
    }
}

} // namespace
