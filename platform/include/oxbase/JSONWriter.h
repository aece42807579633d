// The platform's JSON writer: builds one JSON text from calls, quoting and
// escaping strings itself. A name is the member's name inside an object,
// where it must not be null, and must be empty elsewhere (else
// E_INVALIDARG); a call that does not fit the text written so far
// (a second value at the top, an end without its start, GetText before the
// last end) answers E_UNEXPECTED and writes nothing.
#pragma once

#include "com/unknown.h"

inline constexpr CLSID CLSID_JSONWriterObject = MakeGuid("{BEC303DC-37AE-4EB3-92F5-397E5B6E7509}");

struct IJSONWriter : IUnknown {
    static constexpr IID iid = MakeGuid("{94ABA6BC-9F8B-5D88-AAF2-46751CB48C72}");
    // Starts a new text, dropping anything written before.
    virtual HRESULT BeginTextOutput() = 0;
    virtual HRESULT StartObject(BSTR name) = 0;
    virtual HRESULT EndObject() = 0;
    virtual HRESULT StartArray(BSTR name) = 0;
    virtual HRESULT EndArray() = 0;
    virtual HRESULT WriteStringMember(BSTR name, BSTR text) = 0;
    virtual HRESULT WriteString(BSTR text) = 0;
    // The text put in unquoted. It must be exactly one JSON value, else
    // E_INVALIDARG, so that no text changes the structure around it.
    virtual HRESULT WriteRawMember(BSTR name, BSTR text) = 0;
    virtual HRESULT WriteRaw(BSTR text) = 0;
    // The finished text, compact.
    virtual HRESULT GetText(BSTR* text) = 0;

protected:
    ~IJSONWriter() = default;
};
