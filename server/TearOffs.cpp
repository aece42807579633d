#include "server/TearOffs.h"

#include "oxbase/BString.h"

namespace kavo {

HRESULT ClassIDImpl::GetCLSID(CLSID* clsid) { return owner()->GetClassID(clsid); }

HRESULT ClassIDImpl::GetProgID(BSTR* progId)
{
    RETURN_IF_NULL_OUT(progId);
    // The base's GetClassID writes nothing for classes no factory creates, so
    // start from the null identifier: such an object has no registered name.
    CLSID clsid = GUID_NULL;
    if (FAILED(GetCLSID(&clsid)))
        return E_FAIL;
    LPOLESTR name = nullptr;
    RETURN_IF_FAILED(ProgIDFromCLSID(clsid, &name));
    *progId = SysAllocString(name);
    CoTaskMemFree(name);
    return *progId ? S_OK : E_OUTOFMEMORY;
}

} // namespace kavo
