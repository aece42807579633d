// What the geodatabase core's fuzz targets share: objects made by class
// identifier.
#pragma once

#include "FuzzTarget.h"

#include "com/activation.h"
#include "com/com_ptr.h"

namespace storefuzzing {

#define STORE_FUZZ_CHECK(condition) FUZZ_CHECK(condition)

template <class I>
ComPtr<I> Make(REFCLSID clsid)
{
    ComPtr<I> object;
    STORE_FUZZ_CHECK(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, I::iid, object.put_void()) == S_OK);
    return object;
}

} // namespace storefuzzing
