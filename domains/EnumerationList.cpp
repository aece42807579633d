#include "domains/EnumerationList.h"

#include "oxbase/StreamHelpers.h"

#include <algorithm>

namespace kavo {

HRESULT EnumerationList::get_Count(LONG* count) const noexcept
{
    RETURN_IF_NULL_OUT(count);
    *count = values_.GetCount();
    return S_OK;
}

HRESULT EnumerationList::get_Item(LONG index, LONG* value) const noexcept
{
    RETURN_IF_NULL_OUT(value);
    RETURN_HR_IF(E_INVALIDARG, index < 0 || index >= values_.GetCount());
    *value = values_[index];
    return S_OK;
}

HRESULT EnumerationList::Add(LONG value) noexcept
{
    changed_ = true;
    if (Contains(value))
        return S_OK;
    return Append(value);
}

HRESULT EnumerationList::Remove(LONG value) noexcept
{
    changed_ = true;
    const auto found = std::find(values_.begin(), values_.end(), value);
    if (found == values_.end())
        return S_OK;
    // The value is gone even when the array keeps its larger block.
    return Boundary([&] {
        values_.RemoveAt(static_cast<int>(found - values_.begin()));
        return S_OK;
    });
}

HRESULT EnumerationList::Append(LONG value) noexcept
{
    return Boundary([&] { return values_.Add(value) ? S_OK : E_OUTOFMEMORY; });
}

bool EnumerationList::Contains(LONG value) const noexcept
{
    return std::find(values_.begin(), values_.end(), value) != values_.end();
}

HRESULT EnumerationList::Write(IStream* stream) const noexcept
{
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(values_.GetCount())));
    for (const LONG value : values_)
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, value));
    return S_OK;
}

HRESULT EnumerationList::Read(IStream* stream, Repeats repeats) noexcept
{
    LONG count = 0;
    // A negative count is refused with the list unchanged. Any other count
    // comes from the stream: nothing is reserved by it, and a read past the
    // end ends the load, keeping what was read.
    RETURN_IF_FAILED(OxStreamReadCount(stream, count, 0));
    Clear();
    for (LONG i = 0; i < count; ++i) {
        LONG value = 0;
        RETURN_FAIL_IF_FAILED(OxStreamRead(stream, value));
        if (repeats == Repeats::ReadOnce && Contains(value))
            continue;
        RETURN_IF_FAILED(Append(value));
    }
    return S_OK;
}

} // namespace kavo
