#pragma once

#include "score/model/CalcItem.h"

#include <cstddef>
#include <memory>
#include <vector>

// The placed elements of a measure record, held by value in a few blocks so
// that an element keeps its address while the pool grows: other elements,
// records and views point at it. Blocks double from 8 elements up to 64, then
// stay at 64, so a small measure wastes little and a large one allocates
// seldom.
class TCvElementPool {
public:
    size_t size() const { return FCount; }
    bool empty() const { return FCount == 0; }
    // Searches of a record it holds const hand out elements to change: the
    // pool is as shallow in its constness as a list of pointers.
    TCvCalcItem& operator[](size_t Index) const { return Locate(Index); }
    // Appends a new element.
    TCvCalcItem& Add()
    {
        const auto [block, offset] = Place(FCount);
        if (block == FBlocks.size()) FBlocks.push_back(std::make_unique<TCvCalcItem[]>(BlockSize(block)));
        ++FCount;
        return FBlocks[block][offset];
    }
    // Drops the elements from Count on; whole blocks past it are freed.
    void Truncate(size_t Count)
    {
        if (Count >= FCount) return;
        const auto [block, offset] = Place(Count);
        for (size_t k = offset; k < BlockSize(block) && Count + (k - offset) < FCount; ++k)
            FBlocks[block][k] = TCvCalcItem{};
        FBlocks.resize(offset == 0 ? block : block + 1);
        FCount = Count;
    }

private:
    static constexpr size_t FirstBlock = 8, LargestBlock = 64;
    // Blocks 0-2 double (8, 16, 32 elements); from block 3 on they hold 64.
    static constexpr size_t Doubling = LargestBlock - FirstBlock; // elements in blocks 0-2

    static size_t BlockSize(size_t Block) { return Block < 3 ? FirstBlock << Block : LargestBlock; }
    struct TPlace {
        size_t Block, Offset;
    };
    static TPlace Place(size_t Index)
    {
        if (Index >= Doubling) return {3 + (Index - Doubling) / LargestBlock, (Index - Doubling) % LargestBlock};
        size_t block = 0, start = 0;
        while (start + BlockSize(block) <= Index) start += BlockSize(block++);
        return {block, Index - start};
    }
    TCvCalcItem& Locate(size_t Index) const
    {
        const auto [block, offset] = Place(Index);
        return FBlocks[block][offset];
    }

    std::vector<std::unique_ptr<TCvCalcItem[]>> FBlocks;
    size_t FCount = 0;
};
