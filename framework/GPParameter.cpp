/*
 * Answers the identity and document-version questions for the creatable parameter by handing each
 * to a shared helper.
 */
#include "framework/GPParameter.h"

#include "values/ValueFrame.h"

namespace kavo {

HRESULT GPParameter::IsIdentical(IClone* other, VARIANT_BOOL* identical)
{
    RETURN_HR_IF_NULL(E_POINTER, other);
    // The object reaches IUnknown through several bases; the cast picks one of them.
    return IsIdenticalObject(static_cast<IGPParameter3*>(this), other, identical);
}

HRESULT GPParameter::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersionZero(version, supported);
}

HRESULT GPParameter::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    return ReplacementNotImplemented(replacement);
}

} // namespace kavo
