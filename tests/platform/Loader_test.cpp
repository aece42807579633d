/*
 * Exercises the module loader against real shared objects: the C math library, the running test
 * program and the platform library itself. Handles come from LoadLibraryW, count their loads, and
 * stop being valid after the last FreeLibrary. Failures are read through GetLastError, which is
 * kept per thread, so a check of the error code has to follow the failing call directly.
 */
#include "com/loader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Builds the string from the returned length, so a refused handle, which returns 0, gives an empty
// path.
std::wstring ModulePath(HMODULE module)
{
    wchar_t buffer[4096];
    const DWORD length = GetModuleFileNameW(module, buffer, 4096);
    return std::wstring(buffer, length);
}

TEST(Loader, MissingModulesAndBadArgumentsFail)
{
    // Clearing the code first proves that the value read below was set by the failed load and not
    // left by an earlier test.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(L"/nonexistent/libnothing.so"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibraryW(L""), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
}

TEST(Loader, UnknownHandlesAreRefused)
{
    int notAModule = 0;
    // The address of a local variable is a non-null handle that the loader never gave out.
    const auto bogus = reinterpret_cast<HMODULE>(&notAModule);
    EXPECT_FALSE(FreeLibrary(bogus));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetProcAddress(bogus, "cos"), nullptr);
    EXPECT_FALSE(DisableThreadLibraryCalls(bogus));
    EXPECT_FALSE(ThreadLibraryCallsDisabled(bogus));
    wchar_t buffer[16];
    EXPECT_EQ(GetModuleFileNameW(bogus, buffer, 16), 0u);
}

TEST(Loader, NullModuleNamesTheMainProgram)
{
    char expected[4096];
    // readlink does not terminate its result, so the string below is built from the returned
    // length.
    const ssize_t length = readlink("/proc/self/exe", expected, sizeof(expected) - 1);
    ASSERT_GT(length, 0);
    const std::wstring path = ModulePath(nullptr);
    EXPECT_EQ(path, std::wstring(expected, expected + length));

    // A short buffer gets the cut, terminated path and the error.
    wchar_t small[5];
    SetLastError(0);
    // Truncation returns the buffer size, 5, and not the 4 characters that fit before the
    // terminator. The return value alone therefore does not give the text length.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 5u);
    EXPECT_EQ(std::wstring(small), path.substr(0, 4));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(Loader, LoadsCountsAndFindsModulesByAddress)
{
    HMODULE module = LoadLibraryW(L"libm.so.6");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(LoadLibraryW(L"libm.so.6"), module) << "one module, two references";

    const auto cosine = GetProcAddressAs<double (*)(double)>(module, "cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(ModuleFromAddress(reinterpret_cast<const void*>(cosine)), module);
    EXPECT_EQ(ModuleFromAddress(reinterpret_cast<const void*>(&ModulePath)), nullptr)
        << "the test program was not loaded by the loader";
    EXPECT_EQ(GetProcAddress(module, "no_such_symbol"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    // The C library, on which libm depends, defines malloc. A plain dlsym on the handle would
    // search dependencies too and find it, so the loader has to check which module a symbol
    // belongs to.
    EXPECT_EQ(GetProcAddress(module, "malloc"), nullptr) << "only the module's own symbols";

    const std::wstring path = ModulePath(module);
    EXPECT_EQ(path.front(), L'/');
    EXPECT_NE(path.find(L"libm"), std::wstring::npos);

    EXPECT_FALSE(ThreadLibraryCallsDisabled(module));
    EXPECT_TRUE(DisableThreadLibraryCalls(module));
    EXPECT_TRUE(ThreadLibraryCallsDisabled(module));

    // The two loads above need two releases: the first leaves the handle usable, the second ends
    // it, and a third is refused.
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(ModulePath(module), path) << "still loaded once";
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_FALSE(FreeLibrary(module)) << "the handle is gone after the last release";
}

TEST(Loader, LastErrorBelongsToTheThread)
{
    SetLastError(1234);
    std::thread other([] {
        // A new thread starts at 0 although its creator has set 1234, and the 5 it stores does not
        // reach the creator.
        EXPECT_EQ(GetLastError(), 0u);
        SetLastError(5);
    });
    other.join();
    EXPECT_EQ(GetLastError(), 1234u);
}

// The library itself: its DllMain turns thread notifications off at attach.
TEST(Loader, LibraryEntryRunsAtFirstLoad)
{
    // The empty wide literal joins the narrow path macro next to it and makes the whole literal
    // wide.
    HMODULE module = LoadLibraryW(L"" VELTRAXIS_LIBRARY_PATH);
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "DllMain"), nullptr);
    // The test never calls DisableThreadLibraryCalls, so the flag can only have been set while the
    // library was loading.
    EXPECT_TRUE(ThreadLibraryCallsDisabled(module));
    EXPECT_TRUE(FreeLibrary(module));
}

} // namespace
