/*
 * Tests three scope guards: one for the current directory, one for the dataset cache and one for a
 * text setting. The directory tests run on real folders under a temporary root, and the fixture
 * returns to the starting directory before it deletes them. The other two guards reach their
 * utilities object through class activation, so their fixture registers a factory that hands out
 * one shared double. That double logs the calls it gets, and the tests compare the log as well as
 * the state, because a superfluous call can leave the state right. Its reference count is checked
 * once the guards are gone.
 */
#include "values/DatasetCacheGuard.h"
#include "values/GPSwitchDir.h"

#include "com/activation.h"
#include "server/Unknown.h"
#include "veltraxis/DEUtilitiesDefaults.h"

#include "support/TemporaryFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kavo::DatasetCacheGuard;
using kavo::DEUtilitiesTextGuard;
using kavo::GPSwitchDir;
using kavo::testing::NewTemporaryFolder;

// ---------------------------------------------------------------------------
// GPSwitchDir

class SwitchDirTest : public ::testing::Test {
protected:
    // The root is made canonical after its folders exist, as canonical needs an existing path.
    // Without it a symbolic link in the temporary path would make the comparisons with
    // current_path fail.
    void SetUp() override
    {
        original_ = fs::current_path();
        root_ = NewTemporaryFolder("switchdir-");
        fs::create_directories(root_ / "a");
        fs::create_directories(root_ / "b");
        root_ = fs::canonical(root_);
    }
    // The directory is changed back first, so that the process does not stay in a folder about to
    // be removed. The error code overload keeps a failed removal from throwing.
    void TearDown() override
    {
        fs::current_path(original_);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    static String Folder(const fs::path& path) { return String(path.wstring()); }

    fs::path original_;
    fs::path root_;
};

TEST_F(SwitchDirTest, MakesTheFolderCurrentAndChangesBackAtItsEnd)
{
    {
        GPSwitchDir guard(Folder(root_ / "a"));
        EXPECT_EQ(fs::current_path(), root_ / "a");
    }
    EXPECT_EQ(fs::current_path(), original_);
}

TEST_F(SwitchDirTest, ChangeBackWorksOnceAndTheDestructorThenDoesNothing)
{
    GPSwitchDir guard(Folder(root_ / "a"));
    EXPECT_TRUE(guard.ChangeBack());
    EXPECT_EQ(fs::current_path(), original_);
    // The first call used up the saved directory, so a second has nothing to go back to and says
    // so.
    EXPECT_FALSE(guard.ChangeBack());
    EXPECT_EQ(fs::current_path(), original_);
}

TEST_F(SwitchDirTest, DestructorAfterChangeBackLeavesTheDirectory)
{
    {
        GPSwitchDir guard(Folder(root_ / "a"));
        ASSERT_TRUE(guard.ChangeBack());
        // "b" is neither the guard's folder nor the starting one, so a second change back by the
        // destructor would show.
        fs::current_path(root_ / "b");
    }
    EXPECT_EQ(fs::current_path(), root_ / "b");
}

TEST_F(SwitchDirTest, MissingOrEmptyFolderLeavesTheGuardInert)
{
    { std::ofstream(root_ / "file") << "not a folder"; }
    // Three ways for the change to fail: no such folder, an empty text, and a path that names a
    // plain file.
    for (const String& folder : {Folder(root_ / "missing"), String(), Folder(root_ / "file")}) {
        {
            GPSwitchDir guard(folder);
            EXPECT_EQ(fs::current_path(), original_);
            // False here means nothing was saved: a guard that did not change the directory must
            // not restore one.
            EXPECT_FALSE(guard.ChangeBack());
        }
        EXPECT_EQ(fs::current_path(), original_);
    }
}

TEST_F(SwitchDirTest, NestedGuardsRestoreInReverseOrder)
{
    {
        GPSwitchDir outer(Folder(root_ / "a"));
        {
            // A relative folder is taken from the current one.
            GPSwitchDir inner(String(L"../b"));
            // The guard starts in root_/a, so "../b" leads to root_/b. The inner guard then has
            // root_/a to restore, not the original directory.
            EXPECT_EQ(fs::current_path(), root_ / "b");
        }
        EXPECT_EQ(fs::current_path(), root_ / "a");
    }
    EXPECT_EQ(fs::current_path(), original_);
}

TEST_F(SwitchDirTest, FailedChangeBackIsReportedAndForgotten)
{
    // Makes "b" the directory the guard saves, so that removing it below makes the way back fail.
    fs::current_path(root_ / "b");
    GPSwitchDir guard(Folder(root_ / "a"));
    ASSERT_EQ(fs::current_path(), root_ / "a");
    fs::remove(root_ / "b");
    EXPECT_FALSE(guard.ChangeBack());
    EXPECT_EQ(fs::current_path(), root_ / "a");
    // The failed attempt gave up the saved directory, so there is no second try, here or in the
    // destructor.
    EXPECT_FALSE(guard.ChangeBack());
}

TEST_F(SwitchDirTest, UnreadableCurrentDirectoryStillChangesButNeverChangesBack)
{
    // A removed working directory cannot be read.
    fs::create_directories(root_ / "gone");
    fs::current_path(root_ / "gone");
    // The process now stands in a folder without a path, so the guard cannot learn where to return
    // to.
    fs::remove(root_ / "gone");
    {
        GPSwitchDir guard(Folder(root_ / "a"));
        EXPECT_EQ(fs::current_path(), root_ / "a");
        // Moves away from the guard's folder, so that an attempt to change back at the end of the
        // scope would be seen.
        fs::current_path(root_ / "b");
    }
    EXPECT_EQ(fs::current_path(), root_ / "b");

    // The same start again, this time asking for the change back outright instead of leaving it to
    // the destructor.
    fs::create_directories(root_ / "gone");
    fs::current_path(root_ / "gone");
    fs::remove(root_ / "gone");
    GPSwitchDir guard(Folder(root_ / "a"));
    EXPECT_FALSE(guard.ChangeBack());
    EXPECT_EQ(fs::current_path(), root_ / "a");
}

TEST_F(SwitchDirTest, CurrentDirectoryLongerThanTheOldPathLimitIsRestored)
{
    fs::path deep = root_;
    // Each part adds 61 characters with its separator: a root of 30 gives 274 after four and 335
    // after five, where the loop stops. Parts of 60 stay below the usual limit of 255 for a single
    // name.
    while (deep.native().size() <= 300)
        deep /= std::string(60, 'd');
    fs::create_directories(deep);
    fs::current_path(deep);
    {
        GPSwitchDir guard(Folder(root_ / "a"));
        EXPECT_EQ(fs::current_path(), root_ / "a");
    }
    EXPECT_EQ(fs::current_path(), deep);
}

TEST_F(SwitchDirTest, FolderNamesOutsideAsciiSurviveTheRoundTrip)
{
    // The system sees the name as UTF-8.
    const fs::path folder = root_ / reinterpret_cast<const char*>(u8"d\u00efr \u2713");
    fs::create_directories(folder);
    {
        // The guard gets wide text and must arrive at the folder created from the UTF-8 name.
        GPSwitchDir outer(String(root_.wstring() + L"/d\u00efr \u2713"));
        EXPECT_EQ(fs::current_path(), folder);
        // The saved directory is the non-ASCII one.
        GPSwitchDir inner(Folder(root_ / "a"));
        EXPECT_TRUE(inner.ChangeBack());
        EXPECT_EQ(fs::current_path(), folder);
    }
    EXPECT_EQ(fs::current_path(), original_);
}

// ---------------------------------------------------------------------------
// The data element utilities guards, against a double that answers the
// cache commands as the real object does and records what it is sent.

class DEUtilitiesDouble final : public kavo::Unknown, public IDEUtilitiesImplDefaults {
    KAVO_INTERFACES(DEUtilitiesDouble, IDEUtilitiesImpl)

public:
    DEUtilitiesDouble() : Unknown(nullptr) {}

