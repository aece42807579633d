/*
 * Checks how a table of class descriptions becomes registry keys and category memberships, how
 * these are removed again, and how registry paths are mapped onto an installation. The small
 * helpers read and write the registry directly, so the results are not judged by the functions
 * under test. The fixture starts each test with an empty registry and a loaded library, whose path
 * is what registration writes. Where the category calls themselves matter, a recording manager
 * takes the place of the platform's, and the fixture must put the platform's back before the
 * recorder is destroyed.
 */
#include "server/SelfRegistration.h"

#include "FrameTestClasses.h"
#include "com/categories.h"
#include "oxbase/KAVOSxS.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace frametest;
using kavo::CoclassDescription;
using kavo::CoclassTable;

namespace {

// The same identifier in three forms: binary for table rows, text as a stored value, and the path
// of its class key. They must change together.
constexpr CLSID kBooleanId = MakeGuid("{66E9D559-5E0E-45B4-ADA8-D7C207BA6B49}");
constexpr wchar_t kBooleanText[] = L"{66E9D559-5E0E-45B4-ADA8-D7C207BA6B49}";
constexpr wchar_t kBooleanKey[] = L"CLSID\\{66E9D559-5E0E-45B4-ADA8-D7C207BA6B49}";

// A null name reads the key's default value. A failed read gives a marker text instead of an empty
// string, so a failed comparison shows that nothing was there.
std::wstring Read(HKEY root, const std::wstring& path, const wchar_t* name = nullptr)
{
    wchar_t buffer[4096];
    if (!RegistryReadString(root, path.c_str(), name, buffer, 4096))
        return L"<missing>";
    return buffer;
}

// Any failure to open the key counts as absence, and the handle is closed again so that the check
// leaves nothing open.
bool Exists(HKEY root, const std::wstring& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Creates the key if needed and stores one string value. The function returns void because
// ASSERT_EQ needs that; a failed assertion ends this helper, not the test that called it.
void Write(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& text)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the terminating null: a text of 5 characters is stored as
    // 6 wide characters.
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// Every key below root\path with its default and ThreadingModel values.
void Dump(HKEY root, const std::wstring& path, std::map<std::wstring, std::wstring>& out)
{
    // Recorded before the key is opened, so even a path that cannot be opened gets an entry.
    out[path] = Read(root, path) + L" | " + Read(root, path, L"ThreadingModel");
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    // The names are collected and the key closed before going down, so no handle stays open during
    // the recursion.
    std::vector<std::wstring> children;
    for (DWORD i = 0;; ++i) {
        wchar_t name[300];
        // The call replaces the length with that of the name found, so it must be set to the full
        // buffer size again for each index.
        DWORD length = 300;
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        children.emplace_back(name, length);
    }
    RegCloseKey(key);
    // Below the root the path is empty and the child stands alone, which gives "CLSID" rather than
    // a path with a leading backslash.
    for (const std::wstring& child : children)
        Dump(root, path.empty() ? child : path + L"\\" + child, out);
}

// A snapshot of the whole classes root. The map sorts by path, so two snapshots are equal even if
// the keys are enumerated in another order.
std::map<std::wstring, std::wstring> DumpClassesRoot()
{
    std::map<std::wstring, std::wstring> out;
    Dump(HKEY_CLASSES_ROOT, L"", out);
    return out;
}

// Asks for at most 64 classes. A failed enumeration gives an empty list, so a check that a class
// is present fails instead of reading unset entries.
std::vector<CLSID> ClassesOf(const CATID& category)
{
    CLSID found[64];
    ULONG count = 0;
    if (FAILED(EnumClassesOfCategory(category, found, 64, &count)))
        return {};
    return {found, found + count};
}

bool Contains(const std::vector<CLSID>& ids, const CLSID& id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A categories manager in front of the platform's: it records every call,
// can refuse calls for one category, and passes the rest on.
class RecordingCategories final : public ICatRegister {
public:
    // One call that adds or removes a class's own categories. Only the first category of the call
    // is kept.
    struct Call {
        bool add;
        CLSID clsid;
        CATID category;
    };

    explicit RecordingCategories(ComPtr<ICatRegister> real) : real_(std::move(real)) {}

    // Hands out this same object for the two interfaces it answers, each time with a reference
    // added.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        RETURN_IF_NULL_OUT(ppv);
        if (riid == IUnknown::iid || riid == ICatRegister::iid) {
            *ppv = static_cast<ICatRegister*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    // Reaching zero destroys nothing: the fixture owns the object through a unique_ptr.
    ULONG Release() override { return --refs_; }

    // Passed on without a record; only the two methods for implemented categories below record and
    // refuse.
    HRESULT RegisterCategories(ULONG count, CATEGORYINFO* infos) override
    {
        return real_->RegisterCategories(count, infos);
    }
    HRESULT UnRegisterCategories(ULONG count, CATID* catids) override
    {
        return real_->UnRegisterCategories(count, catids);
    }
    HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* catids) override
    {
        // Recorded before the refusal is decided, so a refused call appears in the list too.
        calls.push_back({true, clsid, catids[0]});
        // Refuses only a call that carries the one category, and the real manager then never sees
        // it.
        if (count == 1 && catids[0] == refused)
            return E_ACCESSDENIED;
        return real_->RegisterClassImplCategories(clsid, count, catids);
    }
    HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* catids) override
    {
        // Removal follows the same order, with add set to false so that tests can tell the two
        // kinds apart.
        calls.push_back({false, clsid, catids[0]});
        if (count == 1 && catids[0] == refused)
            return E_ACCESSDENIED;
        return real_->UnRegisterClassImplCategories(clsid, count, catids);
    }
    HRESULT RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* catids) override
    {
        return real_->RegisterClassReqCategories(clsid, count, catids);
    }
    HRESULT UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* catids) override
    {
        return real_->UnRegisterClassReqCategories(clsid, count, catids);
    }

