// The document model's connections to services: a service connection
// (ICIMRudServiceConnection, docmodel/DataConnection.h; also an
// ICIMDataConnection with an empty workspace path and dataset) and the
// project server connection it goes through. Both only hold what they are given;
// nothing here connects.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"
#include "docmodel/CIMFaces.h"
#include "docmodel/DataConnection.h"

inline constexpr CLSID CLSID_CIMRudServiceConnection = MakeGuid("{17483B0D-533F-4757-85E6-09194B6401F7}");
inline constexpr CLSID CLSID_CIMProjectServerConnection = MakeGuid("{3F923C2D-565E-4E94-A3FA-4B9AA93AEBEC}");

// The project server connection's settings: the server's address and four
// more, two numbers (-1 until set) and two texts (empty until set), that
// only the server client reads.
struct ICIMServerConnectionSettings : IUnknown {
    static constexpr IID iid = MakeGuid("{272D67CC-299C-42A0-9C69-13DB6433572C}");
    virtual HRESULT put_URL(BSTR address) = 0;
    virtual HRESULT put_FirstNumber(LONG value) = 0;
    virtual HRESULT put_SecondNumber(LONG value) = 0;
    virtual HRESULT put_FirstText(BSTR text) = 0;
    virtual HRESULT put_SecondText(BSTR text) = 0;
    virtual HRESULT get_FirstNumber(LONG* value) = 0;
    virtual HRESULT get_SecondNumber(LONG* value) = 0;
    virtual HRESULT get_FirstText(BSTR* text) = 0;
    virtual HRESULT get_SecondText(BSTR* text) = 0;

protected:
    ~ICIMServerConnectionSettings() = default;
};
