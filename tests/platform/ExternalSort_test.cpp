// The external sort: in memory, and through spilled runs merged in one or
// several passes, always in the comparator's order with nothing left behind.
#include "oxbase/ExternalSort.h"

#include "com/errors.h"
#include "oxbase/FileStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

namespace {

// Records of 4-byte keys and a tail of their key's length in bytes.
class ByKey final : public SortFunction {
public:
    // The key is copied out with memcpy because a record is a plain run of bytes that need not be
    // aligned. The keys are compared and not subtracted, since an unsigned difference would wrap.
    int Compare(const SortElement& a, const SortElement& b) override
    {
        std::uint32_t x = 0, y = 0;
        std::memcpy(&x, a.record, 4);
        std::memcpy(&y, b.record, 4);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
};

std::size_t FilesInPrivateFolder()
{
    std::wstring folder;
    EXPECT_EQ(S_OK, OxPrivateFolder(folder));
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

TEST(ExternalSortTest, SortsInMemoryAndThroughSpilledRuns)
{
    struct Case {
        // 2000 records of at most 10 bytes fit a budget of 1 << 24 but not one of 512, so the last
        // two cases must spill. Those two differ in width alone: 1024 lets the runs merge in one
        // pass, 2 takes several.
        LONG budget;
        LONG width;
        bool spills;
    } cases[] = {{1 << 24, 1024, false}, {512, 1024, true}, {512, 2, true}};
    for (const Case& c : cases) {
        ByKey order;
        ExternalSort sort;
        ASSERT_EQ(S_OK, sort.Init(&order, c.budget, c.width));
        // The fixed seed gives the same keys on each run. 2000 draws from 500 values are bound to
        // repeat keys, so equal records are sorted too.
        std::mt19937 random(7);
        std::vector<std::uint32_t> keys;
        const std::size_t before = FilesInPrivateFolder();
        for (int i = 0; i < 2000; ++i) {
            const std::uint32_t key = random() % 500;
            keys.push_back(key);
            // Length and tail both follow from the key: 499 gives 4 + 499 % 7 = 6 bytes, filled
            // with 243, its low byte. The key then overwrites the first four, so it must be copied
            // after the fill. A record can thus be checked from its key alone.
            std::vector<BYTE> record(4 + key % 7, static_cast<BYTE>(key));
            std::memcpy(record.data(), &key, 4);
            ASSERT_EQ(S_OK, sort.Add(static_cast<LONG>(record.size()), record.data()));
        }
        ASSERT_EQ(S_OK, sort.Sort());
        EXPECT_EQ(c.spills, sort.SpilledRuns() > 0);
        // Run files are gone from the folder as soon as they are open.
        EXPECT_EQ(before, FilesInPrivateFolder());
        std::sort(keys.begin(), keys.end());
        std::vector<std::uint32_t> read;
        LONG length = 0;
        const BYTE* record = nullptr;
        while (sort.Next(&length, &record) == S_OK) {
            std::uint32_t key = 0;
            std::memcpy(&key, record, 4);
            EXPECT_EQ(static_cast<LONG>(4 + key % 7), length);
            // A key divisible by 7 has no tail; its last byte would belong to the key.
            if (length > 4) {
                EXPECT_EQ(static_cast<BYTE>(key), record[length - 1]);
            }
            read.push_back(key);
        }
        EXPECT_EQ(keys, read) << c.budget << " " << c.width;
        // Asking again after the end still answers S_FALSE, and the record pointer is set to null.
        EXPECT_EQ(S_FALSE, sort.Next(&length, &record));
        EXPECT_EQ(nullptr, record);
    }
}

TEST(ExternalSortTest, RefusesCallsOutOfOrder)
{
    ByKey order;
    ExternalSort sort;
    const BYTE record[4] = {};
    LONG length = 0;
    const BYTE* out = nullptr;
    EXPECT_EQ(E_UNEXPECTED, sort.Add(4, record));
    EXPECT_EQ(E_INVALIDARG, sort.Init(nullptr, 10, 2));
    // The refused Init before this leaves the object usable, so a valid one can follow.
    ASSERT_EQ(S_OK, sort.Init(&order, 10, 2));
    EXPECT_EQ(E_UNEXPECTED, sort.Next(&length, &out));
    EXPECT_EQ(E_INVALIDARG, sort.Add(4, nullptr));
    ASSERT_EQ(S_OK, sort.Sort());
    EXPECT_EQ(E_UNEXPECTED, sort.Add(4, record));
    // The refused Add stored nothing, and sorting no records is allowed: the first Next is already
    // at the end.
    EXPECT_EQ(S_FALSE, sort.Next(&length, &out));
}

} // namespace
