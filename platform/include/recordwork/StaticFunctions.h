// The data access framework's service lookup in the form the
// static-library facade hands on: a status and an out-argument.
#pragma once

#include "recordwork/FenwaCore.h"

namespace FenwaCore {

// The service registered under the identifier, with a reference, through
// object: S_OK, E_FAIL with null when none is registered, E_POINTER for a
// null out.
HRESULT FindService(REFGUID service, void** object);

} // namespace FenwaCore
