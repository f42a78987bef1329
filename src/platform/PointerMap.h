#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

// A map from pointers to small values, held in one array (open addressing,
// linear probing): no allocation per entry, so that a reader that keeps a
// value for each of some hundred thousand items neither churns the allocator
// nor leaves a hole beside each item when it is done. The null pointer is no
// key. References to values stay valid until the next insertion or erasure.
template <class K, class V> class TPointerMap {
    static_assert(std::is_pointer_v<K>, "keys are pointers");

public:
    size_t size() const { return FCount; }
    bool empty() const { return FCount == 0; }

    // The value of Key, or nil when it has none.
    V* Find(K Key)
    {
        if (FSlots.empty() || !Key) return nullptr;
        // A reader asks for the same key several times in a row.
        if (FSlots[FLast].Key == Key) return &FSlots[FLast].Value;
        for (size_t i = Home(Key);; i = (i + 1) & FMask) {
            if (FSlots[i].Key == Key) {
                FLast = i;
                return &FSlots[i].Value;
            }
            if (!FSlots[i].Key) return nullptr;
        }
    }
    const V* Find(K Key) const { return const_cast<TPointerMap*>(this)->Find(Key); }

    // The value of Key, a value-initialised one inserted when it has none.
    V& operator[](K Key)
    {
        if (V* value = Find(Key)) return *value;
        if ((FCount + 1) * 4 > FSlots.size() * 3) Grow();
        size_t i = Home(Key);
        while (FSlots[i].Key) i = (i + 1) & FMask;
        FSlots[i].Key = Key;
        FSlots[i].Value = V{};
        ++FCount;
        FLast = i;
        return FSlots[i].Value;
    }

    // Removes Key's entry; false when it had none. The entries after it in
    // its run move back, so that no probe stops short of them.
    bool Erase(K Key)
    {
        // The null pointer marks a free slot: it is no key to look for.
        if (FSlots.empty() || !Key) return false;
        size_t i = Home(Key);
        while (FSlots[i].Key != Key) {
            if (!FSlots[i].Key) return false;
            i = (i + 1) & FMask;
        }
        for (size_t j = (i + 1) & FMask; FSlots[j].Key; j = (j + 1) & FMask) {
            const size_t home = Home(FSlots[j].Key);
            // The entry at j may fill the hole at i when its home is not in (i, j].
            if (((j - home) & FMask) >= ((j - i) & FMask)) {
                FSlots[i] = std::move(FSlots[j]);
                i = j;
            }
        }
        FSlots[i] = TSlot{};
        --FCount;
        FLast = 0;
        return true;
    }

    // Calls Visit(Key, Value&) for each entry, in no particular order; Visit
    // neither inserts nor erases.
    template <class F> void ForEach(F&& Visit)
    {
        for (TSlot& slot : FSlots)
            if (slot.Key) Visit(slot.Key, slot.Value);
    }

    void clear()
    {
        FSlots.clear();
        FSlots.shrink_to_fit();
        FCount = 0;
        FMask = 0;
        FLast = 0;
    }

private:
    struct TSlot {
        K Key = nullptr;
        V Value{};
    };

    size_t Home(K Key) const
    {
        // Fibonacci hashing of the address; its low bits are alignment.
        const uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(Key)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h >> 32) & FMask;
    }

    void Grow()
    {
        std::vector<TSlot> old = std::move(FSlots);
        FSlots.assign(old.empty() ? 64 : old.size() * 2, TSlot{});
        FMask = FSlots.size() - 1;
        FLast = 0;
        for (TSlot& slot : old)
            if (slot.Key) {
                size_t i = Home(slot.Key);
                while (FSlots[i].Key) i = (i + 1) & FMask;
                FSlots[i] = std::move(slot);
            }
    }

    std::vector<TSlot> FSlots;
    size_t FCount = 0;
    size_t FMask = 0;
    size_t FLast = 0; // the slot found last
};
