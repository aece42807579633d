/*
 * Adapts the pointer-returning FindService to an HRESULT, passing its reference on to the caller.
 */
#include "recordwork/StaticFunctions.h"

#include "com/errors.h"

namespace FenwaCore {

HRESULT FindService(REFGUID service, void** object)
{
    RETURN_IF_NULL_OUT(object);
    IUnknown* found = FindService(service);
    *object = found;
    return found ? S_OK : E_FAIL;
}

} // namespace FenwaCore
