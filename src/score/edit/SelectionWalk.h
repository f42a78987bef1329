#pragma once

// What the attribute setters and the property pairs share: the walk over the
// active view's selection, the kinds they tell apart, and the measures and
// columns they make on demand with the layout records that undo them.

#include "score/edit/EditFrame.h"
#include "score/model/CalcItem.h"
#include "score/model/ItemKinds.h"
#include "score/model/ScoreView.h"
#include "score/model/SelPiece.h"

#include <cstddef>
#include <cstdint>

class TCvColumn;
class TCvItem;
class TCvMeasure;

namespace CvSelectionWalk {

// Step kind of the attribute setters and of the property pairs.
constexpr uint8_t ukAttributes = 18;

inline bool IsLyricClass(uint8_t Kind) { return HasFamily(Kind, kfLyric); }
// Texts, pictures, drawings and page marks: the objects of FSelectedObjects.
inline bool IsPageObject(uint8_t Kind) { return HasFamily(Kind, kfDrawingObject); }

// Every placed element of the selection lists, with the index of the measure
// list it stands in, in list order.
template <class F> void EachInMeasures(const TCvScoreView& View, F&& Visit)
{
    for (const auto& sel : View.SelectionList()) {
        if (!sel) continue;
        for (size_t index = 0; index < sel->Measures.size(); ++index) {
            if (!sel->Measures[index]) continue;
            for (PCvCalcItem element : *sel->Measures[index])
                if (element) Visit(element, static_cast<int>(index));
        }
    }
}

// Every item of the selection lists in list order; Visit returns false to stop.
template <class F> void EachMeasureItem(const TCvScoreView& View, F&& Visit)
{
    for (const auto& sel : View.SelectionList()) {
        if (!sel) continue;
        for (const auto& list : sel->Measures) {
            if (!list) continue;
            for (PCvCalcItem element : *list)
                if (element && element->Item && !Visit(element, element->Item)) return;
        }
    }
}

// Every item of the selected page objects in order.
template <class F> void EachPageObject(TCvScoreView& View, F&& Visit)
{
    for (PCvCalcItem element : View.SelectedObjects())
        if (element && element->Item) Visit(element, element->Item);
}

// The page a page object is recalculated from: its page number - 1 (every
// page: -1, taken as 0).
int ObjectPage(const TCvItem& Item);

// The active piece's column Index and the active part's measure Index,
// appended with those before them when missing; what is appended is recorded
// as inserted so that undo takes it away again.
TCvColumn* NeedColumn(TCvScore& Score, TCvEditFrame& Frame, int Index);
TCvMeasure* NeedMeasure(TCvScore& Score, TCvEditFrame& Frame, int Index);

} // namespace CvSelectionWalk
