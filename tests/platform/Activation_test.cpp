/*
 * Checks how a class ID becomes an object: through a class object or creation function installed
 * in the process, through a server library named by the program, or through the server path in the
 * registry. A small reference-counted double is made by a creation function, and a global counter
 * tells how often that function made one. Most tests use the same class ID and the same
 * process-wide tables, so the fixture resets the registry and revokes that class around each test.
 * Several tests register and revoke from other threads to show that repeated creation follows such
 * changes. The rest covers program IDs and new GUIDs.
 */
#include "com/PlatformObject.h"
#include "com/com.h"
#include "com/registry.h"
#include "oxbase/OxCreateInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

namespace {

constexpr CLSID kDoubleClass = MakeGuid("{5A1D0C3E-7F2B-4C11-9E0A-3B6D8E2F4A10}");

// The protected destructor keeps callers from deleting through the interface; the object's life
// ends through Release.
struct IMarker : IUnknown {
    static constexpr IID iid = MakeGuid("{5A1D0C3E-7F2B-4C11-9E0A-3B6D8E2F4A11}");

protected:
    ~IMarker() = default;
};

// A creatable test double: counts how many were made.
std::atomic<int> g_made{0};

// Starts with one reference, which belongs to whoever called new, and deletes itself when the
// count reaches zero. The private destructor rules out stack objects and outside deletes.
class Marker final : public IMarker {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid != IUnknown::iid && riid != IMarker::iid) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = static_cast<IMarker*>(this);
        // The reference added here belongs to the caller, who has to release the returned pointer.
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        // The count is kept in a local because refs_ no longer exists once the object has deleted
        // itself.
        const ULONG count = --refs_;
        if (count == 0)
            delete this;
        return count;
    }

private:
    ~Marker() = default;
    std::atomic<ULONG> refs_{1};
};

HRESULT CreateMarker(IUnknown* outer, REFIID riid, void** ppv)
{
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // Counted before the interface is asked for, so a creation that ends in E_NOINTERFACE counts
    // as well.
    ++g_made;
    // The smart pointer takes over the first reference and the query adds one for the caller. On
    // return the first is dropped, so the marker lives on after a successful query and is
    // destroyed after a failed one.
    const ComPtr<IMarker> marker = ComPtr<IMarker>::attach(new Marker);
    return marker->QueryInterface(riid, ppv);
}

std::wstring GuidText(const GUID& g)
{
    // A GUID in braces takes 38 characters, and the terminator makes 39.
    wchar_t text[39];
    StringFromGUID2(g, text, 39);
    return text;
}

// Writes the unnamed default value of a key below HKEY_CLASSES_ROOT, creating the key if needed.
// It returns void because the ASSERT macros require that, and a failed one leaves this helper but
// not the calling test.
void SetDefault(const std::wstring& path, const std::wstring& value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the terminator: the 13 characters of "no server key" count
    // as 14 times the size of wchar_t.
    ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

class ActivationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegistryResetForTests();
        g_made = 0;
    }
    void TearDown() override
    {
        // The result is ignored, since a test may have revoked the class already or never
        // installed it.
        CoRevokePlatformClass(kDoubleClass);
        RegistryResetForTests();
    }

    static void InstallDouble()
    {
        // The local reference ends with this function; from then on the registration is what keeps
        // the factory alive.
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(CreateFunctionClassFactory(&CreateMarker, factory.put()), S_OK);
        ASSERT_EQ(CoRegisterPlatformClass(kDoubleClass, factory.get()), S_OK);
    }
};

TEST_F(ActivationTest, PlatformClassWinsOverTheRegistry)
{
    // The path leads nowhere on purpose. Asking the registry first would end in CO_E_DLLNOTFOUND,
    // so a successful creation shows that the installed class was taken.
    SetDefault(L"CLSID\\" + GuidText(kDoubleClass) + L"\\InprocServer32", L"/nonexistent/libserver.so");
    InstallDouble();
    ComPtr<IMarker> made;
    ASSERT_EQ(OxCreateInstance(kDoubleClass, made), S_OK);
    EXPECT_TRUE(made);
    EXPECT_EQ(g_made, 1);

    ASSERT_EQ(CoRevokePlatformClass(kDoubleClass), S_OK);
    // The second revocation finds nothing left and says so with S_FALSE, which is still a success
    // code.
    EXPECT_EQ(CoRevokePlatformClass(kDoubleClass), S_FALSE);
    EXPECT_EQ(OxCreateInstance(kDoubleClass, made), CO_E_DLLNOTFOUND) << "now the registry's server is tried";
    // The pointer held the first marker before the failing call, so this also checks that no old
    // object is left in it.
    EXPECT_FALSE(made);
}

