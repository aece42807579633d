/*
 * Writes the value table's own XML type name before the base adds the body.
 */
#include "tables/GPValueTable.h"

#include "com/errors.h"
#include "values/ValueFrame.h"

namespace kavo {

HRESULT GPValueTable::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(SetXmlType(data, Identity.name));
    return GPValueTableBase::Serialize(data);
}

} // namespace kavo
