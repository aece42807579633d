// The geodatabase core's set of object identifiers (a selection), and its
// platform class. Identifiers are kept once each, in ascending order; Next
// walks them from the start Reset sets.
#pragma once

#include "com/unknown.h"

#include <span>

struct IFIDSet : IUnknown {
    static constexpr IID iid = MakeGuid("{D79BDAF1-CAA8-11D2-B2BE-0000F878229E}");
    // S_FALSE when the identifier is in the set already.
    virtual HRESULT Add(LONG id) = 0;
    // S_FALSE when the identifier is not in the set.
    virtual HRESULT Remove(LONG id) = 0;
    virtual HRESULT Find(LONG id, VARIANT_BOOL* present) = 0;
    virtual HRESULT Reset() = 0;
    // The next identifier and S_OK; at the end -1 and S_FALSE.
    virtual HRESULT Next(LONG* id) = 0;
    virtual HRESULT get_Count(LONGLONG* count) = 0;

protected:
    ~IFIDSet() = default;
};

// The identifier set: IFIDSet, IClone, IPersistStream and IXMLSerialize
// (type "FIDSet", the identifiers as one text "FIDs" of decimal numbers
// separated by spaces).
inline constexpr CLSID CLSID_FIDSet = MakeGuid("{D79BDAF0-CAA8-11D2-B2BE-0000F878229E}");

namespace storefound {

// A new identifier set holding the identifiers. E_POINTER for a null out
// (set to null first).
HRESULT NewFIDSet(std::span<const LONG> ids, IFIDSet** set);

} // namespace storefound
