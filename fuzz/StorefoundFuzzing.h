// What the geodatabase core's fuzz targets share: a check that aborts with
// the failing line, and objects made by class identifier.
#pragma once

#include "com/activation.h"
#include "com/com_ptr.h"

#include <cstdio>
#include <cstdlib>

namespace storefuzzing {

inline void CheckAt(bool condition, const char* what, int line)
{
    if (!condition) {
        std::fprintf(stderr, "check failed at line %d: %s\n", line, what);
        std::abort();
    }
}
#define STORE_FUZZ_CHECK(condition) ::storefuzzing::CheckAt((condition), #condition, __LINE__)

template <class I>
ComPtr<I> Make(REFCLSID clsid)
{
    ComPtr<I> object;
    STORE_FUZZ_CHECK(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, I::iid, object.put_void()) == S_OK);
    return object;
}

} // namespace storefuzzing
