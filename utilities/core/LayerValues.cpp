// The layer values of map members, made by the thread's data type factory.
#include "utilities/core/GPUtilities.h"

#include "com/errors.h"
#include "elemfound/GPLayer.h"
#include "elemfound/IGPDataTypeFactory.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/ITable.h"
#include "veltraxis/IGPLayerSupport.h"

namespace kavo {

HRESULT GPUtilities::GetLayerValues(IUnknown* member, IGPLayer** layer)
{
    CLEAR_OUT_OR_RETURN(layer);
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPLayerSupport> support;
        if (FAILED(OxCreateInstance(CLSID_GPDataTypeFactory, support)) || !support)
            return S_OK;
        auto dataset = QueryAs<IDataset>(member);
        ComPtr<IGPLayer> value;
        if (FAILED(support->CreateLayerValue(dataset.get(), value.put())))
            return S_OK;
        *layer = value.detach();
        return S_OK;
    });
}

} // namespace kavo
