#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/render/Window.h"

#include <algorithm>

void TCvWindow::ClearSelection()
{
    FSelectedObjects.clear();
}

void TCvWindow::AddToSelection(TCvScoreView* View, PCvCalcItem Element)
{
    if (auto* window = dynamic_cast<TCvWindow*>(View); window && Element)
        window->FSelectedObjects.push_back(Element);
}

void TCvWindow::ShowCursor(bool Visible)
{
    // The first hide after creation only starts the count.
    if (!Visible && FCursorShowCount == 9999) {
        FCursorShowCount = -1;
        return;
    }
    FCursorShowCount += Visible ? 1 : -1;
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
