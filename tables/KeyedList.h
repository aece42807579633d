// The ordered, keyed entries of the key-value list, its data type and its
// type name: entries in the order they were added, found by key through a
// hash index. Keys compare exactly, code unit by code unit.
#pragma once

#include "com/types.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kavo {

// An entry is refused once the count has reached this.
inline constexpr std::size_t kMaxKeyedEntries = 2147483647;

template <class T>
class KeyedList {
public:
    struct Entry {
        std::wstring key;
        T item;
    };

    std::size_t size() const noexcept { return entries_.size(); }
    bool Full() const noexcept { return entries_.size() >= kMaxKeyedEntries; }
    bool Has(LONG index) const noexcept { return index >= 0 && static_cast<std::size_t>(index) < entries_.size(); }
    Entry& operator[](LONG index) { return entries_[static_cast<std::size_t>(index)]; }
    const Entry& operator[](LONG index) const { return entries_[static_cast<std::size_t>(index)]; }
    auto begin() const noexcept { return entries_.begin(); }
    auto end() const noexcept { return entries_.end(); }
    auto begin() noexcept { return entries_.begin(); }
    auto end() noexcept { return entries_.end(); }

    // The entry's position, none when the key is not there.
    std::optional<LONG> Find(std::wstring_view key) const
    {
        const auto found = index_.find(std::wstring(key));
        if (found == index_.end())
            return std::nullopt;
        return static_cast<LONG>(found->second);
    }
    T* Item(std::wstring_view key)
    {
        const auto at = Find(key);
        return at ? &entries_[static_cast<std::size_t>(*at)].item : nullptr;
    }
    // Appends; the caller has made sure that the key is new.
    void Add(std::wstring key, T item)
    {
        entries_.push_back({std::move(key), std::move(item)});
        try {
            index_.emplace(entries_.back().key, entries_.size() - 1);
        } catch (...) {
            entries_.pop_back();
            throw;
        }
    }
    void RemoveAt(LONG index)
    {
        entries_.erase(entries_.begin() + index);
        Reindex();
    }
    void Clear() noexcept
    {
        entries_.clear();
        index_.clear();
    }

private:
    void Reindex()
    {
        index_.clear();
        for (std::size_t i = 0; i < entries_.size(); ++i)
            index_.emplace(entries_[i].key, i);
    }

    std::vector<Entry> entries_;
    std::unordered_map<std::wstring, std::size_t> index_;
};

} // namespace kavo
