/*
 * Drives the registry's Win32-style calls from the test side: keys are created or opened under the
 * predefined roots, changed through the returned handles, and read back through a second handle or
 * by RegistryReadString. The tests share one registry state, so the fixture empties it around each
 * test and its helpers do the repeated creating, writing and listing. A handle carries two things
 * the tests depend on: the access it was opened with, and the particular key it was opened on,
 * which stays the old key even when the path is created again. Each handle is closed by the test
 * that got it.
 */
#include "com/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// The reset runs on both sides of a test: before it, so that leftovers cannot turn a creation into
// an opening, and after it, so that keys and deletion marks do not reach whatever runs next.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { RegistryResetForTests(); }
    void TearDown() override { RegistryResetForTests(); }

    // Opens the key if it is already there and creates it, with its parents, if not. The check is
    // an EXPECT because gtest's ASSERT macros need a function returning void; after a failure the
    // test goes on with whatever handle is returned. The caller closes the handle.
    static HKEY Create(HKEY parent, const wchar_t* path, REGSAM access = KEY_READ | KEY_WRITE)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(parent, path, 0, nullptr, 0, access, nullptr, &key, nullptr), ERROR_SUCCESS)
            << path;
        return key;
    }

    // The size is given in bytes and counts the closing zero: L"1" is passed as 2 *
    // sizeof(wchar_t). A null name addresses the key's unnamed value, the one RegistryReadString
    // finds under an empty name.
    static LONG SetText(HKEY key, const wchar_t* name, const std::wstring& text)
    {
        return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }

    // Asks for index 0, 1, 2 and so on until a call does not succeed. Any error ends the list just
    // as running out of items does, so the handle needs the right to enumerate for an empty result
    // to mean an empty key.
    static std::vector<std::wstring> Subkeys(HKEY key)
    {
        std::vector<std::wstring> names;
        for (DWORD i = 0;; ++i) {
            wchar_t name[256];
            // In and out: the call takes the room in characters and gives back the name's length
            // without its zero. It has to be set anew in each round, or the room would shrink to
            // the length of the previous name.
            DWORD length = 256;
            if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            names.emplace_back(name, length);
        }
        return names;
    }
};

TEST_F(RegistryTest, KeyAndValueNamesIgnoreCase)
{
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\KAVO\\Settings");
    ASSERT_EQ(SetText(key, L"Mode", L"fast"), ERROR_SUCCESS);
    RegCloseKey(key);

    HKEY again = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\kavo\\SETTINGS", 0, nullptr, 0, KEY_READ, nullptr,
                              &again, &disposition),
              ERROR_SUCCESS);
    // The disposition tells an opening from a creation, so this shows that the differently spelled
    // path led to the first key and made no second one.
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    RegCloseKey(again);

    wchar_t text[16];
    ASSERT_TRUE(RegistryReadString(HKEY_CURRENT_USER, L"software\\Kavo\\settings", L"MODE", text, 16));
    EXPECT_STREQ(text, L"fast");
    // The spelling of the first creation is the one kept.
    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"software", 0, KEY_READ, &software), ERROR_SUCCESS);
    EXPECT_EQ(Subkeys(software), std::vector<std::wstring>{L"KAVO"});
    RegCloseKey(software);
}

