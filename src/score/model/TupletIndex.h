#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TCvItem;

// The tuplet marks of a list of a measure's items by voice and start, for
// many look-ups in a list that stays as it is: Find answers as
// TCvMeasure::FindTuplet does, visiting only the marks that may cover the place.
class TCvTupletIndex {
public:
    explicit TCvTupletIndex(const std::vector<TCvItem*>& Items);
    TCvItem* Find(int VoiceKey, int Position) const;

private:
    struct TEntry {
        int Key, Start;
        int64_t End;       // past the span's last tick
        int64_t Reach;     // the latest End of the voice's marks up to this one
        std::size_t Order; // in the list
        TCvItem* Item;
    };
    std::vector<TEntry> FEntries; // by voice key, then start
};