    std::vector<Call> calls;
    // The null identifier is none of the categories used in these tests, so nothing is refused
    // until a test sets this.
    CATID refused = GUID_NULL;

private:
    ComPtr<ICatRegister> real_;
    ULONG refs_ = 1;
};

// The factory takes a plain function, which cannot carry an object, so the recorder is reached
// through this pointer. Record sets it, and it must stay valid for as long as the factory is
// registered.
RecordingCategories* g_recorder = nullptr;

// Every creation returns the one recorder, so all calls end up in the same list.
HRESULT CreateRecorder(IUnknown*, REFIID riid, void** ppv) { return g_recorder->QueryInterface(riid, ppv); }

// Gives each test an empty registry and a loaded library, and undoes the process-wide changes
// afterwards. Tests that need to see category calls ask for the recorder through Record.
class SelfRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegistryResetForTests();
        module_ = LoadLibraryW(L"" VELTRAXIS_LIBRARY_PATH);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override
    {
        // Set only if Record ran; otherwise the platform's manager was never replaced.
        if (platformManager_) {
            // Must happen here, before the members are destroyed: a factory still registered after
            // that would lead to a recorder that is gone.
            CoRegisterPlatformClass(CLSID_StdComponentCategoriesMgr, platformManager_.get());
            g_recorder = nullptr;
        }
        FreeLibrary(module_);
        // The current installation is shared by the process, so it goes back to none for the tests
        // that follow.
        KAVOSxS::SetCurrentInstallationForTests(L"", L"", true);
        RegistryResetForTests();
    }

    // Puts the recording manager in front of the platform's.
    RecordingCategories& Record()
    {
        // The platform's factory has to be fetched before the replacement is registered, because
        // afterwards the same identifier leads to the recorder. It is kept for TearDown.
        EXPECT_EQ(CoGetClassObject(CLSID_StdComponentCategoriesMgr, CLSCTX_ALL, nullptr, IClassFactory::iid,
                                   platformManager_.put_void()),
                  S_OK);
        // The real manager is also created first, so the recorder passes calls to it and not to
        // itself.
        ComPtr<ICatRegister> real;
        platformManager_->CreateInstance(nullptr, ICatRegister::iid, real.put_void());
        recorder_ = std::make_unique<RecordingCategories>(real);
        g_recorder = recorder_.get();
        ComPtr<IClassFactory> factory;
        EXPECT_EQ(CreateFunctionClassFactory(&CreateRecorder, factory.put()), S_OK);
        EXPECT_EQ(CoRegisterPlatformClass(CLSID_StdComponentCategoriesMgr, factory.get()), S_OK);
        return *recorder_;
    }

    std::wstring LibraryPath() const { return L"" VELTRAXIS_LIBRARY_PATH; }

    HMODULE module_ = nullptr;
    ComPtr<IClassFactory> platformManager_;
    std::unique_ptr<RecordingCategories> recorder_;
};

