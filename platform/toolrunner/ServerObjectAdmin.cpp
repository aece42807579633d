/*
 * Defines a constant with a function type, built from its own qualified name.
 */
#include "toolrunner/ServerObjectAdmin.h"

namespace ServiceUtilities {

const ::platform::StandIn<HRESULT(IUnknown**)> GetYatServerObjectAdmin{L"ServiceUtilities::GetYatServerObjectAdmin"};

} // namespace ServiceUtilities
