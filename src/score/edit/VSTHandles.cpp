/*
 * Asks OnGetVSTHandle for the handle of each part; a part with an empty VSTName gets 0 unasked.
 */
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"

void TCvScore::UpdateVSTHandles()
{
    if (!OnGetVSTHandle) return;
    for (TCvPiece* piece : FPieces)
        for (TCvPart* part : piece->Parts())
            part->VSTHandle = part->VSTName().empty() ? 0 : OnGetVSTHandle(this, part->VSTName());
}