TEST_F(SelfRegistrationTest, WritesTheClassKeysAndBothRegisteredNames)
{
    // TestWidget only fills the row's class; the keys come from the identifier and the name given
    // here.
    const CoclassDescription rows[] = {kavo::ClassRow<TestWidget>(kBooleanId, L"GPBoolean")};
    CoclassTable table(rows);
    ASSERT_EQ(kavo::RegisterClassTable(table.Rows(), module_), S_OK);

    const std::wstring key = kBooleanKey;
    // The row's name follows the library's prefix; the versioned name below adds ".1" to that.
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, key), L"kavoGeoprocessing.GPBoolean");
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, key + L"\\InprocServer32"), LibraryPath());
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, key + L"\\VersionIndependentProgID"), L"kavoGeoprocessing.GPBoolean");
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, key + L"\\ProgID"), L"kavoGeoprocessing.GPBoolean.1");
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, key + L"\\TypeLib"), L"{D1AE5921-F2AC-437E-B79A-4A1BF0F4CBBC}");
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, L"kavoGeoprocessing.GPBoolean"), L"kavoGeoprocessing.GPBoolean");
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, L"kavoGeoprocessing.GPBoolean\\CLSID"), kBooleanText);
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, L"kavoGeoprocessing.GPBoolean\\CurVer"), L"kavoGeoprocessing.GPBoolean.1");
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, L"kavoGeoprocessing.GPBoolean.1"), L"kavoGeoprocessing.GPBoolean");
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, L"kavoGeoprocessing.GPBoolean.1\\CLSID"), kBooleanText);

    // The registry's own lookups agree.
    CLSID found = GUID_NULL;
    // Looks the class up through the versioned name's CLSID key, the way a client would.
    EXPECT_EQ(CLSIDFromProgID(L"kavoGeoprocessing.GPBoolean.1", &found), S_OK);
    EXPECT_EQ(found, kBooleanId);
    auto* widget = new TestWidget(nullptr);
    ComPtr<IClassID> classId = QueryAs<IClassID>(static_cast<ITestWidget*>(widget));
    // Gives back the creation reference; the queried interface keeps the object alive until the
    // end of the test.
    widget->Release();
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, key + L"\\ProgID"), L"kavoGeoprocessing.GPBoolean.1");
    EXPECT_TRUE(Contains(ClassesOf(kavo::CATID_Programmable), kBooleanId));
}

// A library path longer than a short path buffer is written whole, never cut.
TEST_F(SelfRegistrationTest, ALongLibraryPathIsRegisteredWhole)
{
    namespace fs = std::filesystem;
    // The process number keeps test runs that happen at the same time out of each other's
    // directories.
    const fs::path root = fs::temp_directory_path() / ("veltraxis-long-path-" + std::to_string(getpid()));
    // The destructor removes the tree on every way out, including an early return from a failed
    // assertion.
    struct RemoveTree {
        fs::path path;
        ~RemoveTree() { fs::remove_all(path); }
    } cleanup{root};
    fs::path directory = root;
    // Five directories of 60 letters, 'a' to 'e', add 5 x 61 = 305 characters with their
    // separators, while each single name stays short enough for the file system.
    for (char letter = 'a'; letter < 'f'; ++letter)
        directory /= std::string(60, letter);
    fs::create_directories(directory);
    const fs::path copy = directory / "libveltraxis.so";
    fs::copy_file(VELTRAXIS_LIBRARY_PATH, copy);

    // Loads the copy, so that the module's own path is the long one.
    HMODULE module = LoadLibraryW(copy.wstring().c_str());
    ASSERT_NE(module, nullptr);
    const CoclassDescription rows[] = {kavo::ClassRow<TestWidget>(kBooleanId, L"GPBoolean")};
    CoclassTable table(rows);
    EXPECT_EQ(kavo::RegisterClassTable(table.Rows(), module), S_OK);
    const std::wstring registered = Read(HKEY_CLASSES_ROOT, std::wstring(kBooleanKey) + L"\\InprocServer32");
    // A path cut to the usual 260 characters would fail here, before the exact comparison below.
    EXPECT_GT(registered.size(), 300u);
    // The temporary directory may be reached through a symbolic link, so the expected path is
    // resolved first.
    EXPECT_EQ(registered, fs::canonical(copy).wstring());
    FreeLibrary(module);
}

