#include "dataelements/DEUtilitiesFixture.h"

#include "server/ClassFactory.h"
#include "support/ScopedClass.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "com/registry.h"
#include "com/sync.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/UID.h"
#include "storefound/INames.h"
#include "recordwork/FenwaCore.h"
#include "toolrunner/GeoprocessingEnvironment.h"

namespace kavo::testing {

CountingFactory::CountingFactory() : inner_(ComPtr<IClassFactory>::attach(new SingletonClassFactory<DEUtilities>())) {}

CountingFactory::~CountingFactory() = default;

// Answers only for IUnknown and IClassFactory. The singleton interface of the inner factory is not
// passed on, so instances are released through ReleaseInstance on this class.
HRESULT CountingFactory::QueryInterface(REFIID riid, void** ppv)
{
    RETURN_IF_NULL_OUT(ppv);
    *ppv = nullptr;
    if (riid != IUnknown::iid && riid != IClassFactory::iid)
        return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

ULONG CountingFactory::Release()
{
    // The count is copied first because the member no longer exists once the object has deleted
    // itself.
    const ULONG count = --refs_;
    if (count == 0)
        delete this;
    return count;
}

// The request is counted before the refusal is checked, so refused requests appear in RequestsOn
// as well. The lock covers only the counter and is free again while the inner factory creates the
// object.
HRESULT CountingFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv)
{
    const DWORD thread = GetCurrentThreadId();
    {
        std::lock_guard held(lock_);
        ++requests_[thread];
    }
    if (thread == refused_) {
        if (ppv)
            *ppv = nullptr;
        return E_OUTOFMEMORY;
    }
    return inner_->CreateInstance(outer, riid, ppv);
}

// Drops the instance of the calling thread, so it has to be called on the thread whose object
// should go. Other threads keep theirs.
void CountingFactory::ReleaseInstance()
{
    if (auto singleton = inner_.query<ISingleton>())
        singleton->ReleaseInstance();
}

// A thread that asked for nothing yields 0, and looking it up adds no entry to the map.
int CountingFactory::RequestsOn(DWORD thread)
{
    std::lock_guard held(lock_);
    const auto found = requests_.find(thread);
    return found == requests_.end() ? 0 : found->second;
}

namespace {

// Results are ignored on purpose: a key that no test has written does not exist, and that is the
// state wanted here.
void ClearKeys()
{
    RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, GeoprocessingUtil::kFoldersKey);
}

} // namespace

DEUtilitiesTest::DEUtilitiesTest() : factory_(new CountingFactory())
{
    ClearKeys();
    // The fixture's own reference, matched by the Release in the destructor. It keeps the factory
    // alive after the class registration has been removed.
    factory_->AddRef();
    installed_ = std::make_unique<ScopedClass>(CLSID_DEUtilities, factory_);
}

// The order matters: the test thread's instance goes while the factory is still installed, then
// the registration, and the fixture's reference last. The two switches at the end outlive the
// fixture, so they are set back for the next test.
DEUtilitiesTest::~DEUtilitiesTest()
{
    factory_->ReleaseInstance();
    installed_.reset();
    factory_->Release();
    ClearKeys();
    FenwaCore::SetRunningInVynForTests(true);
    GeoprocessingUtil::SetRevertParsing(false);
}

// Returns only once the new thread has taken the main role, so a test can send work to it at once.
// The scope sits on that thread's stack, and scope_ only points to it.
ServedMainThread::ServedMainThread(CountingFactory* factory)
{
    thread_ = std::thread([this, factory] {
        RepositorySync::ServingScope scope(RepositorySync::Role::Main);
        {
            std::lock_guard held(lock_);
            scope_ = &scope;
        }
        ready_.notify_all();
        scope.Serve();
        // Runs after serving has ended but still on the main thread, because the instance to drop
        // belongs to that thread.
        factory->ReleaseInstance();
    });
    std::unique_lock held(lock_);
    ready_.wait(held, [this] { return scope_ != nullptr; });
}

// Stop has to come first: it lets Serve return, and without that the join would not end. The scope
// is still alive then, since its thread stays in Serve until it is stopped.
ServedMainThread::~ServedMainThread()
{
    scope_->Stop();
    thread_.join();
}

