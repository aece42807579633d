// The catalog path parsers' face and their component category.
//
// Slots (0-2 are IUnknown's): IParseNameString 3 CanParse, 4 Parse.
#pragma once

#include "com/unknown.h"

struct IName;

inline constexpr CATID CATID_CatalogPathParsers = MakeGuid("{7BF26B1F-C776-11D2-9F24-00C04F6BC69E}");

struct IParseNameString : IUnknown {
    static constexpr IID iid = MakeGuid("{DB1ECCBF-C6C6-11D2-9F24-00C04F6BC69E}");
    // Whether this parser takes the path; VARIANT_FALSE is set before
    // anything else.
    virtual HRESULT CanParse(BSTR path, VARIANT_BOOL* accepted) = 0;
    // The name object of a path the parser takes; a failure and no name
    // for one it does not.
    virtual HRESULT Parse(BSTR path, IName** name) = 0;

protected:
    ~IParseNameString() = default;
};
