// The library's growable array of fixed-size elements (interface pointers,
// strings, 32-bit codes, flags, small records). It keeps its elements in one
// block of the process heap, grows by half when full, gives memory back only
// when much of its block is free, and reports misuse by throwing.
//
// Elements are copied bit by bit: the array adds and releases no references.
// What elements own is given back by the array's owner, for instance through
// ReleaseAndRemoveAll or FreeAndRemoveAll.
#pragma once

#include "com/bstr.h"
#include "com/heap.h"
#include "com/unknown.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace kavo {

template <class T>
class BaseArray {
    static_assert(std::is_trivially_copyable_v<T>, "BaseArray copies its elements bit by bit");

    static constexpr std::int64_t kElementBytes = sizeof(T);
    static constexpr std::int64_t kFirstBlockBytes = 64;
    static constexpr std::int64_t kMaxBlockBytes = 0x7FFFFFFF;
    // Room of the first block: 8 pointers, 16 32-bit integers, 64 bytes.
    static constexpr int kFirstCapacity = static_cast<int>(std::max<std::int64_t>(1, kFirstBlockBytes / kElementBytes));
    // Free elements a block may keep after a removal: 128 pointers, 256
    // 32-bit integers; also the count up to which a smaller block is rounded
    // to 64 bytes rather than 1024.
    static constexpr int kShrinkSlack = static_cast<int>(std::max<std::int64_t>(1, 1024 / kElementBytes));

public:
    // An empty array with its first block of 64 bytes; std::bad_alloc when
    // the block cannot be had.
    BaseArray() : BaseArray(kFirstCapacity) {}

    // An empty array whose first block has room for capacity elements (at
    // least one); std::bad_alloc when the block cannot be had.
    explicit BaseArray(int capacity)
    {
        const int room = std::max(capacity, 1);
        data_ = Allocate(room * kElementBytes);
        if (!data_)
            throw std::bad_alloc();
        capacity_ = room;
    }

    // An array over the caller's block of capacity elements, of which the
    // first count are in use. It never grows, shrinks or frees that block.
    BaseArray(T* block, int capacity, int count) noexcept
        : data_(block), count_(count), capacity_(capacity), ownsBlock_(false)
    {
    }

    // A bit copy of other's elements in a new block of the same room;
    // std::bad_alloc when the block cannot be had. A source without a block
    // gives an empty array without one.
    BaseArray(const BaseArray& other)
    {
        if (!other.data_ || other.capacity_ <= 0)
            return;
        data_ = Allocate(other.capacity_ * kElementBytes);
        if (!data_)
            throw std::bad_alloc();
        CopyElements(data_, other.data_, other.count_);
        count_ = other.count_;
        capacity_ = other.capacity_;
    }

    BaseArray& operator=(const BaseArray&) = delete;

    ~BaseArray()
    {
        if (ownsBlock_)
            Free(data_);
    }

    int GetCount() const noexcept { return count_; }
    int GetCapacity() const noexcept { return capacity_; }
    bool OwnsBlock() const noexcept { return ownsBlock_; }
    T* GetData() noexcept { return data_; }
    const T* GetData() const noexcept { return data_; }

    // Unchecked: callers check the index against the count.
    T& operator[](int index) noexcept { return data_[index]; }
    const T& operator[](int index) const noexcept { return data_[index]; }
    T* begin() noexcept { return data_; }
    T* end() noexcept { return data_ + count_; }
    const T* begin() const noexcept { return data_; }
    const T* end() const noexcept { return data_ + count_; }

    // Stores a copy of element before index (a negative index appends).
    // False when the array is full and its block cannot grow. An index above
    // the count throws std::out_of_range.
    bool InsertAt(const T& element, int index)
    {
        const T value = element; // element may live in the block that moves
        if (index < 0)
            index = count_;
        if (index < 0 || index > count_)
            throw std::out_of_range("value outside of BaseArray bounds");

        if (count_ == 0) {
            if (capacity_ < 1) {
                if (!ownsBlock_)
                    throw "Reserved is less than elements";
                Free(data_);
                data_ = Allocate(kFirstCapacity * kElementBytes);
                capacity_ = data_ ? kFirstCapacity : 0;
                if (!data_)
                    return false;
            }
            data_[0] = value;
            count_ = 1;
            return true;
        }

        if (capacity_ > count_) {
            MoveElements(data_ + index + 1, data_ + index, count_ - index);
            data_[index] = value;
            ++count_;
            return true;
        }

        if (!ownsBlock_)
            return false;
        const std::int64_t minimum = (static_cast<std::int64_t>(capacity_) + 2) * kElementBytes;
        if (minimum > kMaxBlockBytes)
            return false;
        std::int64_t size = std::max(((static_cast<std::int64_t>(capacity_) + 1) * 3 / 2) * kElementBytes, kFirstBlockBytes);
        if (size < minimum || size > kMaxBlockBytes)
            size = minimum;
        T* block = Allocate(size);
        if (!block)
            return false;
        CopyElements(block, data_, index);
        block[index] = value;
        CopyElements(block + index + 1, data_ + index, count_ - index);
        Free(data_);
        data_ = block;
        capacity_ = static_cast<int>(size / kElementBytes);
        ++count_;
        return true;
    }

