// The record-keyed map under groups and their members: after any run of insertions and
// removals it holds exactly what a std::map fed the same steps holds, with runs of colliding
// keys, runs that wrap past the end of its array, and removals from their middle.
#include <gtest/gtest.h>
#include <map>
#include <random>
#include "addressbook/ABInternal.h"

namespace {

struct Keys {
    std::string name;
    size_t count;
    size_t stride; // bytes between neighbouring keys, as an allocator hands records out
};

class RecordMapTest : public ::testing::TestWithParam<Keys> {};

TEST_P(RecordMapTest, MatchesAnOrderedMapThroughInsertionsAndRemovals) {
    const Keys& keys = GetParam();
    std::vector<char> arena(keys.count * keys.stride + 1);
    auto key = [&](size_t i) { return reinterpret_cast<const ABRecord*>(arena.data() + i * keys.stride); };

    ABRecordMap<size_t> map;
    std::map<const ABRecord*, size_t> model;
    std::mt19937 rng(11);
    for (int step = 0; step < 40000; ++step) {
        const ABRecord* k = key(rng() % keys.count);
        if (rng() % 3 == 0) {
            EXPECT_EQ(map.erase(k), model.erase(k) == 1);
        } else {
            bool made = false;
            size_t& v = map.insert(k, &made);
            EXPECT_EQ(made, model.count(k) == 0);
            if (made) v = (size_t)step;
            model.emplace(k, (size_t)step);
        }
        ASSERT_EQ(map.size(), model.size()) << "after step " << step;
        if (step % 1000 == 999 || step < 200) {
            for (size_t i = 0; i < keys.count; ++i) {
                auto it = model.find(key(i));
                const size_t* found = map.find(key(i));
                ASSERT_EQ(found != nullptr, it != model.end()) << "key " << i << " after step " << step;
                if (found) {
                    ASSERT_EQ(*found, it->second) << "key " << i;
                }
            }
        }
    }
    // Emptied one by one, then cleared: nothing is left to find.
    for (const auto& [k, v] : model) ASSERT_TRUE(map.erase(k));
    EXPECT_EQ(map.size(), 0u);
    for (size_t i = 0; i < keys.count; ++i) EXPECT_EQ(map.find(key(i)), nullptr);
    map.insert(key(0)) = 5;
    map.clear();
    EXPECT_EQ(map.find(key(0)), nullptr);
    EXPECT_FALSE(map.erase(key(0)));
}

INSTANTIATE_TEST_SUITE_P(Keys, RecordMapTest,
                         ::testing::Values(Keys{"FewKeysInASmallArray", 12, 16},
                                           Keys{"RecordsSideBySide", 3000, 16},
                                           Keys{"RecordsAPageApart", 800, 4096},
                                           Keys{"NeighbouringBytes", 500, 1}),
                         [](const auto& info) { return info.param.name; });

} // namespace