TEST_F(RegistryTest, ClassesRootIsAViewOfTheMachinesClasses)
{
    HKEY key = Create(HKEY_CLASSES_ROOT, L"CLSID\\{1}");
    ASSERT_EQ(SetText(key, nullptr, L"name"), ERROR_SUCCESS);
    RegCloseKey(key);
    std::wstring text;
    // Written through the classes root under a null name, read through the machine root under an
    // empty one: both the two paths and the two spellings of the unnamed value must meet.
    ASSERT_TRUE(RegistryReadString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\CLSID\\{1}", L"", text));
    EXPECT_EQ(text, L"name");
    EXPECT_FALSE(RegistryReadString(HKEY_CURRENT_USER, L"CLSID\\{1}", nullptr, text));
}

TEST_F(RegistryTest, DeletingAKeyWithSubkeysFails)
{
    // Creating A\B makes A on the way, so A starts with one subkey. It can go only after B has
    // gone, and a second deletion then finds nothing.
    RegCloseKey(Create(HKEY_CURRENT_USER, L"A\\B"));
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"A"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"a\\b"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"A"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"A"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, DeleteTreeRemovesEverythingBelow)
{
    HKEY key = Create(HKEY_CURRENT_USER, L"T\\x\\y");
    RegCloseKey(key);
    key = Create(HKEY_CURRENT_USER, L"T");
    ASSERT_EQ(SetText(key, L"v", L"1"), ERROR_SUCCESS);
    // With a null path the tree below the key and its values go, but the key itself stays. That is
    // why the same handle can still be listed and queried, and answers ERROR_FILE_NOT_FOUND for
    // the value instead of ERROR_KEY_DELETED.
    ASSERT_EQ(RegDeleteTreeW(key, nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(Subkeys(key).empty());
    EXPECT_EQ(RegQueryValueExW(key, L"v", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    RegCloseKey(Create(HKEY_CURRENT_USER, L"T\\z"));
    // With a path, the named key goes along with its subtree.
    ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, L"T"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"T", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, AKeyThatRefusesDeletionStaysWithItsParentsUntilReset)
{
    RegCloseKey(Create(HKEY_CURRENT_USER, L"P\\Q"));
    // The mark can be put only on a key that exists.
    EXPECT_EQ(RegistryDenyDeleteForTests(HKEY_CURRENT_USER, L"P\\Missing"), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegistryDenyDeleteForTests(HKEY_CURRENT_USER, L"P\\Q"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"P\\Q"), ERROR_ACCESS_DENIED);
    // The refusal of Q, one level down, becomes the result for the whole tree, and Q must still
    // open afterwards.
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, L"P"), ERROR_ACCESS_DENIED);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"P\\Q", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);

    // The reset drops the mark with the key, so the same path created again can be deleted.
    RegistryResetForTests();
    RegCloseKey(Create(HKEY_CURRENT_USER, L"P\\Q"));
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, L"P"), ERROR_SUCCESS);
}

