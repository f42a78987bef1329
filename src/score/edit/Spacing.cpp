// Manual spacing at the active view's cursor: staff-row and system-line
// offsets, the space after a measure and before a note, the empty-staves and
// alignment switches; and the manual positions of the selection reset.

#include "platform/Bytes.h"
#include "platform/Exception.h"
#include "score/edit/EditFrame.h"
#include "score/layout/PlacedItems.h"
#include "score/model/CalcItem.h"
#include "score/model/Column.h"
#include "score/model/Item.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Pause.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/SelPiece.h"
#include "score/model/UndoStep.h"

#include <algorithm>
#include <set>
#include <vector>

namespace {

// Step kind of DefaultPosition; the offset and space setters below use ukSpacing.
constexpr uint8_t DefaultPositionKind = 21;

// The index a spacing tag addresses at the cursor.
int CursorIndex(const TCvScoreView& View, uint8_t Tag)
{
    // Staff-row tags go by the staff slot and system-line tags by the system; the measure and note
    // spaces fall to the default, the cursor's measure.
    switch (Tag) {
    case utTopOffset:
    case utEmptyStaves: return View.CursorStaffSlot();
    case utLeftOffset:
    case utRightOffset: return View.CursorSystemIndex();
    default: return View.FCursorMeasure;
    }
}

// The piece's arrays in vsComposition, the active part's in vsPart; nil
// when there is none at the cursor.
TCvLayoutArrays* CursorArrays(TCvScore& Score)
{
    TCvScoreView* view = Score.ActiveWindow();
    if (!view) return nullptr;
    if (Score.ViewStyle() == vsComposition) return Score.GetPiece(view->FCursorPiece);
    return Score.ActivePart();
}

// FromPage may be -1, as when the top offset is changed on page 0, and is raised to 0. Validate
// needs an active window, which ApplySpacing has checked before it calls. The cursor is validated
// after the recalculation, against the new layout.
void Refresh(TCvScore& Score, int FromPage, bool Validate)
{
    Score.Recalculate(std::max(FromPage, 0));
    Score.InvalidateWindows();
    if (Validate) Score.ActiveWindow()->ValidateCursor(false, 0);
    Score.Changed();
}

// Records the entry of Tag at Index (the cursor's for -1) into Step, then
// gives it the value Change makes of the old one.
template <class F>
void ApplySpacing(TCvScore& Score, uint8_t Tag, int Index, TCvUndoStep* Step, int PageDelta, bool Validate, F&& Change)
{
    TCvScoreView* view = Score.ActiveWindow();
    if (!view || !CursorArrays(Score)) return;
    if (Index < 0) Index = CursorIndex(*view, Tag);
    // The snapshot comes before the entry is fetched and written, so that the step holds the old
    // value. Without a Step the change is made but cannot be undone through one.
    if (Step) NeverRaise([&] { Score.SnapshotSpacing(Step, Tag, Index); });
    int16_t* entry = Score.SpacingEntry(Tag, Index, true);
    if (!entry) return;
    *entry = static_cast<int16_t>(Change(static_cast<int>(*entry)));
    Refresh(Score, view->FCursorPage + PageDelta, Validate);
}

// With an old value of 30, a Value of -10 gives -10 when absolute and 20 when relative.
int SetOrAdd(int Old, int Value, bool Absolute) { return Absolute ? Value : Old + Value; }

int16_t CursorEntry(TCvScore& Score, uint8_t Tag)
{
    TCvScoreView* view = Score.ActiveWindow();
    if (!view) return 0;
    const int16_t* entry = Score.SpacingEntry(Tag, CursorIndex(*view, Tag), false);
    // A missing entry reads as 0, so a getter cannot tell it from a stored 0.
    return entry ? *entry : 0;
}

// set or (old and keep) in a byte array, grown to Index + 1.
void MaskByte(std::vector<uint8_t>& Array, int Index, uint8_t Set, uint8_t Keep)
{
    // Old 0x05 with Set 0x02 and Keep 0x04 gives 0x02 | 0x04 = 0x06. Keep 0xFF only adds bits,
    // Keep 0 replaces the byte. Bytes added by the growth start as 0, which is also what ByteAt
    // answers past the end.
    if (Index < 0) return;
    if (static_cast<size_t>(Index) >= Array.size()) Array.resize(static_cast<size_t>(Index) + 1, 0);
    Array[static_cast<size_t>(Index)] = static_cast<uint8_t>(Set | (Array[static_cast<size_t>(Index)] & Keep));
}

uint8_t ByteAt(const std::vector<uint8_t>& Array, int Index)
{
    return Index >= 0 && static_cast<size_t>(Index) < Array.size() ? Array[static_cast<size_t>(Index)] : 0;
}

} // namespace

