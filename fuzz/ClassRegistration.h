// Classes a fuzz target registers with the platform itself: each row's
// factory is registered under its class identifier, and the row's own
// reference is let go.
#pragma once

#include "com/activation.h"

#include <initializer_list>

namespace fuzztarget {

struct ClassRow {
    const CLSID* clsid;
    IClassFactory* factory;
};

inline void RegisterClasses(std::initializer_list<ClassRow> rows)
{
    for (const ClassRow& row : rows) {
        CoRegisterPlatformClass(*row.clsid, row.factory);
        row.factory->Release();
    }
}

} // namespace fuzztarget
