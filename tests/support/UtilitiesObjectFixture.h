// What the tests of the utilities object share: a fresh utilities class per
// test over a recording double of the data element utilities, the per-user
// settings key written for a test, and the release of a thread's objects.
#pragma once

#include "com/com_ptr.h"
#include "com/registry.h"
#include "support/ScopedClass.h"
#include "utilities/core/GPUtilities.h"
#include "veltraxis/IDEUtilities.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <vector>

namespace kavo::testing {

// What the data element utilities double was told, on every thread, and
// what it answers about its fallback workspace.
struct DataElementCalls {
    std::vector<VARIANT_BOOL> runOnlyInMainThread;
    std::vector<ULONG> resetLevels;
    int pathCacheClears = 0;
    VARIANT_BOOL hasFallback = VARIANT_FALSE;
};
DataElementCalls& RecordedDataElementCalls();
// How many data element utilities doubles are alive.
int LiveDataElementDoubles();
// The double's class object, a per-thread singleton factory.
IClassFactory* NewDataElementDoubleFactory();

// The per-user settings key, empty for the scope and removed afterwards.
class ScopedUtilitiesSettings {
public:
    ScopedUtilitiesSettings();
    ~ScopedUtilitiesSettings();
    ScopedUtilitiesSettings(const ScopedUtilitiesSettings&) = delete;
    ScopedUtilitiesSettings& operator=(const ScopedUtilitiesSettings&) = delete;

    static void Set(const wchar_t* name, DWORD type, const void* data, DWORD size);
    static void SetNumber(const wchar_t* name, DWORD value) { Set(name, REG_DWORD, &value, sizeof value); }
};

// Lets the calling thread's utilities object go, then its data element
// utilities, as a thread does before it ends.
void ReleaseThreadUtilities();

class UtilitiesObjectTest : public ::testing::Test {
protected:
    void SetUp() override;

    // The calling thread's utilities object.
    static ComPtr<GPUtilities> Object();

    ScopedUtilitiesSettings settings_;
    ScopedClass dataElements_{CLSID_DEUtilities, NewDataElementDoubleFactory()};
    std::optional<ScopedClass> utilities_;
};

} // namespace kavo::testing
