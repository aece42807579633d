// What names a creatable class, stated once, next to the class: the class
// table, the data type descriptor table, GetClassNameW, GetClassID,
// self-registration, a value's constructor and its XML type all read it
// from there.
#pragma once

#include "com/guid.h"
#include "com/types.h"

namespace kavo {

struct ClassIdentity {
    const CLSID* clsid = nullptr;
    // The implementing class's name.
    const wchar_t* name = nullptr;
    // The name registered as "kavoGeoprocessing.<name>"; null: the class name.
    const wchar_t* registeredName = nullptr;
    // What GetClassNameW answers; null: the class name.
    const wchar_t* classNameText = nullptr;
    // The display-name resource; 0 for none.
    UINT displayResource = 0;
    // A value class's data type class; null for any other class.
    const CLSID* dataTypeClass = nullptr;

    constexpr const wchar_t* RegisteredName() const noexcept { return registeredName ? registeredName : name; }
    constexpr const wchar_t* ClassNameText() const noexcept { return classNameText ? classNameText : name; }
};

} // namespace kavo
