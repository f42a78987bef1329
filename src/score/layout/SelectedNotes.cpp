/*
 * Collects the notes selected in the active view by walking its selection down to the placed
 * elements. Null entries are skipped, and without an active view the result is empty.
 */
#include "score/input/SelPiece.h"
#include "score/layout/CalcItem.h"
#include "score/model/items/Note.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"

#include <unordered_set>

std::vector<TCvNote*> TCvScore::SelectedNotes()
{
    std::vector<TCvNote*> notes;
    TCvScoreView* view = ActiveWindow();
    if (!view) return notes;
    // Several elements can lead to one note; the set drops repeats while the vector keeps
    // first-met order.
    std::unordered_set<const TCvNote*> seen;
    for (const auto& sel : view->SelectionList())
        if (sel)
            for (const auto& measure : sel->Measures)
                if (measure)
                    for (const TCvCalcItem* element : *measure)
                        if (element && element->Item && element->Item->Kind() == ikNote)
                            if (auto* note = dynamic_cast<TCvNote*>(element->Item); note && seen.insert(note).second)
                                notes.push_back(note);
    return notes;
}
