/*
 * Builds, copies and tears down the score tree's root and keeps its lists, views and settings
 * block in step. A change to the score goes through a setter or list method here, which stores it,
 * asks Recalculate for a new layout, marks the views' pages for repainting and may fire an event.
 * Inside the update bracket that work is held back until the outermost EndUpdate runs it. The
 * cursor accessors start from the active view and walk down from piece to voice, giving nil as
 * soon as one step is missing. The change notes tell the layout which measures an edit touched.
 */
#include "score/model/Score.h"

#include "score/model/OwnedList.h"

#include "score/model/Column.h"
#include "score/model/Item.h"
#include "score/model/items/ChordNames.h"
#include "score/model/items/Lyric.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/OwnedList.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/ScoreView.h"
#include "score/model/SelPiece.h"
#include "score/model/Staff.h"
#include "score/model/UndoStep.h"
#include "score/model/Voice.h"

#include <algorithm>

namespace {

// The bytes Assign copies from ViewStyle to PrintMeasureNumbers.
constexpr size_t ViewStyleBytes = 8;

} // namespace

// The settings block gets its full size, zero-filled, before anything reads it, since the getters
// index into it unchecked. A setting not written below therefore starts at 0.
TCvScore::TCvScore() : FSettings(TSettings::Size, 0), FPage(std::make_unique<TCvPage>(this))
{
    // Every score names its chord symbols; a host may answer otherwise.
    GetChordText = [](TObject*, const uint8_t* Code, void* Text) {
        // Text is untyped, so whoever calls GetChordText must pass a vector of TCvChordRecord; a
        // host's replacement handler receives the same pointer.
        CvElements::ChordCodeToTokens(Code, *static_cast<std::vector<TCvChordRecord>*>(Text));
    };
    Bytes::PutI32(&FSettings[TSettings::Scale], 100);
    FSettings[TSettings::Optimization] = 1;
    Recalculate(0);
    Bytes::PutI32(&FSettings[TSettings::StemLength], 20);
    FSettings[TSettings::AutoJoin] = 2;
    FSettings[TSettings::Align] = 12;
    FSettings[TSettings::HorzAlign] = 1;
    FSettings[TSettings::VertAlign] = 1;
    FSettings[TSettings::PrintMeasureNumbers] = 1;
    ApplyLayoutDefaults();
    Bytes::PutI16(&FSettings[TSettings::OffsetAfterSize], 16);
    Bytes::PutU16(&FSettings[TSettings::OffsetAfterClef], 16);
    Bytes::PutU16(&FSettings[TSettings::OffsetAfterTone], 16);
    Bytes::PutI16(&FSettings[TSettings::OffsetAfterStart], 30);
    Bytes::PutI16(&FSettings[TSettings::OffsetStem], 0);
    MeasureGlyphs();
}

// Only writes the five words; a caller that changes a score already laid out has to recalculate
// itself.
void TCvScore::ApplyLayoutDefaults()
{
    Bytes::PutI16(&FSettings[TSettings::UnreadWord], 192);
    Bytes::PutU16(&FSettings[TSettings::DefaultWidth], 448);
    Bytes::PutI16(&FSettings[TSettings::DefaultStartDole], 128);
    Bytes::PutI16(&FSettings[TSettings::MinContentWidth], 256);
    Bytes::PutU16(&FSettings[TSettings::DefaultEndDole], 64);
}

TCvScore::~TCvScore()
{
    // Views outlive a score only by a host's mistake; leave them without one
    // rather than pointing at freed memory.
    for (TCvScoreView* w : FWindows) w->FScore = nullptr;
    // With the list empty, a RemovePiece or InvalidateWindows reached while the pieces are being
    // freed finds no view to touch.
    FWindows.clear();
    // The pages a paged layout left are not laid out: its state refers to the pieces.
    FPendingLayout.reset();
    // Each clearing is guarded on its own: an exception leaving a destructor would end the
    // program, and a failure among the pieces must not keep the score items from being cleared.
    NeverRaise([&] { ClearPieces(); });
    NeverRaise([&] { ClearScoreItems(); });
    ClearLayoutPages();
    ClearUndo();
    ClearRedo();
    ClearDrumInstruments();
    ClearDrumMap();
    ClearUserSymbols();
}

