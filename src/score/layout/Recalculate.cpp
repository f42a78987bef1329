#include "platform/Exception.h"
#include "score/layout/PageLayouter.h"
#include "score/layout/PlacedItems.h"
#include "score/model/Item.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Formats measure From, From + 1 ... of a piece until the formatter finds no
// more; both measure counts of the piece take the index it stopped at.
// Formats the piece's measures from From on, each at least up to Until (the
// formatter makes an empty measure where the formatted parts have none).
void FormatPiece(TCvScore& Score, TCvPiece& Piece, int PieceIndex, int From, int Until = 0)
{
    Piece.OutdatedRecords = false;
    int m = From;
    while (Score.FormatMeasure(PieceIndex, m) || m < Until) ++m;
    Piece.MeasureCount = m;
    Piece.RealMeasureCount = m;
}

// The measure count the formatter finds from measure From on, without
// formatting: the columns and the measures of the formatted parts, while
// the piece has a staff.
int MeasureCountFrom(const TCvPiece& Piece, int From)
{
    bool staves = false;
    int count = Piece.ColumnCount();
    for (const TCvPart* part : Piece.Parts()) {
        staves = staves || part->StaffCount() > 0;
        count = std::max(count, part->MeasureCount());
    }
    return staves ? std::max(count, From) : From;
}

// FNV-1a over what the layout reads besides the measures and columns.
class TFingerprint {
public:
    void Add(const void* Data, size_t Size)
    {
        const auto* p = static_cast<const uint8_t*>(Data);
        for (size_t k = 0; k < Size; ++k) FHash = (FHash ^ p[k]) * 1099511628211ULL;
    }
    template <class T> void Value(const T& V) { Add(&V, sizeof V); }
    void Bytes(const std::vector<uint8_t>& V)
    {
        Value(V.size());
        Add(V.data(), V.size());
    }
    template <class T> void Array(const std::vector<T>& V)
    {
        Value(V.size());
        Add(V.data(), V.size() * sizeof(T));
    }
    void Text(const std::string& S)
    {
        Value(S.size());
        Add(S.data(), S.size());
    }
    void Arrays(const TCvLayoutArrays& A)
    {
        Array(A.StaffOffsets);
        Array(A.SystemLeftOffsets);
        Array(A.SystemRightOffsets);
        Array(A.MeasureOffsets);
        Array(A.MeasureAlign);
        Array(A.HideEmptyRows);
    }
    void Objects(const std::vector<TCvItem*>& Items)
    {
        Value(Items.size());
        for (const TCvItem* item : Items) {
            Value(item);
            Bytes(item->Block());
        }
    }
    uint64_t Result() const { return FHash; }

private:
    uint64_t FHash = 14695981039346656037ULL;
};

uint64_t LayoutInputs(const TCvScore& Score)
{
    TFingerprint f;
    f.Bytes(Score.Settings());
    if (const TCvPage* page = Score.Page()) f.Bytes(page->Block());
    f.Bytes(Score.ExtraData);
    for (const std::string* s :
         {&Score.Composer, &Score.Poet, &Score.Rights, &Score.TextFont, &Score.SymbolFont, &Score.BarreFont,
          &Score.FingeringFont, &Score.HarmonicFont, &Score.NoteNames, &Score.FlazholetName})
        f.Text(*s);
    for (const std::string& line : Score.Description) f.Text(line);
    for (const std::string& font : Score.SymbolFonts) f.Text(font);
    f.Value(Score.GlyphWidths);
    for (bool b :
         {Score.AutoFillPage, Score.AutoVelocity, Score.AutoEffect, Score.AutoLyric, Score.AutoPages, Score.Importing})
        f.Value(b);
    f.Value(Score.AutoFillPageExtra);
    f.Value(Score.FrameOrientation);
    f.Value(Score.TabulatureStyle);
    f.Value(Score.SymbolFontIndex);
    f.Objects(Score.ScoreItems());
    f.Value(Score.PieceCount());
    for (int p = 0; p < Score.PieceCount(); ++p) {
        const TCvPiece* piece = Score.GetPiece(p);
        f.Value(piece);
        f.Bytes(piece->Block());
        f.Text(piece->Name());
        f.Value(piece->ColumnCount());
        f.Arrays(*piece);
        f.Value(piece->PartCount());
        for (const TCvPart* part : piece->Parts()) {
            f.Value(part);
            f.Bytes(part->Block());
            f.Text(part->Name());
            f.Text(part->BriefName());
            f.Value(part->MeasureCount());
            f.Arrays(*part);
            f.Objects(part->Items());
            f.Value(part->StaffCount());
            for (const TCvStaff* staff : part->Staves()) {
                f.Value(staff);
                f.Bytes(staff->Block());
                f.Value(staff->VoiceCount());
                for (const TCvVoice* voice : staff->Voices()) {
                    f.Value(voice);
                    f.Bytes(voice->Block());
                }
            }
        }
    }
    return f.Result();
}

