/*
 * Checks what the library sets up when it loads and how its exported entry points behave. Some
 * tests call the code linked into this process, others load the library by path and go through its
 * handle. Much of the state is shared by the process, such as the class index, the module handle
 * and the loaded library, so tests skip when an earlier one has used it up, or put it back at the
 * end.
 */
#include "server/Module.h"

#include "com/bstr.h"
#include "com/loader.h"
#include "com/registry.h"
#include "elemfound/Constants.h"
#include "framework/DataTypeDescriptors.h"
#include "server/Exports.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

TEST(ModuleTest, StartupConstantsHaveTheirTexts)
{
    EXPECT_EQ(kavo::DataStoreCatalogLayerKind().view(), L"kavoDataStoreCatalogLayer");
    const auto kinds = kavo::TravelModeUnitKinds();
    EXPECT_EQ(kinds[0].view(), L"kavoNetworkTravelModeUnitsDomainTypeOther");
    EXPECT_EQ(kinds[1].view(), L"kavoNetworkTravelModeUnitsDomainTypeTime");
    EXPECT_EQ(kinds[2].view(), L"kavoNetworkTravelModeUnitsDomainTypeDistance");
    EXPECT_EQ(kavo::RouteEventKindLine().view(), L"Line");
    EXPECT_EQ(kavo::RouteEventKindPoint().view(), L"Point");
    EXPECT_EQ(kavo::RouteEventKindLine().length(), 4u);
}

TEST(ModuleTest, StartupContainersAreEmpty)
{
    EXPECT_TRUE(kavo::FileExtensionMap().empty());
    EXPECT_EQ(kavo::PairwiseWeightsFirstList().GetCount(), 0);
    EXPECT_EQ(kavo::PairwiseWeightsSecondList().GetCount(), 0);
    // Two empty lists look alike, so the addresses show that they are separate objects.
    EXPECT_NE(&kavo::PairwiseWeightsFirstList(), &kavo::PairwiseWeightsSecondList());
}

TEST(ModuleTest, EveryDataTypeDescriptorCarriesTheTypeNamespace)
{
    EXPECT_EQ(kavo::DataTypeDescriptors().size(), 85u);
    for (const kavo::DataTypeDescriptor& row : kavo::DataTypeDescriptors()) {
        EXPECT_EQ(row.xmlNamespace, DEConstants::c_kavoDataTypeNamespace);
        EXPECT_NE(row.name, nullptr);
        EXPECT_NE(row.typeClassId, nullptr);
    }
}

TEST(ModuleTest, ClassTableExistsBeforeTheIndexIsBuilt)
{
    kavo::ClassTableLookup& lookup = kavo::LibraryClassTableLookup();
    EXPECT_NE(kavo::LibraryClassTable().Rows(), nullptr);
    // The index is built once in a process, so a build count of zero can only be seen before the
    // first lookup.
    if (lookup.IsBuilt())
        GTEST_SKIP() << "an earlier test in this process built the index";
    EXPECT_EQ(lookup.BuildCount(), 0);
    // The variable holds its own address, a non-null mark that shows whether the failed call wrote
    // to it.
    void* out = &out;
    // No row has the null identifier, yet the search for it is enough to build the index.
    EXPECT_EQ(DllGetClassObject(GUID_NULL, IClassFactory::iid, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, &out);
    EXPECT_TRUE(lookup.IsBuilt());
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    // Still one after the further call: the index is not built again.
    EXPECT_EQ(lookup.BuildCount(), 1);
}

TEST(ModuleTest, PlainRegistrationEntryPointsChangeNothing)
{
    RegistryResetForTests();
    const wchar_t* keys[] = {L"CLSID", L"kavoGeoprocessing.GPBoolean", L"Component Categories"};
    EXPECT_EQ(DllRegisterServer(), S_OK);
    EXPECT_EQ(DllUnregisterServer(), S_OK);
    for (const wchar_t* path : keys) {
        HKEY key = nullptr;
        EXPECT_NE(RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key), ERROR_SUCCESS) << path;
    }
    wchar_t name[260];
    DWORD length = 260;
    // Index 0 already has no entry, so the whole root is empty, not just the three keys tried
    // above.
    EXPECT_EQ(RegEnumKeyExW(HKEY_CLASSES_ROOT, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
}

// DllMain keeps the handle it is given; without a localized module the
// resources come from the module itself, and detach frees nothing.
TEST(ModuleTest, DllMainKeepsTheModuleAsItsResourceModule)
{
    // The empty wide literal joins with the narrow path macro and makes the whole path a wide
    // string.
    HMODULE library = LoadLibraryW(L"" VELTRAXIS_LIBRARY_PATH);
    ASSERT_NE(library, nullptr);
    // The handle is shared by the process and is put back at the end for later tests.
    HMODULE before = kavo::ModuleHandle();

    EXPECT_EQ(DllMain(library, DLL_PROCESS_ATTACH, nullptr), TRUE);
    EXPECT_EQ(kavo::ModuleHandle(), library);
    EXPECT_EQ(kavo::ResourceModuleHandle(), library);
    EXPECT_TRUE(ThreadLibraryCallsDisabled(library));

    EXPECT_EQ(DllMain(library, DLL_THREAD_ATTACH, nullptr), TRUE);
    EXPECT_EQ(kavo::ModuleHandle(), library);

    EXPECT_EQ(DllMain(library, DLL_PROCESS_DETACH, nullptr), TRUE);
    // Still loaded: detach did not free the library as a resource module.
    EXPECT_NE(GetProcAddress(library, "DllGetClassObject"), nullptr);
    EXPECT_EQ(FreeLibrary(library), TRUE);

    // Put back what this process had.
    DllMain(before, DLL_PROCESS_ATTACH, nullptr);
    EXPECT_EQ(kavo::ModuleHandle(), before);
}

// A start-up step that fails (here the route event kinds' texts, for want
// of memory) fails the load with the loader's usual status and leaves the
// host running; a later load starts afresh.
TEST(ModuleTest, AFailedStartupFailsTheLoadNotTheHost)
{
    // RTLD_NOLOAD gives a handle only if the library is already loaded, and adds a reference that
    // dlclose returns. In that case a load would not run the start-up steps again, so there would
    // be no failure to see.
    if (void* loaded = dlopen(VELTRAXIS_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(loaded);
        GTEST_SKIP() << "the library is already loaded in this process";
    }
    // Clears any older error, so the status read below must come from this load.
    SetLastError(0);
    // Zero makes the very next string allocation fail; -1 below ends the failing before anything
    // else runs.
    SysAllocFailAfterForTests(0);
    HMODULE library = LoadLibraryW(L"" VELTRAXIS_LIBRARY_PATH);
    // Read at once, before another call can replace it.
    const DWORD error = GetLastError();
    SysAllocFailAfterForTests(-1);
    EXPECT_EQ(library, nullptr);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(dlopen(VELTRAXIS_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stayed loaded";

    library = LoadLibraryW(L"" VELTRAXIS_LIBRARY_PATH);
    ASSERT_NE(library, nullptr);
    auto canUnloadNow = GetProcAddressAs<DllCanUnloadNowFn>(library, "DllCanUnloadNow");
    ASSERT_NE(canUnloadNow, nullptr);
    EXPECT_EQ(canUnloadNow(), S_OK);
    EXPECT_EQ(FreeLibrary(library), TRUE);
}

} // namespace
