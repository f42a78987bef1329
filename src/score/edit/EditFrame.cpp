/*
 * Wraps one edit of the score: it saves objects to an undo step before they change, tracks the
 * lowest page involved, and ends with the recalculation and repaint. The recording methods get
 * their step from Step(), which opens it on first use, and those for objects placed by the layout
 * also pass a page to Recorded(). Touch() and Recorded() feed two separate minimums: only a
 * touched page makes Finish() recalculate, while a recorded page can move the start further back.
 * Pages come from the last layout, so they are read before the snapshot and before the change.
 */
#include "score/edit/EditFrame.h"
#include "platform/Exception.h"

#include "score/model/Column.h"
#include "score/model/Item.h"
#include "score/model/ItemOwner.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/ScoreView.h"
#include "score/model/Staff.h"
#include "score/model/UndoStep.h"
#include "score/model/Voice.h"

TCvEditFrame::TCvEditFrame(TCvScore& Score, uint8_t Kind, bool ClearSelections, std::string Caption)
    : FScore(Score),
      FView(nullptr),
      FKind(Kind),
      FCaption(std::move(Caption))
{
    FScore.BeginEdit();
    if (ClearSelections) FScore.ClearAllSelections();
    FView = FScore.ActiveWindow();
}

TCvUndoStep* TCvEditFrame::Step()
{
    // FOpened is set before the attempt, so an opening that raised is not tried again: FStep stays
    // null and later records are passed that null. Without a view no step is opened.
    if (!FOpened && FView) {
        FOpened = true;
        if (FScore.UndoJoinStep)
            FStep = FScore.UndoJoinStep;
        else
            NeverRaise([&] { FStep = FScore.BeginUndoStep(FKind, FCaption); });
    }
    return FStep;
}

// The index must lie below both MeasureCount and the number of records: with 12 measures and 10
// records, index 10 gives -1.
int TCvEditFrame::PageOf(const TCvPiece* Piece, int Index)
{
    // Records of a piece the last layout left out are not read.
    if (!Piece || Piece->OutdatedRecords || Index < 0 ||
        Index >= std::min<int>(Piece->MeasureCount, static_cast<int>(Piece->MeasureLayouts.size())))
        return -1;
    const TCvMeasureLayout* record = Piece->MeasureLayouts[static_cast<size_t>(Index)].get();
    return record && record->System && record->System->Page ? record->System->Page->PageIndex : -1;
}

int TCvEditFrame::PageOf(const TCvItem* Item)
{
    if (!Item) return -1;
    // The measure is tried first, then an owning column; an item with neither has no page.
    if (const TCvMeasure* measure = Item->GetMeasure()) return PageOf(measure->Part()->Piece(), measure->Index);
    if (const auto* column = dynamic_cast<const TCvColumn*>(Item->Owner()))
        return PageOf(column->Piece(), column->Index);
    return -1;
}

void TCvEditFrame::Recorded(const TCvPiece* Piece, int Index)
{
    // A page of -1 is dropped here, since in the minimum it would become the start of the
    // recalculation.
    if (const int page = PageOf(Piece, Index); page >= 0) FRecordedPage = std::min(FRecordedPage, page);
}

// A piece, part, staff or voice recorded whole may change on every page of the piece.

void TCvEditFrame::Record(TCvPiece* Piece)
{
    Recorded(Piece, 0);
    NeverRaise([&] { FScore.SnapshotPiece(Step(), Piece); });
}

void TCvEditFrame::Record(TCvPart* Part)
{
    if (Part) Recorded(Part->Piece(), 0);
    NeverRaise([&] { FScore.SnapshotPart(Step(), Part); });
}

void TCvEditFrame::Record(TCvStaff* Staff)
{
    if (Staff && Staff->Part()) Recorded(Staff->Part()->Piece(), 0);
    NeverRaise([&] { FScore.SnapshotStaff(Step(), Staff); });
}

void TCvEditFrame::RecordSettings(TCvStaff* Staff)
{
    if (Staff && Staff->Part()) Recorded(Staff->Part()->Piece(), 0);
    NeverRaise([&] { FScore.SnapshotStaffSettings(Step(), Staff); });
}

