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
    RETURN_IF_NULL_OUT(replacement);
    *replacement = nullptr;
    ComPtr<IGPDouble> number;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_GPDouble, number));
    RETURN_IF_FAILED(number->put_Value(value_));
    return number->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(replacement));
}

HRESULT GPArealUnitType::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    RETURN_IF_NULL_OUT(replacement);
    *replacement = nullptr;
    ComPtr<IUnknown> type;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_GPDoubleType, type));
    *replacement = type.detach();
    return S_OK;
}

} // namespace kavo