TEST_F(RegistryTest, EnumeratesSubkeysByIndexInNameOrder)
{
    // Created out of order on purpose. An order by character code would put both capitals before
    // "alpha", so the expected list also shows that case is ignored in sorting.
    for (const wchar_t* name : {L"Zeta", L"alpha", L"Beta"})
        RegCloseKey(Create(HKEY_CURRENT_USER, (std::wstring(L"E\\") + name).c_str()));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"E", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(Subkeys(key), (std::vector<std::wstring>{L"alpha", L"Beta", L"Zeta"}));

    wchar_t name[4];
    DWORD length = 4;
    EXPECT_EQ(RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA)
        << "\"alpha\" and its zero need 6";
    // The room is stated again because the call before may have changed it. Index 3 is one past
    // the three names, and that is reported even though the buffer is small.
    length = 4;
    EXPECT_EQ(RegEnumKeyExW(key, 3, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
}

TEST_F(RegistryTest, TextValuesAreStoredAsUtf16)
{
    HKEY key = Create(HKEY_CURRENT_USER, L"V");
    // The last character lies outside the basic plane. With a 4-byte wchar_t the text has 3 units
    // and takes 16 bytes with its zero; with a 2-byte one it has 4 units and takes 10. The sizes
    // below are therefore computed from text.size().
    const std::wstring text = L"a\u00e9\U0001F600";
    ASSERT_EQ(SetText(key, L"t", text), ERROR_SUCCESS);

    DWORD type = 0, size = 0;
    // Without a data buffer the query reports only the type and the size in bytes.
    ASSERT_EQ(RegQueryValueExW(key, L"t", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, (text.size() + 1) * sizeof(wchar_t));
    std::vector<wchar_t> buffer(text.size() + 1);
    // Room for two characters is too little. The failing call writes the needed size into room,
    // and the next call uses that value unchanged.
    DWORD room = 2 * sizeof(wchar_t);
    EXPECT_EQ(RegQueryValueExW(key, L"t", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &room),
              ERROR_MORE_DATA);
    EXPECT_EQ(room, size);
    ASSERT_EQ(RegQueryValueExW(key, L"t", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &room),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(buffer.data()), text);

    const DWORD number = 0x01020304;
    ASSERT_EQ(RegSetValueExW(key, L"n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);
    DWORD read = 0;
    size = 4;
    ASSERT_EQ(RegQueryValueExW(key, L"N", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(read, number);
    EXPECT_FALSE(RegistryReadString(HKEY_CURRENT_USER, L"V", L"n", buffer.data(), 5)) << "not text";
    EXPECT_FALSE(RegistryReadString(HKEY_CURRENT_USER, L"V", L"t", buffer.data(), 3)) << "does not fit";

    EXPECT_EQ(RegDeleteValueW(key, L"T"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, L"t"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryTest, HandlesCarryTheirAccess)
{
    RegCloseKey(Create(HKEY_CURRENT_USER, L"R"));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"R", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(SetText(key, L"x", L"1"), ERROR_ACCESS_DENIED);
    HKEY child = nullptr;
    EXPECT_EQ(RegCreateKeyExW(key, L"new", 0, nullptr, 0, KEY_READ, nullptr, &child, nullptr), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    // The opposite handle: it may set values but not query them, so the refusal below comes from
    // the handle's access, since the value has just been written.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"R", 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    EXPECT_EQ(SetText(key, L"x", L"1"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, L"x", nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
}

TEST_F(RegistryTest, AHandleOfADeletedKeyFailsAndAClosedHandleIsRefused)
{
    HKEY key = Create(HKEY_CURRENT_USER, L"Gone");
    ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"Gone"), ERROR_SUCCESS);
    EXPECT_EQ(SetText(key, L"x", L"1"), ERROR_KEY_DELETED);
    // The same path now names a new key. The old handle must not slip over to it.
    HKEY recreated = Create(HKEY_CURRENT_USER, L"Gone");
    EXPECT_EQ(SetText(key, L"x", L"1"), ERROR_KEY_DELETED) << "the old handle names the old key";
    EXPECT_EQ(SetText(recreated, L"x", L"1"), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(recreated), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS) << "roots need no closing";
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, MalformedPathsAndMissingKeys)
{
    HKEY key = nullptr;
    // A leading, a doubled and a lone backslash each leave an empty component.
    const wchar_t* const bad[] = {L"\\A", L"A\\\\B", L"\\"};
    for (const wchar_t* path : bad)
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_INVALID_PARAMETER)
            << path;
    const std::wstring longName(256, L'k');
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, longName.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Nowhere", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    // One backslash at the end is accepted, and the key is found without it.
    RegCloseKey(Create(HKEY_CURRENT_USER, L"Trailing\\"));
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Trailing", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(RegistryTest, ConcurrentWritersLoseNothing)
{
    std::vector<std::thread> threads;
    // Four threads create 50 keys each, from C\0_0 to C\3_49, with no name in common, but all of
    // them race to create the parent C. A failed creation is not reported in the thread; it shows
    // as a count below 200.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) {
                const std::wstring path = L"C\\" + std::to_wstring(t) + L"_" + std::to_wstring(i);
                HKEY key = nullptr;
                if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                    nullptr) == ERROR_SUCCESS)
                    RegCloseKey(key);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"C", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(Subkeys(key).size(), 200u);
    RegCloseKey(key);
}

TEST_F(RegistryTest, ResetDropsEverything)
{
    // Held across the reset on purpose: the handle can still be closed, but writing through it
    // reports a deleted key.
    HKEY key = Create(HKEY_CLASSES_ROOT, L"Kept");
    RegistryResetForTests();
    EXPECT_EQ(SetText(key, nullptr, L"x"), ERROR_KEY_DELETED);
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"Kept", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

} // namespace