    bool Add(const T& element) { return InsertAt(element, -1); }

    // Removes the element at index (a negative index removes the last one).
    // False when the element was removed but a due move to a smaller block
    // failed. Throws on an empty array and on an index outside it.
    bool RemoveAt(int index) { return Remove(1, index); }

    // Removes count elements from index on; a negative index removes the
    // last count elements. The later elements move down.
    bool Remove(int count, int index)
    {
        if (count_ == 0 || !data_)
            throw "Cannot call Remove on empty BaseArray";
        if (index < 0) {
            index = count_ - count;
            if (index < 0)
                throw std::out_of_range("value cannot be negative");
        }
        if (count < 0 || index > count_ - 1 || count > count_ - index)
            throw std::out_of_range("value outside of BaseArray bounds");
        if (count == 0)
            return true;

        MoveElements(data_ + index, data_ + index + count, count_ - index - count);
        count_ -= count;
        if (!ownsBlock_)
            return true;
        const std::int64_t room = capacity_;
        if (room <= static_cast<std::int64_t>(count_) + kShrinkSlack || room <= static_cast<std::int64_t>(count_) * 3 / 2)
            return true;

        const std::int64_t used = static_cast<std::int64_t>(count_) * kElementBytes;
        const std::int64_t needed = used + kElementBytes;
        const std::int64_t granule = count_ < kShrinkSlack + 1 ? 64 : 1024;
        std::int64_t size = (needed + granule - 1) / granule * granule;
        if (size < needed || size >= (std::int64_t{1} << 31))
            size = needed;
        T* block = Allocate(size);
        if (!block)
            return false;
        CopyElements(block, data_, count_);
        Free(data_);
        data_ = block;
        capacity_ = static_cast<int>(size / kElementBytes);
        return true;
    }

    // Frees an owned block and leaves the array empty, without a block; the
    // next insertion takes a fresh first block.
    void RemoveAll() noexcept
    {
        if (ownsBlock_)
            Free(data_);
        data_ = nullptr;
        count_ = 0;
        capacity_ = 0;
        ownsBlock_ = true;
    }

    // For arrays of interface pointers: releases every non-null element,
    // then empties the array.
    void ReleaseAndRemoveAll() noexcept
        requires std::is_pointer_v<T> && std::is_base_of_v<IUnknown, std::remove_pointer_t<T>>
    {
        for (T element : *this)
            if (element)
                element->Release();
        RemoveAll();
    }

    // For arrays of strings: frees every element, then empties the array.
    void FreeAndRemoveAll() noexcept
        requires std::is_same_v<T, BSTR>
    {
        for (BSTR text : *this)
            SysFreeString(text);
        RemoveAll();
    }

private:
    T* Allocate(std::int64_t bytes) const noexcept
    {
        return static_cast<T*>(HeapAlloc(heap_, 0, static_cast<std::size_t>(bytes)));
    }
    void Free(T* block) const noexcept
    {
        if (block)
            HeapFree(heap_, 0, block);
    }
    static void CopyElements(T* to, const T* from, int count) noexcept
    {
        if (count > 0)
            std::memcpy(static_cast<void*>(to), from, static_cast<std::size_t>(count) * sizeof(T));
    }
    static void MoveElements(T* to, const T* from, int count) noexcept
    {
        if (count > 0)
            std::memmove(static_cast<void*>(to), from, static_cast<std::size_t>(count) * sizeof(T));
    }

    HANDLE heap_ = GetProcessHeap();
    T* data_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
    bool ownsBlock_ = true;
};

} // namespace kavo
