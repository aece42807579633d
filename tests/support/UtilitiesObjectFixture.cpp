/*
 * Sets up tests that run the real GPUtilities class over a double of the data element utilities.
 * The double writes what it is told into one shared record, which tests read through
 * RecordedDataElementCalls. The fixture's members register the double first, and SetUp then clears
 * the record and registers the utilities class.
 */
#include "support/UtilitiesObjectFixture.h"

#include "com/activation.h"
#include "com/debugoutput.h"
#include "oxbase/OxCreateInstance.h"
#include "server/ClassFactory.h"
#include "veltraxis/DEUtilitiesDefaults.h"

namespace kavo::testing {
namespace {

DataElementCalls g_calls;
// Goes up in the double's constructor and down in its destructor, so a nonzero value after a
// release means something still holds a double.
std::atomic<int> g_live{0};

class DataElementUtilitiesDouble final : public Unknown, public IDEUtilitiesDefaults, public IDEUtilitiesImplDefaults {
    KAVO_INTERFACES(DataElementUtilitiesDouble, IDEUtilities, IDEUtilitiesImpl)

public:
    explicit DataElementUtilitiesDouble(IUnknown* outer) : Unknown(outer) { ++g_live; }

    HRESULT put_RunGPOnlyInMainThread(VARIANT_BOOL flag) override
    {
        g_calls.runOnlyInMainThread.push_back(flag);
        return S_OK;
    }
    HRESULT ResetCaches(ULONG level) override
    {
        g_calls.resetLevels.push_back(level);
        return S_OK;
    }
    HRESULT ClearPathCache() override
    {
        ++g_calls.pathCacheClears;
        return S_OK;
    }
    HRESULT HasFallbackWorkspaceA(VARIANT_BOOL* has) override
    {
        *has = g_calls.hasFallback;
        return S_OK;
    }

private:
    ~DataElementUtilitiesDouble() override { --g_live; }
};

} // namespace

DataElementCalls& RecordedDataElementCalls() { return g_calls; }
int LiveDataElementDoubles() { return g_live; }
IClassFactory* NewDataElementDoubleFactory() { return new SingletonClassFactory<DataElementUtilitiesDouble>(); }

ScopedUtilitiesSettings::ScopedUtilitiesSettings() { RegDeleteTreeW(HKEY_CURRENT_USER, kUtilitiesSettingsKey); }
ScopedUtilitiesSettings::~ScopedUtilitiesSettings() { RegDeleteTreeW(HKEY_CURRENT_USER, kUtilitiesSettingsKey); }

void ScopedUtilitiesSettings::Set(const wchar_t* name, DWORD type, const void* data, DWORD size)
{
    HKEY key = nullptr;
    // ASSERT leaves the function on failure, so the null key is not used below. This works only
    // because Set returns void.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kUtilitiesSettingsKey, 0, nullptr, 0, KEY_WRITE,
                                             nullptr, &key, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size));
    RegCloseKey(key);
}

void ReleaseThreadUtilities()
{
    for (const CLSID* clsid : {&CLSID_GPUtilities, &CLSID_DEUtilities}) {
        ComPtr<ISingleton> singleton;
        if (SUCCEEDED(CoGetClassObject(*clsid, CLSCTX_INPROC_SERVER, nullptr, ISingleton::iid, singleton.put_void())))
            singleton->ReleaseInstance();
    }
}

void UtilitiesObjectTest::SetUp()
{
    // Also puts hasFallback back to false, so a test has to set it in its own body.
    g_calls = {};
    (void)platform::TakeDebugOutput();
    utilities_.emplace(CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>());
}

ComPtr<GPUtilities> UtilitiesObjectTest::Object()
{
    ComPtr<IGPUtilities4> face;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, face));
    // The cast recovers the concrete class behind the interface and gives null if another class
    // answered.
    return ComPtr<GPUtilities>(dynamic_cast<GPUtilities*>(face.get()));
}

} // namespace kavo::testing
