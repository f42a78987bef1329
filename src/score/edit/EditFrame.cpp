#include "score/edit/EditFrame.h"
#include "platform/Exception.h"

#include "score/model/Column.h"
#include "score/model/Item.h"
#include "score/model/ItemOwner.h"
#include "score/model/Measure.h"
#include "score/model/ScoreView.h"
#include "score/model/UndoStep.h"

TCvEditFrame::TCvEditFrame(TCvScore& Score, uint8_t Kind, bool ClearSelections, std::string Caption)
    : FScore(Score),
      FView(nullptr),
      FKind(Kind),
      FCaption(std::move(Caption))
{
    if (ClearSelections) FScore.ClearAllSelections();
    FView = FScore.ActiveWindow();
}

TCvUndoStep* TCvEditFrame::Step()
{
    if (!FOpened && FView) {
        FOpened = true;
        if (FScore.UndoJoinStep)
            FStep = FScore.UndoJoinStep;
        else
            NeverRaise([&] { FStep = FScore.BeginUndoStep(FKind, FCaption); });
    }
    return FStep;
}

void TCvEditFrame::Record(TCvPiece* Piece)
{
    NeverRaise([&] { FScore.SnapshotPiece(Step(), Piece); });
}

void TCvEditFrame::Record(TCvPart* Part)
{
    NeverRaise([&] { FScore.SnapshotPart(Step(), Part); });
}

void TCvEditFrame::Record(TCvStaff* Staff)
{
    NeverRaise([&] { FScore.SnapshotStaff(Step(), Staff); });
}

void TCvEditFrame::RecordSettings(TCvStaff* Staff)
{
    NeverRaise([&] { FScore.SnapshotStaffSettings(Step(), Staff); });
}

void TCvEditFrame::Record(TCvVoice* Voice)
{
    NeverRaise([&] { FScore.SnapshotVoice(Step(), Voice); });
}

void TCvEditFrame::Record(TCvMeasure* Measure, int Index)
{
    NeverRaise([&] { FScore.SnapshotMeasure(Step(), Measure, Index); });
}

void TCvEditFrame::Record(TCvColumn* Column, int Index)
{
    NeverRaise([&] { FScore.SnapshotColumn(Step(), Column, Index); });
}

void TCvEditFrame::RecordObject(TCvItem* Item)
{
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
    NeverRaise([&] { FScore.RecordMeasureLayout(Step(), Measure, Action); });
}

void TCvEditFrame::RecordLayout(TCvColumn* Column, uint8_t Action)
{
    NeverRaise([&] { FScore.RecordColumnLayout(Step(), Column, Action); });
}

void TCvEditFrame::FollowCursor(TObject* Active)
{
    FActive = Active;
    if (FFollow || !FView) return;
    FFollow = true;
    FView->ShowCursor(false);
}

void TCvEditFrame::Finish()
{
    if (Touched()) {
        if (FKeepSelection && FView) FView->ReselectFromPage(FLowestPage);
        FScore.Recalculate(FLowestPage);
    }
    if (Touched() || FRepaint) {
        FScore.InvalidateWindows();
        FScore.Changed();
    }
    if (FFollow) {
        FView->ValidateCursor(false, 0);
        FView->ScrollToCursor(-1, false);
        FView->UpdateRuleMarkers();
        FView->UpdatePageButtons();
        FView->DoActiveChanged(FActive);
        FView->ShowCursor(true);
    }
}