// Whether a recalculation from FromPage may stop where the layout stops
// changing: every change since the last layout is a recorded edit of
// measures, and nothing else the layout reads has changed.
bool MayStopEarly(TCvScore& Score, int FromPage)
{
    const TCvScore::TLayoutChanges& c = Score.LayoutChanges;
    if (!c.Tracking || c.Other || c.Measures.empty() || Score.Importing) return false;
    if (Score.ViewStyle() != vsComposition || FromPage >= Score.PageCount ||
        FromPage >= static_cast<int>(Score.PageRecords().size()))
        return false;
    for (int p = 0; p < Score.PieceCount(); ++p)
        if (Score.GetPiece(p)->SeparatedStaves() == 1) return false;
    return c.Inputs == LayoutInputs(Score);
}

// Whether a recalculation from FromPage goes a page at a time
// (TCvScore::PagedLayout): one of the whole score, not of an import, in the
// composition view, with no piece whose staves stand apart.
bool MayPage(TCvScore& Score, int FromPage)
{
    if (!Score.PagedLayout || FromPage != 0 || Score.Importing || Score.ViewStyle() != vsComposition) return false;
    for (int p = 0; p < Score.PieceCount(); ++p)
        if (Score.GetPiece(p)->SeparatedStaves() == 1) return false;
    return true;
}

// Formats the measures a recalculation from a page needs and lays out the
// pages (the first one only of a paged layout, which leaves the rest
// pending); false when the part view has no piece to show.
bool FormatAndLayOut(TCvScore& Score, int FromPage)
{
    std::unique_ptr<TCvFormatPlan> plan;
    const bool paged = MayPage(Score, FromPage);
    if (Score.ViewStyle() == vsPart) {
        TCvPiece* piece = CvPlaced::PartViewPiece(Score);
        if (!piece) return false;
        for (int p = 0; p < Score.PieceCount(); ++p) Score.GetPiece(p)->OutdatedRecords = Score.GetPiece(p) != piece;
        if (piece->SeparatedStaves() == 1) {
            piece->MeasureCount = 0;
            piece->RealMeasureCount = 0;
        } else {
            // A part shown alone has the score's measures: those after its
            // own are its rests, on the screen and on paper.
            TCvPart* shown = Score.ActivePart();
            if (shown && shown->Piece() != piece) shown = piece->GetPart(shown->Index);
            const int until = shown && shown->StaffCount() > 0 ? MeasureCountFrom(*piece, 0) : 0;
            FormatPiece(Score, *piece, piece->Index, 0, until);
        }
    } else {
        int firstPiece = 0, firstMeasure = 0;
        const auto& records = Score.PageRecords();
        // Nothing lies before page 0: its record may still begin where an
        // earlier layout began, after a piece put back before it since.
        if (FromPage > 0 && FromPage < Score.PageCount && FromPage < static_cast<int>(records.size())) {
            firstPiece = records[FromPage]->RestartPiece;
            firstMeasure = records[FromPage]->FirstMeasure;
        }
        if (paged || MayStopEarly(Score, FromPage)) {
            // The page layout formats the measures as it reaches them.
            plan = std::make_unique<TCvFormatPlan>();
            plan->MayStop = !paged;
            plan->Pieces.resize(Score.PieceCount());
            for (int p = firstPiece; p < Score.PieceCount(); ++p) {
                TCvPiece* piece = Score.GetPiece(p);
                const int from = p == firstPiece ? firstMeasure : 0;
                const int count = MeasureCountFrom(*piece, from);
                TCvFormatPlan::TPiece& planned = plan->Pieces[p];
                planned.OldMeasureCount = piece->MeasureCount;
                if (count == from) {
                    FormatPiece(Score, *piece, p, from);
                    continue;
                }
                planned = {true, from, count, piece->MeasureCount};
                piece->MeasureCount = count;
                piece->RealMeasureCount = count;
            }
        } else {
            for (int p = firstPiece; p < Score.PieceCount(); ++p) {
                TCvPiece* piece = Score.GetPiece(p);
                if (piece->SeparatedStaves() != 1) FormatPiece(Score, *piece, p, p == firstPiece ? firstMeasure : 0);
            }
        }
        for (int p = 0; p < Score.PieceCount(); ++p) {
            TCvPiece* piece = Score.GetPiece(p);
            if (piece->SeparatedStaves() == 1 && (piece->SeparatedPage() == 0 || piece->SeparatedPage() > FromPage))
                FormatPiece(Score, *piece, p, 0);
        }
    }
    if (paged) {
        Score.LayOutFirstPage(std::move(plan));
        // The rest of the pages end it (TCvScore::EndPagedLayout).
        if (Score.LayoutPending()) return true;
    } else {
        Score.LayoutPages(FromPage, plan.get());
    }
    Score.LayoutChanges = {};
    Score.LayoutChanges.Inputs = LayoutInputs(Score);
    return true;
}