TEST_F(SelfRegistrationTest, RegistersEveryClassAsProgrammableAndInItsOwnCategories)
{
    const CoclassDescription rows[] = {
        kavo::ClassRow<TestWidget>(CLSID_TestWidget, L"TestWidget", CATID_TestCategoryA, CATID_TestCategoryB),
        kavo::ClassRow<TestWidget>(CLSID_TestSingleton, L"TestSingleton"),
    };
    CoclassTable table(rows);
    // Must come before registration, or the calls would go straight to the platform's manager.
    RecordingCategories& recorder = Record();
    ASSERT_EQ(kavo::RegisterClassTable(table.Rows(), module_), S_OK);

    // Three calls for the first row, the programmable category and its own two, and one for the
    // second row, which has none of its own. The loop also fixes their order.
    ASSERT_EQ(recorder.calls.size(), 4u);
    const std::pair<CLSID, CATID> expected[] = {{CLSID_TestWidget, kavo::CATID_Programmable},
                                                {CLSID_TestWidget, CATID_TestCategoryA},
                                                {CLSID_TestWidget, CATID_TestCategoryB},
                                                {CLSID_TestSingleton, kavo::CATID_Programmable}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(recorder.calls[i].add);
        EXPECT_EQ(recorder.calls[i].clsid, expected[i].first) << i;
        EXPECT_EQ(recorder.calls[i].category, expected[i].second) << i;
    }
    EXPECT_TRUE(Contains(ClassesOf(CATID_TestCategoryA), CLSID_TestWidget));
    EXPECT_TRUE(Contains(ClassesOf(CATID_TestCategoryB), CLSID_TestWidget));
    EXPECT_FALSE(Contains(ClassesOf(CATID_TestCategoryA), CLSID_TestSingleton));

    // Unregistration leaves the programmable category alone and removes the
    // class's own categories and keys.
    recorder.calls.clear();
    ASSERT_EQ(kavo::UnregisterClassTable(table.Rows()), S_OK);
    // Only the first row's two own categories are withdrawn; the second row has none and makes no
    // call.
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_FALSE(recorder.calls[0].add);
    EXPECT_EQ(recorder.calls[0].category, CATID_TestCategoryA);
    EXPECT_EQ(recorder.calls[1].category, CATID_TestCategoryB);
    EXPECT_FALSE(Contains(ClassesOf(CATID_TestCategoryA), CLSID_TestWidget));
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, L"CLSID\\{97073AEB-83EA-5476-BE08-BB1FE6E95F90}"));
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, L"kavoGeoprocessing.TestWidget"));
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, L"kavoGeoprocessing.TestWidget.1"));
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, L"kavoGeoprocessing.TestSingleton"));
}

TEST_F(SelfRegistrationTest, RegisteringTwiceGivesTheSameRegistry)
{
    const CoclassDescription rows[] = {
        kavo::ClassRow<TestWidget>(kBooleanId, L"GPBoolean", CATID_TestCategoryA),
        kavo::ClassRow<TestWidget>(CLSID_TestWidget, L"TestWidget"),
    };
    CoclassTable table(rows);
    ASSERT_EQ(kavo::RegisterClassTable(table.Rows(), module_), S_OK);
    // Comparing whole snapshots also catches extra or changed keys that a check of single values
    // would not look at.
    const auto once = DumpClassesRoot();
    ASSERT_EQ(kavo::RegisterClassTable(table.Rows(), module_), S_OK);
    EXPECT_EQ(DumpClassesRoot(), once);
}

