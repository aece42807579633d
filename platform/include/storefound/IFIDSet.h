// The geodatabase core's set of object identifiers (a selection). Values
// only hold and pass it on here; its operations keep their places.
#pragma once

#include "com/unknown.h"

struct IFIDSet : IUnknown {
    static constexpr IID iid = MakeGuid("{D79BDAF1-CAA8-11D2-B2BE-0000F878229E}");

protected:
    ~IFIDSet() = default;
};
