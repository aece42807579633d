// A model variable: a named value of a data type, which the data types
// unpack into the value it holds.
#pragma once

#include "com/unknown.h"

struct IGPValue;
struct IGPDataType;

struct IGPVariable : IUnknown {
    static constexpr IID iid = MakeGuid("{91290E84-B518-43E3-8E7A-9EE8E0CEF5C9}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_Value(IGPValue** value) = 0;
    virtual HRESULT putref_Value(IGPValue* value) = 0;
    virtual HRESULT get_DataType(IGPDataType** type) = 0;
    virtual HRESULT putref_DataType(IGPDataType* type) = 0;
    virtual HRESULT get_Derived(VARIANT_BOOL* derived) = 0;
    virtual HRESULT put_Derived(VARIANT_BOOL derived) = 0;

protected:
    ~IGPVariable() = default;
};

// The library's model variable class, the one class a stored list of
// variables is read back as.
inline constexpr CLSID CLSID_GPVariable = MakeGuid("{17944F95-855A-4645-BB4F-B903F19CDEAB}");
