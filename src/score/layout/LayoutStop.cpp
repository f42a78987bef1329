// Formatting as the page layout reaches each measure, and the early end of a
// layout after edits: once a page starts at the measure it started at before,
// with the same running state and nothing changed from there on, every later
// page is what the last layout made of it.

#include "score/layout/PageLayouter.h"
#include "score/model/Column.h"
#include "score/model/Item.h"
#include "score/model/ItemKinds.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"

#include <algorithm>
#include <cstring>

namespace {

uintptr_t Bits(double V)
{
    uint64_t b = 0;
    std::memcpy(&b, &V, sizeof b);
    return static_cast<uintptr_t>(b);
}

} // namespace

TCvPageLayouter::TCarry TCvPageLayouter::CarryOf(const TCvMeasureLayout& R)
{
    TCarry c;
    auto& v = c.Values;
    auto element = [&v](const TCvCalcItem* E) {
        v.push_back(reinterpret_cast<uintptr_t>(E));
        v.push_back(E ? reinterpret_cast<uintptr_t>(E->Item) : 0);
    };
    v.insert(v.end(),
             {R.StartTick, R.Length, R.NextSignature, R.NextLength, R.Number,
              static_cast<uintptr_t>(static_cast<uint16_t>(R.ExtraMeasures)), R.Rehearsal,
              reinterpret_cast<uintptr_t>(R.Kind37Item), Bits(R.MsPerTick), R.TempoMarks.size()});
    for (const TCvItem* t : R.TempoMarks) v.push_back(reinterpret_cast<uintptr_t>(t));
    element(R.NumberPlacement);
    v.push_back(R.Parts.size());
    for (const TCvPartLayout& part : R.Parts) {
        v.push_back(part.Braces.size());
        for (const TCvItem* b : part.Braces) v.push_back(reinterpret_cast<uintptr_t>(b));
        element(part.KeyPlacement);
        v.push_back(part.Staves.size());
        for (const TCvStaffLayout& staff : part.Staves) {
            element(staff.ClefPlacement);
            v.push_back(staff.Clefs.size());
            for (const TCvCalcItem* clef : staff.Clefs) element(clef);
        }
    }
    v.push_back(R.Continuing.size());
    for (const TCvCalcItem* e : R.Continuing) element(e);
    return c;
}

TCvPageLayouter::TFresh TCvPageLayouter::FreshOf(const TCvMeasureLayout& R)
{
    TFresh f;
    f.Record = &R;
    f.NumberPlacement = R.NumberPlacement;
    for (const TCvPartLayout& part : R.Parts) {
        f.Keys.push_back(part.KeyPlacement);
        f.Clefs.emplace_back();
        f.ClefLists.emplace_back();
        for (const TCvStaffLayout& staff : part.Staves) {
            f.Clefs.back().push_back(staff.ClefPlacement);
            f.ClefLists.back().push_back(staff.Clefs);
        }
    }
    return f;
}

void TCvPageLayouter::SwapFresh(TCvMeasureLayout& R, TFresh& F)
{
    std::swap(R.NumberPlacement, F.NumberPlacement);
    for (size_t p = 0; p < R.Parts.size() && p < F.Keys.size(); ++p) {
        std::swap(R.Parts[p].KeyPlacement, F.Keys[p]);
        auto& staves = R.Parts[p].Staves;
        for (size_t s = 0; s < staves.size() && s < F.Clefs[p].size(); ++s) {
            std::swap(staves[s].ClefPlacement, F.Clefs[p][s]);
            std::swap(staves[s].Clefs, F.ClefLists[p][s]);
        }
    }
}

TCvPageLayouter::TOldPage TCvPageLayouter::PageKey(const TCvLayoutPage& P)
{
    TOldPage k;
    k.PieceIndex = P.PieceIndex;
    k.FirstMeasure = P.FirstMeasure;
    k.RestartPiece = P.RestartPiece;
    k.LastMeasure = P.LastMeasure;
    k.SystemNumber = P.SystemNumber;
    k.RowNumber = P.RowNumber;
    k.RealMeasures = P.RealMeasures;
    k.AllMeasures = P.AllMeasures;
    k.Empty = P.Empty;
    k.PendingEmpty = P.PendingEmpty;
    return k;
}

