#include "support/UtilitiesDoubles.h"

#include "com/activation.h"
#include "com/com_ptr.h"
#include "elemfound/GPName.h"
#include "elemfound/GPValue.h"
#include "server/ClassFactory.h"
#include "server/Unknown.h"
#include "veltraxis/DEUtilitiesDefaults.h"
#include "veltraxis/GPUtilitiesDefaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace kavo::testing {
namespace {

std::atomic<bool> g_optionA{false};
std::atomic<bool> g_optionB{false};
std::atomic<LONG> g_utilities{0};
std::atomic<LONG> g_dataElementUtilities{0};
// Set and cleared by the test's own thread while no double is in use.
ScopedUtilitiesDoubles::UnpackHook g_unpack;
ScopedUtilitiesDoubles::SyncHook g_sync;
ScopedUtilitiesDoubles::ConnectionNameHook g_connectionName;
ScopedUtilitiesDoubles::MakeFromValueHook g_makeFromValue;
std::mutex g_hooksLock;
DataPathHooks g_hooks;

DataPathHooks Hooks()
{
    std::lock_guard guard(g_hooksLock);
    return g_hooks;
}

template <class Hook, class... Args>
HRESULT Call(const Hook& hook, Args... args)
{
    return hook ? hook(args...) : E_NOTIMPL;
}

class GPUtilitiesDouble final : public Unknown,
                                public IGPUtilities4Defaults,
                                public IGPUtilitiesImplDefaults {
    KAVO_INTERFACES(GPUtilitiesDouble, IGPUtilities4, AnswerAs<IGPUtilities2Identifier, IGPUtilities4>,
                    AnswerAs<IGPUtilities3Identifier, IGPUtilities4>,
                    AnswerAs<IGPUtilities4Identifier, IGPUtilities4>, IGPUtilitiesImpl)

public:
    explicit GPUtilitiesDouble(IUnknown* outer) : Unknown(outer) { ++g_utilities; }

    HRESULT get_DataElementOptionA(VARIANT_BOOL* option) override
    {
        RETURN_IF_NULL_OUT(option);
        *option = g_optionA ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_DataElementOptionB(VARIANT_BOOL* option) override
    {
        RETURN_IF_NULL_OUT(option);
        *option = g_optionB ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT UnpackGPValue(IUnknown* value, IGPValue** unpacked) override
    {
        if (g_unpack)
            return g_unpack(value, unpacked);
        RETURN_IF_NULL_OUT(unpacked);
        *unpacked = QueryAs<IGPValue>(value).detach();
        return S_OK;
    }
    HRESULT SyncDataElement(IDataElement* element, IDEBrowseOptions* options) override
    {
        return g_sync ? g_sync(element, options) : S_OK;
    }
    HRESULT GetServerConnectionName(IUnknown* element, IName** name) override
    {
        if (g_connectionName)
            return g_connectionName(element, name);
        RETURN_IF_NULL_OUT(name);
        *name = nullptr;
        return S_OK;
    }

    HRESULT MakeDataElement(BSTR path, IGPDataType*, IDEBrowseOptions* options, IDataElement** element) override
    {
        RETURN_IF_NULL_OUT(element);
        *element = nullptr;
        return Call(Hooks().makeDataElement, path, options, reinterpret_cast<IUnknown**>(element));
    }
    HRESULT GetMapMemberFromPath(BSTR path, IDataset** member) override
    {
        RETURN_IF_NULL_OUT(member);
        *member = nullptr;
        return Call(Hooks().getMapMemberFromPath, path, reinterpret_cast<IUnknown**>(member));
    }
    HRESULT MakeDataElementFromValue(BSTR text, IGPDataType* type, LONG, IGPValue** value) override
    {
        RETURN_IF_NULL_OUT(value);
        *value = nullptr;
        return Call(g_makeFromValue, text, type, value);
    }
    HRESULT GetDatasetOfDataElement(IGPValue* value, IUnknown** dataset) override
    {
        RETURN_IF_NULL_OUT(dataset);
        *dataset = nullptr;
        return Call(Hooks().getDatasetOfDataElement, value, dataset);
    }

private:
    ~GPUtilitiesDouble() override = default;
};

class DEUtilitiesDouble final : public Unknown,
                                public IDEUtilitiesDefaults,
                                public IDEUtilitiesImplDefaults {
    KAVO_INTERFACES(DEUtilitiesDouble, IDEUtilities, IDEUtilitiesImpl)

public:
    explicit DEUtilitiesDouble(IUnknown* outer) : Unknown(outer) { ++g_dataElementUtilities; }

    HRESULT put_FallbackWorkspaceB(BSTR) override { return S_OK; }
    HRESULT get_FallbackWorkspaceB(BSTR* text) override
    {
        RETURN_IF_NULL_OUT(text);
        *text = nullptr;
        return S_OK;
    }
    HRESULT ClearDatasetCache(LONG) override { return S_OK; }

private:
    ~DEUtilitiesDouble() override = default;
};

void Install(REFCLSID clsid, IClassFactory* made)
{
    auto factory = ComPtr<IClassFactory>::attach(made);
    EXPECT_EQ(S_OK, CoRegisterPlatformClass(clsid, factory.get()));
}

} // namespace

ScopedUtilitiesDoubles::ScopedUtilitiesDoubles()
{
    g_optionA = false;
    g_optionB = false;
    g_utilities = 0;
    g_dataElementUtilities = 0;
    g_unpack = nullptr;
    g_sync = nullptr;
    g_connectionName = nullptr;
    g_makeFromValue = nullptr;
    SetDataPathHooks({});
    Install(CLSID_GPUtilities, new SingletonClassFactory<GPUtilitiesDouble>());
    Install(CLSID_DEUtilities, new SingletonClassFactory<DEUtilitiesDouble>());
}

ScopedUtilitiesDoubles::~ScopedUtilitiesDoubles()
{
    SetDataPathHooks({});
    CoRevokePlatformClass(CLSID_GPUtilities);
    CoRevokePlatformClass(CLSID_DEUtilities);
    g_unpack = nullptr;
    g_sync = nullptr;
    g_connectionName = nullptr;
    g_makeFromValue = nullptr;
}

void ScopedUtilitiesDoubles::OnUnpackGPValue(UnpackHook hook) { g_unpack = std::move(hook); }
void ScopedUtilitiesDoubles::OnSyncDataElement(SyncHook hook) { g_sync = std::move(hook); }
void ScopedUtilitiesDoubles::OnGetServerConnectionName(ConnectionNameHook hook) { g_connectionName = std::move(hook); }
void ScopedUtilitiesDoubles::OnMakeDataElementFromValue(MakeFromValueHook hook) { g_makeFromValue = std::move(hook); }

void ScopedUtilitiesDoubles::SetDataElementOptions(bool optionA, bool optionB) noexcept
{
    g_optionA = optionA;
    g_optionB = optionB;
}

void ScopedUtilitiesDoubles::SetDataPathHooks(DataPathHooks hooks)
{
    std::lock_guard guard(g_hooksLock);
    g_hooks = std::move(hooks);
}

LONG ScopedUtilitiesDoubles::UtilitiesCreated() noexcept { return g_utilities; }
LONG ScopedUtilitiesDoubles::DataElementUtilitiesCreated() noexcept { return g_dataElementUtilities; }

} // namespace kavo::testing