TEST_F(SelfRegistrationTest, MovesARegistrationMadeUnderAnotherPrefix)
{
    const std::wstring key = kBooleanKey;
    // An earlier registration of the same class under another prefix: the class key, both
    // registered names and a leftover subkey.
    Write(HKEY_CLASSES_ROOT, key, nullptr, L"oldVendor.GPBoolean");
    Write(HKEY_CLASSES_ROOT, key + L"\\ProgID", nullptr, L"oldVendor.GPBoolean.1");
    Write(HKEY_CLASSES_ROOT, key + L"\\Stale", nullptr, L"stale");
    Write(HKEY_CLASSES_ROOT, L"oldVendor.GPBoolean", nullptr, L"oldVendor.GPBoolean");
    Write(HKEY_CLASSES_ROOT, L"oldVendor.GPBoolean\\CLSID", nullptr, kBooleanText);
    Write(HKEY_CLASSES_ROOT, L"oldVendor.GPBoolean.1", nullptr, L"oldVendor.GPBoolean");
    // Another class under the same old prefix. It must survive, since clearing goes by the class's
    // own names and not by the prefix.
    Write(HKEY_CLASSES_ROOT, L"oldVendor.GPString", nullptr, L"another class");

    const CoclassDescription rows[] = {kavo::ClassRow<TestWidget>(kBooleanId, L"GPBoolean")};
    CoclassTable table(rows);
    ASSERT_EQ(kavo::RegisterClassTable(table.Rows(), module_), S_OK);

    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, L"oldVendor.GPBoolean"));
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, L"oldVendor.GPBoolean.1"));
    // The old subkey is gone, so the class key was cleared first and not just written over.
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, key + L"\\Stale"));
    EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, L"oldVendor.GPString"));
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, key + L"\\ProgID"), L"kavoGeoprocessing.GPBoolean.1");
}

// A registered name from the registry with an empty prefix, or one that
// reaches into other keys through a backslash, names no keys to delete; the
// class key, named by the identifier alone, goes all the same.
TEST_F(SelfRegistrationTest, AnUnsafeRegisteredNameStillLosesItsClassKey)
{
    const std::wstring key = kBooleanKey;
    // The three stored names have a backslash in the prefix, an empty prefix, and no prefix at
    // all.
    for (const wchar_t* stored : {L"Keep\\Inner.GPBoolean.1", L".GPBoolean.1", L"GPBoolean"}) {
        // Written anew in each round, because the round before removed the class key.
        Write(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", nullptr, LibraryPath());
        Write(HKEY_CLASSES_ROOT, key + L"\\ProgID", nullptr, stored);
        // This key and the next are what careless use of the stored names would delete; both must
        // still be there after the call.
        Write(HKEY_CLASSES_ROOT, L"Keep\\Inner.GPBoolean", nullptr, L"kept");
        Write(HKEY_CLASSES_ROOT, L"GPBoolean", nullptr, L"kept");
        // True although the stored name was not followed: the result tells whether the class's own
        // keys are gone.
        EXPECT_TRUE(kavo::RemoveEarlierRegistration(L"GPBoolean", kBooleanId)) << stored;
        EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, key)) << stored;
        EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, L"Keep\\Inner.GPBoolean")) << stored;
        EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, L"GPBoolean")) << stored;
    }
    // A class with nothing registered has nothing left behind.
    EXPECT_TRUE(kavo::RemoveEarlierRegistration(L"GPBoolean", kBooleanId));
}

