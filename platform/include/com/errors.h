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
