// The built shared library, loaded through the platform's loader as a host
// loads it.
#include "com/com.h"
#include "com/loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

// The names are looked up one at a time through the loader and also compared as a set with the
// library's symbol table, so an entry point added to or dropped from the library has to be changed
// here too. Their order does not matter.
constexpr const char* kEntryPoints[] = {
    "DllMain",         "DllGetClassObject",     "DllCanUnloadNow",        "DllRegisterServer",
    "DllUnregisterServer", "kavoDllRegisterServer", "kavoDllUnregisterServer",
};

// Loads the library before the test body and frees it afterwards. Function pointers taken from
// module_ are good for the body alone, and the ComPtr locals of a body are released before
// TearDown, while the library's code is still loaded.
class SharedLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The empty wide literal joins with the path macro into one wide literal, which works
        // because the macro is itself a string literal.
        module_ = LoadLibraryW(L"" VELTRAXIS_LIBRARY_PATH);
        ASSERT_NE(module_, nullptr) << "cannot load " << VELTRAXIS_LIBRARY_PATH;
    }
    void TearDown() override
    {
        // TearDown also runs when the assertion in SetUp has failed, and then there is no module
        // to free.
        if (module_) {
            EXPECT_EQ(FreeLibrary(module_), TRUE);
        }
    }

    HMODULE module_ = nullptr;
};

TEST_F(SharedLibraryTest, ExportsEveryEntryPoint)
{
    for (const char* name : kEntryPoints)
        EXPECT_NE(GetProcAddress(module_, name), nullptr) << name;
    // This is the mangled name of the function kavo::LibraryClassTable(), a C++ internal that must
    // stay hidden from the loader.
    EXPECT_EQ(GetProcAddress(module_, "_ZN4kavo17LibraryClassTableEv"), nullptr);
}

TEST_F(SharedLibraryTest, ReportsItsPathAndTurnsOffThreadCalls)
{
    wchar_t path[4096] = {};
    const DWORD length = GetModuleFileNameW(module_, path, 4096);
    EXPECT_GT(length, 0u);
    // The returned length leaves out the terminating null; counting it would make the two strings
    // differ.
    EXPECT_EQ(std::wstring(path, length), std::wstring(L"" VELTRAXIS_LIBRARY_PATH));
    EXPECT_TRUE(ThreadLibraryCallsDisabled(module_));
}

