// Per-thread error information.
#pragma once

#include "com/unknown.h"

struct IErrorInfo : IUnknown {
    static constexpr IID iid = MakeGuid("{1CF2B120-547D-101B-8E65-08002B2BD119}");
    virtual HRESULT GetGUID(GUID* guid) = 0;
    virtual HRESULT GetSource(BSTR* source) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
    virtual HRESULT GetHelpContext(DWORD* helpContext) = 0;

protected:
    ~IErrorInfo() = default;
};

// The error object: sets the thread's error information from a status, a
// help context, a source, the identifier of the interface that failed and a
// description, and answers the status it was given (E_INVALIDARG instead
// for a status that is no failure).
inline constexpr CLSID CLSID_ErrorInfoBuilder = MakeGuid("{8768D0C9-2423-11D3-80B2-00C04F686238}");

struct IErrorInfoBuilder : IUnknown {
    static constexpr IID iid = MakeGuid("{7173AE81-241B-11D3-80B2-00C04F686238}");
    virtual HRESULT RaiseError(HRESULT status, DWORD helpContext, BSTR source, REFGUID guid, BSTR description) = 0;

protected:
    ~IErrorInfoBuilder() = default;
};

extern "C" {

// Replaces the calling thread's error information (null clears it); the
// thread keeps a reference.
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
// Hands out the calling thread's error information and clears it; S_FALSE
// and null when there is none.
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);
// Makes an error information object with the given source and description.
HRESULT CreateErrorInfoObject(LPCWSTR source, LPCWSTR description, IErrorInfo** info);

} // extern "C"
