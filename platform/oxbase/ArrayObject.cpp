#include "oxbase/ArrayObject.h"

#include "com/activation.h"
#include "com/com_ptr.h"
#include "com/errors.h"

#include <atomic>
#include <new>
#include <vector>

namespace {

class ArrayObject final : public IArray, public IArray2 {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        RETURN_IF_NULL_OUT(ppv);
        if (riid == IUnknown::iid || riid == IArray::iid)
            *ppv = static_cast<IArray*>(this);
        else if (riid == IArray2::iid)
            *ppv = static_cast<IArray2*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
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

    HRESULT get_Count(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(items_.size());
        return S_OK;
    }
    HRESULT get_Element(LONG index, IUnknown** element) override
    {
        RETURN_IF_NULL_OUT(element);
        *element = nullptr;
        RETURN_HR_IF(E_INVALIDARG, !InRange(index));
        return items_[static_cast<std::size_t>(index)].copy_to(element);
    }
    HRESULT Add(IUnknown* element) override { return Insert(static_cast<LONG>(items_.size()), element); }
    HRESULT Remove(LONG index) override
    {
        RETURN_HR_IF(E_INVALIDARG, !InRange(index));
        items_.erase(items_.begin() + index);
        return S_OK;
    }
    HRESULT Insert(LONG index, IUnknown* element) override
    {
        RETURN_HR_IF(E_INVALIDARG, index < 0 || static_cast<std::size_t>(index) > items_.size());
        return kavo::Boundary([&] {
            items_.insert(items_.begin() + index, ComPtr<IUnknown>(element));
            return S_OK;
        });
    }
    HRESULT RemoveAll() override
    {
        items_.clear();
        return S_OK;
    }

    HRESULT Replace(LONG index, IUnknown* element) override
    {
        RETURN_HR_IF(E_INVALIDARG, !InRange(index));
        items_[static_cast<std::size_t>(index)] = ComPtr<IUnknown>(element);
        return S_OK;
    }

private:
    ~ArrayObject() = default;
    bool InRange(LONG index) const { return index >= 0 && static_cast<std::size_t>(index) < items_.size(); }

    std::atomic<ULONG> refs_{1};
    std::vector<ComPtr<IUnknown>> items_;
};

HRESULT CreateArrayObject(IUnknown* outer, REFIID riid, void** ppv)
{
    RETURN_IF_NULL_OUT(ppv);
    *ppv = nullptr;
    RETURN_HR_IF(CLASS_E_NOAGGREGATION, outer != nullptr);
    auto* array = new (std::nothrow) ArrayObject;
    RETURN_HR_IF_NULL(E_OUTOFMEMORY, array);
    const HRESULT hr = array->QueryInterface(riid, ppv);
    array->Release();
    return hr;
}

// Makes the array a platform class when the platform is loaded.
const bool g_registered = [] {
    ComPtr<IClassFactory> factory;
    if (FAILED(CreateFunctionClassFactory(&CreateArrayObject, factory.put())))
        return false;
    return SUCCEEDED(CoRegisterPlatformClass(CLSID_ArrayObject, factory.get()));
}();

} // namespace
