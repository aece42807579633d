// The host's browse filter objects that data types hand its browse dialog:
// plain objects created by class identifier, each naming what it shows.
#pragma once

#include "com/unknown.h"

// Shows tables.
inline constexpr CLSID CLSID_GxFilterTables = MakeGuid("{9E14BC35-19F4-11D3-9F55-00C04F6BC69E}");

// What a filter shows, as the dialog lists it. Its identifier is the
// project's name-based one.
struct IGxObjectFilter : IUnknown {
    static constexpr IID iid = MakeGuid("{7F43F81A-1A3F-5298-8F5A-0D22BD512B72}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_Description(BSTR* description) = 0;

protected:
    ~IGxObjectFilter() = default;
};
