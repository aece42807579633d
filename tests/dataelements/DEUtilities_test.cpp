// The data element utilities object itself: one per thread, its faces and
// identity, its stub and property slots, the settings and folders it reads
// when it is built, and the relay to the host's user-interface bridge.
#include "dataelements/DEUtilitiesFixture.h"

#include "support/ScopedClass.h"

#include "com/errorinfo.h"
#include "com/registry.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "veltraxis/GPUtilitiesDefaults.h"
#include "toolrunner/GeoprocessingEnvironment.h"
#include "veltraxis/IGPUtilitiesUI.h"

#include <filesystem>
#include <thread>

namespace {

using namespace kavo;
using namespace kavo::testing;
namespace fs = std::filesystem;

TEST_F(DEUtilitiesTest, EachThreadHasItsOwnObjectUntilItIsReleased)
{
    // Impl() answers a counted pointer, so this variable is a client reference that keeps the main
    // thread's object alive for the comparisons below.
    auto first = Impl();
    EXPECT_EQ(first.get(), Impl().get());
    IDEUtilitiesImpl* other = nullptr;
    std::thread([&] {
        // The temporary reference ends with this statement, so the raw pointer is good for
        // comparing addresses and must not be dereferenced. The release after it has to run on
        // this same thread, because the factory drops the calling thread's object.
        other = Impl().get();
        factory_->ReleaseInstance();
    }).join();
    // The first object was alive the whole time the other one existed, so two separate objects
    // cannot have shared an address here.
    EXPECT_NE(first.get(), other);

    // Held by a client, the object stays the thread's.
    factory_->ReleaseInstance();
    // After the factory lets go, the reference in first is what keeps the object, and asking again
    // must find it rather than build a second one.
    EXPECT_EQ(first.get(), Impl().get());
    // Released by both, it is gone, and the next ask makes a new one (its
    // address may be the old one's, so the live count tells).
    first.reset();
    // The order of the two releases does not matter, but both are needed: with either reference
    // left, the live count below would still see the object.
    factory_->ReleaseInstance();
    EXPECT_FALSE(DEUtilitiesLiveOnThread()) << "a released instance is destroyed";
    auto again = Impl();
    EXPECT_NE(nullptr, again.get());
    EXPECT_TRUE(DEUtilitiesLiveOnThread());
}

TEST_F(DEUtilitiesTest, AnswersItsFourFacesAsOneObjectAndRefusesErrorInfo)
{
    auto impl = Impl();
    // COM lets two interface pointers be compared for identity only through IUnknown, so this
    // pointer is the yardstick for the faces asked for below.
    auto identity = QueryAs<IUnknown>(impl.get());
    ComPtr<IUnknown> part;
    for (const IID* iid : {&IDEUtilities::iid, &IDEUtilitiesImpl::iid, &IDEUtilitiesImpl2::iid,
                           &IWorkspaceDataElementsExtension::iid}) {
        ASSERT_EQ(S_OK, impl->QueryInterface(*iid, part.put_void()));
        // The faces may sit at different addresses inside the object, so each is first brought
        // back to IUnknown before it is compared.
        EXPECT_EQ(identity, QueryAs<IUnknown>(part.get()));
    }
    auto classId = QueryAs<IClassID>(impl.get());
    ASSERT_TRUE(classId);
    CLSID clsid{};
    EXPECT_EQ(S_OK, classId->GetCLSID(&clsid));
    EXPECT_EQ(CLSID_DEUtilities, clsid);

    // The pointer starts out non-null so that the null check after the refusal proves the object
    // cleared it, as COM requires of a failed QueryInterface.
    void* refused = &clsid;
    EXPECT_EQ(E_NOINTERFACE, impl->QueryInterface(ISupportErrorInfo::iid, &refused));
    EXPECT_EQ(nullptr, refused);
    EXPECT_EQ(E_POINTER, impl->QueryInterface(IDEUtilities::iid, nullptr));
    EXPECT_STREQ(L"DEUtilities", static_cast<IKAVOInternalUnknown*>(Object(impl.get()))->GetClassNameW());
}

TEST_F(DEUtilitiesTest, StubSlotsAnswerTheirFixedStatus)
{
    auto impl = Impl();
    auto main = QueryAs<IDEUtilities>(impl.get());
    auto extension = QueryAs<IWorkspaceDataElementsExtension>(impl.get());
    // A non-null starting value lets the test see that a slot wrote null. The pointer owns no
    // reference and is not used as an object.
    IUnknown* object = reinterpret_cast<IUnknown*>(impl.get());
    VARIANT_BOOL flag = VARIANT_FALSE;
    struct Row {
        const char* slot;
        HRESULT status;
        HRESULT answer;
    };
    // The calls are made while this table is being filled, from top to bottom, as a braced list
    // guarantees. The loop below merely compares the stored statuses, and the row's name tells
    // which slot went wrong.
    const Row rows[] = {
        {"IDEUtilities 7", main->get_IgnoredObject(&object), S_OK},
        {"IDEUtilities 8", main->get_IgnoredFlag(&flag), S_OK},
        {"IDEUtilities 9", main->put_IgnoredFlag(VARIANT_FALSE), S_OK},
        {"IDEUtilities 17", main->ReservedDataElementCall(nullptr), S_OK},
        {"IDEUtilities 28", main->ReservedDataElementCall2(), S_OK},
        {"IDEUtilitiesImpl 3", impl->ReservedImplCall(), S_OK},
        {"IDEUtilitiesImpl 40", impl->ReservedImplCall2(), S_OK},
        {"IDEUtilitiesImpl 41", impl->ReservedImplCall3(), S_OK},
        {"extension 5", extension->ReservedExtension1(), E_NOTIMPL},
        {"extension 6", extension->ReservedExtension2(), E_NOTIMPL},
        {"extension 7", extension->ReservedExtension3(), E_NOTIMPL},
        {"IDEUtilities 7 null", main->get_IgnoredObject(nullptr), E_POINTER},
        {"IDEUtilities 8 null", main->get_IgnoredFlag(nullptr), E_POINTER},
        {"IDEUtilities 25 null", main->GetDataElementTypeless(nullptr, nullptr, nullptr), E_POINTER},
        {"IDEUtilitiesImpl 8 null", impl->ReservedGetObject(nullptr, nullptr, nullptr, nullptr), E_POINTER},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.answer, row.status) << row.slot;
    EXPECT_EQ(nullptr, object);
    // The flag began as VARIANT_FALSE, so slot 8 must have written it. Slot 9 was then given
    // VARIANT_FALSE and had no effect on this local copy.
    EXPECT_EQ(VARIANT_TRUE, flag);
    // Both variables are made non-null again, since the table left object null and the next two
    // calls must be seen to clear them.
    IUnknown* typeless = object = reinterpret_cast<IUnknown*>(impl.get());
    EXPECT_EQ(S_OK, main->GetDataElementTypeless(nullptr, nullptr, &typeless));
    EXPECT_EQ(nullptr, typeless);
    EXPECT_EQ(S_OK, impl->ReservedGetObject(nullptr, nullptr, nullptr, &object));
    EXPECT_EQ(nullptr, object);
}

TEST_F(DEUtilitiesTest, CurrentWorkspaceKeepsOnlyPathsThatNameDataAndOneSavedCopy)
{
    auto impl = Impl();
    auto main = QueryAs<IDEUtilities>(impl.get());
    auto second = QueryAs<IDEUtilitiesImpl2>(impl.get());
    // No path can be shown to name data yet, so the previous one stays.
    BString path(L"C:\\data\\x.gdb");
    // The setter answers S_OK even when it does not take the path over, so a caller learns what
    // happened by reading the value back.
    EXPECT_EQ(S_OK, main->put_CurrentWorkspace(path.get()));
    BString current;
    EXPECT_EQ(S_OK, second->get_CurrentWorkspace(current.put()));
    EXPECT_EQ(L"", current.view());
    // Pushing twice and popping twice must all succeed, although there is no current workspace to
    // save, and the path must still be empty afterwards.
    EXPECT_EQ(S_OK, impl->PushCurrentWorkspace());
    EXPECT_EQ(S_OK, impl->PushCurrentWorkspace());
    EXPECT_EQ(S_OK, impl->PopCurrentWorkspace());
    EXPECT_EQ(S_OK, impl->PopCurrentWorkspace());
    EXPECT_EQ(S_OK, main->get_CurrentWorkspace(current.put()));
    EXPECT_EQ(L"", current.view());
    EXPECT_EQ(E_POINTER, main->get_CurrentWorkspace(nullptr));

    // The fallback workspaces keep any text; an empty one counts as unset.
    VARIANT_BOOL has = VARIANT_TRUE;
    EXPECT_EQ(S_OK, impl->HasFallbackWorkspaceA(&has));
    EXPECT_EQ(VARIANT_FALSE, has);
    EXPECT_EQ(S_OK, impl->put_FallbackWorkspaceA(path.get()));
    EXPECT_EQ(S_OK, impl->HasFallbackWorkspaceA(&has));
    EXPECT_EQ(VARIANT_TRUE, has);
    EXPECT_EQ(S_OK, impl->put_FallbackWorkspaceB(path.get()));
    // A null text is accepted and reads back as an empty string. The variable c starts as "x" so
    // that the empty result shows it was written.
    EXPECT_EQ(S_OK, impl->put_FallbackWorkspaceC(nullptr));
    BString b, c(L"x");
    EXPECT_EQ(S_OK, impl->get_FallbackWorkspaceB(b.put()));
    EXPECT_EQ(S_OK, impl->get_FallbackWorkspaceC(c.put()));
    EXPECT_EQ(path.view(), b.view());
    EXPECT_EQ(L"", c.view());
}

TEST_F(DEUtilitiesTest, OptionsStartAtTheirDefaultsAndKeepTheValueGiven)
{
    auto impl = Impl();
    // The five variables have no starting value, so the reads below use ASSERT: a failed getter
    // ends the test before an unset variable is compared.
    VARIANT_BOOL a, b, c, d, e;
    ASSERT_EQ(S_OK, impl->get_OptionA(&a));
    ASSERT_EQ(S_OK, impl->get_OptionB(&b));
    ASSERT_EQ(S_OK, impl->get_OptionC(&c));
    ASSERT_EQ(S_OK, impl->get_OptionD(&d));
    ASSERT_EQ(S_OK, impl->get_OptionE(&e));
    // Gathering the values in arrays checks them in one comparison, which reads A to E from left
    // to right: C and E start true, the others false.
    EXPECT_EQ((std::array<VARIANT_BOOL, 5>{VARIANT_FALSE, VARIANT_FALSE, VARIANT_TRUE, VARIANT_FALSE, VARIANT_TRUE}),
              (std::array<VARIANT_BOOL, 5>{a, b, c, d, e}));
    // The 16-bit value is stored as given, not made -1 or 0.
    EXPECT_EQ(S_OK, impl->put_OptionA(5));
    EXPECT_EQ(S_OK, impl->put_OptionB(-7));
    EXPECT_EQ(S_OK, impl->put_OptionC(0));
    EXPECT_EQ(S_OK, impl->put_OptionD(1));
    // These statuses are not checked because the comparison below covers them: a getter that wrote
    // nothing would leave the default, which differs from the value put for each of the four.
    impl->get_OptionA(&a);
    impl->get_OptionB(&b);
    impl->get_OptionC(&c);
    impl->get_OptionD(&d);
    EXPECT_EQ((std::array<VARIANT_BOOL, 4>{5, -7, 0, 1}), (std::array<VARIANT_BOOL, 4>{a, b, c, d}));
    EXPECT_EQ(E_POINTER, impl->get_OptionD(nullptr));
}

// An object that answers the data element cache's interface, or not.
class CacheObject final : public Unknown {
public:
    // A null outer object means the double is not aggregated and answers for its own identity.
    explicit CacheObject(bool answers) : Unknown(nullptr), answers_(answers) {}
    HRESULT InternalQueryInterface(REFIID riid, void** ppv) override
    {
        RETURN_IF_NULL_OUT(ppv);
        // The refusing variant skips this branch and falls through to the base class, which lets
        // one class play both the right and the wrong kind of held object.
        if (answers_ && riid == IID_DataElementCache) {
            *ppv = static_cast<IKAVOInternalUnknown*>(this);
            // A pointer handed out by a query carries a reference of its own, which the caller
            // gives back.
            AddRef();
            return S_OK;
        }
        return Unknown::InternalQueryInterface(riid, ppv);
    }

private:
    ~CacheObject() override = default;
    bool answers_;
};

TEST_F(DEUtilitiesTest, HeldObjectsAnswerThroughTheirOwnLookup)
{
    auto impl = Impl();
    IUnknown* out = reinterpret_cast<IUnknown*>(impl.get());
    // With nothing held the getter answers S_FALSE and null, which keeps "none" apart from the
    // E_NOINTERFACE of an unsuitable object further down.
    EXPECT_EQ(S_FALSE, impl->get_DataElementCache(&out));
    EXPECT_EQ(nullptr, out);

    auto answering = ComPtr<IUnknown>::attach(new CacheObject(true));
    auto silent = ComPtr<IUnknown>::attach(new CacheObject(false));
    EXPECT_EQ(S_OK, impl->putref_DataElementCache(answering.get()));
    // Putting the object that is already held is a case of its own: the old reference must not be
    // dropped in a way that destroys the object before it is taken again.
    EXPECT_EQ(S_OK, impl->putref_DataElementCache(answering.get()));
    ComPtr<IUnknown> cache;
    EXPECT_EQ(S_OK, impl->get_DataElementCache(cache.put()));
    // The getter answers the cache's interface pointer, so the two are compared through IUnknown.
    EXPECT_EQ(answering, QueryAs<IUnknown>(cache.get()));
    // The setter takes an object of the wrong kind without complaint. The interface is looked up
    // when the value is read, so the failure shows there.
    EXPECT_EQ(S_OK, impl->putref_DataElementCache(silent.get()));
    EXPECT_EQ(E_NOINTERFACE, impl->get_DataElementCache(cache.put()));
    EXPECT_FALSE(cache);

    // A held spatial reference that does not answer as one gives none, S_OK.
    EXPECT_EQ(S_OK, impl->putref_SpatialReference(reinterpret_cast<ISpatialReference*>(silent.get())));
    // Non-null to begin with, so that the null below is known to come from the getter.
    ISpatialReference* reference = reinterpret_cast<ISpatialReference*>(impl.get());
    EXPECT_EQ(S_OK, impl->get_SpatialReference(&reference));
    EXPECT_EQ(nullptr, reference);
    EXPECT_EQ(E_POINTER, impl->get_SpatialReference(nullptr));
    EXPECT_EQ(S_OK, impl->putref_SpatialReference(nullptr));
    EXPECT_EQ(S_OK, impl->putref_DataElementCache(nullptr));
}

// The copy runs from the argument into the held set. The held set starts with Other = 7 and the
// given one has StageVersion = 8, so the held set ends with two properties and keeps its own.
TEST_F(DEUtilitiesTest, CopyHeldPropertySetAddsTheGivenPropertiesToTheHeldOnes)
{
    auto impl = Impl();
    // This is a plain pointer to a set that the object owns, so it must not outlive impl.
    IPropertySet* held = Object(impl.get())->operationProperties();
    ASSERT_NE(nullptr, held);
    ComPtr<IPropertySet> given;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_PropertySet, given));
    BString stage(L"StageVersion"), other(L"Other");
    const Variant seven = Variant::FromI4(7), eight = Variant::FromI4(8);
    ASSERT_EQ(S_OK, held->SetProperty(other.get(), seven.get()));
    ASSERT_EQ(S_OK, given->SetProperty(stage.get(), eight.get()));
    EXPECT_EQ(S_OK, impl->CopyHeldPropertySet(given.get()));
    // Null means there is nothing to add. It succeeds, and the count of 2 below shows that the
    // held properties survive it.
    EXPECT_EQ(S_OK, impl->CopyHeldPropertySet(nullptr));
    LONG count = 0;
    held->get_Count(&count);
    EXPECT_EQ(2, count);
    Variant read;
    // The type is checked along with the number, so a copy that turned the integer into another
    // kind of value would be noticed.
    held->GetProperty(stage.get(), read.put());
    EXPECT_EQ(VT_I4, read.get().vt);
    EXPECT_EQ(8, read.get().lVal);
}

