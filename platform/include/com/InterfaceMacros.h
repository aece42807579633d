// The macros interface headers declare with: reserved slots and a marker
// interface.
#pragma once

#include "com/types.h"
#include "com/unknown.h"

// Keeps the place of an interface operation that nothing in this tree calls
// yet, so that the operations after it stand at their published positions.
// The slot answers E_NOTIMPL until its real declaration replaces it.

#define VELTRAXIS_RESERVED_SLOT(name)                                                              \
    virtual HRESULT Reserved_##name() { return E_NOTIMPL; }

// A run of reserved slots, one per number given: VELTRAXIS_RESERVED_SLOTS(
// Lookup, 3, 4, 5) keeps slots 3 to 5 as Reserved_Lookup3 .. Reserved_Lookup5.
#define VELTRAXIS_RESERVED_SLOTS(prefix, ...)                                                      \
    __VA_OPT__(VELTRAXIS_RESERVED_EXPAND(VELTRAXIS_RESERVED_EACH(prefix, __VA_ARGS__)))
#define VELTRAXIS_RESERVED_EACH(prefix, number, ...)                                               \
    VELTRAXIS_RESERVED_SLOT(prefix##number)                                                        \
    __VA_OPT__(VELTRAXIS_RESERVED_AGAIN VELTRAXIS_RESERVED_PARENS(prefix, __VA_ARGS__))
#define VELTRAXIS_RESERVED_PARENS ()
#define VELTRAXIS_RESERVED_AGAIN() VELTRAXIS_RESERVED_EACH
// Rescans 64 times: runs of up to 64 slots.
#define VELTRAXIS_RESERVED_EXPAND(...) VELTRAXIS_RESERVED_EXPAND16(VELTRAXIS_RESERVED_EXPAND16(VELTRAXIS_RESERVED_EXPAND16(VELTRAXIS_RESERVED_EXPAND16(__VA_ARGS__))))
#define VELTRAXIS_RESERVED_EXPAND16(...) VELTRAXIS_RESERVED_EXPAND4(VELTRAXIS_RESERVED_EXPAND4(VELTRAXIS_RESERVED_EXPAND4(VELTRAXIS_RESERVED_EXPAND4(__VA_ARGS__))))
#define VELTRAXIS_RESERVED_EXPAND4(...) VELTRAXIS_RESERVED_EXPAND1(VELTRAXIS_RESERVED_EXPAND1(VELTRAXIS_RESERVED_EXPAND1(VELTRAXIS_RESERVED_EXPAND1(__VA_ARGS__))))
#define VELTRAXIS_RESERVED_EXPAND1(...) __VA_ARGS__

// Declares a marker interface: an identifier with no methods, which only
// tells a kind.
#define VELTRAXIS_MARKER_INTERFACE(Name, text)                                                     \
    struct Name : IUnknown {                                                                       \
        static constexpr IID iid = MakeGuid(text);                                                 \
                                                                                                   \
    protected:                                                                                     \
        ~Name() = default;                                                                         \
    };