void TCvScore::ApplyStaffTopOffset(int32_t Value, int Index, TCvUndoStep* Step, bool Absolute)
{
    // Unlike the left and right offsets, this one recalculates from the page before the cursor's
    // and validates the cursor afterwards.
    ApplySpacing(*this, utTopOffset, Index, Step, -1, true, [&](int Old) { return SetOrAdd(Old, Value, Absolute); });
}

void TCvScore::ApplyStaffLeftOffset(int32_t Value, int Index, TCvUndoStep* Step, bool Absolute)
{
    ApplySpacing(*this, utLeftOffset, Index, Step, 0, false, [&](int Old) { return SetOrAdd(Old, Value, Absolute); });
}

void TCvScore::ApplyStaffRightOffset(int32_t Value, int Index, TCvUndoStep* Step, bool Absolute)
{
    ApplySpacing(*this, utRightOffset, Index, Step, 0, false, [&](int Old) { return SetOrAdd(Old, Value, Absolute); });
}

void TCvScore::ApplyMeasureOffset(int32_t Value, bool Absolute, TCvUndoStep* Step)
{
    // A relative change never takes the space below 0.
    ApplySpacing(*this, utMeasureSpace, -1, Step, 0, false, [&](int Old) {
        // An absolute value is stored as given, also below 0; the limit holds for relative changes
        // only: 10 with -25 gives 0.
        if (Absolute) return Value;
        return Old + Value > 0 ? Old + Value : 0;
    });
}

void TCvScore::ApplyDoleOffset(int32_t Value, bool AllowNegative, TCvUndoStep* Step, bool Absolute)
{
    // The column (measure in vsPart) at the cursor is made when missing; undo takes the made ones away.
    TCvScoreView* view = ActiveWindow();
    // Checked before anything is made, so that a call without a cursor target adds no column or
    // measure.
    if (!view || !CursorArrays(*this)) return;
    if (ViewStyle() == vsComposition) {
        TCvPiece* piece = GetPiece(view->FCursorPiece);
        // The count before the call tells which columns are new. With 3 columns and the cursor on
        // index 5, columns 3, 4 and 5 are appended and each is recorded as inserted. This must
        // precede ApplySpacing, which takes its snapshot of the entry once the column exists.
        const int before = piece->ColumnCount();
        if (!NeedColumn(-1)) return;
        for (int c = before; c < piece->ColumnCount(); ++c)
            NeverRaise([&] { RecordColumnLayout(Step, piece->GetColumn(c), laInserted); });
    } else {
        TCvPart* part = ActivePart();
        // The same for the active part: measures from the old count upwards are the new ones.
        const int before = part->MeasureCount();
        if (!NeedMeasure(-1)) return;
        for (int m = before; m < part->MeasureCount(); ++m)
            NeverRaise([&] { RecordMeasureLayout(Step, part->GetMeasure(m), laInserted); });
    }
    ApplySpacing(*this, utNoteSpace, -1, Step, 0, false, [&](int Old) {
        // The sum is narrowed to 16 bits before the sign is tested, so the test sees the value
        // that would be stored: 32000 + 1000 wraps to -32536 and becomes 0 unless negatives are
        // allowed.
        const int result = static_cast<int16_t>(SetOrAdd(Old, Value, Absolute));
        return !AllowNegative && result < 0 ? 0 : result;
    });
}

// The entry is a byte of its own array, not a spacing word, so ApplySpacing cannot serve here; the
// order is the same: resolve the index, snapshot, then fetch and change. Bits in Keep survive,
// bits in Set are turned on. An Index below 0 means the cursor's staff slot.
void TCvScore::SetEmptyStaffs(uint8_t Set, uint8_t Keep, TCvUndoStep* Step, int Index)
{
    TCvScoreView* view = ActiveWindow();
    if (!view || !CursorArrays(*this)) return;
    if (Index < 0) Index = CursorIndex(*view, utEmptyStaves);
    if (Step) NeverRaise([&] { SnapshotSpacing(Step, utEmptyStaves, Index); });
    uint8_t* entry = EmptyStavesEntry(Index, true);
    if (!entry) return;
    *entry = static_cast<uint8_t>(Set | (*entry & Keep));
    ClearAllSelections();
    Refresh(*this, view->FCursorPage, false);
}

