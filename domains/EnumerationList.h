// The list of 32-bit enumeration values that the type domains keep (allowed
// field, geometry, feature, dataset, workspace, coverage and item types): the
// four leading operations of their interfaces, the stream form and the
// comparisons of their copy operations.
#pragma once

#include <algorithm>
#include <vector>

#include "com/errors.h"
#include "com/stream.h"
#include "com/types.h"
#include "server/BaseArray.h"

namespace kavo {

class EnumerationList {
public:
    // changed is the domain's changed flag, which add and remove set.
    // Throws std::bad_alloc when the list's first block cannot be had.
    explicit EnumerationList(bool& changed) : values_(16), changed_(changed) {}

    // count: E_POINTER for a null out.
    HRESULT get_Count(LONG* count) const noexcept;
    // item: E_POINTER for a null out; E_INVALIDARG outside 0 to count - 1.
    HRESULT get_Item(LONG index, LONG* value) const noexcept;
    // add: appends the value unless the list holds it; sets the changed
    // flag either way.
    HRESULT Add(LONG value) noexcept;
    // remove: removes the first equal value, if any; sets the changed flag
    // either way.
    HRESULT Remove(LONG value) noexcept;

    // Appends without the test for a value already held, as loading does;
    // the changed flag is left alone.
    HRESULT Append(LONG value) noexcept;
    void Clear() noexcept { values_.RemoveAll(); }
    bool Contains(LONG value) const noexcept;
    int Count() const noexcept { return values_.GetCount(); }
    const LONG* begin() const noexcept { return values_.begin(); }
    const LONG* end() const noexcept { return values_.end(); }

    // The stream form: a 32-bit count, then the values. Read empties the
    // list and appends what it reads (a value the stream repeats is kept
    // once when repeats is ReadOnce); E_FAIL when a read fails, with the
    // values read so far kept.
    enum class Repeats : unsigned char { Kept, ReadOnce };
    HRESULT Write(IStream* stream) const noexcept;
    HRESULT Read(IStream* stream, Repeats repeats = Repeats::Kept) noexcept;

    // Another domain's list, read through its count and item operations
    // (itemOf(index, LONG*) -> HRESULT). AddEach adds each of its values
    // (Assign); HoldsEach answers whether it has as many values as this
    // list and each of them is held here (IsEqual). A failing read stops
    // either with its status.
    template <class ItemOf>
    HRESULT AddEach(LONG count, ItemOf itemOf) noexcept;
    template <class ItemOf>
    HRESULT HoldsEach(LONG count, ItemOf itemOf, bool& holds) const noexcept;

    // The same list read entry by entry as it stands, duplicates kept, in
    // place of this one (Assign: a copy equals its source); the list is
    // unchanged when a read of the other fails. The changed flag is left
    // alone.
    template <class ItemOf>
    HRESULT CopyEach(LONG count, ItemOf itemOf) noexcept;
    // Whether the other list holds the same values as often as this one, in
    // any order (IsEqual: equality that holds both ways).
    template <class ItemOf>
    HRESULT SameValues(LONG count, ItemOf itemOf, bool& same) const noexcept;

private:
    // The other list's values; a failing read stops with its status.
    template <class ItemOf>
    static HRESULT ReadEach(LONG count, ItemOf& itemOf, std::vector<LONG>& values);

    BaseArray<LONG> values_;
    bool& changed_;
};

template <class ItemOf>
HRESULT EnumerationList::AddEach(LONG count, ItemOf itemOf) noexcept
{
    for (LONG i = 0; i < count; ++i) {
        LONG value = 0;
        RETURN_IF_FAILED(itemOf(i, &value));
        RETURN_IF_FAILED(Add(value));
    }
    return S_OK;
}

template <class ItemOf>
HRESULT EnumerationList::HoldsEach(LONG count, ItemOf itemOf, bool& holds) const noexcept
{
    holds = false;
    if (count != Count())
        return S_OK;
    for (LONG i = 0; i < count; ++i) {
        LONG value = 0;
        RETURN_IF_FAILED(itemOf(i, &value));
        if (!Contains(value))
            return S_OK;
    }
    holds = true;
    return S_OK;
}

template <class ItemOf>
HRESULT EnumerationList::ReadEach(LONG count, ItemOf& itemOf, std::vector<LONG>& values)
{
    values.clear();
    for (LONG i = 0; i < count; ++i) {
        LONG value = 0;
        RETURN_IF_FAILED(itemOf(i, &value));
        values.push_back(value);
    }
    return S_OK;
}

template <class ItemOf>
HRESULT EnumerationList::CopyEach(LONG count, ItemOf itemOf) noexcept
{
    return Boundary([&]() -> HRESULT {
        std::vector<LONG> values;
        RETURN_IF_FAILED(ReadEach(count, itemOf, values));
        Clear();
        for (const LONG value : values)
            RETURN_IF_FAILED(Append(value));
        return S_OK;
    });
}

template <class ItemOf>
HRESULT EnumerationList::SameValues(LONG count, ItemOf itemOf, bool& same) const noexcept
{
    same = false;
    if (count != Count())
        return S_OK;
    return Boundary([&]() -> HRESULT {
        std::vector<LONG> theirs;
        RETURN_IF_FAILED(ReadEach(count, itemOf, theirs));
        std::vector<LONG> mine(begin(), end());
        std::sort(theirs.begin(), theirs.end());
        std::sort(mine.begin(), mine.end());
        same = theirs == mine;
        return S_OK;
    });
}

} // namespace kavo
