/*
 * Passes selection commands to the score's views and derives one fret limit from all staves of all
 * pieces.
 */
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/Staff.h"

#include <algorithm>

void TCvScore::ClearAllSelections()
{
    for (TCvScoreView* w : FWindows) w->ClearSelection();
}

void TCvScore::SelectSymbols(uint8_t Scope)
{
    // The scope is stored even when there is no active view to select in.
    FSelectScope = Scope;
    if (TCvScoreView* w = ActiveWindow()) w->SelectAll(Scope);
}

void TCvScore::SelectDesignObjects(bool AllPages)
{
    if (TCvScoreView* w = ActiveWindow()) w->SelectPageObjects(AllPages);
}

uint8_t TCvScore::GetMaxFretCount() const
{
    uint8_t most = 0;
    for (const TCvPiece* piece : FPieces)
        for (const TCvPart* part : piece->Parts())
            for (const TCvStaff* staff : part->Staves()) most = std::max(most, staff->FretCount());
    // A score whose staves give no fret count reports 255.
    return most == 0 ? 255 : most;
}