// Sets the alignment byte of the cursor's system. No undo step is taken for it; the redo steps are
// dropped instead.
void TCvScore::SetMeasureAlign(uint8_t Set, uint8_t Keep)
{
    TCvScoreView* view = ActiveWindow();
    TCvLayoutArrays* arrays = CursorArrays(*this);
    if (!view || !arrays) return;
    MaskByte(arrays->MeasureAlign, view->CursorSystemIndex(), Set, Keep);
    DropRedoSteps();
    Refresh(*this, view->FCursorPage, false);
}

// The byte belongs to a page: in vsComposition it is kept in the score's ExtraData, otherwise in
// the active part. A negative Page means the cursor's. As with SetMeasureAlign, nothing is
// recorded for undo and the redo steps are dropped.
void TCvScore::SetStaffAlign(uint8_t Set, uint8_t Keep, int /*Unused*/, int Page)
{
    TCvScoreView* view = ActiveWindow();
    if (!view) return;
    if (Page < 0) Page = view->FCursorPage;
    if (ViewStyle() == vsComposition) {
        // This may lengthen ExtraData up to Page + 1 bytes; the size setting below is only ever
        // raised to follow it, never lowered.
        MaskByte(ExtraData, Page, Set, Keep);
        // The file keeps as many page bytes as the setting says.
        if (ExtraData.size() > ExtraDataSize())
            Bytes::PutU16(&Settings()[TSettings::ExtraDataSize], static_cast<uint16_t>(ExtraData.size()));
    } else {
        TCvPart* part = ActivePart();
        if (!part) return;
        MaskByte(part->StaffAlign, Page, Set, Keep);
    }
    DropRedoSteps();
    ClearAllSelections();
    Refresh(*this, view->FCursorPage, false);
}

int16_t TCvScore::GetStaffTopOffset() { return CursorEntry(*this, utTopOffset); }
int16_t TCvScore::GetStaffLeftOffset() { return CursorEntry(*this, utLeftOffset); }
int16_t TCvScore::GetStaffRightOffset() { return CursorEntry(*this, utRightOffset); }
int16_t TCvScore::GetMeasureOffset() { return CursorEntry(*this, utMeasureSpace); }
int16_t TCvScore::GetDoleOffset() { return CursorEntry(*this, utNoteSpace); }

uint8_t TCvScore::GetMeasureAlign()
{
    TCvScoreView* view = ActiveWindow();
    // The piece count is tested first, so that a score without pieces answers 0 before any piece
    // or part is asked for.
    TCvLayoutArrays* arrays = PieceCount() > 0 ? CursorArrays(*this) : nullptr;
    return view && arrays ? ByteAt(arrays->MeasureAlign, view->CursorSystemIndex()) : 0;
}

uint8_t TCvScore::GetStaffAlign()
{
    TCvScoreView* view = ActiveWindow();
    if (!view || PieceCount() == 0) return 0;
    if (ViewStyle() == vsComposition) return ByteAt(ExtraData, view->FCursorPage);
    TCvPart* part = ActivePart();
    return part ? ByteAt(part->StaffAlign, view->FCursorPage) : 0;
}

// Like the setters after it, opens one frame for one undo step and passes -1, which ApplySpacing
// turns into the index at the cursor. Without a view nothing is changed.
void TCvScore::SetStaffTopOffset(int16_t Value)
{
    TCvEditFrame frame(*this, ukSpacing, false);
    if (frame.View()) ApplyStaffTopOffset(Value, -1, frame.Step(), true);
}

void TCvScore::SetStaffLeftOffset(int16_t Value)
{
    TCvEditFrame frame(*this, ukSpacing, false);
    if (frame.View()) ApplyStaffLeftOffset(Value, -1, frame.Step(), true);
}

void TCvScore::SetStaffRightOffset(int16_t Value)
{
    TCvEditFrame frame(*this, ukSpacing, false);
    if (frame.View()) ApplyStaffRightOffset(Value, -1, frame.Step(), true);
}

void TCvScore::SetMeasureOffset(int16_t Value)
{
    TCvEditFrame frame(*this, ukSpacing, false);
    if (frame.View()) ApplyMeasureOffset(Value, true, frame.Step());
}

