// The enumerator templates over interface pointers.
//
// SimpleEnumerator hands out a snapshot of a list one element per call
// (IEnumGPValue, IEnumGPName). Enumerator hands out a copy of a list in
// batches, in the Next/Skip/Reset/Clone form (the connection points of a
// container). Neither is creatable by class identifier; both report the
// class name "ENUM_TYPE".
#pragma once

#include "server/BaseArray.h"
#include "server/Unknown.h"

#include <limits>

namespace kavo {

// A read-only snapshot of the creator's array. It holds one reference on
// every element and on the owner, if one is set, until it is destroyed.
template <class EnumInterface, class ElementPtr>
class SimpleEnumerator : public Unknown, public EnumInterface {
    using ENUM_TYPE = SimpleEnumerator;
    KAVO_INTERFACES(ENUM_TYPE, EnumInterface)

public:
    // Copies items and adds a reference to each; std::bad_alloc when the
    // copy cannot be made.
    explicit SimpleEnumerator(const BaseArray<ElementPtr>& items) : Unknown(nullptr), items_(items)
    {
        for (ElementPtr item : items_)
            if (item)
                item->AddRef();
    }

    // Makes an enumerator over a copy of items and hands it out with its
    // starting reference.
    static HRESULT Create(const BaseArray<ElementPtr>& items, EnumInterface** out) noexcept
    {
        CLEAR_OUT_OR_RETURN(out);
        return Boundary([&] {
            *out = new SimpleEnumerator(items);
            return S_OK;
        });
    }

    // An object kept alive for as long as the enumerator lives.
    void SetOwner(IUnknown* owner) noexcept { owner_ = ComPtr<IUnknown>(owner); }

    HRESULT Next(ElementPtr* element) override
    {
        CLEAR_OUT_OR_RETURN(element);
        if (position_ >= items_.GetCount())
            return S_FALSE;
        *element = items_[position_++];
        if (*element)
            (*element)->AddRef();
        return S_OK;
    }

    HRESULT Reset() override
    {
        position_ = 0;
        return S_OK;
    }

protected:
    ~SimpleEnumerator() override
    {
        if (ownsReferences_)
            for (ElementPtr item : items_)
                if (item)
                    item->Release();
    }

private:
    ComPtr<IUnknown> owner_;
    LONG position_ = 0;
    BaseArray<ElementPtr> items_;
    bool ownsReferences_ = true;
};

// Enumerates a copy of a list as it stood when the enumerator was made. The
// owner (counted) keeps the objects behind the pointers alive; the copied
// pointers hold references of their own only when releaseItems is set.
template <class EnumInterface, class ElementPtr, class Count = ULONG>
class Enumerator : public Unknown, public EnumInterface {
    using ENUM_TYPE = Enumerator;
    KAVO_INTERFACES(ENUM_TYPE, EnumInterface)

public:
    // std::bad_alloc when the copy cannot be made.
    Enumerator(IUnknown* owner, const BaseArray<ElementPtr>& items, bool releaseItems = false)
        : Unknown(nullptr), owner_(owner), items_(items), releaseItems_(releaseItems)
    {
        if (releaseItems_)
            for (ElementPtr item : items_)
                if (item)
                    item->AddRef();
    }

    // Makes an enumerator over a copy of items and hands out its interface.
    static HRESULT Create(IUnknown* owner, const BaseArray<ElementPtr>& items, EnumInterface** out) noexcept
    {
        CLEAR_OUT_OR_RETURN(out);
        return Boundary([&] {
            *out = new Enumerator(owner, items);
            return S_OK;
        });
    }

    HRESULT Next(Count count, ElementPtr* items, Count* fetched) override
    {
        RETURN_HR_IF(E_POINTER, !items || !fetched);
        for (Count i = 0; i < count; ++i)
            items[i] = nullptr;
        *fetched = 0;
        if (AtEnd())
            return S_FALSE;
        while (*fetched < count && !AtEnd()) {
            ElementPtr item = items_[static_cast<int>(position_++)];
            if (item)
                item->AddRef();
            items[(*fetched)++] = item;
        }
        return S_OK;
    }

    // Moves on by count, without clamping at the end.
    HRESULT Skip(Count count) override
    {
        const Count room = std::numeric_limits<Count>::max() - position_;
        position_ = count > room ? std::numeric_limits<Count>::max() : position_ + count;
        return AtEnd() ? S_FALSE : S_OK;
    }

    HRESULT Reset() override
    {
        position_ = 0;
        return S_OK;
    }

    HRESULT Clone(EnumInterface** out) override
    {
        CLEAR_OUT_OR_RETURN(out);
        return Boundary([&] {
            auto* copy = new Enumerator(owner_.get(), items_, releaseItems_);
            copy->position_ = position_;
            *out = copy;
            return S_OK;
        });
    }

protected:
    ~Enumerator() override
    {
        if (releaseItems_)
            for (ElementPtr item : items_)
                if (item)
                    item->Release();
    }

private:
    bool AtEnd() const noexcept { return position_ >= static_cast<Count>(items_.GetCount()); }

    ComPtr<IUnknown> owner_;
    Count position_ = 0;
    BaseArray<ElementPtr> items_;
    bool releaseItems_;
};

} // namespace kavo
