// The data type name object, a platform class created by class identifier:
// the name, display name, description and category of a data type, and the
// data type factory that opens it into the data type object.
#include "elemfound/GPDataType.h"
#include "elemfound/GPName.h"

#include "com/activation.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "veltraxis/IGPDataTypeFactory.h"

#include <atomic>
#include <new>

namespace {

class GPDataTypeName final : public IName, public IGPName, public IGPDataTypeName {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        RETURN_IF_NULL_OUT(ppv);
        if (riid == IUnknown::iid || riid == IGPName::iid)
            *ppv = static_cast<IGPName*>(this);
        else if (riid == IName::iid)
            *ppv = static_cast<IName*>(this);
        else if (riid == IGPDataTypeName::iid)
            *ppv = static_cast<IGPDataTypeName*>(this);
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

    // IName: the name string is the data type's name.
    HRESULT get_NameString(BSTR* text) override { return name_.copy_to(text); }
    HRESULT put_NameString(BSTR text) override { return put_Name(text); }
    HRESULT Open(IUnknown** object) override
    {
        RETURN_IF_NULL_OUT(object);
        *object = nullptr;
        ComPtr<IUnknown> factory;
        RETURN_IF_FAILED(get_Factory(factory.put()));
        ComPtr<IGPDataTypeFactory> types = QueryAs<IGPDataTypeFactory>(factory.get());
        RETURN_HR_IF_NULL(E_FAIL, types);
        ComPtr<IGPDataType> type;
        RETURN_IF_FAILED(types->GetDataType(name_.get(), type.put()));
        RETURN_HR_IF_NULL(E_FAIL, type);
        return type->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(object));
    }

    // IGPName
    HRESULT get_Name(BSTR* name) override { return name_.copy_to(name); }
    HRESULT put_Name(BSTR name) override { return Store(name, name_); }
    HRESULT get_Category(BSTR* category) override { return category_.copy_to(category); }
    HRESULT put_Category(BSTR category) override { return Store(category, category_); }
    HRESULT get_DisplayName(BSTR* name) override { return displayName_.copy_to(name); }
    HRESULT put_DisplayName(BSTR name) override { return Store(name, displayName_); }
    HRESULT get_Description(BSTR* description) override { return description_.copy_to(description); }
    HRESULT put_Description(BSTR description) override { return Store(description, description_); }
    // The factory given, or else the calling thread's data type factory.
    HRESULT get_Factory(IUnknown** factory) override
    {
        RETURN_IF_NULL_OUT(factory);
        *factory = nullptr;
        if (factory_)
            return factory_.copy_to(factory);
        return OxCreateInstance(CLSID_GPDataTypeFactory, nullptr, CLSCTX_ALL, IUnknown::iid,
                                reinterpret_cast<void**>(factory));
    }
    HRESULT putref_Factory(IUnknown* factory) override
    {
        factory_ = ComPtr<IUnknown>(factory);
        return S_OK;
    }

private:
    ~GPDataTypeName() = default;

    static HRESULT Store(BSTR text, BString& member) noexcept
    {
        return kavo::Boundary([&] {
            member = BString(BstrView(text));
            return S_OK;
        });
    }

    std::atomic<ULONG> refs_{1};
    BString name_;
    BString displayName_;
    BString description_;
    BString category_;
    ComPtr<IUnknown> factory_;
};

HRESULT CreateDataTypeName(IUnknown* outer, REFIID riid, void** ppv)
{
    RETURN_IF_NULL_OUT(ppv);
    *ppv = nullptr;
    RETURN_HR_IF(CLASS_E_NOAGGREGATION, outer != nullptr);
    auto* name = new (std::nothrow) GPDataTypeName;
    RETURN_HR_IF_NULL(E_OUTOFMEMORY, name);
    const HRESULT hr = name->QueryInterface(riid, ppv);
    name->Release();
    return hr;
}

// Makes the name object a platform class when the platform is loaded.
const bool g_registered = [] {
    ComPtr<IClassFactory> factory;
    if (FAILED(CreateFunctionClassFactory(&CreateDataTypeName, factory.put())))
        return false;
    return SUCCEEDED(CoRegisterPlatformClass(CLSID_GPDataTypeName, factory.get()));
}();

} // namespace
