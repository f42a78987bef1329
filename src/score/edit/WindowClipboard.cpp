#include "platform/Stream.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/render/Window.h"

void TCvWindow::WriteNotesClipboard(TMemoryStream& /*Stream*/)
{
    // Nothing is written without a selection, and the view keeps none yet.
}

void TCvWindow::WriteMeasuresClipboard()
{
    // The measures format carries no data.
}

void TCvWindow::WriteSectionClipboard(TMemoryStream& Stream)
{
    if (!FScore) return;
    if (TCvPiece* piece = FScore->GetPiece(FCursorPiece)) piece->SaveToStream(Stream);
}

void TCvWindow::ReadNotesClipboard(TMemoryStream& /*Stream*/)
{
    ClearSelection();
    // Inserting notes at the cursor comes with note editing.
}

void TCvWindow::ReadSectionClipboard(TMemoryStream& Stream)
{
    if (!FScore || !FScore->GetPiece(FCursorPiece)) return;
    ClearSelection();
    FScore->Bracketed([&] {
        TCvPiece* piece = FScore->AddPiece();
        piece->LoadFromStream(Stream);
        FScore->Recalculate(0);
        FScore->InvalidateWindows();
        FScore->DoChanged(this);
    });
    // The undo step of the new piece comes with the undo services.
}
