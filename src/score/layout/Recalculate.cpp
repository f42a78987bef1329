#include "score/layout/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"

#include <algorithm>

// The recalculation entry. Formatting, page layout and play order come with
// the layout; until then a recalculation only settles the update bracket's
// pending page, tells the views and the host, and marks the version.
void TCvScore::Recalculate(int FromPage, int /*Reserved*/)
{
    if (FromPage < 0)
        FromPage = 0;
    if (UpdateCount > 0) {
        if (PendingPage == -1 || FromPage < PendingPage)
            PendingPage = FromPage;
        return;
    }
    PendingPage = -1;
    for (TCvScoreView* w : FWindows)
        w->InvalidatePages();
    if (!NoRecalcEvent && OnRecalculate)
        OnRecalculate(this);
    Version = CurrentVersion;
}

void TCvScore::RecalculatePiece(int PieceIndex)
{
    const int pages = std::min<int>(PageCount, static_cast<int>(FPageRecords.size()));
    for (int p = 0; p < pages; ++p) {
        if (PieceIndex <= FPageRecords[p]->PieceIndex) {
            Recalculate(p, -1);
            return;
        }
    }
}

void TCvScore::RecalculateAllMeasures()
{
    for (const TCvPiece* piece : FPieces)
        for (const TCvPart* part : piece->Parts())
            for (TCvMeasure* measure : part->Measures())
                measure->UpdateBeams(0, true);
    FullPassPending = false;
    Recalculate(0);
}
