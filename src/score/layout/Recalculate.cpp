#include "platform/Exception.h"
#include "score/layout/PageLayouter.h"
#include "score/layout/PlacedItems.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"

#include <algorithm>
#include <vector>

namespace {

// Formats measure From, From + 1 ... of a piece until the formatter finds no
// more; both measure counts of the piece take the index it stopped at.
void FormatPiece(TCvScore& Score, TCvPiece& Piece, int PieceIndex, int From)
{
    Piece.OutdatedRecords = false;
    int m = From;
    while (Score.FormatMeasure(PieceIndex, m)) ++m;
    Piece.MeasureCount = m;
    Piece.RealMeasureCount = m;
}

// Formats the measures a recalculation from a page needs and lays out the
// pages; false when the part view has no piece to show.
bool FormatAndLayOut(TCvScore& Score, int FromPage)
{
    if (Score.ViewStyle() == vsPart) {
        TCvPiece* piece = CvPlaced::PartViewPiece(Score);
        if (!piece) return false;
        for (int p = 0; p < Score.PieceCount(); ++p) Score.GetPiece(p)->OutdatedRecords = Score.GetPiece(p) != piece;
        if (piece->SeparatedStaves() == 1) {
            piece->MeasureCount = 0;
            piece->RealMeasureCount = 0;
        } else {
            FormatPiece(Score, *piece, piece->Index, 0);
        }
    } else {
        int firstPiece = 0, firstMeasure = 0;
        const auto& records = Score.PageRecords();
        if (FromPage < Score.PageCount && FromPage < static_cast<int>(records.size())) {
            firstPiece = records[FromPage]->RestartPiece;
            firstMeasure = records[FromPage]->FirstMeasure;
        }
        for (int p = firstPiece; p < Score.PieceCount(); ++p) {
            TCvPiece* piece = Score.GetPiece(p);
            if (piece->SeparatedStaves() != 1) FormatPiece(Score, *piece, p, p == firstPiece ? firstMeasure : 0);
        }
        for (int p = 0; p < Score.PieceCount(); ++p) {
            TCvPiece* piece = Score.GetPiece(p);
            if (piece->SeparatedStaves() == 1 && (piece->SeparatedPage() == 0 || piece->SeparatedPage() > FromPage))
                FormatPiece(Score, *piece, p, 0);
        }
    }
    Score.LayoutPages(FromPage);
    return true;
}

// Layouts of an import at most: each one that grows page 0 is followed by
// one on the grown page.
constexpr int MaxImportPasses = 4;

} // namespace

void TCvScore::Recalculate(int FromPage, int /*Reserved*/)
{
    if (Loading) return;
    if (FromPage < 0) FromPage = 0;
    if (UpdateCount > 0) {
        if (PendingPage == -1 || FromPage < PendingPage) PendingPage = FromPage;
        return;
    }
    // An import grows page 0 while it lays the systems out; the systems laid
    // out before the growth are laid out again on the grown page, as every
    // later recalculation will lay them out.
    for (int pass = 0; pass < MaxImportPasses; ++pass) {
        const std::vector<uint8_t> page = FPage->Block();
        if (!FormatAndLayOut(*this, FromPage)) return;
        if (!Importing || FPage->Block() == page) break;
        FromPage = 0;
    }
    BuildPlayOrder();
    if (!NoRecalcEvent && OnRecalculate) OnRecalculate(this);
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
            for (TCvMeasure* measure : part->Measures()) measure->UpdateBeams(0, true);
    FullPassPending = false;
    Recalculate(0);
}

// Breaks the formatted measures into systems and pages from a page on; the
// views repaint.
void TCvScore::LayoutPages(int FromPage)
{
    TCvPageLayouter layouter(*this);
    if (!layouter.Start(FromPage)) return;
    TryFinally([&] { layouter.Run(); },
               [&] {
                   layouter.Finish();
                   for (TCvScoreView* w : FWindows) w->BuildPageRects();
                   UpdateScrollBars();
                   if (AutoVelocity) RebuildDynamics();
                   LayoutDone = true;
               });
    for (TCvScoreView* w : FWindows) w->InvalidatePages();
}