void TCvScore::SetDoleOffset(int16_t Value)
{
    TCvEditFrame frame(*this, ukSpacing, false);
    // Here a negative space is stored as 0, whereas the relative change in OffsetSpacing allows it
    // to go below 0.
    if (frame.View()) ApplyDoleOffset(Value, false, frame.Step(), true);
}

void TCvScore::OffsetSpacing(TCvSpacingKind Kind, int32_t Delta)
{
    TCvEditFrame frame(*this, ukSpacing, false);
    if (!frame.View()) return;
    switch (Kind) {
    // Mind the order of the flags: ApplyDoleOffset takes AllowNegative second and Absolute last,
    // while ApplyMeasureOffset takes Absolute second, before the step.
    case skNoteSpace: ApplyDoleOffset(Delta, true, frame.Step(), false); break;
    case skStaffTop: ApplyStaffTopOffset(Delta, -1, frame.Step(), false); break;
    case skStaffLeft: ApplyStaffLeftOffset(Delta, -1, frame.Step(), false); break;
    case skStaffRight: ApplyStaffRightOffset(Delta, -1, frame.Step(), false); break;
    case skMeasureSpace: ApplyMeasureOffset(Delta, false, frame.Step()); break;
    }
}

// Both resets share the frame's step, so one undo brings both spaces back. The note space goes
// first and makes the cursor's column or measure when it is missing. Each call recalculates by
// itself.
void TCvScore::DefaultSpace()
{
    TCvEditFrame frame(*this, ukSpacing, false);
    if (!frame.View()) return;
    ApplyDoleOffset(0, false, frame.Step(), true);
    ApplyMeasureOffset(0, true, frame.Step());
}

// The three offsets share one step. Each index is resolved anew from the cursor, after the
// recalculation of the call before.
void TCvScore::DefaultOffset()
{
    TCvEditFrame frame(*this, ukSpacing, false);
    if (!frame.View()) return;
    ApplyStaffTopOffset(0, -1, frame.Step(), true);
    ApplyStaffLeftOffset(0, -1, frame.Step(), true);
    ApplyStaffRightOffset(0, -1, frame.Step(), true);
}

namespace {

// The vertical word that a reset writes for kinds whose default is not 0.
constexpr int16_t RaisedMark = -140;

// Where a kind keeps its manual offsets: the horizontal and vertical words
// (-1 for none) and the vertical value a reset gives; no vertical word for a
// kind without a manual position.
struct TOffsets {
    int Horizontal = -1;
    int Vertical = -1;
    int16_t Reset = 0;
};

// Serves both as the test for a manual position and as the map of where it is kept. A kind that is
// not listed is left alone by DefaultPosition, so a new kind with manual offsets needs a case
// here, in the group with the right reset value.
TOffsets ManualOffsets(uint8_t Kind)
{
    switch (Kind) {
    case ikAccolade:
    case ikClef:
    case ikKeySignature:
    case ikTimeSignature:
    case ikSlantedBars:
    case ikSlash:
    case ikMeasureRepeat:
    case ikMultiRest:
    case ikDots:
    case ikAccidental:
    case ikTuplet:
    case ikArpeggio:
    case ikVibrato:
    case ikTechnique:
    case ikOpenHat:
    case ikHalfOpenHat:
    case ikBow:
    case ikStaccato:
    case ikTenuto:
    case ikStrum:
    case ikSegno:
    case ikVolta: return {MarkBlock::OffsetX, MarkBlock::OffsetY, 0};
    case ikTempo:
    case ikSwing:
    case ikMeasureNumber:
    case ikRehearsal:
    case ikDynamic:
    case ikCornerHook:
    case ikTrill:
    case ikTurn:
    case ikMordent:
    case ikFermata:
    case ikAccent:
    case ikBracket:
    case ikPedal:
    case ikFingering:
    case ikStringNumber:
    case ikBreath:
    case ikMuting:
    case ikTremolo:
    case ikCoda:
    case ikDaCapo:
    case ikDalSegno:
    case ikUserSymbol:
    case ikOctaveLine:
    case ikBarre:
    case ikHarmonic:
    case ikChordBracket: return {MarkBlock::OffsetX, MarkBlock::OffsetY, RaisedMark};
    // A pause has a vertical word only, so ResetOffsets must leave the horizontal one out.
    case ikPause: return {-1, PauseBlock::Offset, 0};
    // For this and the kinds below, the numbers are byte offsets of the horizontal and vertical
    // words within the item's own data.
    case ikChordSymbol: return {4, 6, RaisedMark};
    case ikLyric:
    case ikInscription:
    case ikInstrumentName: return {4, 6, 0};
    case ikChordFrame: return {2, 4, RaisedMark};
    case ikBend: return {12, 14, RaisedMark};
    default: return {};
    }
}

// Whether the kind has manual offsets; they are reset.
bool ResetOffsets(TCvItem& Item)
{
    const TOffsets offsets = ManualOffsets(Item.Kind());
    // Tested before the casts below, since -1 as size_t would be a huge offset.
    if (offsets.Vertical < 0) return false;
    if (offsets.Horizontal >= 0) Item.PutI16(static_cast<size_t>(offsets.Horizontal), 0);
    Item.PutI16(static_cast<size_t>(offsets.Vertical), offsets.Reset);
    return true;
}

} // namespace

