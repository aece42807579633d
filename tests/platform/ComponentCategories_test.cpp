/*
 * Runs the component category manager and checks the result in the registry and through
 * EnumClassesOfCategory. Categories and class memberships go in through ICatRegister; the tests
 * then read the keys under HKEY_CLASSES_ROOT directly or list the members with a helper that sizes
 * its array first. The registry is state shared by the whole process, so the fixture resets it
 * before and after each test, and a test sees just the keys it made itself.
 */
#include "com/categories.h"
#include "com/com.h"
#include "com/registry.h"
#include "oxbase/OxCreateInstance.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr CATID kParsers = MakeGuid("{1F3A8C52-0B7D-4E69-A2C4-5D8E9F0A1B2C}");
// Differs from kParsers in the last digit alone, so a comparison that stops short of the whole
// identifier would mix the two categories up.
constexpr CATID kOther = MakeGuid("{1F3A8C52-0B7D-4E69-A2C4-5D8E9F0A1B2D}");
// The text of kFirst sorts before that of kSecond. The enumeration test joins kSecond first, which
// makes the order of joining differ from the order of the keys.
constexpr CLSID kFirst = MakeGuid("{00000001-AAAA-4BBB-8CCC-DDDDDDDDDDDD}");
constexpr CLSID kSecond = MakeGuid("{00000002-AAAA-4BBB-8CCC-DDDDDDDDDDDD}");

std::wstring GuidText(const GUID& g)
{
    // The braced form of a GUID has 38 characters; the 39th place is for the terminator.
    wchar_t text[39];
    StringFromGUID2(g, text, 39);
    return text;
}

bool KeyExists(const std::wstring& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // The key was opened just to learn that it exists, so the handle is closed at once.
    RegCloseKey(key);
    return true;
}

// Lists a category in two calls. The first passes no array and room for 0, and learns the number
// of members; the second fills an array of exactly that size. With two members the first call
// answers S_FALSE, since more exist than there was room for; with none it answers S_OK, and so
// does the second call with its empty vector.
std::vector<CLSID> Members(const CATID& catid)
{
    ULONG count = 0;
    const HRESULT sized = EnumClassesOfCategory(catid, nullptr, 0, &count);
    EXPECT_EQ(sized, count ? S_FALSE : S_OK);
    std::vector<CLSID> clsids(count);
    EXPECT_EQ(EnumClassesOfCategory(catid, clsids.data(), count, &count), S_OK);
    return clsids;
}

class CategoriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes before the manager is created, so keys left by an earlier test cannot
        // reach this one.
        RegistryResetForTests();
        ASSERT_EQ(OxCreateInstance(CLSID_StdComponentCategoriesMgr, manager_), S_OK);
    }
    void TearDown() override { RegistryResetForTests(); }

    ComPtr<ICatRegister> manager_;
};

TEST_F(CategoriesTest, CategoryDescriptionSitsUnderTheLocalesHexName)
{
    CATEGORYINFO info{};
    info.catid = kParsers;
    info.lcid = 0x409;
    std::wcscpy(info.szDescription, L"Catalog path parsers");
    ASSERT_EQ(manager_->RegisterCategories(1, &info), S_OK);
    std::wstring text;
    // The value's name is the locale in plain hexadecimal, without prefix or leading zeros: 0x409
    // becomes "409".
    ASSERT_TRUE(RegistryReadString(HKEY_CLASSES_ROOT, (L"Component Categories\\" + GuidText(kParsers)).c_str(),
                                   L"409", text));
    EXPECT_EQ(text, L"Catalog path parsers");

    CATID catid = kParsers;
    ASSERT_EQ(manager_->UnRegisterCategories(1, &catid), S_OK);
    EXPECT_FALSE(KeyExists(L"Component Categories\\" + GuidText(kParsers)));
    EXPECT_EQ(manager_->UnRegisterCategories(1, &catid), S_OK) << "removing what is gone is no failure";
}

TEST_F(CategoriesTest, DescriptionIsCutToTheFieldsRoom)
{
    CATEGORYINFO info{};
    info.catid = kParsers;
    info.lcid = 0x407;
    // The field holds 128 characters and all of them are filled here. The stored text keeps 127,
    // leaving the last place for a terminator, so the reader must not run on past the field in
    // search of one.
    std::wmemset(info.szDescription, L'd', std::size(info.szDescription)); // no terminator at all
    ASSERT_EQ(manager_->RegisterCategories(1, &info), S_OK);
    std::wstring text;
    ASSERT_TRUE(RegistryReadString(HKEY_CLASSES_ROOT, (L"Component Categories\\" + GuidText(kParsers)).c_str(),
                                   L"407", text));
    EXPECT_EQ(text, std::wstring(127, L'd'));
}

