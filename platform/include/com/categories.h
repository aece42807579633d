// The component categories manager; its entries live in the registry under
// HKEY_CLASSES_ROOT (Component Categories, and each class's Implemented
// Categories key).
#pragma once

#include "com/unknown.h"

inline constexpr CLSID CLSID_StdComponentCategoriesMgr =
    MakeGuid("{0002E005-0000-0000-C000-000000000046}");

struct CATEGORYINFO {
    CATID catid;
    LCID lcid;
    OLECHAR szDescription[128];
};

struct ICatRegister : IUnknown {
    static constexpr IID iid = MakeGuid("{0002E012-0000-0000-C000-000000000046}");
    virtual HRESULT RegisterCategories(ULONG count, CATEGORYINFO* infos) = 0;
    virtual HRESULT UnRegisterCategories(ULONG count, CATID* catids) = 0;
    virtual HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* catids) = 0;
    virtual HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* catids) = 0;
    virtual HRESULT RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* catids) = 0;
    virtual HRESULT UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* catids) = 0;

protected:
    ~ICatRegister() = default;
};

// The manager answers ICatRegister; unregistering a class's last category
// removes its "Implemented Categories" (or "Required Categories") key too.
// Removing what is not registered is no failure.

extern "C" {

// The classes the registry lists as implementing catid, in the order they
// joined it through RegisterClassImplCategories (classes listed by other
// means after them, in the order of HKEY_CLASSES_ROOT\CLSID's subkeys). *count receives how many
// there are; the first min(capacity, *count) go to clsids. S_FALSE when
// capacity was too small (ask again with a larger array), S_OK otherwise.
HRESULT EnumClassesOfCategory(REFGUID catid, CLSID* clsids, ULONG capacity, ULONG* count);

} // extern "C"
