/*
 * Checks a string value that enciphers the clear text it is given, prints a mask in its place and
 * deciphers it again on get_Value. The cipher key is state outside the value: a ScopedCipherKey
 * must be alive both when text is set and when it is read, so most tests open one first. The
 * fixture's helpers make a secret, read its clear and enciphered texts and cut the stored text out
 * of a saved stream. With these the tests follow a secret through copies, streams for several
 * target versions, XML and the replacement given to older documents.
 */
#include "values/GPEncryptedString.h"

#include "com/com.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/Encrypt.h"
#include "oxbase/Variant.h"
#include "platform/TestStreams.h"
#include "support/CipherKey.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "values/GPString.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <string>

namespace kavo {
namespace {

using namespace kavo::testing;

class GPEncryptedStringTest : public ::testing::Test {
protected:
    ScopedValueClasses classes_;

    // With null the value stays empty, which needs no key. With a text put_Value runs, so a key
    // must already be in force; a failure is recorded by EXPECT_EQ and the value is still
    // returned.
    static ComPtr<IGPEncryptedString> NewSecret(const wchar_t* clear = nullptr)
    {
        auto secret = New<GPEncryptedString, IGPEncryptedString>();
        if (clear) {
            EXPECT_EQ(S_OK, secret->put_Value(BString(clear).get()));
        }
        return secret;
    }
    static std::wstring Clear(IGPEncryptedString* secret)
    {
        BString clear;
        EXPECT_EQ(S_OK, secret->get_Value(clear.put()));
        return clear.str();
    }
    static std::wstring Enciphered(IGPEncryptedString* secret)
    {
        return TextOf(secret, &IGPEncryptedString::get_EncryptedValue);
    }
    // The text a stream holds after the version, the base's part and its count.
    static std::wstring StoredText(const teststreams::Bytes& bytes)
    {
        std::wstring text;
        // Characters start at byte 10 and take two bytes each, low byte first: 0x30 0x00 gives
        // 0x0030, the digit 0. The bound on i + 1 keeps the second read inside the buffer, so a
        // stream under 12 bytes gives an empty text.
        for (std::size_t i = 10; i + 1 < bytes.size(); i += 2)
            text += static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
        return text;
    }
};

TEST_F(GPEncryptedStringTest, KeepsOnlyTheEncipheredTextAndShowsAMask)
{
    ScopedCipherKey key(kTestCipherKey);
    auto secret = NewSecret(L"hunter2");
    const std::wstring enciphered = Enciphered(secret.get());
    // Texts enciphered by put_Value start with 0002; the older stream form tested further down
    // starts with 0001.
    EXPECT_EQ(L"0002", enciphered.substr(0, 4));
    EXPECT_EQ(std::wstring::npos, enciphered.find(L"hunter2"));
    EXPECT_EQ(L"hunter2", Clear(secret.get()));
    EXPECT_EQ(L"*****", TextOf(secret.get()));
    BString text;
    ASSERT_EQ(S_OK, QueryAs<IGPValueExpression>(secret.get())->GetAsText(nullptr, text.put()));
    EXPECT_EQ(L"*****", text.str());
    EXPECT_EQ(std::wstring::npos, XmlOf(secret.get(), L"S").find(L"hunter2"));
    EXPECT_EQ(L"", TextOf(NewSecret().get()));

    // SetAsText reads nothing and hands out no message.
    ComPtr<IGPMessage> message;
    EXPECT_EQ(S_FALSE, QueryAs<IGPValue>(secret.get())->SetAsText(BString(L"other").get(), message.put()));
    EXPECT_FALSE(message);
    EXPECT_EQ(E_POINTER, QueryAs<IGPValue>(secret.get())->SetAsText(BString(L"other").get(), nullptr));
    EXPECT_EQ(enciphered, Enciphered(secret.get()));

    // No IGPVariant: the secret never travels as a plain VARIANT.
    EXPECT_FALSE(QueryAs<IGPVariant>(secret.get()));
}

TEST_F(GPEncryptedStringTest, WithoutAKeyNothingIsSetOrShown)
{
    auto secret = NewSecret();
    EXPECT_EQ(NTE_NO_KEY, secret->put_Value(BString(L"hunter2").get()));
    EXPECT_TRUE(IsEmptyValue(secret.get()));
    EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(secret.get())->IsDirty());
    ComPtr<IGPValue> made;
    auto type = New<GPEncryptedStringType, IGPDataType>();
    EXPECT_EQ(NTE_NO_KEY, type->CreateValue(BString(L"x").get(), made.put()));
    EXPECT_FALSE(made);
    {
        // The braces end the key's life right after the set, so the read below meets an enciphered
        // value with no key in force.
        ScopedCipherKey key(kTestCipherKey);
        ASSERT_EQ(S_OK, secret->put_Value(BString(L"hunter2").get()));
    }
    BString clear;
    EXPECT_EQ(NTE_NO_KEY, secret->get_Value(clear.put()));
    // A wrong key is told apart from a missing one, NTE_BAD_DATA instead of NTE_NO_KEY, and the
    // output string is still null after both failures.
    ScopedCipherKey other(kOtherCipherKey);
    EXPECT_EQ(NTE_BAD_DATA, secret->get_Value(clear.put()));
    EXPECT_FALSE(clear.get());
}

TEST_F(GPEncryptedStringTest, CreateValueEnciphersEveryText)
{
    ScopedCipherKey key(kTestCipherKey);
    auto type = New<GPEncryptedStringType, IGPDataType>();
    // A clear secret that looks enciphered is enciphered all the same.
    const std::wstring lookalike = L"0002" + std::wstring(32, L'a');
    // The prefix and 32 hexadecimal digits make 36 characters. A CreateValue that judged by
    // appearance would keep the lookalike as it stands, and the first check in the loop would
    // fail.
    for (const std::wstring& text : {lookalike, std::wstring(L"plain")}) {
        ComPtr<IGPValue> value;
        ASSERT_EQ(S_OK, type->CreateValue(BString(text).get(), value.put()));
        auto secret = QueryAs<IGPEncryptedString>(value.get());
        EXPECT_NE(text, Enciphered(secret.get()));
        EXPECT_EQ(text, Clear(secret.get()));
    }
    ComPtr<IGPValue> empty;
    ASSERT_EQ(S_OK, type->CreateValue(nullptr, empty.put()));
    EXPECT_TRUE(IsEmptyValue(empty.get()));
}

TEST_F(GPEncryptedStringTest, CopiesCompareTheirEncipheredTexts)
{
    ScopedCipherKey key(kTestCipherKey);
    auto secret = NewSecret(L"same");
    auto copy = NewSecret();
    // Assign must carry over the enciphered text itself. Enciphering the clear text anew would
    // make the copy unequal to its source, as the check on a second secret shows.
    ASSERT_EQ(S_OK, QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(secret.get()).get()));
    EXPECT_EQ(Enciphered(secret.get()), Enciphered(copy.get()));
    EXPECT_TRUE(Equal(copy.get(), secret.get()));
    // With a random nonce per text, the same clear text enciphered again differs.
    EXPECT_FALSE(Equal(NewSecret(L"same").get(), secret.get()));
    // Cases of the hexadecimal digits do not matter.
    auto upper = NewSecret();
    std::wstring text = Enciphered(secret.get());
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    ASSERT_EQ(S_OK, upper->put_EncryptedValue(BString(text).get()));
    EXPECT_TRUE(Equal(upper.get(), secret.get()));

