// The data type name object, a platform class created by class identifier:
// the name, display name, description and category of a data type, and the
// data type factory that opens it into the data type object.
#include "elemfound/GPDataType.h"
#include "elemfound/GPName.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "veltraxis/IGPDataTypeFactory.h"

namespace {

// IUnknown is answered by the IGPName part.
class GPDataTypeName final : public platform::PlatformObject<IGPName, IName, IGPDataTypeName> {
public:
    // IName: the name string is the data type's name.
    HRESULT put_NameString(BSTR text) override { return put_Name(text); }
    HRESULT get_NameString(BSTR* text) override { return name_.copy_to(text); }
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
    HRESULT get_DisplayName(BSTR* name) override { return displayName_.copy_to(name); }
    HRESULT put_DisplayName(BSTR name) override { return Store(name, displayName_); }
    HRESULT get_Description(BSTR* description) override { return description_.copy_to(description); }
    HRESULT put_Description(BSTR description) override { return Store(description, description_); }
    HRESULT get_Category(BSTR* category) override { return category_.copy_to(category); }
    HRESULT put_Category(BSTR category) override { return Store(category, category_); }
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
    ~GPDataTypeName() override = default;

    static HRESULT Store(BSTR text, BString& member) noexcept
    {
        return kavo::Boundary([&] {
            member = BString(BstrView(text));
            return S_OK;
        });
    }

    BString name_;
    BString displayName_;
    BString description_;
    BString category_;
    ComPtr<IUnknown> factory_;
};

// Makes the name object a platform class when the platform is loaded.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_GPDataTypeName, &platform::CreatePlatformObject<GPDataTypeName>));

} // namespace
