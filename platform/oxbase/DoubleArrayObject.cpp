/*
 * A growable list of doubles behind a COM interface, registered as a platform class at load.
 * Values can be appended and read by index, but not changed or removed.
 */
#include "oxbase/DoubleArray.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"

#include <limits>
#include <vector>

namespace {

class DoubleArrayObject final : public platform::PlatformObject<IDoubleArray> {
public:
    HRESULT get_Count(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(values_.size());
        return S_OK;
    }
    HRESULT get_Element(LONG index, double* value) override
    {
        RETURN_IF_NULL_OUT(value);
        // The sign is tested first, because a negative index cast to size_t would become a huge
        // number.
        RETURN_HR_IF(E_INVALIDARG, index < 0 || static_cast<std::size_t>(index) >= values_.size());
        *value = values_[static_cast<std::size_t>(index)];
        return S_OK;
    }
    HRESULT Add(double value) override
    {
        // Keeps the size within LONG, so that the cast in get_Count cannot overflow.
        RETURN_HR_IF(E_OUTOFMEMORY, values_.size() >= static_cast<std::size_t>(std::numeric_limits<LONG>::max()));
        return kavo::Boundary([&] {
            values_.push_back(value);
            return S_OK;
        });
    }

private:
    ~DoubleArrayObject() override = default;

    std::vector<double> values_;
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DoubleArray, &platform::CreatePlatformObject<DoubleArrayObject>));

} // namespace
