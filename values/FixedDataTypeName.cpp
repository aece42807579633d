/*
 * Supplies the string-table texts and the data type factory that the name template's getters hand
 * out.
 */
#include "values/FixedDataTypeName.h"

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "oxbase/OxCreateInstance.h"
#include "server/StringTable.h"
#include "elemfound/IGPDataTypeFactory.h"

namespace kavo {

HRESULT CopyResourceText(UINT id, BSTR* text) noexcept
{
    RETURN_IF_NULL_OUT(text);
    return Boundary([&] { return CopyToBstr(LoadResourceString(id), text); });
}

HRESULT ThreadDataTypeFactory(IUnknown** factory) noexcept
{
    CLEAR_OUT_OR_RETURN(factory);
    ComPtr<IGPDataTypeFactory> made;
    // When creation fails the factory stays the null set above, so a caller must test the pointer,
    // not the result.
    if (SUCCEEDED(OxCreateInstance(CLSID_GPDataTypeFactory, made)) && made)
        QueryTo<IUnknown>(made, factory);
    return S_OK;
}

} // namespace kavo