// Returns the calling thread's object, so the same call gives different objects on different
// threads. The pointer is empty if creation fails, which is also recorded as a test failure.
ComPtr<IDEUtilitiesImpl> DEUtilitiesTest::Impl()
{
    ComPtr<IDEUtilitiesImpl> impl;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_DEUtilities, impl));
    return impl;
}

// Gives up the thread's current instance first, so the next request creates one with empty caches
// and the starting nesting depth.
ComPtr<IDEUtilitiesImpl> DEUtilitiesTest::Fresh()
{
    factory_->ReleaseInstance();
    return Impl();
}

void DEUtilitiesTest::SetRunningInVyn(bool running) { FenwaCore::SetRunningInVynForTests(running); }

// The size is in bytes. If the key cannot be opened the assertion leaves this helper only, and the
// calling test continues.
void WriteSetting(const wchar_t* name, DWORD type, const void* data, DWORD size)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &key, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size));
    RegCloseKey(key);
}

void WriteSettingDword(const wchar_t* name, DWORD value) { WriteSetting(name, REG_DWORD, &value, sizeof(value)); }

void WriteFolder(const wchar_t* name, const std::wstring& path)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, GeoprocessingUtil::kFoldersKey, 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    // The byte count includes the terminating null, as REG_SZ data should: a path of 10 characters
    // is written as 11 times the size of wchar_t.
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                            static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t))));
    RegCloseKey(key);
}

namespace {

class WorkspaceDouble final : public Unknown, public IWorkspace {
public:
    WorkspaceDouble(LONG type, bool keepsSchemaLocks) : Unknown(nullptr), type_(type), keeps_(keepsSchemaLocks) {}

    // Both base classes declare the three IUnknown methods, so they are overridden here and sent
    // to Unknown, which holds the one reference count.
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return Unknown::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return Unknown::AddRef(); }
    ULONG Release() override { return Unknown::Release(); }
    HRESULT InternalQueryInterface(REFIID riid, void** ppv) override
    {
        RETURN_IF_NULL_OUT(ppv);
        // The schema lock id is answered only when the double was made to keep such locks. The
        // pointer is the same IWorkspace one, so the id works as a yes or no marker.
        if (riid == IWorkspace::iid || (keeps_ && riid == IID_SchemaLockKeptWorkspace)) {
            *ppv = static_cast<IWorkspace*>(this);
            AddRef();
            return S_OK;
        }
        return Unknown::InternalQueryInterface(riid, ppv);
    }

    HRESULT get_WorkspaceFactory(IUnknown** factory) override
    {
        CLEAR_OUT_OR_RETURN(factory);
        return E_NOTIMPL;
    }
    HRESULT get_DatasetNames(LONG, IEnumDatasetName**) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = type_;
        return S_OK;
    }
    HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }
    HRESULT get_PathName(BSTR*) override { return E_NOTIMPL; }

private:
    ~WorkspaceDouble() override = default;
    LONG type_;
    bool keeps_;
};

} // namespace

ComPtr<IWorkspace> NewWorkspaceDouble(LONG type, bool keepsSchemaLocks)
{
    return ComPtr<IWorkspace>::attach(new WorkspaceDouble(type, keepsSchemaLocks));
}

namespace {

class NameList final : public platform::PlatformObject<IEnumDatasetName> {
public:
    explicit NameList(std::vector<ComPtr<IDatasetName>> names) : names_(std::move(names)) {}
    // The position moves only while a name is left, so two names give S_OK, S_OK and then S_FALSE
    // with a null out on every further call until Reset.
    HRESULT Next(IDatasetName** name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        return next_ < names_.size() ? names_[next_++].copy_to(name) : S_FALSE;
    }
    HRESULT Reset() override
    {
        next_ = 0;
        return S_OK;
    }

private:
    ~NameList() override = default;
    std::vector<ComPtr<IDatasetName>> names_;
    std::size_t next_ = 0;
};

} // namespace

ComPtr<IEnumDatasetName> DatasetNameList(std::vector<ComPtr<IDatasetName>> names)
{
    return ComPtr<IEnumDatasetName>::attach(new NameList(std::move(names)));
}

