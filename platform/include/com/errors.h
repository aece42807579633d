// Status-code plumbing: early-return macros so the successful path runs down
// the left margin, and the boundary that keeps exceptions inside a method.
#pragma once

#include "com/types.h"

#include <new>
#include <utility>

#define KAVO_CONCAT_(a, b) a##b
#define KAVO_CONCAT(a, b) KAVO_CONCAT_(a, b)

// Each use names its own temporary, so a use nested in a lambda inside
// another use shadows nothing.
#define RETURN_IF_FAILED(expr) KAVO_RETURN_IF_FAILED_(KAVO_CONCAT(hr_, __COUNTER__), expr)
#define KAVO_RETURN_IF_FAILED_(name, expr)                                                         \
    do {                                                                                           \
        const HRESULT name = (expr);                                                               \
        if (FAILED(name))                                                                          \
            return name;                                                                           \
    } while (0)

#define RETURN_HR_IF(hr, cond)                                                                     \
    do {                                                                                           \
        if (cond)                                                                                  \
            return (hr);                                                                           \
    } while (0)

#define RETURN_HR_IF_NULL(hr, ptr) RETURN_HR_IF(hr, (ptr) == nullptr)

#define RETURN_IF_NULL_OUT(ptr) RETURN_HR_IF(E_POINTER, (ptr) == nullptr)

// E_FAIL when expr fails, whatever status it gave.
#define RETURN_FAIL_IF_FAILED(expr) RETURN_HR_IF(E_FAIL, FAILED(expr))

// An interface or string out-argument: E_POINTER when it is null, else it
// starts out cleared, so that every early return leaves it empty.
#define CLEAR_OUT_OR_RETURN(ptr)                                                                   \
    do {                                                                                           \
        RETURN_IF_NULL_OUT(ptr);                                                                   \
        *(ptr) = nullptr;                                                                          \
    } while (0)

namespace kavo {

// Runs body and turns an escaping exception into a status code:
// std::bad_alloc becomes E_OUTOFMEMORY, anything else E_FAIL.
template <class Body>
HRESULT Boundary(Body&& body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace kavo