TEST_F(SharedLibraryTest, EntryPointsAnswer)
{
    auto getClassObject = GetProcAddressAs<DllGetClassObjectFn>(module_, "DllGetClassObject");
    auto canUnloadNow = GetProcAddressAs<DllCanUnloadNowFn>(module_, "DllCanUnloadNow");
    auto registerServer = GetProcAddressAs<HRESULT (*)()>(module_, "DllRegisterServer");
    auto unregisterServer = GetProcAddressAs<HRESULT (*)()>(module_, "DllUnregisterServer");
    auto selfRegister = GetProcAddressAs<HRESULT (*)()>(module_, "kavoDllRegisterServer");
    auto selfUnregister = GetProcAddressAs<HRESULT (*)()>(module_, "kavoDllUnregisterServer");
    // A missing entry point must end the test here, since the calls below would go through a null
    // pointer.
    ASSERT_TRUE(getClassObject && canUnloadNow && registerServer && unregisterServer && selfRegister &&
                selfUnregister);

    // Pointing out at itself gives a non-null marker. An unknown class leaves the marker alone,
    // unlike a known class asked for a wrong interface, which sets the pointer to null.
    void* out = &out;
    EXPECT_EQ(getClassObject(GUID_NULL, IClassFactory::iid, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, &out);
    EXPECT_EQ(canUnloadNow(), S_OK);
    EXPECT_EQ(registerServer(), S_OK);
    EXPECT_EQ(unregisterServer(), S_OK);
    EXPECT_EQ(selfRegister(), S_OK);
    EXPECT_EQ(selfUnregister(), S_OK);
}

// The library's own table behind the class-object entry point: a class's
// factory for the factory interfaces only, a singleton class's factory also
// as ISingleton.
TEST_F(SharedLibraryTest, ClassObjectsOfTheLibrarysClasses)
{
    constexpr CLSID kBoolean = MakeGuid("{66E9D559-5E0E-45B4-ADA8-D7C207BA6B49}");
    constexpr CLSID kDataTypeFactory = MakeGuid("{E41CFD44-5741-4F2B-8ACE-1A49E146D329}");
    auto getClassObject = GetProcAddressAs<DllGetClassObjectFn>(module_, "DllGetClassObject");
    auto canUnloadNow = GetProcAddressAs<DllCanUnloadNowFn>(module_, "DllCanUnloadNow");
    ASSERT_TRUE(getClassObject && canUnloadNow);

    ComPtr<IClassFactory> factory;
    ASSERT_EQ(getClassObject(kBoolean, IClassFactory::iid, factory.put_void()), S_OK);
    ComPtr<IClassID> object;
    ASSERT_EQ(factory->CreateInstance(nullptr, IClassID::iid, object.put_void()), S_OK);
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(object->GetCLSID(&clsid), S_OK);
    EXPECT_EQ(clsid, kBoolean);
    // The live object keeps the library in use. Once it is released the answer is S_OK although
    // factory is still held, so a held factory does not block unloading.
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    object.reset();
    EXPECT_EQ(canUnloadNow(), S_OK);

    void* out = &out;
    // IClassID is answered by the objects the factory creates, not by the factory itself.
    EXPECT_EQ(getClassObject(kBoolean, IClassID::iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    out = &out;
    EXPECT_EQ(getClassObject(kBoolean, ISingleton::iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    ComPtr<ISingleton> singleton;
    EXPECT_EQ(getClassObject(kDataTypeFactory, ISingleton::iid, singleton.put_void()), S_OK);
    EXPECT_TRUE(singleton);
}

// After self-registration the platform finds the library's classes through
// the registry alone, and an object names its versioned registered name.
TEST_F(SharedLibraryTest, RegisteredClassesAreFoundThroughTheRegistry)
{
    constexpr CLSID kBoolean = MakeGuid("{66E9D559-5E0E-45B4-ADA8-D7C207BA6B49}");
    auto selfRegister = GetProcAddressAs<HRESULT (*)()>(module_, "kavoDllRegisterServer");
    auto selfUnregister = GetProcAddressAs<HRESULT (*)()>(module_, "kavoDllUnregisterServer");
    ASSERT_TRUE(selfRegister && selfUnregister);
    ASSERT_EQ(selfRegister(), S_OK);

    ComPtr<IClassID> classId;
    ASSERT_EQ(CoCreateInstance(kBoolean, nullptr, CLSCTX_INPROC_SERVER, IClassID::iid, classId.put_void()),
              S_OK);
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(classId->GetCLSID(&clsid), S_OK);
    EXPECT_EQ(clsid, kBoolean);
    BSTR progId = nullptr;
    ASSERT_EQ(classId->GetProgID(&progId), S_OK);
    EXPECT_EQ(std::wstring(progId), L"kavoGeoprocessing.GPBoolean.1");
    SysFreeString(progId);
    classId.reset();

    EXPECT_EQ(selfUnregister(), S_OK);
    ComPtr<IUnknown> gone;
    // The same call succeeded while the classes were registered, so this failure shows that
    // unregistering really took the entry away.
    EXPECT_EQ(CoCreateInstance(kBoolean, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid, gone.put_void()),
              REGDB_E_CLASSNOTREG);
}

// The strong global symbols of the library are exactly its entry points and
// the members of the autocomplete scope guard class.
TEST(SharedLibraryExportsTest, OnlyThePublishedNamesAreDefined)
{
    // The symbol table is read from the file, without loading the library. The quotes keep a path
    // with spaces in one argument, and --defined-only drops the symbols the library merely
    // imports.
    const std::string command = std::string("nm -D --defined-only '") + VELTRAXIS_LIBRARY_PATH + "'";
    // With pclose as the deleter the pipe is closed on every way out of the test.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::set<std::string> cNames;
    std::set<std::string> others;
    char line[8192];
    while (fgets(line, sizeof line, pipe.get())) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (!(fields >> address >> type >> name))
            continue;
        if (type == "W" || type == "V" || type == "u" || type == "w" || type == "v")
            continue; // weak template instances are left to the export list
        // Searching backwards from position 0 is a prefix test. DllMain goes to cNames, a name
        // starting with _ZN4kavo goes to others, and one starting with _ZN21GPAutocompleteContext
        // is accepted and kept in neither set.
        if (name.rfind("_Z", 0) != 0)
            cNames.insert(name);
        else if (name.rfind("_ZN21GPAutocompleteContext", 0) != 0)
            others.insert(name);
    }
    // Equality catches missing names as well as extra ones, and it also fails when nm prints
    // nothing.
    EXPECT_EQ(cNames, std::set<std::string>(std::begin(kEntryPoints), std::end(kEntryPoints)));
    // The message is evaluated only on failure, so begin() is not dereferenced on an empty set.
    EXPECT_TRUE(others.empty()) << *others.begin();
}

} // namespace
