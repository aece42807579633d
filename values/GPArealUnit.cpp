/*
 * Converts an area to coordinate units, and puts a plain double value or double type in place of
 * the areal unit for older documents.
 */
#include "values/GPArealUnit.h"

#include "values/CoordinateUnits.h"
#include "values/GPDouble.h"

namespace kavo {

HRESULT GPArealUnit::ConvertToCoordinateUnits(IUnknown* context, double* converted)
{
    return AreaToCoordinateUnits(value_, units_, context, converted);
}

HRESULT GPArealUnit::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    CLEAR_OUT_OR_RETURN(replacement);
    ComPtr<IGPDouble> number;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_GPDouble, number));
    // Only the stored number passes over, unconverted: 2.5 Hectares becomes the double 2.5.
    RETURN_IF_FAILED(number->put_Value(value_));
    return QueryTo<IUnknown>(number, replacement);
}

HRESULT GPArealUnitType::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    CLEAR_OUT_OR_RETURN(replacement);
    ComPtr<IUnknown> type;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_GPDoubleType, type));
    *replacement = type.detach();
    return S_OK;
}

} // namespace kavo
