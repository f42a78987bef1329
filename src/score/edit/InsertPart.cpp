/*
 * Adds a part to the piece at the cursor and equips it with a first measure holding a key
 * signature and a clef, and with one staff and voice. The cursor then moves to the new part, and
 * the part is recorded for undo only after it has been built. Without a view or a piece the result
 * is null.
 */
#include "score/edit/EditFrame.h"
#include "score/edit/UndoStep.h"
#include "score/model/Item.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Mark.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/ScoreView.h"

#include <algorithm>

namespace {
constexpr uint8_t ClefKind = 2;
constexpr uint8_t TrebleClef = 1;
} // namespace

TCvPart* TCvScore::InsertPart()
{
    TCvEditFrame frame(*this, ukInsertPart, false);
    TCvScoreView* view = frame.View();
    if (!view)
        return nullptr;
    TCvPart* part = nullptr;
    Bracketed([&] {
        TCvPiece* piece = GetPiece(view->FCursorPiece);
        if (piece)
            part = piece->AddPart();
        if (part) {
            // Channel 0 counts as not assigned, so a free one is taken from the piece.
            if (part->Channel() == 0) {
                part->Block()[TCvPart::TSettings::Channel] = static_cast<uint8_t>(piece->FindFreeChannel());
                DoItemChanged(part, nullptr);
            }
            TCvMeasure* measure = part->AddMeasure();
            CvEditor::CreateItem(mkKeySignature, measure);
            // Kept out of the list until its value is set and its index for time 0 is known.
            TCvItem* clef = measure->NewUnlistedItem(ClefKind);
            clef->PutU8(MarkBlock::Value, TrebleClef);
            measure->InsertItem(std::min(FindItemInsertIndex(measure, 0, 0, 0), measure->ItemCount()), clef);
            part->AddStaff()->AddVoice();
            view->FCursorPart = part->Index;
            view->ValidateCursor(false, 0);
            view->DoActiveChanged(part);
        }
    });
    Changed();
    // Recorded once it exists: the step names the new part at the cursor.
    if (part) frame.Record(part);
    return part;
}
