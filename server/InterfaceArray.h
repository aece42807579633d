// An ordered list of interface pointers that owns one reference to each
// (null entries allowed), on the library's growable array: the member lists
// of the domains, data types and name objects that hold others in order.
#pragma once

#include "com/errors.h"
#include "com/unknown.h"
#include "server/BaseArray.h"

namespace kavo {

template <class I>
class InterfaceArray {
public:
    // std::bad_alloc when the first block cannot be had.
    explicit InterfaceArray(int capacity = 8) : items_(capacity) {}
    ~InterfaceArray() { items_.ReleaseAndRemoveAll(); }
    InterfaceArray(const InterfaceArray&) = delete;
    InterfaceArray& operator=(const InterfaceArray&) = delete;

    int Count() const noexcept { return items_.GetCount(); }
    bool InRange(LONG index) const noexcept { return index >= 0 && index < items_.GetCount(); }
    // Unchecked, and without a reference of the caller's own.
    I* operator[](int index) const noexcept { return items_[index]; }
    I* const* begin() const noexcept { return items_.begin(); }
    I* const* end() const noexcept { return items_.end(); }

    // Appends with a reference of its own; E_OUTOFMEMORY when the list
    // cannot grow.
    HRESULT Append(I* item) noexcept
    {
        return Boundary([&]() -> HRESULT {
            RETURN_HR_IF(E_OUTOFMEMORY, !items_.Add(item));
            if (item)
                item->AddRef();
            return S_OK;
        });
    }
    // The entry at a checked index, releasing it; later entries move up.
    void RemoveAt(LONG index) noexcept
    {
        I* removed = items_[index];
        items_.RemoveAt(index);
        if (removed)
            removed->Release();
    }
    // Puts item (null allowed) in place of the entry at a checked index.
    void Replace(LONG index, I* item) noexcept
    {
        if (item)
            item->AddRef();
        I* replaced = items_[index];
        items_[index] = item;
        if (replaced)
            replaced->Release();
    }
    void Clear() noexcept { items_.ReleaseAndRemoveAll(); }
    // The entry at a checked index with a reference added for the caller.
    void CopyTo(LONG index, I** out) const noexcept
    {
        *out = items_[index];
        if (*out)
            (*out)->AddRef();
    }

private:
    BaseArray<I*> items_;
};

} // namespace kavo
