// The image service layer: a holder of the name object it is connected to
// or of the address it is given (each replaces the other). It opens
// nothing and reaches no server, so it has no service information.
#include "cloudlink/RasterServiceInfo.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/bstr.h"
#include "com/errors.h"
#include "oxbase/IName.h"

#include <string>

namespace {

class ImageServiceLayer final : public platform::PlatformObject<IImageServiceLayerInit, IImageServiceLayerInfo> {
public:
    HRESULT InitFromName(IName* name) override
    {
        RETURN_HR_IF_NULL(E_INVALIDARG, name);
        name_ = ComPtr<IName>(name);
        address_.clear();
        return S_OK;
    }
    HRESULT put_ServiceURL(BSTR address) override
    {
        RETURN_HR_IF(E_INVALIDARG, BstrView(address).empty());
        return kavo::Boundary([&] {
            address_ = std::wstring(BstrView(address));
            name_ = nullptr;
            return S_OK;
        });
    }
    HRESULT get_ServiceURL(BSTR* address) override { return CopyToBstr(address_, address); }
    HRESULT get_ConnectedName(IName** name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        *name = ComPtr<IName>(name_).detach();
        return *name ? S_OK : S_FALSE;
    }

    HRESULT get_ServiceInfo(IUnknown** info) override
    {
        CLEAR_OUT_OR_RETURN(info);
        return E_FAIL;
    }

private:
    ~ImageServiceLayer() override = default;

    ComPtr<IName> name_;
    std::wstring address_;
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_ImageServiceLayer, &platform::CreatePlatformObject<ImageServiceLayer>));

} // namespace