TEST_F(CategoriesTest, ImplementedCategoriesAreKeysBelowTheClass)
{
    CATID both[] = {kParsers, kOther};
    ASSERT_EQ(manager_->RegisterClassImplCategories(kFirst, 2, both), S_OK);
    const std::wstring list = L"CLSID\\" + GuidText(kFirst) + L"\\Implemented Categories";
    EXPECT_TRUE(KeyExists(list + L"\\" + GuidText(kParsers)));
    EXPECT_TRUE(KeyExists(list + L"\\" + GuidText(kOther)));

    // A count of 1 takes just the first element, kParsers; both + 1 below then names kOther alone.
    ASSERT_EQ(manager_->UnRegisterClassImplCategories(kFirst, 1, both), S_OK);
    EXPECT_FALSE(KeyExists(list + L"\\" + GuidText(kParsers)));
    EXPECT_TRUE(KeyExists(list)) << "one category is left";
    ASSERT_EQ(manager_->UnRegisterClassImplCategories(kFirst, 1, both + 1), S_OK);
    EXPECT_FALSE(KeyExists(list)) << "the empty list goes too";
    // Removing the last category takes the list key away but leaves the class's own key standing.
    EXPECT_TRUE(KeyExists(L"CLSID\\" + GuidText(kFirst)));
    EXPECT_EQ(manager_->UnRegisterClassImplCategories(kFirst, 1, both), S_OK);
}

// The members come in the order they joined the category, not in the
// order of their keys.
TEST_F(CategoriesTest, EnumeratesTheMembersInTheOrderTheyJoined)
{
    CATID parsers = kParsers;
    CATID other = kOther;
    ASSERT_EQ(manager_->RegisterClassImplCategories(kSecond, 1, &parsers), S_OK);
    ASSERT_EQ(manager_->RegisterClassImplCategories(kFirst, 1, &parsers), S_OK);
    ASSERT_EQ(manager_->RegisterClassImplCategories(kFirst, 1, &other), S_OK);
    // A key that is no class identifier is passed over.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"CLSID\\junk\\Implemented Categories", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);

    // kSecond joined first and stands first, although its key sorts after that of kFirst.
    EXPECT_EQ(Members(kParsers), (std::vector<CLSID>{kSecond, kFirst}));
    EXPECT_EQ(Members(kOther), (std::vector<CLSID>{kFirst}));
    CLSID one[1] = {};
    ULONG count = 0;
    // With room for one of two members the call fills that one place, answers S_FALSE and still
    // reports the full count of 2, so a caller can tell how much room to bring.
    EXPECT_EQ(EnumClassesOfCategory(kParsers, one, 1, &count), S_FALSE);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(one[0], kSecond);

    // Joining again moves a class to the end; a membership key written by
    // hand, with no time of joining, comes after every joined class.
    ASSERT_EQ(manager_->RegisterClassImplCategories(kSecond, 1, &parsers), S_OK);
    EXPECT_EQ(Members(kParsers), (std::vector<CLSID>{kFirst, kSecond}));
    // kOther, elsewhere a category, serves here as the class identifier of the key made by hand.
    const std::wstring byHand = L"CLSID\\" + GuidText(kOther) + L"\\Implemented Categories\\" + GuidText(kParsers);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, byHand.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(Members(kParsers), (std::vector<CLSID>{kFirst, kSecond, kOther}));
    ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + GuidText(kOther)).c_str()), ERROR_SUCCESS);
    // A null array is accepted with room for 0, as Members does, but not when room for 1 is
    // claimed.
    EXPECT_EQ(EnumClassesOfCategory(kParsers, nullptr, 1, &count), E_POINTER);
}

TEST_F(CategoriesTest, RequiredCategoriesUseTheirOwnList)
{
    CATID parsers = kParsers;
    ASSERT_EQ(manager_->RegisterClassReqCategories(kFirst, 1, &parsers), S_OK);
    EXPECT_TRUE(KeyExists(L"CLSID\\" + GuidText(kFirst) + L"\\Required Categories\\" + GuidText(kParsers)));
    // A class that requires a category is not listed as one of its members; the enumeration reads
    // the implemented list.
    EXPECT_TRUE(Members(kParsers).empty());
    ASSERT_EQ(manager_->UnRegisterClassReqCategories(kFirst, 1, &parsers), S_OK);
    EXPECT_FALSE(KeyExists(L"CLSID\\" + GuidText(kFirst) + L"\\Required Categories"));
}

TEST_F(CategoriesTest, NullArraysAreRefused)
{
    EXPECT_EQ(manager_->RegisterCategories(1, nullptr), E_INVALIDARG);
    EXPECT_EQ(manager_->RegisterClassImplCategories(kFirst, 1, nullptr), E_INVALIDARG);
    // With a count of 0 there is nothing to read from the array, so null is accepted.
    EXPECT_EQ(manager_->RegisterClassImplCategories(kFirst, 0, nullptr), S_OK);
}

} // namespace