// Unregistration removes every key it can and fails the row when one of
// the class's keys stays behind.
TEST_F(SelfRegistrationTest, KeysLeftBehindFailTheRow)
{
    const CoclassDescription rows[] = {
        kavo::ClassRow<TestWidget>(kBooleanId, L"GPBoolean"),
        kavo::ClassRow<TestWidget>(CLSID_TestWidget, L"TestWidget"),
    };
    CoclassTable table(rows);
    const std::wstring server = std::wstring(kBooleanKey) + L"\\InprocServer32";
    // One stuck key lies under the class key and one under the versioned name, so a failure in
    // either place must be reported.
    for (const std::wstring& stuck : {server, std::wstring(L"kavoGeoprocessing.GPBoolean.1\\CLSID")}) {
        ASSERT_EQ(kavo::RegisterClassTable(table.Rows(), module_), S_OK);
        ASSERT_EQ(RegistryDenyDeleteForTests(HKEY_CLASSES_ROOT, stuck.c_str()), ERROR_SUCCESS);
        EXPECT_EQ(kavo::UnregisterClassTable(table.Rows()), SELFREG_E_CLASS) << stuck;
        EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, stuck)) << stuck;
        // What could go went, and the run stopped at the failed row.
        EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, L"kavoGeoprocessing.GPBoolean")) << stuck;
        // The second row's name is still there because the failed first row ended the run.
        EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, L"kavoGeoprocessing.TestWidget")) << stuck;
        // The failed run left keys behind, so the next round starts from an empty registry.
        RegistryResetForTests();
    }
}

TEST_F(SelfRegistrationTest, FirstFailedRowEndsTheRun)
{
    // The refused category belongs to the middle row, so one row before it and one after it show
    // where the run stops.
    const CoclassDescription rows[] = {
        kavo::ClassRow<TestWidget>(CLSID_TestWidget, L"TestWidget"),
        kavo::ClassRow<TestWidget>(kBooleanId, L"GPBoolean", CATID_TestCategoryA),
        kavo::ClassRow<TestWidget>(CLSID_TestSingleton, L"TestSingleton"),
    };
    CoclassTable table(rows);

    // No module path: the first row fails on its own keys.
    EXPECT_EQ(kavo::RegisterClassTable(table.Rows(), nullptr), SELFREG_E_CLASS);
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, L"kavoGeoprocessing.GPBoolean"));

    // A refused category of the row's own: E_FAIL, later rows untouched.
    RecordingCategories& recorder = Record();
    // From here on, only calls for the middle row's own category fail.
    recorder.refused = CATID_TestCategoryA;
    // A row's own category gives E_FAIL, while its keys or the programmable category give
    // SELFREG_E_CLASS.
    EXPECT_EQ(kavo::RegisterClassTable(table.Rows(), module_), E_FAIL);
    EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, L"kavoGeoprocessing.TestWidget"));
    // The row's keys are there although it failed: they are written before its own categories, and
    // the failure does not take them back.
    EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, L"kavoGeoprocessing.GPBoolean"));
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, L"kavoGeoprocessing.TestSingleton"));

    // Unregistration stops at the same row, leaving its keys.
    EXPECT_EQ(kavo::UnregisterClassTable(table.Rows()), E_FAIL);
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, L"kavoGeoprocessing.TestWidget"));
    // Here the categories come first, so the refusal leaves this row's keys untouched.
    EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, L"kavoGeoprocessing.GPBoolean"));

    // A refused programmable category is a failure of the class's own part.
    recorder.refused = kavo::CATID_Programmable;
    // The very first row now fails, since every class is put into the programmable category.
    EXPECT_EQ(kavo::RegisterClassTable(table.Rows(), module_), SELFREG_E_CLASS);
}