// The host's bridge: slot 12 answers a value and a failure; slot 25 is
// counted.
class HostBridge final : public Unknown, public IGPUtilitiesUIDefaults {
    KAVO_INTERFACES(HostBridge, IGPUtilitiesUI)

public:
    // Counting constructions is how the test tells a bridge that was kept from one that was made
    // again.
    HostBridge() : Unknown(nullptr) { ++made; }
    // It hands the argument back and fails in the same call. That lets the test show that the
    // result gets through to the caller while the failing status does not.
    HRESULT UIRequestViaDEUtilities(IUnknown* argument, IUnknown** result) override
    {
        ++requests;
        if (result && argument) {
            // The returned pointer is a new reference for the caller, separate from the one the
            // argument came with.
            argument->AddRef();
            *result = argument;
        }
        return E_FAIL;
    }
    HRESULT ClearMemoryWorkspaces(LONG) override
    {
        ++clears;
        return S_OK;
    }
    // The class factory calls this for each creation. The local pointer holds the first reference
    // and the query adds the caller's, so a bridge that does not answer the requested interface is
    // destroyed on return.
    static HRESULT Create(IUnknown*, REFIID riid, void** ppv)
    {
        auto bridge = ComPtr<IGPUtilitiesUI>::attach(new HostBridge());
        return bridge->QueryInterface(riid, ppv);
    }
    // The counters belong to the class, since the test does not get hold of the bridge object
    // itself. They must be set back to zero before they are used.
    static inline int made = 0, requests = 0, clears = 0;

private:
    ~HostBridge() override = default;
};

