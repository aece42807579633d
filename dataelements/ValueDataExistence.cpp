// Whether the data of a value is there: an element with a full name is,
// unless its name stands for a dataset address; anything else is asked of
// the catalog path existence test with the value's text and data type.
#include "dataelements/DEUtilities.h"

#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPDataType.h"
#include "gridfound/RasterPaths.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/IName.h"

namespace kavo {
namespace {

// The name face of a name that stands for a dataset address.
constexpr IID kAddressName = MakeGuid("{F96C1C04-2E81-4D0B-B3DB-2E7F0F954B2C}");

} // namespace

HRESULT DEUtilities::ValueDataExists(IGPValue* value, VARIANT_BOOL* exists)
{
    RETURN_IF_NULL_OUT(exists);
    *exists = VARIANT_FALSE;
    if (!value)
        return S_OK;
    return Boundary([&]() -> HRESULT {
        BString text;
        if (FAILED(value->GetAsText(text.put())))
            text.reset();
        if (auto element = QueryAs<IDataElementImpl>(value)) {
            ComPtr<IName> name;
            if (SUCCEEDED(element->get_FullName(name.put())) && name) {
                ComPtr<IUnknown> address;
                const bool addressName = SUCCEEDED(name->QueryInterface(kAddressName, address.put_void())) && address;
                if (!addressName || !gridfound::IsDatasetURL(ResolveCatalogPath(std::wstring(text.view())))) {
                    *exists = VARIANT_TRUE;
                    return S_OK;
                }
            }
        }
        ComPtr<IGPDataType> type;
        if (FAILED(value->get_DataType(type.put())))
            type.reset();
        (void)CatalogPathExists(text.get(), type.get(), exists);
        return S_OK;
    });
}

} // namespace kavo
