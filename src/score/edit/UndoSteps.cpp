// Opening undo steps and writing measure snapshots into them.

#include "platform/Exception.h"
#include "score/edit/UndoStep.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"

namespace {

constexpr uint8_t SnapshotMeasureTag = 246;
constexpr uint8_t InsertMeasureKind = 80; // the step only names the measure

} // namespace

TCvUndoStep* TCvScore::BeginUndoStep(uint8_t Kind, const std::string& Caption)
{
    if (IsUndoLocked()) return nullptr;
    auto step = std::make_unique<TCvUndoStep>();
    step->Kind = Kind;
    step->Caption = Caption;
    step->Stream = std::make_unique<TMemoryStream>();
    TCvUndoStep* result = step.get();
    FUndoList.push_back(std::move(step));
    if (static_cast<int32_t>(FUndoList.size()) >= MaxUndo) FUndoList.erase(FUndoList.begin());
    // Below 2 the new step itself is dropped: nothing is recorded.
    if (FUndoList.empty() || FUndoList.back().get() != result) result = nullptr;
    if (OnUndoChanged) OnUndoChanged(this);
    return result;
}

// Record: tag, end position, view style, the cursor (the measure's own piece
// and part in place of the cursor's), then the index and the measure.
void TCvScore::SnapshotMeasure(TCvUndoStep* Step, TCvMeasure* Measure, int Index)
{
    TCvScoreView* view = ActiveWindow();
    if (!Step || !Step->Stream || !Measure || !view) return;
    TMemoryStream& s = *Step->Stream;
    const int64_t start = s.GetSize();
    ++Step->SnapshotCount;
    try {
        s.SetPosition(start);
        s.WriteU8(SnapshotMeasureTag);
        const int64_t endField = s.GetPosition();
        s.WriteU32(0);
        s.WriteU8(static_cast<uint8_t>(ViewStyle()));
        TCvPart* part = Measure->Part();
        TCvPiece* piece = part ? part->Piece() : nullptr;
        s.WriteI32(view->FCursorPage);
        s.WriteI32(piece ? piece->IndexInScore() : view->FCursorPiece);
        s.WriteI32(part ? part->Index : view->FCursorPart);
        s.WriteI32(view->FCursorMeasure);
        s.WriteI32(view->FCursorStaff);
        s.WriteI32(view->FCursorVoice);
        s.WriteI32(view->FCursorTime);
        s.WriteU32(static_cast<uint32_t>(Index < 0 ? Measure->Index : Index));
        if (Step->Kind != InsertMeasureKind) Measure->SaveToStream(s);
        const int64_t end = s.GetPosition();
        s.SetPosition(endField);
        s.WriteU32(static_cast<uint32_t>(end));
        s.SetPosition(end);
    } catch (...) {
        s.SetSize(start);
        s.SetPosition(start);
        --Step->SnapshotCount;
    }
}
