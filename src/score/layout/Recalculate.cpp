#include "score/layout/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"

#include <algorithm>

namespace {

// Formats measure From, From + 1 ... of a piece until the formatter finds no
// more; both measure counts of the piece take the index it stopped at.
void FormatPiece(TCvScore& Score, TCvPiece& Piece, int PieceIndex, int From)
{
    int m = From;
    while (Score.FormatMeasure(PieceIndex, m))
        ++m;
    Piece.MeasureCount = m;
    Piece.RealMeasureCount = m;
}

} // namespace

void TCvScore::Recalculate(int FromPage, int /*Reserved*/)
{
    if (Loading)
        return;
    if (FromPage < 0)
        FromPage = 0;
    if (UpdateCount > 0) {
        if (PendingPage == -1 || FromPage < PendingPage)
            PendingPage = FromPage;
        return;
    }
    if (ViewStyle() == vsPart) {
        TCvPiece* active = ActivePiece();
        if (!active)
            return;
        // A separated piece stands aside: the nearest joined piece before it,
        // else after it, is formatted instead.
        TCvPiece* piece = active;
        if (piece->SeparatedStaves() == 1) {
            const int at = piece->Index;
            for (int k = at - 1; k >= 0 && piece->SeparatedStaves() == 1; --k)
                if (GetPiece(k)->SeparatedStaves() != 1)
                    piece = GetPiece(k);
            for (int k = at + 1; k < PieceCount() && piece->SeparatedStaves() == 1; ++k)
                if (GetPiece(k)->SeparatedStaves() != 1)
                    piece = GetPiece(k);
        }
        if (piece->SeparatedStaves() == 1) {
            piece->MeasureCount = 0;
            piece->RealMeasureCount = 0;
        } else {
            FormatPiece(*this, *piece, piece->Index, 0);
        }
    } else {
        int firstPiece = 0, firstMeasure = 0;
        if (FromPage < PageCount && FromPage < static_cast<int>(FPageRecords.size())) {
            firstPiece = FPageRecords[FromPage]->RestartPiece;
            firstMeasure = FPageRecords[FromPage]->FirstMeasure;
        }
        for (int p = firstPiece; p < PieceCount(); ++p) {
            TCvPiece* piece = GetPiece(p);
            if (piece->SeparatedStaves() != 1)
                FormatPiece(*this, *piece, p, p == firstPiece ? firstMeasure : 0);
        }
        for (int p = 0; p < PieceCount(); ++p) {
            TCvPiece* piece = GetPiece(p);
            if (piece->SeparatedStaves() == 1 && (piece->SeparatedPage() == 0 || piece->SeparatedPage() > FromPage))
                FormatPiece(*this, *piece, p, 0);
        }
    }
    LayoutPages(FromPage);
    BuildPlayOrder();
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

// Until systems and pages are broken, every joined piece (in vsPart the
// cursor's piece) stands on a page of its own, so that a recalculation can
// start at a piece; the views repaint.
void TCvScore::LayoutPages(int /*FromPage*/)
{
    TCvScoreView* view = ActiveWindow();
    if (FPieces.empty() || (!view && ViewStyle() == vsPart))
        return;
    std::vector<int> pieces;
    if (ViewStyle() == vsPart) {
        pieces.push_back(std::clamp(view->FCursorPiece, 0, PieceCount() - 1));
    } else {
        for (const TCvPiece* piece : FPieces)
            if (piece->SeparatedStaves() != 1)
                pieces.push_back(piece->Index);
    }
    if (pieces.empty())
        pieces.push_back(0);
    while (FPageRecords.size() < pieces.size())
        FPageRecords.push_back(std::make_unique<TCvLayoutPage>());
    for (size_t k = 0; k < pieces.size(); ++k) {
        TCvLayoutPage& page = *FPageRecords[k];
        page.PageIndex = static_cast<uint16_t>(k);
        page.RestartPiece = static_cast<uint16_t>(pieces[k]);
        page.PieceIndex = static_cast<uint16_t>(pieces[k]);
        page.FirstMeasure = 0;
    }
    PageCount = static_cast<int32_t>(pieces.size());
    PendingPage = -1;
    for (TCvScoreView* w : FWindows)
        w->BuildPageRects();
    UpdateScrollBars();
    for (TCvScoreView* w : FWindows)
        w->InvalidatePages();
    LayoutDone = true;
}