// A row that names an error lookup service lists it under the class's
// ExtendedErrors key, by the service's registered name when it has one.
TEST_F(SelfRegistrationTest, ExtendedErrorServiceIsListedUnderTheClass)
{
    const std::wstring serviceKey = L"CLSID\\{97073AEB-83EA-5476-BE08-BB1FE6E95F90}";
    CoclassDescription row = kavo::ClassRow<TestWidget>(kBooleanId, L"GPBoolean");
    // Points at a constant that lives as long as the program, so the row can keep the address.
    row.extendedErrors = &CLSID_TestWidget;
    CoclassTable table(std::span<const CoclassDescription>(&row, 1));
    const std::wstring listed =
        std::wstring(kBooleanKey) + L"\\ExtendedErrors\\{97073AEB-83EA-5476-BE08-BB1FE6E95F90}";

    ASSERT_EQ(kavo::RegisterClassTable(table.Rows(), module_), S_OK);
    // The service has no registered name yet, so a general text takes its place.
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, listed), L"Error Lookup Service");

    // Once the service has a registered name, registering the class again replaces the general
    // text with it.
    Write(HKEY_CLASSES_ROOT, serviceKey + L"\\ProgID", nullptr, L"vendor.ErrorLookup.1");
    ASSERT_EQ(kavo::RegisterClassTable(table.Rows(), module_), S_OK);
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, listed), L"vendor.ErrorLookup.1");

    ASSERT_EQ(kavo::UnregisterClassTable(table.Rows()), S_OK);
    // The list lies below the class key and goes with it.
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, kBooleanKey));
}

TEST_F(SelfRegistrationTest, EmptyTableSucceeds)
{
    // No rows means nothing can fail, so both directions report success.
    CoclassTable table(std::span<const CoclassDescription>{});
    EXPECT_EQ(kavo::RegisterClassTable(table.Rows(), module_), S_OK);
    EXPECT_EQ(kavo::UnregisterClassTable(table.Rows()), S_OK);
}

TEST_F(SelfRegistrationTest, CategoryRowsRegisterACategory)
{
    CoclassDescription row = kavo::ClassRow<TestWidget>(CLSID_TestWidget, L"Test category", CATID_TestCategoryB);
    // Turns the row into a category: its name becomes the description and its first category the
    // identifier to register.
    row.categoryEntry = 1;
    CoclassTable table(std::span<const CoclassDescription>(&row, 1));
    ASSERT_EQ(kavo::RegisterClassTable(table.Rows(), module_), S_OK);
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, L"Component Categories\\{5EB600DB-084B-5F85-BD3B-1BD17F31CD49}", L"409"),
              L"Test category");
    // The row's class identifier is not registered as a class, so no class key appears.
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, L"CLSID\\{97073AEB-83EA-5476-BE08-BB1FE6E95F90}"));
    EXPECT_EQ(kavo::UnregisterClassTable(table.Rows()), S_OK);
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, L"Component Categories\\{5EB600DB-084B-5F85-BD3B-1BD17F31CD49}"));
}

TEST(InstallationPathTest, MapsPathsBelowTheProductRootOntoTheInstallation)
{
    // One installation setting with a path, the path expected back and whether the function should
    // report a change.
    struct Case {
        const wchar_t* name;
        const wchar_t* version;
        bool versionedKeys;
        const wchar_t* path;
        const wchar_t* mapped;
        bool changed;
    };
    // With versioned keys the installation's key is the name alone, "Pro"; without them the
    // version is added, "Pro3.1". The product root is matched without regard to case and written
    // back in capitals, and a leading backslash is kept. A path already below the installation
    // stays as it is, so mapping twice adds nothing. With no installation set, no path changes.
    const Case cases[] = {
        {L"Pro", L"3.1", true, L"SOFTWARE\\KAVO\\Vorlane\\Settings", L"SOFTWARE\\KAVO\\Pro\\Vorlane\\Settings", true},
        {L"Pro", L"3.1", false, L"SOFTWARE\\KAVO\\Vorlane", L"SOFTWARE\\KAVO\\Pro3.1\\Vorlane", true},
        {L"Pro", L"", true, L"\\software\\kavo\\Vorlane", L"\\SOFTWARE\\KAVO\\Pro\\Vorlane", true},
        {L"Pro", L"", true, L"SOFTWARE\\KAVO", L"SOFTWARE\\KAVO\\Pro", true},
        {L"Pro", L"", true, L"software\\kavo\\PRO\\Vorlane", L"software\\kavo\\PRO\\Vorlane", false},
        {L"Pro", L"", true, L"SOFTWARE\\KAVOLand\\Vorlane", L"SOFTWARE\\KAVOLand\\Vorlane", false},
        // Keys are compared whole: "Product" is not the installation "Pro".
        {L"Pro", L"", true, L"SOFTWARE\\KAVO\\Product\\X", L"SOFTWARE\\KAVO\\Pro\\Product\\X", true},
        {L"Pro", L"", true, L"CLSID\\{66E9D559-5E0E-45B4-ADA8-D7C207BA6B49}",
         L"CLSID\\{66E9D559-5E0E-45B4-ADA8-D7C207BA6B49}", false},
        {L"Pro", L"", true, L"kavoGeoprocessing.GPBoolean", L"kavoGeoprocessing.GPBoolean", false},
        {L"", L"", true, L"SOFTWARE\\KAVO\\Vorlane", L"SOFTWARE\\KAVO\\Vorlane", false},
        {L"", L"", true, L"", L"", false},
    };
    for (const Case& c : cases) {
        KAVOSxS::SetCurrentInstallationForTests(c.name, c.version, c.versionedKeys);
        std::wstring mapped;
        EXPECT_EQ(kavo::MapInstallationPath(c.path, mapped), c.changed) << c.path;
        // Checked for unchanged paths too: the output then holds the input path, so callers can
        // use it either way.
        EXPECT_EQ(mapped, c.mapped);
    }
    KAVOSxS::SetCurrentInstallationForTests(L"", L"", true);
}

