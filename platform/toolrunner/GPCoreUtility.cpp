// The support object as a platform class. It makes messages; the raster and
// name services answer E_NOTIMPL until the callers that need them arrive.
#include "toolrunner/GPCoreUtility.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPMessage.h"

namespace {

class GPCoreUtility final : public platform::PlatformObject<IGPCoreUtility> {
public:
    HRESULT IsRasterDataset(IUnknown*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT GetTableDataElement(IGPValue*, IUnknown**) override { return E_NOTIMPL; }
    HRESULT GetCellSize(IUnknown*, LONG, LONG, IUnknown*, double*) override { return E_NOTIMPL; }
    HRESULT GetExtentOfObject(IUnknown*, LONG, IUnknown**) override { return E_NOTIMPL; }
    HRESULT MakeInvalidValueMessage(IGPValue*, IGPMessage**) override { return E_NOTIMPL; }
    HRESULT SetValueFromText(IGPValue*, IGPMessage**) override { return E_NOTIMPL; }
    // The platform here knows no layers or datasets by name: nothing is
    // named (S_FALSE and a null object).
    HRESULT ResolveName(BSTR, IUnknown** object) override
    {
        RETURN_IF_NULL_OUT(object);
        *object = nullptr;
        return S_FALSE;
    }
    HRESULT DataElementFromText(BSTR, IUnknown**) override { return E_NOTIMPL; }

    HRESULT MakeDomainMessage(HRESULT status, LONG code, IGPMessage** message) override
    {
        RETURN_IF_NULL_OUT(message);
        *message = nullptr;
        ComPtr<IGPMessage> made;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMessageObject, made)) || !made);
        HRESULT answer = status;
        if (FAILED(status) && code != 0) {
            auto numbered = made.query<IGPMessageCode>();
            RETURN_HR_IF_NULL(E_FAIL, numbered);
            RETURN_IF_FAILED(numbered->SetCode(GPMessageTypeError, code));
            answer = S_FALSE;
        } else if (FAILED(status)) {
            RETURN_IF_FAILED(made->put_Type(GPMessageTypeError));
        }
        *message = made.detach();
        return answer;
    }

private:
    ~GPCoreUtility() override = default;
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_GPCoreUtility, &platform::CreatePlatformObject<GPCoreUtility>));

} // namespace
