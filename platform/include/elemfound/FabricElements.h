// The fabric data elements and their data types, as the composite layer
// types ask for them; markers only.
#pragma once

#include "com/unknown.h"

// Generates interfaces that add no methods to IUnknown, so a successful QueryInterface for one is
// itself the answer about an object's kind; the protected destructor stops callers deleting
// through such a pointer, leaving Release to end the object.
#define VELTRAXIS_FABRIC_MARKER(Name, text)                                                        \
    struct Name : IUnknown {                                                                       \
        static constexpr IID iid = MakeGuid(text);                                                 \
                                                                                                   \
    protected:                                                                                     \
        ~Name() = default;                                                                         \
    };

// Data type and element carry separate identifiers, so answering one marker never implies the
// other.
VELTRAXIS_FABRIC_MARKER(IDECadastralFabricType, "{29C69EB6-60AA-463D-9C25-0CBE856D6054}")
VELTRAXIS_FABRIC_MARKER(IDECadastralFabric, "{06C95FA1-8CF2-4563-8038-15FB592374B4}")
VELTRAXIS_FABRIC_MARKER(IDEParcelFabricType, "{7228F5A9-A0B6-4711-8340-18DFDCA10467}")
VELTRAXIS_FABRIC_MARKER(IDEParcelFabric, "{F309F1D6-6234-454D-A285-E7A912D900D6}")

#undef VELTRAXIS_FABRIC_MARKER
