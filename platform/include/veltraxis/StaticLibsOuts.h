// A slot for one pointer parameter of a facade method, as a host or a test
// calls the method: outs of texts, objects and plain values get a slot of
// their own, which frees what the method handed out through it; every
// other pointer (handed on unchanged to the library) is null.
#pragma once

#include "com/bstr.h"
#include "com/unknown.h"

#include <type_traits>
#include <utility>

template <class T>
    requires std::is_pointer_v<T>
struct StaticLibsOut {
    using Pointee = std::remove_pointer_t<T>;
    static constexpr bool kText = std::is_same_v<Pointee, BSTR>;
    static constexpr bool kObject = std::is_pointer_v<Pointee> && !kText;
    static constexpr bool kValue = std::is_arithmetic_v<Pointee> && !std::is_same_v<Pointee, BYTE>;
    static constexpr bool kSlot = kText || kObject || kValue;

    StaticLibsOut() = default;
    // A slot moves with what it holds.
    StaticLibsOut(StaticLibsOut&& other) noexcept : slot(std::exchange(other.slot, {})) {}
    StaticLibsOut& operator=(StaticLibsOut&&) = delete;
    ~StaticLibsOut()
    {
        if constexpr (kText)
            SysFreeString(slot);
        else if constexpr (kObject)
            if (slot)
                reinterpret_cast<IUnknown*>(slot)->Release();
    }
    // The slot's address, or null for a pointer that is no out.
    T address() noexcept
    {
        if constexpr (kSlot)
            return &slot;
        else
            return nullptr;
    }

    std::conditional_t<kSlot, Pointee, void*> slot{};
};
