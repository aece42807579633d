// The enciphered string value's interface and its data type's marker. The
// value keeps its text only enciphered: get_Value and put_Value decipher
// and encipher, the EncryptedValue pair hands the enciphered text on as it
// stands.
#pragma once

#include "com/unknown.h"
#include "veltraxis/ValueInterfaces.h"

struct IGPEncryptedString : IUnknown {
    static constexpr IID iid = MakeGuid("{66E4160B-F440-41B3-A1EE-D0AB600F7E59}");
    virtual HRESULT get_Value(BSTR* clear) = 0;
    virtual HRESULT put_Value(BSTR clear) = 0;
    virtual HRESULT get_EncryptedValue(BSTR* enciphered) = 0;
    virtual HRESULT put_EncryptedValue(BSTR enciphered) = 0;

protected:
    ~IGPEncryptedString() = default;
};

VELTRAXIS_MARKER_INTERFACE(IGPEncryptedStringType, "{EF84FD93-931B-4FA3-B616-94ED2AADE8C3}")
