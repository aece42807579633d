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