TEST(InstallationPathTest, KeyOperationsFallBackToTheUserHiveForMappedPaths)
{
    RegistryResetForTests();
    KAVOSxS::SetCurrentInstallationForTests(L"Pro", L"", true);
    // Stored only in the user hive and at the mapped path, so opening the unmapped machine path
    // finds it only if both mapping and fallback work.
    Write(HKEY_CURRENT_USER, L"SOFTWARE\\KAVO\\Pro\\Vorlane\\Deep", nullptr, L"user");

    HKEY key = nullptr;
    ASSERT_EQ(kavo::RegistryOpenKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\KAVO\\Vorlane", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // Deletion takes the same route as opening, and the nested key goes along with its parent.
    EXPECT_EQ(kavo::RegistryDeleteTree(HKEY_LOCAL_MACHINE, L"SOFTWARE\\KAVO\\Vorlane"), ERROR_SUCCESS);
    EXPECT_FALSE(Exists(HKEY_CURRENT_USER, L"SOFTWARE\\KAVO\\Pro\\Vorlane"));

    // Unmapped paths get no second try.
    KAVOSxS::SetCurrentInstallationForTests(L"", L"", true);
    // With no installation the path is not mapped, so this key in the user hive must not be found
    // through the machine hive.
    Write(HKEY_CURRENT_USER, L"SOFTWARE\\KAVO\\Other", nullptr, L"user");
    EXPECT_NE(kavo::RegistryOpenKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\KAVO\\Other", &key), ERROR_SUCCESS);
    RegistryResetForTests();
}

TEST(InstallationPathTest, DeleteTreeRemovesNestedKeysAndRefusesTheParentItself)
{
    RegistryResetForTests();
    // Creating the deepest key creates the ones above it too, which gives a tree three levels
    // below its top.
    Write(HKEY_CLASSES_ROOT, L"Tree\\A\\B\\C", nullptr, L"x");
    Write(HKEY_CLASSES_ROOT, L"Tree\\D", nullptr, L"y");
    Write(HKEY_CLASSES_ROOT, L"Sibling", nullptr, L"z");
    EXPECT_EQ(kavo::RegistryDeleteTree(HKEY_CLASSES_ROOT, L"Tree"), ERROR_SUCCESS);
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, L"Tree"));
    EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, L"Sibling"));
    // Deleting a tree that is already gone is reported as an error, not as success.
    EXPECT_NE(kavo::RegistryDeleteTree(HKEY_CLASSES_ROOT, L"Tree"), ERROR_SUCCESS);
    // An empty or null path would mean the given root itself, so both are refused as invalid and
    // the sibling key stays.
    EXPECT_EQ(kavo::RegistryDeleteTree(HKEY_CLASSES_ROOT, L""), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(kavo::RegistryDeleteTree(HKEY_CLASSES_ROOT, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, L"Sibling"));
    RegistryResetForTests();
}

} // namespace