void TCvEditFrame::Record(TCvVoice* Voice)
{
    if (Voice && Voice->Staff() && Voice->Staff()->Part()) Recorded(Voice->Staff()->Part()->Piece(), 0);
    NeverRaise([&] { FScore.SnapshotVoice(Step(), Voice); });
}

void TCvEditFrame::Record(TCvMeasure* Measure, int Index)
{
    if (Measure && Measure->Part()) Recorded(Measure->Part()->Piece(), Index >= 0 ? Index : Measure->Index);
    NeverRaise([&] { FScore.SnapshotMeasure(Step(), Measure, Index); });
}

void TCvEditFrame::Record(TCvColumn* Column, int Index)
{
    if (Column) Recorded(Column->Piece(), Index >= 0 ? Index : Column->Index);
    NeverRaise([&] { FScore.SnapshotColumn(Step(), Column, Index); });
}

void TCvEditFrame::RecordObject(TCvItem* Item)
{
    // No page is noted here, nor in RecordList, RecordUserSymbols and RecordSpacing, so a change
    // that alters the layout has to be announced with Touch.
    NeverRaise([&] { FScore.SnapshotItem(Step(), Item); });
}

void TCvEditFrame::RecordList(TCvItemListOwner* List)
{
    NeverRaise([&] { FScore.SnapshotObjectList(Step(), List); });
}

void TCvEditFrame::RecordUserSymbols()
{
    NeverRaise([&] { FScore.SnapshotUserSymbols(Step()); });
}

void TCvEditFrame::RecordOwner(TCvItem* Item)
{
    if (!Item) return;
    if (auto* column = dynamic_cast<TCvColumn*>(Item->Owner()))
        Record(column);
    else
        Record(Item->GetMeasure());
}

void TCvEditFrame::RecordSpacing(uint8_t Tag, int Index)
{
    NeverRaise([&] { FScore.SnapshotSpacing(Step(), Tag, Index); });
}

void TCvEditFrame::RecordLayout(TCvMeasure* Measure, uint8_t Action)
{
    // A measure just inserted was not placed by the last layout; a record found under its index
    // would belong to another measure, so no page is noted.
    if (Measure && Measure->Part() && Action != laInserted) Recorded(Measure->Part()->Piece(), Measure->Index);
    NeverRaise([&] { FScore.RecordMeasureLayout(Step(), Measure, Action); });
}

void TCvEditFrame::RecordLayout(TCvColumn* Column, uint8_t Action)
{
    if (Column && Action != laInserted) Recorded(Column->Piece(), Column->Index);
    NeverRaise([&] { FScore.RecordColumnLayout(Step(), Column, Action); });
}

void TCvEditFrame::FollowCursor(TObject* Active)
{
    // A later call replaces Active, but the cursor is hidden only once, to match the single
    // ShowCursor(true) in Finish.
    FActive = Active;
    if (FFollow || !FView) return;
    FFollow = true;
    FView->ShowCursor(false);
}

void TCvEditFrame::Finish()
{
    if (Touched()) {
        // With page 5 touched and an object recorded on page 2, the recalculation starts from 2.
        // Records alone do not count as a touch.
        FLowestPage = LowestPage();
        if (FKeepSelection && FView) FView->ReselectFromPage(FLowestPage);
        FScore.Recalculate(FLowestPage);
    }
    if (Touched() || FRepaint) {
        FScore.InvalidateWindows();
        FScore.Changed();
    }
    // FFollow is only set when FView exists, so the view needs no check here. The cursor is
    // validated after the recalculation, against the new layout.
    if (FFollow) {
        FView->ValidateCursor(false, 0);
        FView->ScrollToCursor(-1, false);
        FView->UpdateRuleMarkers();
        FView->UpdatePageButtons();
        FView->DoActiveChanged(FActive);
        FView->ShowCursor(true);
    }
    // Cleared so that the destructor leaves EditDepth alone. If a step above raises, the flag
    // stays set and the destructor lowers EditDepth instead.
    FEditOpen = false;
    FScore.EndEdit();
}
