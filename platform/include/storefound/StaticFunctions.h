// The geodatabase core's functions that the static-library facade reaches,
// and its item-information record with the interfaces of the objects that
// carry one.
#pragma once

#include "com/unknown.h"
#include "oxbase/StandIn.h"
#include "oxbase/StringArrayObject.h"

#include <map>
#include <string>

// An item's information: its properties by name. The libraries fill it;
// the facade builds it empty.
struct CItemInfoValue {
    std::map<std::wstring, std::wstring> properties;
};

// The face of an object that carries an item's information: the first
// operation writes a record into the object, the second copies the
// object's values into a record.
struct IItemInfoValueAccess : IUnknown {
    static constexpr IID iid = MakeGuid("{3C0BEE38-3036-4909-A1B5-36FD883D6346}");
    virtual HRESULT SetFromRecord(const CItemInfoValue* record) = 0;
    virtual HRESULT CopyToRecord(CItemInfoValue* record) = 0;

protected:
    ~IItemInfoValueAccess() = default;
};

// The item-information object as it is handed out.
struct IItemInfo : IUnknown {
    static constexpr IID iid = MakeGuid("{506A8D89-C3AF-4C4B-8F03-8F83B36B5329}");

protected:
    ~IItemInfo() = default;
};

// The item-information class; this platform carries none (hosts and tests
// install one).
inline constexpr CLSID CLSID_ItemInfo = MakeGuid("{B75A7B90-51C5-408E-9807-E63ACE560448}");

#define VELTRAXIS_STATIC_LIBS_FOLDER_storefound VELTRAXIS_DECLARE_STAND_IN
#include "com/StaticLibsSelect.h"