    // A null is logged as "<null>" but stored as an empty text, so the log can tell the two apart
    // where the setting cannot.
    HRESULT put_FallbackWorkspaceB(BSTR text) override
    {
        calls.push_back(L"put " + std::wstring(text ? text : L"<null>"));
        setting = text ? text : L"";
        return S_OK;
    }
    // The call is logged before it can fail, so a failed read is visible too.
    HRESULT get_FallbackWorkspaceB(BSTR* text) override
    {
        calls.push_back(L"get");
        if (failGet)
            return E_FAIL;
        return CopyToBstr(setting, text);
    }
    // Code 100 has three answers: E_FAIL when refusing, S_FALSE when caching is already on, S_OK
    // when this call switched it on. Code -100 switches it off. Other codes are logged and
    // accepted.
    HRESULT ClearDatasetCache(LONG code) override
    {
        calls.push_back(L"clear " + std::to_wstring(code));
        if (code == 100) {
            if (refuse)
                return E_FAIL;
            if (caching)
                return S_FALSE;
            caching = true;
            return S_OK;
        }
        if (code == -100)
            caching = false;
        return S_OK;
    }

    std::vector<std::wstring> calls;
    std::wstring setting = L"kept";
    bool caching = false;
    bool refuse = false;
    bool failGet = false;
};

// The factory takes a plain function, which has no room for a context, so the current double is
// found through this pointer. It holds no reference; the fixture's double_ does.
DEUtilitiesDouble* g_double = nullptr;

// Hands out the shared object with one more reference instead of making a new one, so the guards
// and the test see the same log.
HRESULT CreateDouble(IUnknown* outer, REFIID riid, void** ppv)
{
    if (outer)
        return CLASS_E_NOAGGREGATION;
    return g_double->QueryInterface(riid, ppv);
}

class DEUtilitiesGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        double_ = ComPtr<IDEUtilitiesImpl>::attach(new DEUtilitiesDouble());
        g_double = static_cast<DEUtilitiesDouble*>(double_.get());
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(CreateFunctionClassFactory(&CreateDouble, factory.put()), S_OK);
        ASSERT_EQ(CoRegisterPlatformClass(CLSID_DEUtilities, factory.get()), S_OK);
    }
    // The count is read while double_ still holds its reference, so 1 means that nobody else kept
    // one.
    void TearDown() override
    {
        CoRevokePlatformClass(CLSID_DEUtilities);
        // Every guard has let go of the object.
        EXPECT_EQ(g_double->RefCount(), 1);
        g_double = nullptr;
    }

    DEUtilitiesDouble& Double() { return *g_double; }
    using Calls = std::vector<std::wstring>;

    ComPtr<IDEUtilitiesImpl> double_;
};

