// The value resolver, a platform class created by class identifier. This
// platform knows no model variables, so every value stands for itself.
#include "toolrunner/GPValueResolver.h"

#include "com/activation.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "elemfound/GPValue.h"

#include <atomic>
#include <new>

namespace {

class GPValueResolver final : public IGPValueExpressionHelper {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        RETURN_IF_NULL_OUT(ppv);
        if (riid != IUnknown::iid && riid != IGPValueExpressionHelper::iid) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = static_cast<IGPValueExpressionHelper*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG count = --refs_;
        if (count == 0)
            delete this;
        return count;
    }

    HRESULT ResolveValue(IGPValue* value, IUnknown*, IGPValue** resolved) override
    {
        RETURN_IF_NULL_OUT(resolved);
        *resolved = value;
        if (value)
            value->AddRef();
        return S_OK;
    }

private:
    ~GPValueResolver() = default;

    std::atomic<ULONG> refs_{1};
};

HRESULT CreateValueResolver(IUnknown* outer, REFIID riid, void** ppv)
{
    RETURN_IF_NULL_OUT(ppv);
    *ppv = nullptr;
    RETURN_HR_IF(CLASS_E_NOAGGREGATION, outer != nullptr);
    auto* resolver = new (std::nothrow) GPValueResolver;
    RETURN_HR_IF_NULL(E_OUTOFMEMORY, resolver);
    const HRESULT hr = resolver->QueryInterface(riid, ppv);
    resolver->Release();
    return hr;
}

// Makes the resolver a platform class when the platform is loaded.
const bool g_registered = [] {
    ComPtr<IClassFactory> factory;
    if (FAILED(CreateFunctionClassFactory(&CreateValueResolver, factory.put())))
        return false;
    return SUCCEEDED(CoRegisterPlatformClass(CLSID_GPValueResolver, factory.get()));
}();

} // namespace
