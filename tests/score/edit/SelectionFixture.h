#pragma once

// A laid-out one-part score in 4/4 with empty measures, whose items a test
// places and then selects in the headless view.

#include "EntryFixture.h"
#include "score/model/items/ItemFactory.h"

#include <vector>

struct TSelectionScore : TEntryScore {
    explicit TSelectionScore(int Measures = 2, int Staves = 1) : TEntryScore(Measures, 4 * 256 + 4, Staves)
    {
        for (int m = 0; m < Measures; ++m)
            while (Measure(m)->ItemCount() > 0) delete Measure(m)->GetItem(0);
    }
    // Lays the score out and selects the items (none: an empty selection).
    void Select(const std::vector<TCvItem*>& Items)
    {
        Lay();
        View.ClearSelection();
        for (TCvItem* item : Items)
            if (item->Placement()) View.AddToSelection(item->Placement());
    }
    static int Flags(const TCvItem* Note) { return Note->GetU8(NoteBlock::Flags); }
    static int Beam(const TCvItem* Note) { return Note->GetU8(NoteBlock::Beam); }
    static int FlagCount(const TCvItem* Note) { return (Beam(Note) >> 4) & 7; }
};