TEST_F(DEUtilitiesTest, UIRequestRelaysToTheBridgeMadeOnceAndNeverRetriesAFailedOne)
{
    {
        // While this scope lasts, creating the bridge class fails, as on a host that offers no
        // bridge.
        ScopedClass none(CLSID_HostUIObject, ScopedClass::Refusing());
        auto main = QueryAs<IDEUtilities>(Fresh().get());
        IUnknown* result = reinterpret_cast<IUnknown*>(main.get());
        // A missing bridge is no error for the caller: the request succeeds and the result is
        // null.
        EXPECT_EQ(S_OK, main->UIRequest(nullptr, &result));
        EXPECT_EQ(nullptr, result);
        EXPECT_EQ(E_POINTER, main->UIRequest(nullptr, nullptr));
    }
    HostBridge::made = HostBridge::requests = HostBridge::clears = 0;
    IClassFactory* bridgeFactory = nullptr;
    ASSERT_EQ(S_OK, CreateFunctionClassFactory(&HostBridge::Create, &bridgeFactory));
    ScopedClass bridge(CLSID_HostUIObject, bridgeFactory);
    {
        // The object that failed once does not ask again.
        auto main = QueryAs<IDEUtilities>(Impl().get());
        ComPtr<IUnknown> result;
        EXPECT_EQ(S_OK, main->UIRequest(main.get(), result.put()));
        EXPECT_FALSE(result);
        EXPECT_EQ(0, HostBridge::made);
    }
    // A new object has no failed attempt behind it, so this one does ask for the bridge.
    auto impl = Fresh();
    auto main = QueryAs<IDEUtilities>(impl.get());
    ComPtr<IUnknown> result;
    EXPECT_EQ(S_OK, main->UIRequest(main.get(), result.put())) << "the bridge's failure is the host's business";
    EXPECT_EQ(static_cast<IUnknown*>(main.get()), result.get());
    // The result still holds a reference to the utilities object from the first request. It is
    // dropped here so that the second request starts from null.
    result.reset();
    EXPECT_EQ(S_OK, main->UIRequest(nullptr, result.put()));
    EXPECT_EQ(1, HostBridge::made);
    // Two requests against one construction show that the bridge is kept between calls.
    EXPECT_EQ(2, HostBridge::requests);
    // A full reset tells the bridge and lets it go; the next request makes
    // it again.
    EXPECT_EQ(S_OK, impl->ResetCaches(0));
    EXPECT_EQ(1, HostBridge::clears);
    EXPECT_EQ(S_OK, main->UIRequest(nullptr, result.put()));
    EXPECT_EQ(2, HostBridge::made);
}

