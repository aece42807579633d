// Status-code plumbing: early-return macros so the successful path runs down
// the left margin, and the boundary that keeps exceptions inside a method.
#pragma once

#include "com/types.h"

#include <new>
#include <utility>

#define RETURN_IF_FAILED(expr)                                                                     \
    do {                                                                                           \
        const HRESULT hr_ = (expr);                                                                \
        if (FAILED(hr_))                                                                           \
            return hr_;                                                                            \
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
