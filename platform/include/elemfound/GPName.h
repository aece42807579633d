// Name objects: the persistent description of an object (a data type, a
// tool function) that can be opened into the object itself.
#pragma once

#include "com/unknown.h"

struct IName : IUnknown {
    static constexpr IID iid = MakeGuid("{4BA33331-D55F-11D1-8882-0000F877762D}");
    virtual HRESULT put_NameString(BSTR text) = 0;
    virtual HRESULT get_NameString(BSTR* text) = 0;
    // The object the name describes, created anew.
    virtual HRESULT Open(IUnknown** object) = 0;

protected:
    ~IName() = default;
};

struct IGPName : IUnknown {
    static constexpr IID iid = MakeGuid("{17A47938-E1ED-4D82-A1D1-D274465FCBC4}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_DisplayName(BSTR* name) = 0;
    virtual HRESULT put_DisplayName(BSTR name) = 0;
    virtual HRESULT get_Description(BSTR* description) = 0;
    virtual HRESULT put_Description(BSTR description) = 0;
    virtual HRESULT get_Category(BSTR* category) = 0;
    virtual HRESULT put_Category(BSTR category) = 0;
    // The factory that opens the name (slot 11), created from its class
    // identifier when none was given.
    virtual HRESULT get_Factory(IUnknown** factory) = 0;
    virtual HRESULT putref_Factory(IUnknown* factory) = 0;

protected:
    ~IGPName() = default;
};

// Marks a name object that describes a data type.
struct IGPDataTypeName : IUnknown {
    static constexpr IID iid = MakeGuid("{DF228952-8E0A-408E-9873-CE8341EF7D57}");

protected:
    ~IGPDataTypeName() = default;
};

// The platform's name object of a data type that a data type factory
// creates by name.
inline constexpr CLSID CLSID_GPDataTypeName = MakeGuid("{960CB02A-8CAF-442B-ACF7-6B6256FC19F9}");
