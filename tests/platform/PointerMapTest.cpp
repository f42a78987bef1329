#include "platform/PointerMap.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

namespace PointerMapTestCases {

// Random insertions, changes and erasures against the standard map, over
// keys packed closely enough that runs of probes form, wrap around the
// array's end and are broken by erasures in their middle.
TEST(PointerMap, AgreesWithTheStandardMapThroughGrowthAndErasure)
{
    std::vector<int> cells(3000);
    std::mt19937 random(91);
    for (const int keys : {10, 200, 3000}) {
        TPointerMap<const int*, int> map;
        std::unordered_map<const int*, int> model;
        for (int step = 0; step < 40000; ++step) {
            const int* key = &cells[random() % static_cast<unsigned>(keys)];
            switch (random() % 4) {
            case 0:
            case 1:
                map[key] += step;
                model[key] += step;
                break;
            case 2: EXPECT_EQ(map.Erase(key), model.erase(key) > 0); break;
            default: {
                const int* found = map.Find(key);
                auto it = model.find(key);
                ASSERT_EQ(found != nullptr, it != model.end()) << "step " << step;
                if (found) EXPECT_EQ(*found, it->second);
            }
            }
            ASSERT_EQ(map.size(), model.size());
        }
        for (int i = 0; i < keys; ++i) {
            const int* found = map.Find(&cells[i]);
            auto it = model.find(&cells[i]);
            ASSERT_EQ(found != nullptr, it != model.end()) << keys << " keys, cell " << i;
            if (found) EXPECT_EQ(*found, it->second);
        }
        // Every entry is visited once, with its value.
        size_t visited = 0;
        map.ForEach([&](const int* Key, int& Value) {
            ++visited;
            auto it = model.find(Key);
            ASSERT_NE(it, model.end());
            EXPECT_EQ(Value, it->second);
        });
        EXPECT_EQ(visited, model.size());
        // Erasing every key leaves nothing to find.
        for (int i = 0; i < keys; ++i) map.Erase(&cells[i]);
        EXPECT_TRUE(map.empty());
        for (int i = 0; i < keys; ++i) EXPECT_EQ(map.Find(&cells[i]), nullptr);
    }
}

TEST(PointerMap, EmptyAndClearedMapsFindNothing)
{
    int a = 0, b = 0;
    TPointerMap<int*, double> map;
    EXPECT_EQ(map.Find(&a), nullptr);
    EXPECT_FALSE(map.Erase(&a));
    EXPECT_EQ(map[&a], 0.0); // inserted value-initialised
    map[&b] = 2.5;
    EXPECT_EQ(map.size(), 2u);
    EXPECT_FALSE(map.Erase(nullptr)); // the null pointer is no key
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(*map.Find(&b), 2.5);
    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.Find(&b), nullptr);
    map[&b] = 1;
    EXPECT_EQ(*map.Find(&b), 1.0);
}

} // namespace PointerMapTestCases
