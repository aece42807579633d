// The array of data elements.
#include "elemfound/DataElementArray.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "elemfound/DataElement.h"

#include <vector>

namespace {

// A list that only grows: elements keep the order in which they were added, and adding one twice
// stores it twice.
class DataElementArray final : public platform::PlatformObject<IDataElementArray> {
public:
    HRESULT get_Count(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(items_.size());
        return S_OK;
    }
    HRESULT get_Element(LONG index, IDataElement** element) override
    {
        CLEAR_OUT_OR_RETURN(element);
        // Valid indexes run from 0 to count - 1. Negative ones are tested before the cast, which
        // would turn -1 into a huge unsigned number. The output was cleared above, so a refused
        // index leaves null.
        RETURN_HR_IF(E_INVALIDARG, index < 0 || static_cast<std::size_t>(index) >= items_.size());
        return items_[static_cast<std::size_t>(index)].copy_to(element);
    }
    HRESULT Add(IDataElement* element) override
    {
        // Refusing null here means a stored entry is never null.
        RETURN_HR_IF_NULL(E_INVALIDARG, element);
        return kavo::Boundary([&] {
            items_.emplace_back(element);
            return S_OK;
        });
    }

private:
    ~DataElementArray() override = default;

    std::vector<ComPtr<IDataElement>> items_;
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DataElementArray, &platform::CreatePlatformObject<DataElementArray>));

} // namespace
