// The two macros interface headers declare with: a reserved slot and a
// marker interface.
#pragma once

#include "com/types.h"
#include "com/unknown.h"

// Keeps the place of an interface operation that nothing in this tree calls
// yet, so that the operations after it stand at their published positions.
// The slot answers E_NOTIMPL until its real declaration replaces it.

#define VELTRAXIS_RESERVED_SLOT(name)                                                              \
    virtual HRESULT Reserved_##name() { return E_NOTIMPL; }

// Declares a marker interface: an identifier with no methods, which only
// tells a kind.
#define VELTRAXIS_MARKER_INTERFACE(Name, text)                                                     \
    struct Name : IUnknown {                                                                       \
        static constexpr IID iid = MakeGuid(text);                                                 \
                                                                                                   \
    protected:                                                                                     \
        ~Name() = default;                                                                         \
    };
