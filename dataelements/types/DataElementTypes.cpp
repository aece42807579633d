/*
 * Does the shared work behind the data element types' identity test and their browse filter lists,
 * which a BrowseFilterList gathers.
 */
#include "dataelements/types/DataElementTypes.h"

#include "domains/BrowseFilters.h"

namespace kavo {

HRESULT SameDataElementType(IUnknown* self, IClone* other, VARIANT_BOOL* identical) noexcept
{
    RETURN_HR_IF(E_POINTER, !other || !identical);
    *identical = IsSameObject(self, other) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT ElementTypeFilterList(const ElementTypeFilters& filters, IArray** list) noexcept
{
    CLEAR_OUT_OR_RETURN(list);
    BrowseFilterList gathered;
    RETURN_IF_FAILED(gathered.Start());
    RETURN_IF_FAILED(gathered.AddRow(filters.suffixes));
    // With true, even a row of nulls comes out as an empty array.
    return gathered.HandOut(list, true);
}

} // namespace kavo