void TCvScore::Assign(const TCvScore& Source)
{
    // Without this test ClearPieces would free the very pieces that are to be copied.
    if (&Source == this) return;
    Bracketed([&] {
        FPage->Assign(*Source.FPage);
        ClearPieces();
        ClearScoreItems();
        // The scale is set while the score holds no pieces, so SetScale finds no instrument-name
        // offsets to convert. The pieces copied further down bring offsets that already suit the
        // source's scale.
        SetScale(Source.Scale());
        // Offsets 24 to 31, both included, make the 8 bytes. A setting moved into or out of that
        // range changes what is copied here.
        std::copy_n(&Source.FSettings[TSettings::ViewStyle], ViewStyleBytes, &FSettings[TSettings::ViewStyle]);
        // Each setting in this list is two bytes wide; a four-byte one added here would be copied
        // by half.
        for (size_t o : {TSettings::EmptyPagesBefore, TSettings::UnreadWord, TSettings::DefaultWidth,
                         TSettings::DefaultStartDole, TSettings::MinContentWidth, TSettings::DefaultEndDole,
                         TSettings::OffsetAfterSize, TSettings::OffsetAfterClef, TSettings::OffsetAfterTone})
            std::copy_n(&Source.FSettings[o], 2, &FSettings[o]);
        AutoFillPage = Source.AutoFillPage;
        AutoFillPageExtra = Source.AutoFillPageExtra;
        for (const TCvPiece* src : Source.FPieces) AddPiece()->Assign(*src);
        AssignDrumInstruments(Source.DrumInstruments);
        ExtraData = Source.ExtraData;
        Bytes::PutU16(&FSettings[TSettings::ExtraDataSize], Source.ExtraDataSize());
        AppendCopies(Source.ScoreItems());
    });
}

void TCvScore::Changed()
{
    if (OnChanged) OnChanged(this);
}

void TCvScore::SetScale(int32_t Value)
{
    const int32_t old = Scale();
    if (Value == old) return;
    // A text beside the system keeps its place left of the staves: its size
    // does not follow the scale, while its stored offset is scaled when laid
    // out (an offset of 0 or more is worked out anew there).
    if (old > 0 && Value > 0)
        for (TCvPiece* piece : FPieces)
            for (TCvPart* part : piece->Parts())
                for (TCvMeasure* measure : part->Measures())
                    for (TCvItem* item : measure->Items())
                        if (item->Kind() == ikInstrumentName && item->GetI16(LyricBlock::OffsetX) < 0) {
                            // The new offset is old offset * old scale / new scale, rounded to
                            // nearest; half the divisor is subtracted because the value is
                            // negative and division truncates towards zero. From scale 100 to 50,
                            // -30 gives (-3000 - 25) / 50 = -60. From 100 to 400, -1 gives (-100 -
                            // 200) / 400 = 0, which the clamp turns into -1, since 0 would make
                            // the layout work the offset out anew. The product can exceed 32 bits.
                            const int64_t x = int64_t{item->GetI16(LyricBlock::OffsetX)} * old;
                            item->PutI16(
                                LyricBlock::OffsetX,
                                static_cast<int16_t>(std::clamp<int64_t>((x - Value / 2) / Value, -0x8000, -1)));
                        }
    // Stored before Recalculate, so that the layout reads the new scale.
    Bytes::PutI32(&FSettings[TSettings::Scale], Value);
    Recalculate(0);
    InvalidateWindows();
    Changed();
}

// Views ---------------------------------------------------------------------

void TCvScore::AttachWindow(TCvScoreView* W)
{
    if (!W) return;
    FWindows.push_back(W);
    W->FScore = this;
    // The first view attached becomes the active one; OnActiveWindowChanged does not fire for
    // this.
    if (ActiveWindowIndex < 0) ActiveWindowIndex = 0;
}

void TCvScore::DetachWindow(TCvScoreView* W)
{
    // ActiveWindowIndex is left alone here and brought back into range by the next ActiveWindow
    // call.
    CvLists::EraseOne(FWindows, W);
    // A view that has meanwhile been attached to another score keeps that link.
    if (W && W->FScore == this) W->FScore = nullptr;
    if (FPendingLayout) PendingLayoutLosesView(W);
}

TCvScoreView* TCvScore::GetWindow(int Index) const
{
    if (Index < 0 || Index >= WindowCount()) return nullptr;
    return FWindows[Index];
}

TCvScoreView* TCvScore::ActiveWindow()
{
    const int count = WindowCount();
    // Repairs the stored index as well as the answer. With index 2 and two views left it becomes
    // 1, and -1 becomes 0, so a score with views always has an active one after this call. Without
    // views the index stays and the answer is nil.
    if (count > 0 && (ActiveWindowIndex < 0 || ActiveWindowIndex >= count))
        ActiveWindowIndex = ActiveWindowIndex < 0 ? 0 : count - 1;
    return GetWindow(ActiveWindowIndex);
}