    ComPtr<IGPValue> resolved;
    ASSERT_EQ(S_OK, QueryAs<IGPValueExpression>(secret.get())->ResolveValue(nullptr, resolved.put()));
    EXPECT_TRUE(Equal(resolved.get(), secret.get()));
}

TEST_F(GPEncryptedStringTest, TheSaveTablePicksNothingTheOlderFormOrTheStoredText)
{
    ScopedCipherKey key(kTestCipherKey);
    auto secret = NewSecret(L"hunter2");
    const std::wstring stored = Enciphered(secret.get());
    auto persist = QueryAs<IPersistStream>(secret.get());

    teststreams::Bytes bytes;
    // For this target the save succeeds and writes no bytes, so S_OK alone does not mean that a
    // value was stored.
    ASSERT_EQ(S_OK, SaveFor(kavoTerrixVersionDesktop3, secret.get(), bytes));
    EXPECT_TRUE(bytes.empty());

    ASSERT_EQ(S_OK, SaveFor(kavoTerrixVersionCurrent, secret.get(), bytes));
    // The first byte is the low byte of the stream's version: 2 goes with the stored text as it
    // is, 1 with the older form.
    EXPECT_EQ(2, bytes[0]);
    EXPECT_EQ(stored, StoredText(bytes));

    // The older form: enciphered again through Encrypt, read back by Load as
    // it stands, and deciphered by either reader.
    ASSERT_EQ(S_OK, SaveFor(kavoTerrixVersionDesktop4, secret.get(), bytes));
    EXPECT_EQ(1, bytes[0]);
    const std::wstring older = StoredText(bytes);
    EXPECT_EQ(L"0001", older.substr(0, 4));
    auto reloaded = NewSecret();
    ASSERT_EQ(S_OK, LoadFrom(reloaded.get(), bytes));
    EXPECT_EQ(older, Enciphered(reloaded.get()));
    EXPECT_EQ(L"hunter2", Clear(reloaded.get()));

    // An older form that cannot be made writes nothing and fails.
    ASSERT_EQ(S_OK, secret->put_EncryptedValue(BString(L"not enciphered").get()));
    // The text just put cannot be deciphered, so no older form can be made from it. The value must
    // still count as dirty after the failed save.
    EXPECT_EQ(E_FAIL, SaveFor(kavoTerrixVersionDesktop4, secret.get(), bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(S_OK, persist->IsDirty());
    // Version 3, low byte first, is above the 2 that the current form writes.
    EXPECT_EQ(E_FAIL, LoadFrom(reloaded.get(), {0x03, 0x00}));
}

TEST_F(GPEncryptedStringTest, OlderDocumentsReceiveTheMask)
{
    ScopedCipherKey key(kTestCipherKey);
    auto secret = NewSecret(L"hunter2");
    auto support = QueryAs<IDocumentVersionSupport>(secret.get());
    VARIANT_BOOL supported = VARIANT_TRUE;
    ASSERT_EQ(S_OK, support->IsSupportedAtVersion(3, &supported));
    EXPECT_EQ(VARIANT_FALSE, supported);
    ComPtr<IUnknown> replacement;
    ASSERT_EQ(S_OK, support->ConvertToSupportedObject(3, replacement.put()));
    ASSERT_TRUE(QueryAs<IGPString>(replacement.get()));
    EXPECT_EQ(L"*****", TextOf(replacement.get()));
    ComPtr<IUnknown> typeReplacement;
    ASSERT_EQ(S_OK, QueryAs<IDocumentVersionSupport>(New<GPEncryptedStringType, IGPDataType>().get())
                        ->ConvertToSupportedObject(3, typeReplacement.put()));
    EXPECT_TRUE(QueryAs<IGPStringType>(typeReplacement.get()));

    // The XML carries enough to recover the secret under the same key, although the clear text
    // does not appear in it.
    const std::wstring xml = XmlOf(secret.get(), L"S");
    auto read = NewSecret();
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
    EXPECT_EQ(L"hunter2", Clear(read.get()));
}

} // namespace
} // namespace kavo