TEST_F(DEUtilitiesGuardTest, CacheGuardSwitchesTheCachingOnAndOff)
{
    {
        DatasetCacheGuard guard;
        EXPECT_TRUE(Double().caching);
        EXPECT_EQ(Double().calls, (Calls{L"clear 100"}));
    }
    EXPECT_FALSE(Double().caching);
    EXPECT_EQ(Double().calls, (Calls{L"clear 100", L"clear -100"}));
}

TEST_F(DEUtilitiesGuardTest, NestedCacheGuardsLeaveTheCachingOnUntilTheOutermostEnds)
{
    {
        DatasetCacheGuard outer;
        {
            DatasetCacheGuard inner;
            EXPECT_TRUE(Double().caching);
        }
        EXPECT_TRUE(Double().caching);
    }
    EXPECT_FALSE(Double().caching);
    // The inner guard got S_FALSE, as caching was on already, and so sent no "clear -100". The
    // single one comes from the outer guard.
    EXPECT_EQ(Double().calls, (Calls{L"clear 100", L"clear 100", L"clear -100"}));
}

TEST_F(DEUtilitiesGuardTest, CacheGuardLeavesTheCachingAsItFoundIt)
{
    Double().caching = true;
    { DatasetCacheGuard guard; }
    EXPECT_TRUE(Double().caching);
    // Caching was on before the guard, so switching it off at the end would take it from its
    // owner.
    EXPECT_EQ(Double().calls, (Calls{L"clear 100"}));

    Double().caching = false;
    Double().refuse = true;
    Double().calls.clear();
    { DatasetCacheGuard guard; }
    EXPECT_FALSE(Double().caching);
    // After a refusal there is nothing to undo, so again no "clear -100" follows.
    EXPECT_EQ(Double().calls, (Calls{L"clear 100"}));
}

TEST_F(DEUtilitiesGuardTest, TextGuardPutsTheTextAndWritesTheOldOneBack)
{
    {
        DEUtilitiesTextGuard guard(L"context");
        EXPECT_EQ(Double().setting, L"context");
        {
            DEUtilitiesTextGuard nested(L"inner");
            EXPECT_EQ(Double().setting, L"inner");
        }
        EXPECT_EQ(Double().setting, L"context");
    }
    EXPECT_EQ(Double().setting, L"kept");
    // Each guard reads before it writes and puts back what it read: the inner one "context", the
    // outer one "kept".
    EXPECT_EQ(Double().calls, (Calls{L"get", L"put context", L"get", L"put inner", L"put context",
                                     L"put kept"}));
}

TEST_F(DEUtilitiesGuardTest, TextGuardWithAnEmptyTextStillWritesTheSameTextBack)
{
    { DEUtilitiesTextGuard guard(L""); }
    { DEUtilitiesTextGuard guard(nullptr); }
    EXPECT_EQ(Double().setting, L"kept");
    // Neither an empty nor a null text is put at the start, yet the text that was read is still
    // written back at the end.
    EXPECT_EQ(Double().calls, (Calls{L"get", L"put kept", L"get", L"put kept"}));
}

TEST_F(DEUtilitiesGuardTest, TextGuardThatCannotReadTheSettingLeavesItAlone)
{
    Double().failGet = true;
    { DEUtilitiesTextGuard guard(L"context"); }
    EXPECT_EQ(Double().setting, L"kept");
    // Without the old text nothing could be restored, so the guard does not put the new one
    // either.
    EXPECT_EQ(Double().calls, (Calls{L"get"}));
}

// A guard that found no utilities object at its start does nothing at its
// end either, even when the object can be had by then.
TEST_F(DEUtilitiesGuardTest, GuardsDoNothingWithoutTheUtilitiesObject)
{
    // Undoes the fixture's registration so that both guards start without an object. It is
    // registered again inside the scope, before their destructors run.
    CoRevokePlatformClass(CLSID_DEUtilities);
    {
        DatasetCacheGuard cache;
        DEUtilitiesTextGuard text(L"context");
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(CreateFunctionClassFactory(&CreateDouble, factory.put()), S_OK);
        ASSERT_EQ(CoRegisterPlatformClass(CLSID_DEUtilities, factory.get()), S_OK);
    }
    // A guard that looked the object up again in its destructor would have left a "clear -100" or
    // a "put" here.
    EXPECT_TRUE(Double().calls.empty());
    EXPECT_EQ(Double().setting, L"kept");
}

} // namespace