void TCvScore::SetActiveWindow(TCvScoreView* W)
{
    const int c = TimelineCursorCount;
    // The time-line cursor is taken off the old view before the index moves and drawn on the new
    // one after. The count is read once, so both halves decide alike even if drawing changes it.
    if (c > 0 && GetWindow(ActiveWindowIndex)) FWindows[ActiveWindowIndex]->DrawTimelineCursor(false);
    auto it = std::find(FWindows.begin(), FWindows.end(), W);
    // A view that is not attached, or nil, leaves no view active until ActiveWindow next picks the
    // first.
    ActiveWindowIndex = it == FWindows.end() ? -1 : static_cast<int32_t>(it - FWindows.begin());
    if (c > 0 && GetWindow(ActiveWindowIndex)) FWindows[ActiveWindowIndex]->DrawTimelineCursor(true);
    if (OnActiveWindowChanged) OnActiveWindowChanged(this);
}

void TCvScore::TickWindows()
{
    // A tick may detach a view; walk a copy.
    const std::vector<TCvScoreView*> windows = FWindows;
    for (TCvScoreView* w : windows) w->TimerTick();
}

void TCvScore::InvalidateWindows()
{
    for (TCvScoreView* w : FWindows) w->InvalidatePages();
}

void TCvScore::InvalidateRules()
{
    for (TCvScoreView* w : FWindows) w->InvalidateRules();
}

void TCvScore::UpdateScrollBars()
{
    for (TCvScoreView* w : FWindows) w->UpdateScrollBars();
}

// Update bracket ------------------------------------------------------------

void TCvScore::EndUpdate()
{
    // An inner bracket just counts down; the outermost one does the work.
    if (UpdateCount > 1) {
        --UpdateCount;
        return;
    }
    // Set to 0 before the recalculation, which would otherwise still count as inside the bracket
    // and be deferred again. An EndUpdate without its BeginUpdate also ends at 0, not below.
    UpdateCount = 0;
    if (PendingPage >= 0) Recalculate(PendingPage);
    for (TCvScoreView* w : FWindows) w->RepaintInvalid();
    if (FullPassPending) RecalculateAllMeasures();
}

void TCvScore::EndEdit()
{
    if (EditDepth > 0) --EditDepth;
    // With an update bracket still open the repaint is left to EndUpdate, which calls
    // RepaintInvalid on the views itself.
    if (EditDepth > 0 || UpdateCount > 0) return;
    for (TCvScoreView* w : FWindows) w->RepaintInvalid();
}

// Cursor accessors ------------------------------------------------------------

TCvPiece* TCvScore::ActivePiece()
{
    TCvScoreView* w = ActiveWindow();
    return w ? GetPiece(w->FCursorPiece) : nullptr;
}

TCvPart* TCvScore::ActivePart()
{
    TCvPiece* piece = ActivePiece();
    // The view needs no test of its own: a piece was found, so there is an active view. The
    // accessors below rely on the same reasoning.
    return piece ? piece->GetPart(ActiveWindow()->FCursorPart) : nullptr;
}

TCvStaff* TCvScore::ActiveStaff()
{
    TCvPart* part = ActivePart();
    return part ? part->GetStaff(ActiveWindow()->FCursorStaff) : nullptr;
}

TCvVoice* TCvScore::ActiveVoice()
{
    TCvStaff* staff = ActiveStaff();
    return staff ? staff->GetVoice(ActiveWindow()->FCursorVoice) : nullptr;
}

TCvColumn* TCvScore::ActiveColumn()
{
    TCvPiece* piece = ActivePiece();
    return piece ? piece->GetColumn(ActiveWindow()->FCursorMeasure) : nullptr;
}

TCvMeasure* TCvScore::ActiveMeasure()
{
    TCvPart* part = ActivePart();
    return part ? part->GetMeasure(ActiveWindow()->FCursorMeasure) : nullptr;
}

TCvMeasure* TCvScore::NeedMeasure(int N)
{
    TCvPart* part = ActivePart();
    if (!part) return nullptr;
    // A negative N stands for the cursor measure.
    if (N < 0) N = ActiveWindow()->FCursorMeasure;
    return part->NeedMeasure(N);
}

TCvColumn* TCvScore::NeedColumn(int N)
{
    TCvPiece* piece = nullptr;
    if (TCvScoreView* w = ActiveWindow()) {
        piece = GetPiece(w->FCursorPiece);
        if (N < 0) N = w->FCursorMeasure;
    } else {
        // Without a view there is no cursor to stand in for a negative N, but an explicit column
        // can still be had from the first piece. NeedMeasure has no such fallback.
        if (N < 0) return nullptr;
        piece = GetPiece(0);
    }
    return piece ? piece->NeedColumn(N) : nullptr;
}

