// The data element utilities object as the tests reach it: its class
// installed with the singleton factory (and a count of creation requests per
// thread), the settings and folder keys emptied around each test, the
// product line and revert parsing put back afterwards.
#pragma once

#include "dataelements/DEUtilities.h"
#include "support/ScopedClass.h"

#include "com/PlatformObject.h"
#include "com/com_ptr.h"
#include "oxbase/Variant.h"
#include "storefound/INames.h"
#include "storefound/IWorkspace.h"
#include "viewfound/RepositorySync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kavo::testing {

class ScopedClass;

// Counts the creation requests it passes on to the singleton factory, per
// thread identifier; refuses them on the thread it is told to.
class CountingFactory final : public IClassFactory {
public:
    CountingFactory();
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    HRESULT LockServer(BOOL) override { return S_OK; }

    // Drops the calling thread's object (ISingleton::ReleaseInstance).
    void ReleaseInstance();
    int RequestsOn(DWORD thread);
    void RefuseOn(DWORD thread) { refused_ = thread; }

private:
    ~CountingFactory();
    std::atomic<ULONG> refs_{1};
    ComPtr<IClassFactory> inner_;
    std::mutex lock_;
    std::map<DWORD, int> requests_;
    std::atomic<DWORD> refused_{0};
};

// A thread that serves as the main thread for the life of the scope, and
// lets go of its data element utilities before it ends.
class ServedMainThread {
public:
    explicit ServedMainThread(CountingFactory* factory);
    ~ServedMainThread();
    ServedMainThread(const ServedMainThread&) = delete;
    ServedMainThread& operator=(const ServedMainThread&) = delete;

private:
    std::mutex lock_;
    std::condition_variable ready_;
    RepositorySync::ServingScope* scope_ = nullptr;
    std::thread thread_;
};

class DEUtilitiesTest : public ::testing::Test {
protected:
    DEUtilitiesTest();
    ~DEUtilitiesTest() override;

    // The calling thread's object.
    static ComPtr<IDEUtilitiesImpl> Impl();
    static DEUtilities* Object(IDEUtilitiesImpl* impl) { return static_cast<DEUtilities*>(impl); }
    // A new object on this thread, built with the settings now in force.
    ComPtr<IDEUtilitiesImpl> Fresh();
    static void SetRunningInVyn(bool running);

    CountingFactory* factory_;
    std::unique_ptr<ScopedClass> installed_;
};

// Writes a value under the settings key (or the folders key).
void WriteSetting(const wchar_t* name, DWORD type, const void* data, DWORD size);
void WriteSettingDword(const wchar_t* name, DWORD value);
void WriteFolder(const wchar_t* name, const std::wstring& path);

// A workspace that answers a type code, and also the schema-lock interface
// when asked to; it counts the references others hold.
ComPtr<IWorkspace> NewWorkspaceDouble(LONG type, bool keepsSchemaLocks = false);

// A list of dataset names that hands them out in order.
ComPtr<IEnumDatasetName> DatasetNameList(std::vector<ComPtr<IDatasetName>> names);

// A new unique-identifier object holding a class identifier, as a
// factory's GetClassUID hands one out.
HRESULT NewClassUID(const GUID& clsid, IUID** uid);

// A workspace factory of a class identifier and a workspace type code that
// opens each path with the callable given; without one it opens nothing.
class FactoryOfClass final : public platform::PlatformObject<IWorkspaceFactory> {
public:
    using Opener = std::function<IWorkspace*(const std::wstring& path)>;
    explicit FactoryOfClass(GUID clsid, LONG type = 0, Opener open = {})
        : clsid_(clsid), type_(type), open_(std::move(open))
    {
    }
    HRESULT OpenFromFile(BSTR path, LONG, IWorkspace** workspace) override
    {
        *workspace = open_ ? open_(path ? std::wstring(path) : std::wstring()) : nullptr;
        return *workspace ? S_OK : E_FAIL;
    }
    HRESULT Create(BSTR, BSTR, IUnknown*, LONG, IWorkspaceName**) override { return E_NOTIMPL; }
    HRESULT IsWorkspace(BSTR, IUnknown*, VARIANT_BOOL* is) override
    {
        *is = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT GetClassUID(IUID** clsid) override { return NewClassUID(clsid_, clsid); }
    HRESULT get_WorkspaceType(LONG* type) override
    {
        *type = type_;
        return S_OK;
    }

private:
    ~FactoryOfClass() override = default;
    GUID clsid_;
    LONG type_;
    Opener open_;
};

// A workspace name of a path, a kind text, a type code, a workspace
// factory of a class identifier (none: no factory), connection properties
// (an empty set when none are given) and what opening it gives (none:
// E_NOTIMPL).
struct WorkspaceNameParts {
    using Properties = std::vector<std::pair<const wchar_t*, Variant>>;
    using Opener = std::function<IUnknown*()>;
    WorkspaceNameParts(std::wstring path, std::wstring kind, LONG type, GUID factory = GUID_NULL,
                      Properties properties = {}, Opener open = {})
        : path(std::move(path)), kind(std::move(kind)), type(type), factory(factory),
          properties(std::move(properties)), open(std::move(open))
    {
    }
    std::wstring path;
    std::wstring kind;
    LONG type;
    GUID factory;
    Properties properties;
    Opener open;
};
ComPtr<IWorkspaceName> WorkspaceNamed(WorkspaceNameParts parts);

// Classes registered in component categories for the life of the scope,
// after those registered before them, each under an identifier of its own
// (the seed's last groups, a count first).
class ScopedCategoryClasses {
public:
    explicit ScopedCategoryClasses(const GUID& seed) : seed_(seed) {}
    ~ScopedCategoryClasses();
    ScopedCategoryClasses(const ScopedCategoryClasses&) = delete;
    ScopedCategoryClasses& operator=(const ScopedCategoryClasses&) = delete;

    template <class Make>
    void Register(const CATID& category, Make make)
    {
        auto factory = ComPtr<IClassFactory>::attach(ScopedClass::Making(std::move(make)));
        Add(category, factory.get());
    }

private:
    void Add(const CATID& category, IClassFactory* factory);
    GUID seed_;
    std::vector<GUID> registered_;
};

} // namespace kavo::testing
