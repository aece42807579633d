// Interfaces declared from one slot list each. A list is a macro that takes
// three macros and names one slot a line, in vtable order, its slot number
// first (slot 3 is the first after IUnknown's three):
//   SLOT(n, Name, (parameters))            built by the code that owns it; until
//                                          then it answers E_NOTIMPL
//   ANSWER(n, Name, (parameters), status)  its whole behaviour is that status
//   NULL_OUT(n, Name, (parameters), out)   gives a null object through out:
//                                          E_POINTER for a null out, else S_OK
// From the list come the interface's declaration (VELTRAXIS_DECLARE_SLOTS),
// a default implementation that a class derives from and overrides slot by
// slot (VELTRAXIS_DEFAULT_SLOTS), and the test of every slot's position.
#pragma once

#include "com/unknown.h"

namespace slot_detail {

template <class T>
HRESULT ReturnNullObject(T** out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return S_OK;
}

} // namespace slot_detail

#define VELTRAXIS_DECLARE_SLOT(slot, name, parameters) virtual HRESULT name parameters = 0;
#define VELTRAXIS_DECLARE_ANSWER(slot, name, parameters, status) virtual HRESULT name parameters = 0;
#define VELTRAXIS_DECLARE_NULL_OUT(slot, name, parameters, out) virtual HRESULT name parameters = 0;
#define VELTRAXIS_DECLARE_SLOTS(LIST)                                                              \
    LIST(VELTRAXIS_DECLARE_SLOT, VELTRAXIS_DECLARE_ANSWER, VELTRAXIS_DECLARE_NULL_OUT)

#define VELTRAXIS_DEFAULT_SLOT(slot, name, parameters)                                             \
    HRESULT name parameters override { return E_NOTIMPL; }
#define VELTRAXIS_DEFAULT_ANSWER(slot, name, parameters, status)                                   \
    HRESULT name parameters override { return status; }
#define VELTRAXIS_DEFAULT_NULL_OUT(slot, name, parameters, out)                                    \
    HRESULT name parameters override { return ::slot_detail::ReturnNullObject(out); }
#define VELTRAXIS_DEFAULT_SLOTS(LIST)                                                              \
    LIST(VELTRAXIS_DEFAULT_SLOT, VELTRAXIS_DEFAULT_ANSWER, VELTRAXIS_DEFAULT_NULL_OUT)

// Default bodies ignore their parameters.
#define VELTRAXIS_BEGIN_SLOT_DEFAULTS                                                              \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wunused-parameter\"")
#define VELTRAXIS_END_SLOT_DEFAULTS _Pragma("GCC diagnostic pop")

// An interface whose methods are the slots of LIST, after IUnknown's three.
#define VELTRAXIS_FACE(Name, iidText, LIST)                                                        \
    struct Name : IUnknown {                                                                       \
        static constexpr IID iid = MakeGuid(iidText);                                              \
        VELTRAXIS_DECLARE_SLOTS(LIST)                                                              \
                                                                                                   \
    protected:                                                                                     \
        ~Name() = default;                                                                         \
    }

// The default implementation of interface Name: NameDefaults.
#define VELTRAXIS_FACE_DEFAULTS(Name, LIST)                                                        \
    struct Name##Defaults : Name {                                                                 \
        VELTRAXIS_DEFAULT_SLOTS(LIST)                                                              \
                                                                                                   \
    protected:                                                                                     \
        ~Name##Defaults() = default;                                                               \
    }