// Pieces --------------------------------------------------------------------

TCvPiece* TCvScore::GetPiece(int Index) const { return CvLists::At(FPieces, Index); }

TCvPiece* TCvScore::AddPiece()
{
    auto* piece = new TCvPiece(this);
    Recalculate(0);
    InvalidateWindows();
    return piece;
}

void TCvScore::RegisterPiece(TCvPiece* Piece)
{
    if (LockLists) return;
    FPieces.push_back(Piece);
    Piece->Index = PieceCount() - 1;
    // The piece is already listed and numbered when the handler runs; what the handler raises
    // reaches the caller with the piece still in the list.
    DoAddItem(Piece, nullptr);
}

void TCvScore::InsertPieceAt(TCvPiece* Piece, int Index)
{
    // A piece made under LockLists can be inserted once the lock is released, not before.
    if (LockLists) return;
    const int at = CvLists::InsertAt(FPieces, Index);
    FPieces.insert(FPieces.begin() + at, Piece);
    // The pieces from the insertion point on have shifted, so their Index is set anew to match
    // their place.
    CvLists::Renumber(FPieces, at);
    DoAddItem(Piece, nullptr);
}

void TCvScore::RemovePiece(TCvPiece* Piece)
{
    // Announced first, while the piece still has its place and Index for the handler to read.
    DoDeleteItem(Piece, nullptr);
    // No view keeps a selection record that names the piece.
    for (TCvScoreView* w : FWindows) {
        auto& list = w->SelectionList();
        list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& Sel) { return Sel->Owner == Piece; }),
                   list.end());
    }
    CvLists::Renumber(FPieces, CvLists::EraseOne(FPieces, Piece));
}

void TCvScore::RenumberPieces() { CvLists::Renumber(FPieces); }

void TCvScore::ClearPieces() { CvLists::FreeAll(FPieces); }

// Score items -----------------------------------------------------------------

// Layout pages and undo -------------------------------------------------------

void TCvScore::NoteMeasureChange(const TCvPiece* Piece, int Index)
{
    // An unknown piece or a negative index cannot be listed as a measure, so it counts as a change
    // elsewhere, which keeps the layout from stopping early.
    if (Piece && Index >= 0)
        LayoutChanges.Measures.emplace(Piece, Index);
    else
        NoteOtherChange();
}

void TCvScore::NoteItemChange(const TCvItem* Item)
{
    if (const TCvMeasure* measure = Item ? Item->GetMeasure() : nullptr) {
        NoteMeasureChange(measure->Part() ? measure->Part()->Piece() : nullptr, measure->Index);
        return;
    }
    // An item in no measure may belong to a column, whose index serves as the measure index; an
    // item with neither, or nil, counts as another change.
    const auto* column = Item ? dynamic_cast<const TCvColumn*>(Item->Owner()) : nullptr;
    if (column)
        NoteMeasureChange(column->Piece(), column->Index);
    else
        NoteOtherChange();
}

void TCvScore::ClearLayoutPages()
{
    // Last first, as the records may refer to earlier ones.
    while (!FPageRecords.empty()) FPageRecords.pop_back();
}

void TCvScore::ClearUndo()
{
    while (!FUndoList.empty()) FUndoList.pop_back();
}

void TCvScore::ClearRedo()
{
    while (!FRedoList.empty()) FRedoList.pop_back();
}

// Events ----------------------------------------------------------------------

void TCvScore::DoAddItem(TObject* Sender, TObject* Owner)
{
    if (OnAddItem) OnAddItem(Sender, Owner);
}

void TCvScore::DoDeleteItem(TObject* Sender, TObject* Owner)
{
    // A raising handler would otherwise leave RemovePiece halfway, with the piece announced as
    // gone but still listed.
    if (OnDeleteItem) NeverRaise([&] { OnDeleteItem(Sender, Owner); });
}

void TCvScore::DoItemChanged(TObject* Sender, TObject* Owner)
{
    if (OnItemChanged) OnItemChanged(Sender, Owner);
}

void TCvScore::DoItemChangedSafe(TObject* Sender, TObject* Owner)
{
    if (OnItemChanged) NeverRaise([&] { OnItemChanged(Sender, Owner); });
}

void TCvScore::DoChanged(TObject* Sender)
{
    if (OnChanged) OnChanged(Sender);
}