// A folder tree for the settings: the application data folder with a
// hidden and a visible "desktop" folder, locators and own toolboxes; the
// common folder; the installation with its toolboxes; the data folder.
class FolderTree {
public:
    // The process identifier in the name keeps test programs that run side by side out of each
    // other's folders.
    FolderTree() : root_(fs::temp_directory_path() / ("de-folders-" + std::to_string(::getpid())))
    {
        for (const char* folder : {"app/.desktop9/Zentory", "app/Desktop10/Zentory", "app/Locators",
                                   "app/Resources/Vorlane/My Toolboxes", "common/Zentory",
                                   "install/Resources/Vorlane/Toolboxes", "mestrel", "mine"})
            fs::create_directories(root_ / folder);
    }
    ~FolderTree() { fs::remove_all(root_); }
    // The path is put together without checking that it exists, so a part that was not created,
    // such as "gone", serves as a missing folder.
    std::wstring operator()(const char* part) const { return (root_ / part).wstring(); }

private:
    fs::path root_;
};

TEST_F(DEUtilitiesTest, FindsItsFoldersUnderTheProductFolders)
{
    FolderTree tree;
    WriteFolder(L"ApplicationData", tree("app"));
    WriteFolder(L"CommonApplicationData", tree("common"));
    WriteFolder(L"AppsInstall", tree("install"));
    WriteFolder(L"MestrelData", tree("mestrel"));
    // The folders are read while the object is built, so the values must be written before this
    // call.
    auto impl = Fresh();
    const DEUtilities::Folders& folders = Object(impl.get())->folders();
    // Both desktop folders contain a Zentory folder. The one under the visible Desktop10 must win
    // over the one under .desktop9.
    EXPECT_EQ(tree("app/Desktop10/Zentory"), folders.catalogSettings);
    EXPECT_EQ(tree("app/Locators"), folders.locators);
    EXPECT_EQ(tree("app/Resources/Vorlane/My Toolboxes"), folders.toolbox);
    EXPECT_EQ(tree("common/Zentory"), folders.commonCatalog);
    EXPECT_EQ(tree("install"), folders.install);
    EXPECT_EQ(tree("install/Resources/Vorlane/Toolboxes"), folders.systemToolboxes);
    EXPECT_EQ(tree("mestrel"), folders.mestrelData);

    // A folder that does not exist is left empty; the installation falls
    // back to the library's own folder.
    WriteFolder(L"CommonApplicationData", tree("gone"));
    WriteFolder(L"AppsInstall", tree("gone"));
    // An object still held by a client stays the thread's object, so the reference has to go
    // before a new one can be built from the changed folders.
    impl.reset();
    impl = Fresh();
    EXPECT_EQ(L"", Object(impl.get())->folders().commonCatalog);
    // The place of the library's own folder depends on where the tests run, so the test can merely
    // say that it is not the earlier installation.
    EXPECT_NE(tree("install"), Object(impl.get())->folders().install);
}

