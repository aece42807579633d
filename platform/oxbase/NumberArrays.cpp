// The foundation library's lists of numbers: doubles and 32-bit numbers.
#include "oxbase/DoubleArray.h"
#include "oxbase/LongArray.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"

#include <limits>
#include <vector>

namespace {

// The storage and index rules shared by both lists; Face is the interface answered and Number the
// element type, which has to match that interface's methods.
template <class Face, class Number>
class NumberArrayObject : public platform::PlatformObject<Face> {
public:
    HRESULT get_Count(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(values_.size());
        return S_OK;
    }
    HRESULT get_Element(LONG index, Number* value) override
    {
        RETURN_IF_NULL_OUT(value);
        RETURN_HR_IF(E_INVALIDARG, !Holds(index));
        *value = values_[static_cast<std::size_t>(index)];
        return S_OK;
    }
    HRESULT Add(Number value) override
    {
        // Keeps the size within LONG, so the cast in get_Count cannot overflow and each element
        // has a LONG index.
        RETURN_HR_IF(E_OUTOFMEMORY, values_.size() >= static_cast<std::size_t>(std::numeric_limits<LONG>::max()));
        return kavo::Boundary([&] {
            values_.push_back(value);
            return S_OK;
        });
    }

protected:
    ~NumberArrayObject() override = default;

    // With 3 values, 0 to 2 pass while -1 and 3 do not. get_Element and Remove rely on this, as
    // the vector checks nothing itself.
    bool Holds(LONG index) const noexcept { return index >= 0 && static_cast<std::size_t>(index) < values_.size(); }

    std::vector<Number> values_;
};

class DoubleArrayObject final : public NumberArrayObject<IDoubleArray, double> {
private:
    ~DoubleArrayObject() override = default;
};

class LongArrayObject final : public NumberArrayObject<ILongArray, LONG> {
public:
    HRESULT Remove(LONG index) override
    {
        RETURN_HR_IF(E_INVALIDARG, !Holds(index));
        // Later elements move down by one: removing index 1 from 5, 6, 7 leaves 5, 7, so a loop
        // that removes while counting up must not advance after a removal.
        values_.erase(values_.begin() + index);
        return S_OK;
    }

private:
    ~LongArrayObject() override = default;
};

const bool g_doublesRegistered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DoubleArray, &platform::CreatePlatformObject<DoubleArrayObject>));
const bool g_numbersRegistered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_LongArray, &platform::CreatePlatformObject<LongArrayObject>));

} // namespace
