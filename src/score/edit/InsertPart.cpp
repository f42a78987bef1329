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

// The undo step of the new part comes with the undo engine.
TCvPart* TCvScore::InsertPart()
{
    TCvScoreView* view = ActiveWindow();
    if (!view)
        return nullptr;
    TCvPart* part = nullptr;
    BeginUpdate();
    try {
        TCvPiece* piece = GetPiece(view->FCursorPiece);
        if (piece)
            part = piece->AddPart();
        if (part) {
            if (part->Channel() == 0) {
                part->Block()[TCvPart::TSettings::Channel] = static_cast<uint8_t>(piece->FindFreeChannel());
                DoItemChanged(part, nullptr);
            }
            TCvMeasure* measure = part->AddMeasure();
            CvEditor::CreateItem(mkKeySignature, measure);
            measure->NoRegister = true;
            TCvItem* clef = nullptr;
            try {
                clef = CvEditor::CreateItem(ClefKind, measure);
            } catch (...) {
                measure->NoRegister = false;
                throw;
            }
            measure->NoRegister = false;
            clef->PutU8(MarkBlock::Value, TrebleClef);
            measure->InsertItem(std::min(FindItemInsertIndex(measure, 0, 0, 0), measure->ItemCount()), clef);
            part->AddStaff()->AddVoice();
            view->FCursorPart = part->Index;
            view->ValidateCursor(false, 0);
            view->DoActiveChanged(part);
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    Changed();
    return part;
}
