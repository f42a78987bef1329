#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

// Minimum over slots, with the first slot from a place on whose value is
// below a bound.
class TMinTree {
public:
    explicit TMinTree(int Count) : FCount(Count)
    {
        while (FSize < Count) FSize *= 2;
        FNodes.assign(2 * static_cast<size_t>(FSize), INT64_MAX);
    }
    void Set(int Slot, int64_t Value)
    {
        size_t k = static_cast<size_t>(Slot + FSize);
        FNodes[k] = Value;
        for (k /= 2; k > 0; k /= 2) FNodes[k] = std::min(FNodes[2 * k], FNodes[2 * k + 1]);
    }
    // FCount when no slot from From on holds a value below Bound.
    int FirstBelow(int From, int64_t Bound) const
    {
        if (From >= FCount) return FCount;
        size_t k = static_cast<size_t>(From + FSize);
        for (;;) {
            if (FNodes[k] < Bound) {
                while (k < static_cast<size_t>(FSize)) k = FNodes[2 * k] < Bound ? 2 * k : 2 * k + 1;
                return static_cast<int>(k) - FSize;
            }
            // Past the subtree: on to the next one to the right.
            while (k & 1) {
                k /= 2;
                if (k == 0) return FCount;
            }
            ++k;
        }
    }

private:
    int FCount;
    int FSize = 1;
    std::vector<int64_t> FNodes;
};