void TCvPageLayouter::RememberOldPages(int FromPage)
{
    FFromPage = FromPage;
    FOldPageCount = FScore.PageCount;
    FOldTruncated = FScore.LayoutTruncated;
    const auto& records = FScore.PageRecords();
    const int count = std::min<int>(FOldPageCount, static_cast<int>(records.size()));
    for (int p = FromPage; p < count; ++p) FOldPages.push_back(PageKey(*records[p]));
    FOldPageCount = count;
}

void TCvPageLayouter::FormatOnDemand()
{
    if (!FPlan || FPieceIndex >= static_cast<int>(FPlan->Pieces.size())) return;
    const TCvFormatPlan::TPiece& piece = FPlan->Pieces[FPieceIndex];
    if (!piece.Lazy) return;
    while (piece.Next <= I && piece.Next < piece.End) FormatLazily(piece.Next, false);
    // A key signature of the next measure closes this one with naturals,
    // which widen this one's record: it is formatted first, as when every
    // measure is formatted before the page layout.
    if (piece.Next == I + 1 && piece.Next < piece.End) {
        bool key = false;
        for (const TCvPart* part : FPiece->Parts())
            if (const TCvMeasure* m = part->GetMeasure(I + 1))
                for (const TCvItem* item : m->Items()) key = key || item->Kind() == ikKeySignature;
        if (key) FormatLazily(piece.Next, true);
    }
}

TCvPageLayouter::TTried TCvPageLayouter::Try(int Index)
{
    TTried t;
    t.Index = Index;
    t.Record = NeedRecord(Index).Save();
    return t;
}

void TCvPageLayouter::PutBack(TTried& Tried)
{
    FPiece->MeasureLayouts[Tried.Index]->Restore(*Tried.Record);
    for (size_t p = 0; p < Tried.Beams.size() && static_cast<int>(p) < FPiece->PartCount(); ++p) {
        TCvMeasure* m = FPiece->GetPart(static_cast<int>(p))->GetMeasure(Tried.Index);
        if (!m) continue;
        for (size_t g = 0; g < m->BeamGroups.size() && g < Tried.Beams[p].size(); ++g)
            m->BeamGroups[g].Beam = Tried.Beams[p][g];
    }
}

void TCvPageLayouter::FormatLazily(int Index, bool Ahead)
{
    TCvFormatPlan::TPiece& piece = FPlan->Pieces[FPieceIndex];
    const auto& records = FPiece->MeasureLayouts;
    const bool exists = Index < static_cast<int>(records.size());
    if (exists) FOldCarry[{FPieceIndex, Index}] = CarryOf(*records[Index]);
    // A measure that began a page of the last layout may be where this one
    // stops: keep it to put back.
    auto startsPage = [&](int M) {
        if (M >= static_cast<int>(records.size())) return false;
        for (const TOldPage& p : FOldPages)
            if (!p.Empty && p.PieceIndex == FPieceIndex && p.FirstMeasure == M) return true;
        return false;
    };
    // So may a measure formatted ahead of the layout, which a stop leaves.
    if (startsPage(Index) || (Ahead && exists)) FTried.push_back(Try(Index));
    // The formatting reads the previous record as the formatter left it, as
    // when every measure is formatted before the page layout.
    TCvMeasureLayout* previous =
        Index > 0 && Index - 1 < static_cast<int>(records.size()) ? records[Index - 1].get() : nullptr;
    const bool swap = previous && FFresh.Record == previous;
    if (swap) SwapFresh(*previous, FFresh);
    FScore.FormatMeasure(FPieceIndex, Index);
    if (swap) SwapFresh(*previous, FFresh);
    FFresh = FreshOf(*FPiece->MeasureLayouts[Index]);
    piece.Next = Index + 1;
    int& to = FFormattedTo[FPieceIndex];
    to = std::max(to, Index + 1);
    if (piece.Next == piece.End) {
        // The call past the last measure prepares its record, as the full
        // formatting does.
        if (!FTried.empty() && FTried.back().Index == Index && piece.End < static_cast<int>(records.size()))
            FTried.push_back(Try(piece.End));
        FScore.FormatMeasure(FPieceIndex, piece.End);
        to = std::max(to, piece.End + 1);
    }
}

