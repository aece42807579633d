// The platform's converter between coverage feature class and INFO item
// type codes and their names, through which the coverage and INFO item
// domains write their type lists as XML.
#pragma once

#include "com/unknown.h"

inline constexpr CLSID CLSID_InfoNameConverter = MakeGuid("{95D74728-CADD-41C2-AF2B-7E816364D905}");

// Names are read without regard to case. A code or a name that the
// converter does not know gives E_INVALIDARG (the out 0 or null); a null
// out E_POINTER.
struct IInfoNameConverter : IUnknown {
    static constexpr IID iid = MakeGuid("{1C1D3491-9E02-4283-BE2F-B8177CC8F01F}");
    virtual HRESULT CoverageFeatureClassTypeFromName(BSTR name, LONG* type) = 0;
    virtual HRESULT CoverageFeatureClassTypeName(LONG type, BSTR* name) = 0;
    virtual HRESULT ItemTypeFromName(BSTR name, LONG* type) = 0;
    virtual HRESULT ItemTypeName(LONG type, BSTR* name) = 0;
    // The item of an INFO table (IDEInfoTable) whose name equals the name,
    // letter case aside: S_OK with it, S_FALSE and null when the table has
    // none or is of another kind.
    virtual HRESULT FindItem(IUnknown* table, BSTR name, IUnknown** item) = 0;

protected:
    ~IInfoNameConverter() = default;
};
