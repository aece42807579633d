#include "toolrunner/GPDomain.h"

#include "com/com_ptr.h"
#include "com/errors.h"
#include "elemfound/GPValue.h"
#include "elemfound/IGPVariable.h"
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
    if (!value)
        return S_OK;
    if (auto variable = QueryAs<IGPVariable>(value))
        return variable->get_Value(inner);
    // The caller's pointer may be any interface of the object.
    if (FAILED(QueryTo<IGPValue>(value, inner)))
        *inner = nullptr;
    return S_OK;
}