bool TCvPageLayouter::RestStaysAsItWas()
{
    const int k = FScore.PageCount;
    if (!FPlan || !FPlan->MayStop || k <= FFromPage || k >= FOldPageCount || !FLastLines.empty() || !FPiece)
        return false;
    const TCvLayoutPage& previous = *FScore.PageRecords()[k - 1];
    const TOldPage now = PageKey(previous);
    const TOldPage& before = FOldPages[k - 1 - FFromPage];
    auto same = [](const TOldPage& a, const TOldPage& b) {
        return a.PieceIndex == b.PieceIndex && a.FirstMeasure == b.FirstMeasure && a.RestartPiece == b.RestartPiece &&
            a.LastMeasure == b.LastMeasure && a.SystemNumber == b.SystemNumber && a.RowNumber == b.RowNumber &&
            a.RealMeasures == b.RealMeasures && a.AllMeasures == b.AllMeasures && a.Empty == b.Empty &&
            a.PendingEmpty == b.PendingEmpty;
    };
    if (!same(now, before) || previous.Empty) return false;
    // The next page begins inside the current piece, at a measure of music.
    const int j = previous.LastMeasure + 1;
    if (previous.PieceIndex != FPieceIndex || j <= 0 || j >= FPiece->MeasureCount) return false;
    const TOldPage& next = FOldPages[k - FFromPage];
    if (next.Empty || next.PieceIndex != FPieceIndex || next.FirstMeasure != j) return false;
    // Nothing from there on was edited.
    for (const auto& [piece, m] : FScore.LayoutChanges.Measures) {
        if (piece == FPiece && m >= j) return false;
        for (int p = FPieceIndex + 1; p < FScore.PieceCount(); ++p)
            if (FScore.GetPiece(p) == piece) return false;
    }
    // Whatever was formatted from there on was kept to be put back.
    const int formatted = FFormattedTo.count(FPieceIndex) ? FFormattedTo[FPieceIndex] : 0;
    for (int m = j; m < formatted; ++m)
        if (std::none_of(FTried.begin(), FTried.end(), [m](const TTried& t) { return t.Index == m; })) return false;
    // The running state handed on is the one the kept measures began with,
    // and nothing placed before reaches past the page.
    const auto& records = FPiece->MeasureLayouts;
    const TCvMeasureLayout& last = *records[j - 1];
    const auto old = FOldCarry.find({FPieceIndex, j - 1});
    if (old != FOldCarry.end() && !(old->second == CarryOf(last))) return false;
    const int64_t end = static_cast<int64_t>(last.StartTick) + last.Length;
    for (const TCvCalcItem* c : last.Continuing) {
        if (!c->Layout) continue;
        const int kind = c->Item ? c->Item->Kind() : 0;
        const bool reaches = kind == ikMeasureRepeat || kind == ikVolta ? c->Layout->Index + c->Reach >= j
                                                                        : c->Layout->StartTick + c->Reach >= end;
        if (reaches) return false;
    }
    const auto tried = std::find_if(FTried.begin(), FTried.end(), [j](const TTried& t) { return t.Index == j; });
    const TCvMeasureLayout& first = tried != FTried.end() ? tried->Record->Values : *records[j];
    for (const TCvCalcItem* c : first.Continuing)
        if (c->Layout != records[j].get()) return false;
    // The copies that begin the page (accolades, clefs, keys) chain to the
    // placements the earlier pages made of their items.
    auto chained = [&](const TCvCalcItem& e) {
        if (!e.Next || !e.Item || e.Next->Layout == records[j].get()) return true;
        const auto changed = FPlacements.find(e.Item);
        return changed == FPlacements.end() || e.Item->Placement() == e.Next;
    };
    if (tried != FTried.end()) {
        for (size_t n = 0; n < first.CalcCount && n < tried->Record->Elements.size(); ++n)
            if (!chained(tried->Record->Elements[n])) return false;
    } else {
        for (size_t n = 0; n < first.CalcCount && n < first.CalcItems.size(); ++n)
            if (!chained(first.CalcItems[n])) return false;
    }
    for (TTried& t : FTried)
        if (t.Index >= j) PutBack(t);
    FTried.clear();
    // An item shown on the kept pages points at its placement there, the
    // last one made, as after a layout of every page.
    auto kept = [&](const TCvCalcItem* e) {
        if (const TCvMeasureLayout* home = e->Layout)
            return home->Index >= j && home->Index < records.size() && records[home->Index].get() == home;
        const auto& pages = FScore.PageRecords();
        for (int p = k; p < FOldPageCount && p < static_cast<int>(pages.size()); ++p)
            for (int n = 0; n < pages[p]->PageItemCount && n < static_cast<int>(pages[p]->PageItems.size()); ++n)
                if (pages[p]->PageItems[n].get() == e) return true;
        return false;
    };
    for (const auto& [item, placement] : FPlacements)
        if (placement && kept(placement)) item->SetPlacement(placement);
    return true;
}