// One case pairs a toolbox value with a caching value. The two are independent of each other, and
// sharing rows saves building more objects.
struct SettingRow {
    const char* what;
    DWORD toolboxType;
    std::wstring toolboxText; // written with its units as they stand
    DWORD toolboxBytesCut;    // bytes left off the end
    // False leaves the caching value unwritten, which tests the defaults of an absent setting.
    bool writeDisable;
    DWORD disableType;
    DWORD disable;
    // Tells whether the value passes the checks on type and length. An empty REG_SZ passes them
    // and still ends at the default folder.
    bool toolboxFromSetting;
    bool cachingEnabled, clearOnRequest;
    LONG workspaceMapLimit;
};

TEST_F(DEUtilitiesTest, ReadsTheToolboxFolderAndTheCachingSettingByTypeAndLength)
{
    FolderTree tree;
    const std::wstring mine = tree("mine");
    // The terminating zero is part of the string's size here, so the byte count computed from it
    // includes the terminator, as the registry expects.
    const std::wstring terminated = mine + L'\0';
    // The caching number counts only as a REG_DWORD. 1 turns caching off, 5 turns off clearing on
    // request, 6 sets the workspace map limit to 0, and 0, 2, 3 and 4 leave the defaults of true,
    // true and 3. The 1 written as REG_SZ is ignored.
    const SettingRow rows[] = {
        {"REG_SZ", REG_SZ, terminated, 0, true, REG_DWORD, 1, true, false, true, 3},
        {"REG_EXPAND_SZ, not expanded", REG_EXPAND_SZ, terminated, 0, true, REG_DWORD, 5, true, true, false, 3},
        {"REG_MULTI_SZ, first string", REG_MULTI_SZ, mine + L'\0' + L"b" + L'\0' + L'\0', 0, true, REG_DWORD, 6,
         true, true, true, 0},
        {"empty REG_SZ", REG_SZ, L"", 0, true, REG_DWORD, 2, true, true, true, 3},
        {"not terminated", REG_SZ, mine, 0, true, REG_DWORD, 3, false, true, true, 3},
        {"odd length", REG_SZ, terminated, 1, true, REG_DWORD, 4, false, true, true, 3},
        {"list ending in one zero", REG_MULTI_SZ, terminated, 0, true, REG_DWORD, 0, false, true, true, 3},
        {"empty list", REG_MULTI_SZ, L"", 0, true, REG_DWORD, 1, false, false, true, 3},
        {"REG_DWORD folder, text switch", REG_DWORD, L"ab", 0, true, REG_SZ, 1, false, true, true, 3},
        {"too long for its buffer", REG_SZ, std::wstring(300, L'x') + L'\0', 0, false, 0, 0, false, true, true, 3},
    };
    for (const SettingRow& row : rows) {
        SCOPED_TRACE(row.what);
        // Removing the whole key keeps a value of the previous row from leaking into this one,
        // above all where a row writes no caching value.
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
        // Cutting one byte leaves a length that is not a whole number of characters, which is how
        // the odd-length row is made.
        WriteSetting(L"My Toolboxes Folder", row.toolboxType, row.toolboxText.data(),
                     static_cast<DWORD>(row.toolboxText.size() * sizeof(wchar_t)) - row.toolboxBytesCut);
        if (row.writeDisable)
            WriteSetting(L"DisableGPCaching", row.disableType, &row.disable, sizeof(row.disable));
        // The fallback toolbox folder lies below this folder, so rows whose setting is refused
        // need it in place.
        WriteFolder(L"ApplicationData", tree("app"));
        auto impl = Fresh();
        DEUtilities* object = Object(impl.get());
        // A refused value and an accepted but empty one both lead to the toolboxes under the
        // application data folder. Otherwise the folder is the text up to its first zero, so the
        // list row gives its first string.
        const std::wstring expected = !row.toolboxFromSetting             ? tree("app/Resources/Vorlane/My Toolboxes")
                                      : row.toolboxText.empty()           ? tree("app/Resources/Vorlane/My Toolboxes")
                                                                          : mine;
        EXPECT_EQ(expected, object->folders().toolbox);
        const DEUtilities::CacheState state = object->State();
        EXPECT_EQ(row.cachingEnabled, state.cachingEnabled);
        EXPECT_EQ(row.clearOnRequest, state.clearOnRequest);
        EXPECT_EQ(row.workspaceMapLimit, state.workspaceMapLimit);
    }
    // A folder the setting names stays even when it does not exist.
    const std::wstring gone = tree("gone") + L'\0';
    WriteSetting(L"My Toolboxes Folder", REG_SZ, gone.data(), static_cast<DWORD>(gone.size() * sizeof(wchar_t)));
    // This differs from the default folders, which are left empty when they are missing: a path
    // named by the setting is taken without a look at the disk.
    EXPECT_EQ(tree("gone"), Object(Fresh().get())->folders().toolbox);
}

