#include "score/layout/CalcItem.h"
#include "score/model/Item.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"

#include <algorithm>

void TCvWindow::ClearSelection()
{
    FSelection.clear();
    FSelectedObjects.clear();
}

void TCvWindow::AddToSelection(TCvScoreView* View, PCvCalcItem Element)
{
    auto* window = dynamic_cast<TCvWindow*>(View);
    if (!window || !Element)
        return;
    // Items held by a measure go into its piece's per-measure lists.
    TCvMeasure* measure = Element->Item ? Element->Item->GetMeasure() : nullptr;
    TCvPiece* piece = measure && measure->Part() ? measure->Part()->Piece() : nullptr;
    if (!piece || measure->Index < 0) {
        window->FSelectedObjects.push_back(Element);
        return;
    }
    TCvSelPiece* sel = window->FindSelPiece(piece);
    if (!sel) {
        sel = window->FSelection.emplace_back(std::make_unique<TCvSelPiece>()).get();
        sel->Owner = piece;
    }
    if (static_cast<int>(sel->Measures.size()) <= measure->Index)
        sel->Measures.resize(measure->Index + 1);
    auto& list = sel->Measures[measure->Index];
    if (!list)
        list = std::make_unique<std::vector<TCvCalcItem*>>();
    list->push_back(Element);
}

void TCvWindow::ShowCursor(bool Visible)
{
    PaintCursor(nullptr, Visible);
}

bool TCvWindow::CountCursor(bool Visible)
{
    // The first hide after creation only starts the count.
    if (!Visible && FCursorShowCount == 9999) {
        FCursorShowCount = -1;
        return false;
    }
    FCursorShowCount += Visible ? 1 : -1;
    return Visible ? FCursorShowCount == 0 : FCursorShowCount == -1;
}

void TCvWindow::PaintCursor(TCanvas* /*Canvas*/, bool Visible)
{
    if (FStyle == wsPreview || FStyle == wsPrint || FStyle == wsExport)
        return;
    if (CountCursor(Visible) && OnCursorChanged)
        OnCursorChanged(this, Visible);
    // The cursor and the text caret are not drawn yet.
}

void TCvWindow::DrawDragFeedback(bool /*Flag*/)
{
    // No drag and no armed kind have a feedback shape yet.
}

void TCvWindow::DrawMoveFeedback(bool /*Flag*/)
{
    // No selection is dragged yet.
}

void TCvWindow::PositionAtPoint(TPoint /*P*/, bool /*Flag*/)
{
    // The view keeps no score position under the pointer yet.
}

void TCvWindow::ScrollBarMouseDown(TObject* /*Sender*/)
{
    if (FHost)
        FHost->SetFocus();
}

void TCvWindow::ScrollToCursor(int /*Page*/, bool /*Flag*/)
{
    // Without scroll bars the whole page area is shown; nothing to scroll.
}

void TCvWindow::ValidateCursor(bool /*MoveToPage*/, int /*Reserved*/)
{
    if (!FScore || FScore->PieceCount() == 0) return;
    auto clamp = [](int32_t& index, int count) {
        if (index >= count) index = count - 1;
        if (index < 0) index = 0;
    };
    clamp(FCursorPiece, FScore->PieceCount());
    TCvPiece* piece = FScore->GetPiece(FCursorPiece);
    clamp(FCursorPart, piece->PartCount());
    if (FCursorMeasure < 0) FCursorMeasure = 0;
    if (piece->ColumnCount() > 0 && FCursorMeasure >= piece->ColumnCount()) FCursorMeasure = piece->ColumnCount() - 1;
    TCvPart* part = piece->GetPart(FCursorPart);
    if (!part) return;
    clamp(FCursorStaff, part->StaffCount());
    TCvStaff* staff = part->GetStaff(FCursorStaff);
    if (!staff) return;
    clamp(FCursorVoice, staff->VoiceCount());
}

void TCvWindow::DoActiveChanged(TObject* Obj)
{
    if (OnActiveChanged) OnActiveChanged(Obj);
}