// Layouts of an import at most: each one that grows page 0 or gives marks
// offsets is followed by one on the grown page with those offsets.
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
    FinishLayout();
    // An import grows page 0 while it lays the systems out, and gives marks
    // offsets in place of the file's; the systems laid out before are laid
    // out again on the grown page with those offsets, as every later
    // recalculation will lay them out.
    for (int pass = 0; pass < MaxImportPasses; ++pass) {
        const std::vector<uint8_t> page = FPage->Block();
        ImportOffsetsTaken = false;
        if (!FormatAndLayOut(*this, FromPage)) return;
        // A paged layout ends once its last page is laid out (EndPagedLayout).
        if (FPendingLayout) return;
        if (!Importing || (FPage->Block() == page && !ImportOffsetsTaken)) break;
        FromPage = 0;
    }
    RecalculateDone();
}

void TCvScore::RecalculateDone()
{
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

// The layout of the pages a paged layout has not reached yet; the plan
// outlives the layouter that reads it.
struct TCvScore::TPendingLayout {
    explicit TPendingLayout(TCvScore& Score, std::unique_ptr<TCvFormatPlan> FormatPlan)
        : Plan(std::move(FormatPlan)),
          Layouter(Score)
    {
    }
    std::unique_ptr<TCvFormatPlan> Plan;
    TCvPageLayouter Layouter;
};

void TCvScore::TPendingLayoutDelete::operator()(TPendingLayout* P) const { delete P; }

namespace {

// Ends a layout whose pages are done (or that raised); the views take the pages.
void EndLayout(TCvScore& Score, TCvPageLayouter& Layouter, const std::vector<TCvScoreView*>& Views)
{
    Layouter.Finish();
    for (TCvScoreView* w : Views) w->BuildPageRects();
    Score.UpdateScrollBars();
    if (Score.AutoVelocity) Score.RebuildDynamics();
    Score.LayoutDone = true;
}

} // namespace

// Breaks the formatted measures into systems and pages from a page on; the
// views repaint.
void TCvScore::LayoutPages(int FromPage, TCvFormatPlan* Plan)
{
    TCvPageLayouter layouter(*this);
    if (!layouter.Start(FromPage, Plan)) return;
    TryFinally([&] { layouter.Run(); }, [&] { EndLayout(*this, layouter, FWindows); });
    for (TCvScoreView* w : FWindows) w->InvalidatePages();
}

void TCvScore::LayOutFirstPage(std::unique_ptr<TCvFormatPlan> Plan)
{
    FPendingLayout.reset(new TPendingLayout(*this, std::move(Plan)));
    if (!FPendingLayout->Layouter.Start(0, FPendingLayout->Plan.get())) {
        FPendingLayout.reset();
        return;
    }
    // The page asked for is being laid out: the end of an update bracket
    // (a view's page rectangles) asks for no layout while pages are pending.
    PendingPage = -1;
    if (StepPendingLayout(1)) return;
    // A score of one page: its layout ends as a whole one does.
    const std::unique_ptr<TPendingLayout, TPendingLayoutDelete> done = std::move(FPendingLayout);
    EndLayout(*this, done->Layouter, FWindows);
    for (TCvScoreView* w : FWindows) w->InvalidatePages();
}

void TCvScore::PendingLayoutLosesView(const TCvScoreView* W) { FPendingLayout->Layouter.LoseView(W); }

bool TCvScore::StepPendingLayout(int Pages)
{
    bool more = true;
    try {
        for (int n = 0; n < Pages && more; ++n) more = FPendingLayout->Layouter.Step();
    } catch (...) {
        // The layout ends where it failed, as a whole one does.
        const std::unique_ptr<TPendingLayout, TPendingLayoutDelete> failed = std::move(FPendingLayout);
        EndLayout(*this, failed->Layouter, FWindows);
        throw;
    }
    if (more) {
        // The views take the pages laid out so far; those shown stay as drawn.
        for (TCvScoreView* w : FWindows) w->BuildPageRects();
        UpdateScrollBars();
    }
    return more;
}

bool TCvScore::LayOutMorePages(int Pages)
{
    if (!FPendingLayout) return false;
    if (StepPendingLayout(Pages)) return true;
    EndPagedLayout();
    return false;
}

void TCvScore::FinishLayout()
{
    while (LayOutMorePages(1 << 20)) {}
}

void TCvScore::EndPagedLayout()
{
    const std::unique_ptr<TPendingLayout, TPendingLayoutDelete> done = std::move(FPendingLayout);
    EndLayout(*this, done->Layouter, FWindows);
    for (TCvScoreView* w : FWindows) w->InvalidatePages();
    LayoutChanges = {};
    LayoutChanges.Inputs = LayoutInputs(*this);
    RecalculateDone();
}
