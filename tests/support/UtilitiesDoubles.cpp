#include "support/UtilitiesDoubles.h"

#include "com/activation.h"
#include "com/com_ptr.h"
#include "server/ClassFactory.h"
#include "server/Unknown.h"
#include "oxbase/BString.h"
#include "com/errors.h"
#include "veltraxis/DEUtilitiesDefaults.h"
#include "veltraxis/GPUtilitiesDefaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

namespace kavo::testing {
namespace {

std::atomic<bool> g_optionA{false};
std::atomic<bool> g_optionB{false};
std::atomic<LONG> g_utilities{0};
std::atomic<LONG> g_dataElementUtilities{0};

// The path hooks and the call counts, shared by every thread's double.
std::mutex g_pathsLock;
ScopedUtilitiesDoubles::Paths g_paths;
std::map<std::string, LONG> g_calls;
std::atomic<const void*> g_lastAnswering{nullptr};

ScopedUtilitiesDoubles::Paths CurrentPaths(const void* answering, const char* call)
{
    std::lock_guard lock(g_pathsLock);
    ++g_calls[call];
    g_lastAnswering = answering;
    return g_paths;
}

// Hands out what a hook gave (a reference added), or null and S_FALSE.
HRESULT HandOut(IUnknown* object, IUnknown** out)
{
    RETURN_IF_NULL_OUT(out);
    *out = object;
    if (!object)
        return S_FALSE;
    object->AddRef();
    return S_OK;
}

class GPUtilitiesDouble final : public Unknown,
                                public IGPUtilities4Defaults,
                                public IGPUtilitiesImplDefaults,
                                public IGPUtilitiesUIDefaults {
    KAVO_INTERFACES(GPUtilitiesDouble, IGPUtilities4, AnswerAs<IGPUtilities2Identifier, IGPUtilities4>,
                    AnswerAs<IGPUtilities3Identifier, IGPUtilities4>,
                    AnswerAs<IGPUtilities4Identifier, IGPUtilities4>, IGPUtilitiesImpl, IGPUtilitiesUI)

public:
    explicit GPUtilitiesDouble(IUnknown* outer) : Unknown(outer) { ++g_utilities; }

    HRESULT MakeDataElement(BSTR path, IGPDataType*, IDEBrowseOptions*, IDataElement** element) override
    {
        const auto paths = CurrentPaths(this, "dataElement");
        auto** out = reinterpret_cast<IUnknown**>(element);
        return HandOut(paths.dataElement ? paths.dataElement(std::wstring(BstrView(path))) : nullptr, out);
    }
    HRESULT QueryMapMemberFromPath(BSTR path, IUnknown*, IGPLayer** layer) override
    {
        const auto paths = CurrentPaths(this, "mapMember");
        auto** out = reinterpret_cast<IUnknown**>(layer);
        return HandOut(paths.mapMember ? paths.mapMember(std::wstring(BstrView(path))) : nullptr, out);
    }
    HRESULT GetDatasetOfDataElement(IGPValue* value, IUnknown** object) override
    {
        const auto paths = CurrentPaths(this, "datasetOf");
        return HandOut(paths.datasetOf ? paths.datasetOf(reinterpret_cast<IUnknown*>(value)) : nullptr, object);
    }
    HRESULT GetRepository(IUnknown** repository, LONG* index) override
    {
        RETURN_HR_IF(E_POINTER, !repository || !index);
        *index = 0;
        return HandOut(CurrentPaths(this, "repository").repository, repository);
    }
    HRESULT get_ContextPath(BSTR* path) override
    {
        RETURN_IF_NULL_OUT(path);
        return CopyToBstr(CurrentPaths(this, "contextPath").contextPath, path);
    }
    HRESULT ForwardToHostUI40(LONGLONG argument) override
    {
        auto** envelope = reinterpret_cast<IUnknown**>(argument);
        if (envelope)
            HandOut(CurrentPaths(this, "display").displayExtent, envelope);
        return S_OK;
    }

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
    SetPaths({});
    Install(CLSID_GPUtilities, new SingletonClassFactory<GPUtilitiesDouble>());
    Install(CLSID_DEUtilities, new SingletonClassFactory<DEUtilitiesDouble>());
}

ScopedUtilitiesDoubles::~ScopedUtilitiesDoubles()
{
    CoRevokePlatformClass(CLSID_GPUtilities);
    CoRevokePlatformClass(CLSID_DEUtilities);
}

void ScopedUtilitiesDoubles::SetDataElementOptions(bool optionA, bool optionB) noexcept
{
    g_optionA = optionA;
    g_optionB = optionB;
}

LONG ScopedUtilitiesDoubles::UtilitiesCreated() noexcept { return g_utilities; }

void ScopedUtilitiesDoubles::SetPaths(Paths paths)
{
    std::lock_guard lock(g_pathsLock);
    g_paths = std::move(paths);
    g_calls.clear();
    g_lastAnswering = nullptr;
}

LONG ScopedUtilitiesDoubles::Calls(const std::string& call)
{
    std::lock_guard lock(g_pathsLock);
    const auto found = g_calls.find(call);
    return found == g_calls.end() ? 0 : found->second;
}

const void* ScopedUtilitiesDoubles::LastAnsweringDouble() noexcept { return g_lastAnswering; }

void ScopedUtilitiesDoubles::ReleaseThreadInstances()
{
    for (const CLSID* clsid : {&CLSID_GPUtilities, &CLSID_DEUtilities}) {
        ComPtr<ISingleton> singleton;
        if (SUCCEEDED(CoGetClassObject(*clsid, CLSCTX_INPROC_SERVER, nullptr, ISingleton::iid, singleton.put_void())))
            singleton->ReleaseInstance();
    }
}
LONG ScopedUtilitiesDoubles::DataElementUtilitiesCreated() noexcept { return g_dataElementUtilities; }

} // namespace kavo::testing