// The id is set through the class info interface and the same object is then returned as IUID. The
// out pointer is cleared first, so a failure at any step leaves the caller with null.
HRESULT NewClassUID(const GUID& clsid, IUID** uid)
{
    CLEAR_OUT_OR_RETURN(uid);
    ComPtr<IGPClassInfo> info;
    RETURN_IF_FAILED(CoCreateInstance(CLSID_UID, nullptr, CLSCTX_INPROC_SERVER, IGPClassInfo::iid, info.put_void()));
    RETURN_IF_FAILED(info->SetGUID(&clsid, 0));
    return QueryTo<IUID>(info, uid);
}

namespace {

class WorkspaceNameDouble final : public platform::PlatformObject<IWorkspaceName, IName> {
public:
    explicit WorkspaceNameDouble(WorkspaceNameParts parts) : parts_(std::move(parts)) {}
    HRESULT get_PathName(BSTR* path) override { return BString(parts_.path).copy_to(path); }
    HRESULT put_PathName(BSTR) override { return E_NOTIMPL; }
    HRESULT put_WorkspaceFactoryProgID(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Category(BSTR* kind) override { return BString(parts_.kind).copy_to(kind); }
    // A null class id stands for a workspace whose factory is not registered: the caller gets a
    // null pointer and REGDB_E_CLASSNOTREG. Otherwise each call makes a new factory object, whose
    // first reference goes to the caller.
    HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) override
    {
        *factory = parts_.factory == GUID_NULL ? nullptr : new FactoryOfClass(parts_.factory);
        return *factory ? S_OK : REGDB_E_CLASSNOTREG;
    }
    HRESULT get_ConnectionProperties(IPropertySet** properties) override
    {
        // A new set is built on each call, so changes a caller makes to it do not reach the stored
        // parts.
        ComPtr<IPropertySet> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_PropertySet, made));
        for (const auto& [key, value] : parts_.properties)
            made->SetProperty(BString(key).get(), value.get());
        *properties = made.detach();
        return S_OK;
    }
    HRESULT get_Type(LONG* type) override
    {
        *type = parts_.type;
        return S_OK;
    }
    HRESULT get_WorkspaceFactoryProgID(BSTR* progId) override { return BString(L"").copy_to(progId); }
    HRESULT put_Category(BSTR) override { return E_NOTIMPL; }
    HRESULT put_NameString(BSTR) override { return E_NOTIMPL; }
    HRESULT get_NameString(BSTR* text) override { return BString(L"").copy_to(text); }
    // The pointer from the callback is passed on as it is, so the callback has to supply the
    // reference the caller will release. No callback and a callback that returns null both end in
    // E_NOTIMPL.
    HRESULT Open(IUnknown** object) override
    {
        *object = parts_.open ? parts_.open() : nullptr;
        return *object ? S_OK : E_NOTIMPL;
    }

private:
    ~WorkspaceNameDouble() override = default;
    WorkspaceNameParts parts_;
};

std::wstring GuidText(const GUID& guid)
{
    // A GUID in braces takes 38 characters and a terminating null, so 40 is enough.
    OLECHAR text[40];
    StringFromGUID2(guid, text, 40);
    return text;
}

} // namespace

ComPtr<IWorkspaceName> WorkspaceNamed(WorkspaceNameParts parts)
{
    return ComPtr<IWorkspaceName>::attach(new WorkspaceNameDouble(std::move(parts)));
}

// Makes a factory findable through a component category. It needs both the registry key, which
// ties the class id to the category, and the platform registration, which ties the id to the
// factory.
void ScopedCategoryClasses::Add(const CATID& category, IClassFactory* factory)
{
    GUID registration = seed_;
    // The ids differ only in their first field, which is the number of earlier registrations plus
    // one: 1 for the first class, 2 for the second. This relies on each id being added to the list
    // at the end.
    registration.Data1 = static_cast<std::uint32_t>(registered_.size() + 1);
    const std::wstring key = L"CLSID\\" + GuidText(registration) + L"\\Implemented Categories\\" + GuidText(category);
    HKEY made = nullptr;
    EXPECT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &made, nullptr));
    RegCloseKey(made);
    EXPECT_EQ(S_OK, CoRegisterPlatformClass(registration, factory));
    registered_.push_back(registration);
}

// Undoes both halves for each id. Deleting the tree at the class id also removes the category keys
// below it.
ScopedCategoryClasses::~ScopedCategoryClasses()
{
    for (const GUID& registration : registered_) {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + GuidText(registration)).c_str());
        CoRevokePlatformClass(registration);
    }
}

} // namespace kavo::testing
