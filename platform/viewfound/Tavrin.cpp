#include "viewfound/Tavrin.h"

#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"

namespace Tavrin {

HRESULT GetDisplayTableFromLayer(ICIMDefinition* definition, ICIMDisplayTableDefinition** displayTable)
{
    RETURN_IF_NULL_OUT(displayTable);
    RETURN_HR_IF_NULL(E_POINTER, definition);
    if (FAILED(definition->QueryInterface(ICIMDisplayTableDefinition::iid, reinterpret_cast<void**>(displayTable)))) {
        *displayTable = nullptr;
        return S_FALSE;
    }
    return S_OK;
}

} // namespace Tavrin
