#include "toolrunner/GPDomain.h"

#include "com/com_ptr.h"
#include "com/errors.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "oxbase/OxCreateInstance.h"

HRESULT GPDomain::Clone(IClone** copy)
{
    CLEAR_OUT_OR_RETURN(copy);
    ComPtr<IClone> created;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(classId_, created)) || !created);
    RETURN_IF_FAILED(created->Assign(this));
    *copy = created.detach();
    return S_OK;
}

HRESULT GPDomain::UnpackValue(IGPValue* value, IGPValue** inner)
{
    CLEAR_OUT_OR_RETURN(inner);
    // Unlike a data type, a domain takes no value as nothing to check.
    return value ? platform::ValueBehind(value, inner) : S_OK;
}
