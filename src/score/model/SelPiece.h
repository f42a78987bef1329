#pragma once

#include "platform/Object.h"

#include <memory>
#include <vector>

struct TCvCalcItem;

// The selection of one view within one piece: per measure index the selected
// placed elements, an entry being nil where that measure has none.
struct TCvSelPiece {
    TObject* Owner = nullptr; // the piece
    std::vector<std::unique_ptr<std::vector<TCvCalcItem*>>> Measures;

    // The selected elements of a measure; nil when it has none.
    const std::vector<TCvCalcItem*>* MeasureSelection(int Index) const
    {
        if (Index < 0 || Index >= static_cast<int>(Measures.size())) return nullptr;
        return Measures[Index].get();
    }
    // The list of a measure, made (and the measures grown) when missing.
    std::vector<TCvCalcItem*>& MeasureList(int Index)
    {
        if (static_cast<int>(Measures.size()) <= Index) Measures.resize(Index + 1);
        if (!Measures[Index]) Measures[Index] = std::make_unique<std::vector<TCvCalcItem*>>();
        return *Measures[Index];
    }
};
