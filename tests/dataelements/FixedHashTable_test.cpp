// The 17-bucket table against a reference model kept in a multimap: after
// every step of a long run of inserts, overwrites, removals, look-ups and
// emptyings on keys that share buckets and hashes, both hold the same
// entries in the same order.
#include "dataelements/FixedHashTable.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using kavo::FixedHashTable;

using Table = FixedHashTable<int>;

// Entries ordered as the table visits them: by bucket, then hash; a new
// entry stands before those of an equal hash.
class Model {
public:
    void Set(const std::wstring& key, int value)
    {
        for (auto& [place, entry] : entries_)
            if (entry.first == key) {
                entry.second = value;
                return;
            }
        const std::uint32_t hash = Table::Hash(key);
        const Place place{hash % Table::kBucketCount, hash};
        entries_.emplace_hint(entries_.lower_bound(place), place, std::pair{key, value});
    }
    bool Remove(const std::wstring& key)
    {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->second.first == key) {
                entries_.erase(it);
                return true;
            }
        return false;
    }
    const int* Find(const std::wstring& key) const
    {
        for (const auto& [place, entry] : entries_)
            if (entry.first == key)
                return &entry.second;
        return nullptr;
    }
    void Clear() { entries_.clear(); }
    std::vector<std::pair<std::wstring, int>> Entries() const
    {
        std::vector<std::pair<std::wstring, int>> all;
        for (const auto& [place, entry] : entries_)
            all.push_back(entry);
        return all;
    }

private:
    using Place = std::pair<std::uint32_t, std::uint32_t>;
    std::multimap<Place, std::pair<std::wstring, int>> entries_;
};

std::vector<std::pair<std::wstring, int>> EntriesOf(Table& table)
{
    std::vector<std::pair<std::wstring, int>> all;
    table.ForEach([&](const std::wstring& key, int& value) { all.emplace_back(key, value); });
    return all;
}

TEST(FixedHashTableTest, HashesUtf16UnitsAsTheCachesKeyThem)
{
    EXPECT_EQ(0u, Table::Hash(L""));
    EXPECT_EQ(65u * 33 + 99, Table::Hash(L"Ac"));
    EXPECT_EQ(Table::Hash(L"Ac"), Table::Hash(L"BB")) << "two keys of one hash";
    // A character beyond the first plane counts as its two surrogates.
    EXPECT_EQ(0xD83Du * 33 + 0xDE00u, Table::Hash(L"\U0001F600"));
}

TEST(FixedHashTableTest, AgreesWithAReferenceModelOverARunOfOperations)
{
    // Keys that collide in hash ("Ac", "BB"), share buckets, differ only in
    // case, or are empty.
    std::vector<std::wstring> keys = {L"", L"Ac", L"BB", L"ac", L"AC", L"c:\\d\\x.gdb", L"C:\\D\\X.GDB"};
    for (int i = 0; i < 40; ++i)
        keys.push_back(L"k" + std::to_wstring(i * 17));
    std::mt19937 random(49);
    Table table;
    Model model;
    for (int step = 0; step < 4000; ++step) {
        const std::wstring& key = keys[random() % keys.size()];
        switch (random() % 10) {
        case 0:
            if (random() % 20 == 0) {
                table.Clear();
                model.Clear();
            }
            break;
        case 1:
        case 2:
            EXPECT_EQ(model.Remove(key), table.Remove(key));
            break;
        case 3: {
            const bool wasThere = model.Find(key) != nullptr;
            EXPECT_EQ(wasThere, table.RemoveFirst([&](const std::wstring& k, int&) { return k == key; }));
            model.Remove(key);
            break;
        }
        case 4:
        case 5: {
            const int* expected = model.Find(key);
            const int* found = table.Find(key);
            ASSERT_EQ(expected == nullptr, found == nullptr) << step;
            if (expected) {
                EXPECT_EQ(*expected, *found);
            }
            break;
        }
        default: {
            const int value = static_cast<int>(random() % 1000);
            EXPECT_EQ(model.Find(key) == nullptr, table.Set(key, value));
            model.Set(key, value);
        }
        }
        ASSERT_EQ(model.Entries(), EntriesOf(table)) << "after step " << step;
        ASSERT_EQ(model.Entries().size(), table.Count());
    }
}

} // namespace
