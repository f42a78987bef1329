// Page and staff breaks at the cursor: the measure's own in vsPart, the
// column's in vsComposition.

#include "platform/Bytes.h"
#include "score/edit/EditFrame.h"
#include "score/model/Column.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/Staff.h"
#include "score/model/UndoStep.h"

#include <cstddef>

namespace {

enum : uint8_t { ukBreak = 3 };

// The break field of a block: the page break's word or the staff break's byte.
struct TBreakField {
    bool Word;
    bool Holds(const std::vector<uint8_t>& Block, size_t Offset, int16_t Value) const
    {
        return Word ? Bytes::GetU16(&Block[Offset]) == static_cast<uint16_t>(Value)
                    : Block[Offset] == static_cast<uint8_t>(Value);
    }
    void Put(std::vector<uint8_t>& Block, size_t Offset, int16_t Value) const
    {
        if (Word)
            Bytes::PutU16(&Block[Offset], static_cast<uint16_t>(Value));
        else
            Block[Offset] = static_cast<uint8_t>(Value);
    }
};

// Sets one break value at the cursor. A missing measure or column is made
// only to set a break, never to take one away.
void SetBreak(TCvScore& Score, int16_t Value, TBreakField Field, size_t MeasureOffset, size_t ColumnOffset)
{
    TCvEditFrame frame(Score, ukBreak, false);
    TCvScoreView* view = frame.View();
    if (!view) return;
    const int at = view->FCursorMeasure;
    bool changed = false;
    if (Score.ViewStyle() == vsPart) {
        TCvPart* part = Score.ActivePart();
        if (!part || (at >= part->MeasureCount() && Value == 0)) return;
        const int had = part->MeasureCount();
        TCvMeasure* measure = Score.NeedMeasure(-1);
        if (!measure) return;
        for (int i = had; i < part->MeasureCount(); ++i) frame.RecordLayout(part->GetMeasure(i), laInserted);
        if (Field.Holds(measure->Block(), MeasureOffset, Value)) return;
        frame.Record(measure);
        Field.Put(measure->Block(), MeasureOffset, Value);
        changed = true;
    } else {
        TCvPiece* piece = Score.ActivePiece();
        if (!piece || (at >= piece->ColumnCount() && Value == 0)) return;
        const int had = piece->ColumnCount();
        TCvColumn* column = Score.NeedColumn(-1);
        if (!column) return;
        for (int i = had; i < piece->ColumnCount(); ++i) frame.RecordLayout(piece->GetColumn(i), laInserted);
        if (Field.Holds(column->Block(), ColumnOffset, Value)) return;
        frame.Record(column);
        Field.Put(column->Block(), ColumnOffset, Value);
        changed = true;
    }
    if (!changed) return;
    Score.Recalculate(view->FCursorPage);
    Score.InvalidateWindows();
    view->DoActiveChanged(Score.ActiveStaff());
    Score.Changed();
}

} // namespace

void TCvScore::SetPageBreak(int16_t Value)
{
    SetBreak(*this, Value, {true}, TCvMeasure::TSettings::PageBreak, TCvColumn::TSettings::PageBreak);
}

void TCvScore::SetStaffBreak(int16_t Value)
{
    SetBreak(*this, Value, {false}, TCvMeasure::TSettings::StaffBreak, TCvColumn::TSettings::StaffBreak);
}
