/*
 * Keeps one error object per thread and passes it from the code that fails to the code that
 * reports. SetErrorInfo fills the thread's slot, and GetErrorInfo empties it into the caller's
 * hands, so an error is collected once. The builder joins object creation and SetErrorInfo in one
 * call and gives the failing status back to its caller.
 */
#include "com/errorinfo.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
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
    // Null strings become empty ones, because a std::wstring must not be built from a null
    // pointer.
    ErrorInfoObject(LPCWSTR source, LPCWSTR description, const GUID& guid = GUID_NULL)
        : source_(source ? source : L""), description_(description ? description : L""), guid_(guid)
    {
    }

    HRESULT GetGUID(GUID* guid) override
    {
        RETURN_IF_NULL_OUT(guid);
        *guid = guid_;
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
    GUID guid_;
};

class ErrorInfoBuilder final : public platform::PlatformObject<IErrorInfoBuilder> {
public:
    HRESULT RaiseError(HRESULT status, DWORD helpContext, BSTR source, REFGUID guid, BSTR description) override
    {
        (void)helpContext;
        // A success code describes no error. Past this check the method's result is a failure code
        // even when everything works.
        RETURN_HR_IF(E_INVALIDARG, SUCCEEDED(status));
        return kavo::Boundary([&]() -> HRESULT {
            const auto info = ComPtr<IErrorInfo>::attach(new ErrorInfoObject(source, description, guid));
            RETURN_IF_FAILED(SetErrorInfo(0, info.get()));
            // The caller's own status comes back, so a failing method can end with this call.
            return status;
        });
    }

private:
    ~ErrorInfoBuilder() override = default;
};

// Evaluated for its side effect: static initialization registers the factory under the class ID.
const bool g_registered = SUCCEEDED(
    CoRegisterPlatformFunction(CLSID_ErrorInfoBuilder, &platform::CreatePlatformObject<ErrorInfoBuilder>));

} // namespace

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info)
{
    RETURN_HR_IF(E_INVALIDARG, reserved != 0);
    // The old object is released after the slot holds the new one, so its
    // destructor sees the thread's new state.
    ComPtr<IErrorInfo> old = std::move(t_errorInfo);
    // A null info just clears the slot.
    t_errorInfo = ComPtr<IErrorInfo>(info);
    return S_OK;
}

HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info)
{
    CLEAR_OUT_OR_RETURN(info);
    // Checked before the slot is touched, so a bad call does not lose the stored error.
    RETURN_HR_IF(E_INVALIDARG, reserved != 0);
    *info = t_errorInfo.detach();
    // Detaching moved the slot's reference to the caller, who must release it. A second call with
    // no new error gives null and S_FALSE.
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