TEST_F(ActivationTest, UnknownClassIsNotRegistered)
{
    // A non-null placeholder that is never dereferenced; it lets the check below see that the
    // failing call cleared the out pointer.
    IUnknown* out = reinterpret_cast<IUnknown*>(this);
    EXPECT_EQ(CoCreateInstance(kDoubleClass, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid,
                               reinterpret_cast<void**>(&out)),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(out, nullptr);
    // A key for the class that names no server must give the same answer as no key at all.
    SetDefault(L"CLSID\\" + GuidText(kDoubleClass), L"no server key");
    EXPECT_EQ(CoGetClassObject(kDoubleClass, CLSCTX_ALL, nullptr, IClassFactory::iid, reinterpret_cast<void**>(&out)),
              REGDB_E_CLASSNOTREG);
}

TEST_F(ActivationTest, ContextMustIncludeTheInprocServer)
{
    InstallDouble();
    IUnknown* out = nullptr;
    // The class is installed, so the refusal comes from the context, which lacks the in-process
    // server.
    EXPECT_EQ(CoCreateInstance(kDoubleClass, nullptr, CLSCTX_LOCAL_SERVER, IUnknown::iid,
                               reinterpret_cast<void**>(&out)),
              REGDB_E_CLASSNOTREG);
    // The in-process bit is enough, even when the mask holds other bits too.
    ASSERT_EQ(CoCreateInstance(kDoubleClass, nullptr, 0x17, IUnknown::iid, reinterpret_cast<void**>(&out)), S_OK);
    out->Release();
}

TEST_F(ActivationTest, ClassObjectAndFactoryErrorsPassThrough)
{
    InstallDouble();
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(kDoubleClass, CLSCTX_INPROC_SERVER, nullptr, IClassFactory::iid, factory.put_void()),
              S_OK);
    ComPtr<IUnknown> object;
    // The marker is made but does not know this interface; its own E_NOINTERFACE has to come back
    // unchanged.
    EXPECT_EQ(factory->CreateInstance(nullptr, IClassID::iid, object.put_void()), E_NOINTERFACE);
    ComPtr<IMarker> outer;
    ASSERT_EQ(factory->CreateInstance(nullptr, IMarker::iid, outer.put_void()), S_OK);
    // IUnknown is asked for, as aggregation requires, so the refusal is the creation function's
    // own and not a complaint about the interface.
    EXPECT_EQ(CoCreateInstance(kDoubleClass, outer.get(), CLSCTX_INPROC_SERVER, IUnknown::iid, object.put_void()),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(CoCreateInstance(kDoubleClass, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid, nullptr), E_POINTER);
    EXPECT_EQ(CoRegisterPlatformClass(kDoubleClass, nullptr), E_POINTER);
}

// A class installed as a creation function and made again and again on one
// thread follows every change of its installation: a double put ahead of
// it, its revocation, a new function; on another thread too.
TEST_F(ActivationTest, FunctionClassesFollowEveryChange)
{
    ASSERT_EQ(CoRegisterPlatformFunction(kDoubleClass, &CreateMarker), S_OK);
    // Returns the result code for the caller to judge and checks each time that success and a
    // non-null pointer go together.
    const auto make = [](DWORD context = CLSCTX_INPROC_SERVER) {
        ComPtr<IMarker> made;
        const HRESULT hr = CoCreateInstance(kDoubleClass, nullptr, context, IMarker::iid, made.put_void());
        EXPECT_EQ(SUCCEEDED(hr), static_cast<bool>(made));
        return hr;
    };
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(make(), S_OK);
    EXPECT_EQ(g_made, 3);
    EXPECT_EQ(make(CLSCTX_LOCAL_SERVER), REGDB_E_CLASSNOTREG);
    ComPtr<IUnknown> outer;
    ASSERT_EQ(CoCreateInstance(kDoubleClass, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid, outer.put_void()), S_OK);
    ComPtr<IUnknown> inner;
    EXPECT_EQ(CoCreateInstance(kDoubleClass, outer.get(), CLSCTX_INPROC_SERVER, IUnknown::iid, inner.put_void()),
              CLASS_E_NOAGGREGATION);

    // A class object put in its place answers instead of the function.
    struct Refusing final : platform::PlatformObject<IClassFactory> {
        // E_ACCESSDENIED is a code that neither the creation function nor a failed lookup gives in
        // this test, so it shows that this class object answered.
        HRESULT CreateInstance(IUnknown*, REFIID, void** ppv) override
        {
            *ppv = nullptr;
            return E_ACCESSDENIED;
        }
        HRESULT LockServer(BOOL) override { return S_OK; }
    };
    const ComPtr<IClassFactory> refusing = ComPtr<IClassFactory>::attach(new Refusing);
    ASSERT_EQ(CoRegisterPlatformClass(kDoubleClass, refusing.get()), S_OK);
    EXPECT_EQ(make(), E_ACCESSDENIED);
    ASSERT_EQ(CoRevokePlatformClass(kDoubleClass), S_OK);
    // The class object replaced the function and did not merely cover it, so nothing comes back
    // into force after the revocation.
    EXPECT_EQ(make(), REGDB_E_CLASSNOTREG);

    // Registered again on another thread: this one sees it, and that one
    // sees its revocation here.
    g_made = 0;
    // The join comes before the next creation, so the registration is complete by then and the
    // outcome does not depend on timing.
    std::thread([] { ASSERT_EQ(CoRegisterPlatformFunction(kDoubleClass, &CreateMarker), S_OK); }).join();
    EXPECT_EQ(make(), S_OK);
    HRESULT there = S_OK;
    std::thread([&] { there = make(); }).join();
    EXPECT_EQ(there, S_OK);
    // One marker was made on this thread and one on the other since the counter was set to 0.
    EXPECT_EQ(g_made, 2);
    ASSERT_EQ(CoRevokePlatformClass(kDoubleClass), S_OK);
    std::thread([&] { there = make(); }).join();
    EXPECT_EQ(there, REGDB_E_CLASSNOTREG);
}

// A class object counting what it makes and whether it still lives.
struct CountingFactory final : platform::PlatformObject<IClassFactory> {
    // The flag lives in the test and must outlast the factory, because the destructor writes to
    // it. It lets a test ask whether the factory is gone without touching the factory.
    explicit CountingFactory(bool* alive) : alive_(alive) { *alive_ = true; }
    ~CountingFactory() override { *alive_ = false; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        // Counts calls on this one class object, while g_made counts markers from all of them. A
        // plain int is enough because the tests join each thread before going on.
        ++made;
        return CreateMarker(outer, riid, ppv);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
    int made = 0;

private:
    bool* alive_;
};

// A class object that one thread makes its class with again and again keeps
// answering until it is replaced or revoked, on that thread or another; a
// replaced one is let go at the thread's next creation, a revoked one at
// once by the thread that revoked it.
TEST_F(ActivationTest, ClassObjectsFollowEveryChange)
{
    bool firstAlive = false, secondAlive = false;
    auto* first = new CountingFactory(&firstAlive);
    ASSERT_EQ(CoRegisterPlatformClass(kDoubleClass, first), S_OK);
    // Gives up the test's own reference. The raw pointer stays usable for reading the count only
    // while the registration or a creating thread still holds the factory.
    first->Release();
    const auto make = [] {
        ComPtr<IMarker> made;
        return CoCreateInstance(kDoubleClass, nullptr, CLSCTX_INPROC_SERVER, IMarker::iid, made.put_void());
    };
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(make(), S_OK);
    EXPECT_EQ(3, first->made);

    auto* second = new CountingFactory(&secondAlive);
    std::thread([&] { ASSERT_EQ(CoRegisterPlatformClass(kDoubleClass, second), S_OK); }).join();
    second->Release();
    // Replacing the class on another thread does not reach what this thread holds from its last
    // creation. That is dropped by the next creation here, as the checks below show.
    EXPECT_TRUE(firstAlive) << "still this thread's last class object";
    ASSERT_EQ(make(), S_OK);
    EXPECT_EQ(1, second->made);
    // From here on the first factory must not be read through its pointer; just the flag is still
    // valid.
    EXPECT_FALSE(firstAlive);

    HRESULT there = S_OK;
    std::thread([&] { there = make(); }).join();
    EXPECT_EQ(S_OK, there);
    // One creation on this thread and one on the other both reached the new class object.
    EXPECT_EQ(2, second->made);
    ASSERT_EQ(CoRevokePlatformClass(kDoubleClass), S_OK);
    // No further creation is needed for this: the thread that revokes lets go of its class object
    // in the same call.
    EXPECT_FALSE(secondAlive);
    EXPECT_EQ(REGDB_E_CLASSNOTREG, make());
}

// A thread making several classes in turn keeps each one's class object:
// every creation reaches the class's own, and a class replaced meanwhile is
// made by its new class object, the old one let go.
TEST_F(ActivationTest, ClassesMadeInTurnEachKeepTheirClassObject)
{
    // The fixture revokes just kDoubleClass, so this test has to revoke the second class itself,
    // which it does near the end.
    constexpr CLSID kOtherClass = MakeGuid("{5A1D0C3E-7F2B-4C11-9E0A-3B6D8E2F4A12}");
    bool firstAlive = false, otherAlive = false, secondAlive = false;
    auto* first = new CountingFactory(&firstAlive);
    auto* other = new CountingFactory(&otherAlive);
    ASSERT_EQ(CoRegisterPlatformClass(kDoubleClass, first), S_OK);
    ASSERT_EQ(CoRegisterPlatformClass(kOtherClass, other), S_OK);
    first->Release();
    other->Release();
    const auto make = [](REFCLSID clsid) {
        ComPtr<IMarker> made;
        return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IMarker::iid, made.put_void());
    };
    for (int i = 0; i < 3; ++i) {
        // The two classes alternate, so holding nothing but the last class object would not be
        // enough to keep both at hand.
        ASSERT_EQ(make(kDoubleClass), S_OK);
        ASSERT_EQ(make(kOtherClass), S_OK);
    }
    EXPECT_EQ(3, first->made);
    EXPECT_EQ(3, other->made);

    auto* second = new CountingFactory(&secondAlive);
    std::thread([&] { ASSERT_EQ(CoRegisterPlatformClass(kDoubleClass, second), S_OK); }).join();
    second->Release();
    // The untouched class is made first after the other one was replaced: it must still reach its
    // own factory, whose count goes from 3 to 4.
    ASSERT_EQ(make(kOtherClass), S_OK);
    ASSERT_EQ(make(kDoubleClass), S_OK);
    EXPECT_EQ(4, other->made);
    EXPECT_EQ(1, second->made);
    EXPECT_FALSE(firstAlive);
    ASSERT_EQ(CoRevokePlatformClass(kOtherClass), S_OK);
    EXPECT_FALSE(otherAlive);
    EXPECT_EQ(REGDB_E_CLASSNOTREG, make(kOtherClass));
    // Revoking one class must leave the other one working.
    EXPECT_EQ(S_OK, make(kDoubleClass));
}

TEST_F(ActivationTest, NamedServersMustLoadAndExportTheEntryPoint)
{
    // A path that cannot be loaded and a library that loads but lacks the entry point give
    // different codes.
    EXPECT_EQ(CoRegisterInprocServer(L"/nonexistent/libserver.so"), CO_E_DLLNOTFOUND);
    EXPECT_EQ(CoRegisterInprocServer(L"libm.so.6"), CO_E_ERRORINDLL);
    // S_FALSE shows that the failed registration above left no entry behind.
    EXPECT_EQ(CoRevokeInprocServer(L"libm.so.6"), S_FALSE);
    EXPECT_EQ(CoRegisterInprocServer(nullptr), E_INVALIDARG);
}

// The library answers CLASS_E_CLASSNOTAVAILABLE for a class it does not
// have; where that answer comes back shows which server was asked.
TEST_F(ActivationTest, RegisteredServerIsLoadedAndAsked)
{
    // The empty wide literal joins with the macro's string literal and makes the whole path a wide
    // string.
    SetDefault(L"CLSID\\" + GuidText(kDoubleClass) + L"\\InprocServer32", L"" VELTRAXIS_LIBRARY_PATH);
    ComPtr<IClassFactory> factory;
    // An unregistered class would give REGDB_E_CLASSNOTREG, so this code shows that the library
    // was loaded and answered for itself.
    EXPECT_EQ(CoGetClassObject(kDoubleClass, CLSCTX_INPROC_SERVER, nullptr, IClassFactory::iid, factory.put_void()),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_FALSE(factory);
}

TEST_F(ActivationTest, NamedServerIsAskedBeforeTheRegistry)
{
    const wchar_t* const library = L"" VELTRAXIS_LIBRARY_PATH;
    ASSERT_EQ(CoRegisterInprocServer(library), S_OK);
    EXPECT_EQ(CoRegisterInprocServer(library), S_FALSE) << "named once";
    // The named server passes the unknown class on to the registry, which
    // has nothing.
    ComPtr<IClassFactory> factory;
    // The same library gave CLASS_E_CLASSNOTAVAILABLE when the registry led to it. As a named
    // server its answer is not final, and the search goes on.
    EXPECT_EQ(CoGetClassObject(kDoubleClass, CLSCTX_INPROC_SERVER, nullptr, IClassFactory::iid, factory.put_void()),
              REGDB_E_CLASSNOTREG);
    // A single revocation undoes both registrations, since the second one added nothing. It has to
    // happen here because the fixture does not revoke servers.
    EXPECT_EQ(CoRevokeInprocServer(library), S_OK);
    EXPECT_EQ(CoRevokeInprocServer(library), S_FALSE);
}

TEST_F(ActivationTest, ProgIdRoundTrip)
{
    const std::wstring clsid = GuidText(kDoubleClass);
    // Each direction has its own key: this one leads from class to name, the next from name to
    // class.
    SetDefault(L"CLSID\\" + clsid + L"\\ProgID", L"kavoGeoprocessing.Double.1");
    SetDefault(L"kavoGeoprocessing.Double.1\\CLSID", clsid);

    LPOLESTR name = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(kDoubleClass, &name), S_OK);
    EXPECT_STREQ(name, L"kavoGeoprocessing.Double.1");
    CLSID found = GUID_NULL;
    ASSERT_EQ(CLSIDFromProgID(name, &found), S_OK);
    EXPECT_EQ(found, kDoubleClass);
    // The name was allocated by ProgIDFromCLSID and belongs to the caller; it is freed after its
    // last use as input.
    CoTaskMemFree(name);

    ASSERT_EQ(CLSIDFromProgID(L"KAVOGEOPROCESSING.double.1", &found), S_OK) << "names ignore case";
    EXPECT_EQ(found, kDoubleClass);
}

TEST_F(ActivationTest, ProgIdLookupFailures)
{
    // Non-null at the start, so the null below proves that the failing call wrote it.
    LPOLESTR name = reinterpret_cast<LPOLESTR>(this);
    EXPECT_EQ(ProgIDFromCLSID(kDoubleClass, &name), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(ProgIDFromCLSID(kDoubleClass, nullptr), E_POINTER);

    // Starts as a valid identifier, so GUID_NULL afterwards shows that a failed lookup clears it.
    CLSID found = kDoubleClass;
    EXPECT_EQ(CLSIDFromProgID(L"kavoGeoprocessing.Missing", &found), CO_E_CLASSSTRING);
    EXPECT_EQ(found, GUID_NULL);
    SetDefault(L"Broken\\CLSID", L"not an identifier");
    // Text that is no identifier gives the same code as a name that does not exist.
    EXPECT_EQ(CLSIDFromProgID(L"Broken", &found), CO_E_CLASSSTRING);
    // A name that would walk into another key is refused before any lookup.
    SetDefault(L"CLSID\\" + GuidText(kDoubleClass) + L"\\CLSID", GuidText(kDoubleClass));
    // The key set above holds a valid class ID just where a plain lookup of this name would find
    // it, so the failure comes from the backslash in the name.
    EXPECT_EQ(CLSIDFromProgID((L"CLSID\\" + GuidText(kDoubleClass)).c_str(), &found), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID(nullptr, &found), E_INVALIDARG);
}

TEST(CoCreateGuid, GivesDistinctVersionFourIdentifiers)
{
    std::set<std::wstring> seen;
    for (int i = 0; i < 100; ++i) {
        GUID g{};
        ASSERT_EQ(CoCreateGuid(&g), S_OK);
        // The version number sits in the top four bits of Data3, so 0x4ABC gives 4.
        EXPECT_EQ(g.Data3 >> 12, 4);
        // The top two bits must be 1 and 0, which leaves 0x80 to 0xBF for this byte: 0xA7 & 0xC0 =
        // 0x80.
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
        seen.insert(GuidText(g));
    }
    // A set keeps equal texts once, so a single repeated identifier would bring the size below
    // 100.
    EXPECT_EQ(seen.size(), 100u);
    EXPECT_EQ(CoCreateGuid(nullptr), E_POINTER);
}

} // namespace
