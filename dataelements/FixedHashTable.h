// The data element utilities' string-keyed chained hash table: 17 buckets
// for its whole life (it does not grow), the key's hash over its UTF-16 code
// units (hash = hash * 33 + unit, unsigned 32-bit, from 0), each chain
// ordered by ascending hash with a new entry before those of an equal hash,
// keys compared with case. Values are held as given: a smart pointer value
// keeps its reference while its entry lives.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace kavo {

template <class Value>
class FixedHashTable {
public:
    static constexpr std::uint32_t kBucketCount = 17;

    static std::uint32_t Hash(std::wstring_view key) noexcept
    {
        std::uint32_t hash = 0;
        for (const wchar_t c : key) {
            const auto unit = static_cast<std::uint32_t>(c);
            if (unit > 0xFFFF) {
                // A code point beyond the first plane counts as its two
                // surrogates, as the platform's UTF-16 text holds it.
                const std::uint32_t high = 0xD800 + ((unit - 0x10000) >> 10);
                const std::uint32_t low = 0xDC00 + ((unit - 0x10000) & 0x3FF);
                hash = hash * 33 + high;
                hash = hash * 33 + low;
            } else {
                hash = hash * 33 + unit;
            }
        }
        return hash;
    }

    FixedHashTable() = default;
    FixedHashTable(const FixedHashTable&) = delete;
    FixedHashTable& operator=(const FixedHashTable&) = delete;
    ~FixedHashTable() { Clear(); }

    std::size_t Count() const noexcept { return count_; }

    Value* Find(std::wstring_view key) noexcept
    {
        const std::uint32_t hash = Hash(key);
        for (Entry* entry = heads_[hash % kBucketCount].get(); entry && entry->hash <= hash; entry = entry->next.get())
            if (entry->hash == hash && entry->key == key)
                return &entry->value;
        return nullptr;
    }

    // Overwrites the value of a present key, else adds an entry; true when
    // the key was new.
    bool Set(std::wstring_view key, Value value)
    {
        if (Value* present = Find(key)) {
            *present = std::move(value);
            return false;
        }
        const std::uint32_t hash = Hash(key);
        auto made = std::make_unique<Entry>(Entry{std::wstring(key), std::move(value), hash, nullptr});
        std::unique_ptr<Entry>* link = &heads_[hash % kBucketCount];
        while (*link && (*link)->hash < hash)
            link = &(*link)->next;
        made->next = std::move(*link);
        *link = std::move(made);
        ++count_;
        return true;
    }

    bool Remove(std::wstring_view key)
    {
        const std::uint32_t hash = Hash(key);
        for (std::unique_ptr<Entry>* link = &heads_[hash % kBucketCount]; *link && (*link)->hash <= hash;
             link = &(*link)->next)
            if ((*link)->hash == hash && (*link)->key == key) {
                Unlink(*link);
                return true;
            }
        return false;
    }

    // Visits every entry, bucket by bucket, each chain in order:
    // visit(const std::wstring& key, Value& value).
    template <class Visit>
    void ForEach(Visit&& visit)
    {
        for (auto& head : heads_)
            for (Entry* entry = head.get(); entry; entry = entry->next.get())
                visit(std::as_const(entry->key), entry->value);
    }

    // Removes the first entry, in visiting order, for which
    // matches(key, value) holds; true when one was removed.
    template <class Match>
    bool RemoveFirst(Match&& matches)
    {
        for (auto& head : heads_)
            for (std::unique_ptr<Entry>* link = &head; *link; link = &(*link)->next)
                if (matches(std::as_const((*link)->key), (*link)->value)) {
                    Unlink(*link);
                    return true;
                }
        return false;
    }

    // Frees every entry; the buckets stay.
    void Clear() noexcept
    {
        for (auto& head : heads_)
            while (head)
                Unlink(head);
    }

private:
    struct Entry {
        std::wstring key;
        Value value;
        std::uint32_t hash;
        std::unique_ptr<Entry> next;
    };

    // The entry is out of the table before its value goes, so that a value
    // whose release reaches the table again finds it consistent.
    void Unlink(std::unique_ptr<Entry>& link) noexcept
    {
        std::unique_ptr<Entry> gone = std::move(link);
        link = std::move(gone->next);
        --count_;
    }

    std::array<std::unique_ptr<Entry>, kBucketCount> heads_{};
    std::size_t count_ = 0;
};

} // namespace kavo