// Works in two passes: the walk resets the selected barline elements at once and collects the
// other items, which are reset afterwards. With nothing selected, the pauses at the cursor are
// reset instead.
void TCvScore::DefaultPosition()
{
    TCvEditFrame frame(*this, DefaultPositionKind, false);
    TCvScoreView* view = frame.View();
    if (!view) return;
    int page = TCvEditFrame::NoPage;
    bool selected = false, reset = false;
    std::vector<TCvItem*> items;
    // An item may stand in the lists through several elements; the set lets it in once, while the
    // vector keeps the list order.
    std::set<const TCvItem*> seen;
    for (const auto& sel : view->SelectionList()) {
        if (!sel) continue;
        // Nil when the list's owner is not a piece; its barline elements are then passed over but
        // still count as a selection.
        auto* piece = dynamic_cast<TCvPiece*>(sel->Owner);
        for (size_t index = 0; index < sel->Measures.size(); ++index) {
            if (!sel->Measures[index]) continue;
            for (TCvCalcItem* element : *sel->Measures[index]) {
                if (!element) continue;
                selected = true;
                // A negative page is ignored here and does not pull the recalculation to page 0.
                const int at = CvPlaced::PlacedPage(*element);
                if (element->Role == prBarline) {
                    if (!piece) continue;
                    // NeedColumn may append columns up to index; those from the old count on are
                    // recorded as inserted, so that undo removes them.
                    const int before = piece->ColumnCount();
                    TCvColumn* column = piece->NeedColumn(static_cast<int>(index));
                    if (!column) continue;
                    for (int c = before; c < piece->ColumnCount(); ++c)
                        frame.RecordLayout(piece->GetColumn(c), laInserted);
                    // Recorded before the offset is cleared, so that undo restores the old one.
                    frame.Record(column);
                    Bytes::PutI16(&column->Block()[TCvColumn::TSettings::NumberOffset], 0);
                    reset = true;
                    if (at >= 0) page = std::min(page, at);
                } else if (element->Item) {
                    // The page counts even if the item turns out to have no manual offsets; the
                    // windows are then repainted without a recalculation.
                    if (at >= 0) page = std::min(page, at);
                    if (seen.insert(element->Item).second) items.push_back(element->Item);
                }
            }
        }
    }
    for (TCvItem* item : items) {
        // Tested before recording, so that no owner is snapshotted for an item that will not
        // change.
        if (ManualOffsets(item->Kind()).Vertical < 0) continue;
        frame.RecordOwner(item);
        // ResetOffsets must stand left of the ||; on the right it would be skipped once reset is
        // true, and later items would keep their offsets.
        reset = ResetOffsets(*item) || reset;
    }
    if (!selected) {
        TCvPart* part = ActivePart();
        TCvMeasure* measure = part ? part->GetMeasure(view->FCursorMeasure) : nullptr;
        for (int i = 0; measure && i < measure->ItemCount(); ++i) {
            TCvItem* item = measure->GetItem(i);
            // Voices are not told apart: each pause of the measure that starts at the cursor's
            // time is reset.
            if (item->Kind() != ikPause || item->GetU16(PauseBlock::Position) != view->FCursorTime) continue;
            frame.Record(measure);
            item->PutI16(PauseBlock::Offset, 0);
            reset = true;
        }
        // Set even when no pause was found, so that the repaint and the notification below still
        // happen.
        page = view->FCursorPage;
    }
    if (page == TCvEditFrame::NoPage) return;
    if (reset) Recalculate(page);
    InvalidateWindows();
    Changed();
}
