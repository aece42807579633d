// The catalog path parsers' face and their component category. Its
// operations come with the parsers; so far it is only asked for.
#pragma once

#include "com/unknown.h"

inline constexpr CATID CATID_CatalogPathParsers = MakeGuid("{7BF26B1F-C776-11D2-9F24-00C04F6BC69E}");

struct IParseNameString : IUnknown {
    static constexpr IID iid = MakeGuid("{DB1ECCBF-C6C6-11D2-9F24-00C04F6BC69E}");

protected:
    ~IParseNameString() = default;
};
