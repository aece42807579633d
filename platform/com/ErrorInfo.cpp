#include "com/errorinfo.h"

#include "com/PlatformObject.h"
#include "com/bstr.h"
#include "com/com_ptr.h"
#include "com/errors.h"

#include <new>
#include <string>

namespace {

thread_local ComPtr<IErrorInfo> t_errorInfo;

// A plain error information object: a source and a description.
class ErrorInfoObject final : public platform::PlatformObject<IErrorInfo> {
public:
    ErrorInfoObject(LPCWSTR source, LPCWSTR description)
        : source_(source ? source : L""), description_(description ? description : L"")
    {
    }

    HRESULT GetGUID(GUID* guid) override
    {
        RETURN_IF_NULL_OUT(guid);
        *guid = GUID_NULL;
        return S_OK;
    }
    HRESULT GetSource(BSTR* source) override { return CopyToBstr(source_, source); }
    HRESULT GetDescription(BSTR* description) override { return CopyToBstr(description_, description); }
    HRESULT GetHelpFile(BSTR* helpFile) override { return CopyToBstr({}, helpFile); }
    HRESULT GetHelpContext(DWORD* helpContext) override
    {
        RETURN_IF_NULL_OUT(helpContext);
        *helpContext = 0;
        return S_OK;
    }

private:
    ~ErrorInfoObject() override = default;

    std::wstring source_;
    std::wstring description_;
};

} // namespace

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info)
{
    RETURN_HR_IF(E_INVALIDARG, reserved != 0);
    // The old object is released after the slot holds the new one, so its
    // destructor sees the thread's new state.
    ComPtr<IErrorInfo> old = std::move(t_errorInfo);
    t_errorInfo = ComPtr<IErrorInfo>(info);
    return S_OK;
}

HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info)
{
    CLEAR_OUT_OR_RETURN(info);
    RETURN_HR_IF(E_INVALIDARG, reserved != 0);
    *info = t_errorInfo.detach();
    return *info ? S_OK : S_FALSE;
}

HRESULT CreateErrorInfoObject(LPCWSTR source, LPCWSTR description, IErrorInfo** info)
{
    CLEAR_OUT_OR_RETURN(info);
    return kavo::Boundary([&] {
        *info = new ErrorInfoObject(source, description);
        return S_OK;
    });
}