TEST_F(DEUtilitiesTest, SwitchingToMainThreadOnlyClearsOnceAndLiftsBothLimits)
{
    // The value 6 starts the workspace map limit at 0, as the table above shows, so the -1 seen
    // later must come from the switch.
    WriteSettingDword(L"DisableGPCaching", 6);
    auto impl = Fresh();
    DEUtilities* object = Object(impl.get());
    // One recorded path name serves as a marker: the count falls to 0 when the caches are cleared
    // and stays at 1 when they are not.
    object->RecordPathNames(L"a", nullptr);
    EXPECT_EQ(S_OK, impl->put_RunGPOnlyInMainThread(1)) << "only -1 is true";
    EXPECT_EQ(1u, object->State().pathNames) << "the flag did not change, nothing was cleared";
    // The limits go to -1 even though this call left the flag as it was, so lifting them does not
    // depend on a change of the flag.
    EXPECT_EQ(-1, object->State().datasetCacheLimit);
    EXPECT_EQ(-1, object->State().workspaceMapLimit);
    EXPECT_FALSE(object->State().runOnlyInMainThread);

    // This call changes the flag from false to true, and that change is what empties the caches.
    EXPECT_EQ(S_OK, impl->put_RunGPOnlyInMainThread(VARIANT_TRUE));
    EXPECT_EQ(0u, object->State().pathNames);
    EXPECT_TRUE(object->State().runOnlyInMainThread);
    object->RecordPathNames(L"a", nullptr);
    // The flag is already true, so the path name recorded just before must survive.
    EXPECT_EQ(S_OK, impl->put_RunGPOnlyInMainThread(VARIANT_TRUE));
    EXPECT_EQ(1u, object->State().pathNames);
    EXPECT_EQ(S_OK, impl->put_RunGPOnlyInMainThread(VARIANT_FALSE));
    EXPECT_EQ(-1, object->State().workspaceMapLimit) << "the limits stay lifted";
}

TEST_F(DEUtilitiesTest, SchemaLockRefreshKeepsTheWorkspacesThatKeepTheirLocksAndReadsTheSettingOnce)
{
    // Written before the object is built, so that its first refresh finds 1.
    WriteSettingDword(L"BlockSkipZORSchemaLockCheck", 1);
    auto impl = Fresh();
    DEUtilities* object = Object(impl.get());
    // The two workspaces share the type code 1 and differ just in answering the schema-lock
    // interface, so that interface alone decides which one stays.
    auto keeping = NewWorkspaceDouble(1, true);
    auto plain = NewWorkspaceDouble(1, false);
    BString a(L"/d/a.gdb"), b(L"/d/b.gdb");
    ASSERT_EQ(S_OK, impl->AddDatasetToCache(a.get(), keeping.get()));
    ASSERT_EQ(S_OK, impl->AddDatasetToCache(b.get(), plain.get()));
    object->AddToOpenedDatasetCache(L"/d/b.gdb", plain.get());
    // The count is 1 although two workspaces were added before: AddDatasetToCache files a
    // workspace with the open workspaces and not with the opened datasets.
    ASSERT_EQ(1u, object->State().openedDatasets);

    EXPECT_EQ(S_OK, impl->RefreshBlockSkipZORSchemaLockCheck(VARIANT_TRUE));
    EXPECT_TRUE(object->State().schemaLockSetting);
    // Two workspaces were open, and the one without the schema-lock interface is gone.
    EXPECT_EQ(1u, object->State().openWorkspaces);
    EXPECT_EQ(0u, object->State().openedDatasets) << "workspaces leave the opened datasets";
    ComPtr<IUnknown> found;
    // The count alone does not say which workspace stayed, so the lookup by path confirms that it
    // is the keeping one.
    EXPECT_EQ(S_OK, impl->FindCachedDataset(a.get(), found.put()));

    // Read once per object: a changed value does not count until a new one.
    WriteSettingDword(L"BlockSkipZORSchemaLockCheck", 0);
    // The plain workspace is put back so that there are two again. If the new value 0 were in
    // force, the refresh below would not leave exactly the keeping one.
    ASSERT_EQ(S_OK, impl->AddDatasetToCache(b.get(), plain.get()));
    EXPECT_EQ(S_OK, impl->RefreshBlockSkipZORSchemaLockCheck(VARIANT_TRUE));
    EXPECT_EQ(1u, object->State().openWorkspaces);
    // With VARIANT_FALSE the keeping workspace goes as well, so the exception depends on the
    // argument too and not just on the setting.
    EXPECT_EQ(S_OK, impl->RefreshBlockSkipZORSchemaLockCheck(VARIANT_FALSE));
    EXPECT_EQ(0u, object->State().openWorkspaces);
    // The old object must be let go first, or the thread would keep it together with the setting
    // it has already read.
    impl.reset();
    EXPECT_FALSE(Object(Fresh().get())->State().schemaLockSetting);
}

} // namespace
