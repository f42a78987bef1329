// Measures, pieces, parts, staves and voices inserted and deleted at the
// active view's cursor, one undo step each.

#include "platform/Exception.h"
#include "score/edit/EditFrame.h"
#include "score/model/Column.h"
#include "score/model/Item.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Mark.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/ScoreLimits.h"
#include "score/model/ScoreView.h"
#include "score/model/Staff.h"
#include "score/model/UndoStep.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace {

constexpr uint8_t TrebleClefCode = 1;
constexpr uint16_t FourFour = 4 << 8 | 4;

// Sets an owner's attach lock while a new object is made, so that it is not
// appended and the caller puts it where it belongs.
template <class T, class F> T* MadeUnlisted(bool& Lock, F&& Make)
{
    const bool was = Lock;
    Lock = true;
    T* made = nullptr;
    TryFinally([&] { made = Make(); }, [&] { Lock = was; });
    return made;
}

TCvItem* NewMark(TCvScore& Score, uint8_t Kind, TCvItemOwner* Owner)
{
    TCvItem* mark = CvEditor::CreateItem(Kind, Owner);
    mark->PutU8(MarkBlock::FontIndex, static_cast<uint8_t>(Score.SymbolFontIndex));
    return mark;
}

// A treble clef of a staff at time 0 of a measure, at its sorted place.
void InsertClef(TCvScore& Score, TCvMeasure* Measure, int StaffIndex)
{
    TCvItem* clef = Measure->NewUnlistedItem(ikClef);
    clef->PutU8(MarkBlock::Value, TrebleClefCode);
    clef->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(StaffIndex * 16));
    clef->PutU8(MarkBlock::FontIndex, static_cast<uint8_t>(Score.SymbolFontIndex));
    const int at = Score.FindItemInsertIndex(Measure, StaffIndex * 16, 0, 0);
    Measure->InsertItem(std::min(at, Measure->ItemCount()), clef);
}

// A new part's first measure with a key signature and a clef, one staff and
// one voice; false when no staff could be made.
bool FurnishPart(TCvScore& Score, TCvPart* Part)
{
    TCvMeasure* measure = Part->AddMeasure();
    NewMark(Score, ikKeySignature, Part->GetMeasure(0));
    InsertClef(Score, measure, 0);
    TCvStaff* staff = Part->AddStaff();
    if (!staff) return false;
    // The measure, made before the staff, takes its staff-voice byte now, as
    // formatting and a replay of the part leave it, also where the layout
    // does not reach the part.
    measure->StaffVoices.resize(static_cast<size_t>(Part->StaffCount()), 0);
    staff->AddVoice();
    return true;
}

// Inserts Count empty measures after the cursor measure of Part, moving the
// cursor onto each; whether any was inserted.
bool InsertPartMeasures(TCvEditFrame& Frame, TCvPart* Part, int Count)
{
    TCvScoreView* view = Frame.View();
    bool inserted = false;
    for (int i = 0; i < Count; ++i) {
        if (view->FCursorMeasure >= Part->MeasureCount()) continue;
        const int at = view->FCursorMeasure + 1;
        auto* measure = MadeUnlisted<TCvMeasure>(Part->LockLists, [&] { return new TCvMeasure(Part); });
        Part->InsertMeasure(measure, at);
        measure->Index = at;
        Frame.RecordLayout(measure, laInserted);
        measure->FillWithRests(false, 0, false, -1);
        view->FCursorMeasure = at;
        view->FCursorTime = 0;
        inserted = true;
    }
    Part->RenumberMeasures();
    return inserted;
}

// Writes the layout record of a measure or column about to be deleted, then
// its snapshot; a layout record that fails leaves the snapshot out, so that
// the replay never loads it into another object.
template <class T> void RecordDeleted(TCvEditFrame& Frame, T* Object)
{
    bool laidOut = false;
    NeverRaise([&] {
        if (TCvUndoStep* step = Frame.Step()) {
            if constexpr (std::is_same_v<T, TCvMeasure>)
                Frame.Score().RecordMeasureLayout(step, Object, laDeleted);
            else
                Frame.Score().RecordColumnLayout(step, Object, laDeleted);
            laidOut = true;
        }
    });
    if (laidOut) Frame.Record(Object);
}

// Whether deleting Count measures from First on takes all of Measures.
bool TakesAll(int First, int Count, int Measures) { return First <= 0 && int64_t{First} + Count >= Measures; }

// Deletes up to Count measures of Part from the cursor measure on, the
// highest first; whether any was deleted. A part keeps its first measure
// when all would go: no measure can be added to a part that has none.
bool DeletePartMeasures(TCvEditFrame& Frame, TCvPart* Part, int Count)
{
    const int first = Frame.View()->FCursorMeasure;
    const int lowest = TakesAll(first, Count, Part->MeasureCount()) ? 1 : 0;
    bool deleted = false;
    for (int n = Count - 1; n >= 0; --n) {
        TCvMeasure* measure = first + n >= lowest ? Part->GetMeasure(first + n) : nullptr;
        if (!measure) continue;
        RecordDeleted(Frame, measure);
        delete measure;
        deleted = true;
    }
    Part->RenumberMeasures();
    return deleted;
}

} // namespace

void TCvScore::InsertMeasures(int Count, bool ActivePartOnly, bool Before)
{
    TCvEditFrame frame(*this, ukInsertMeasures, false);
    TCvScoreView* view = frame.View();
    if (!view) return;
    view->ShowCursor(false);
    TryFinally(
        [&] {
            bool inserted = false;
            if (ActivePartOnly) {
                TCvPart* part = ActivePart();
                if (!part) return;
                if (Before) --view->FCursorMeasure;
                inserted = InsertPartMeasures(frame, part, Count);
            } else {
                TCvPiece* piece = ActivePiece();
                if (!piece) return;
                const int b = view->FCursorMeasure - (Before ? 1 : 0);
                for (TCvPart* part : piece->Parts()) {
                    view->FCursorMeasure = b;
                    inserted = InsertPartMeasures(frame, part, Count) || inserted;
                }
                // Each new column goes in at b + 1, pushing the earlier ones right.
                for (int i = 0; i < Count; ++i) {
                    if (b + i >= piece->ColumnCount()) continue;
                    auto* column = MadeUnlisted<TCvColumn>(piece->LockLists, [&] { return new TCvColumn(piece); });
                    piece->InsertColumn(column, b + 1);
                    column->Index = b + 1;
                    frame.RecordLayout(column, laInserted);
                    view->FCursorMeasure = b + 1;
                    inserted = true;
                }
                piece->RenumberColumns();
            }
            if (!inserted) return;
            Recalculate(view->FCursorPage);
            InvalidateWindows();
            Changed();
            view->ScrollToCursor(-1, false);
            view->UpdateRuleMarkers();
            view->UpdatePageButtons();
            view->DoActiveChanged(ActiveVoice());
        },
        [&] { view->ShowCursor(true); });
}

void TCvScore::DeleteMeasures(int Count, bool ActivePartOnly)
{
    TCvEditFrame frame(*this, ukDeleteMeasures, true);
    TCvScoreView* view = frame.View();
    if (!view) return;
    bool deleted = false;
    if (ActivePartOnly) {
        TCvPart* part = ActivePart();
        if (!part) return;
        deleted = DeletePartMeasures(frame, part, Count);
    } else {
        TCvPiece* piece = ActivePiece();
        if (!piece) return;
        // Column 0 stays with the first measures when every measure of the
        // piece would go.
        int measures = piece->ColumnCount();
        for (const TCvPart* part : piece->Parts()) measures = std::max(measures, part->MeasureCount());
        const int lowest = TakesAll(view->FCursorMeasure, Count, measures) ? 1 : 0;
        for (TCvPart* part : piece->Parts()) deleted = DeletePartMeasures(frame, part, Count) || deleted;
        for (int n = Count - 1; n >= 0; --n) {
            const int index = view->FCursorMeasure + n;
            TCvColumn* column = index >= lowest ? piece->GetColumn(index) : nullptr;
            if (!column) continue;
            RecordDeleted(frame, column);
            delete column;
            deleted = true;
        }
        piece->RenumberColumns();
    }
    if (!deleted) return;
    Recalculate(std::max(view->FCursorPage - 1, 0));
    view->ValidateCursor(false, 0);
    view->ScrollToCursor(-1, false);
    InvalidateWindows();
    Changed();
}

TCvPiece* TCvScore::InsertPiece()
{
    TCvEditFrame frame(*this, ukInsertPiece, false);
    TCvPiece* piece = nullptr;
    bool made = false;
    Bracketed([&] {
        piece = AddPiece();
        if (!piece) return;
        TCvColumn* column = piece->AddColumn();
        NewMark(*this, ikTimeSignature, column)->PutU16(MarkBlock::Length, FourFour);
        NewMark(*this, ikMeasureNumber, column)->PutU16(MarkBlock::Length, 1);
        TCvPart* part = piece->AddPart();
        if (!part || !FurnishPart(*this, part)) return;
        made = true;
        if (TCvScoreView* view = frame.View()) {
            view->FCursorPiece = piece->Index;
            view->ValidateCursor(false, 0);
            view->DoActiveChanged(piece);
        }
    });
    Changed();
    if (made) frame.Record(piece);
    return piece;
}

TCvPart* TCvScore::InsertPart()
{
    TCvEditFrame frame(*this, ukInsertPart, false);
    TCvScoreView* view = frame.View();
    if (!view) return nullptr;
    TCvPart* part = nullptr;
    bool made = false;
    Bracketed([&] {
        TCvPiece* piece = GetPiece(view->FCursorPiece);
        part = piece ? piece->AddPart() : nullptr;
        if (!part) return;
        if (part->Channel() == 0) {
            part->Block()[TCvPart::TSettings::Channel] = static_cast<uint8_t>(piece->FindFreeChannel());
            DoItemChanged(part, nullptr);
        }
        if (!FurnishPart(*this, part)) return;
        made = true;
        view->FCursorPart = part->Index;
        view->ValidateCursor(false, 0);
        view->DoActiveChanged(part);
    });
    Changed();
    if (!made) return nullptr;
    frame.Record(part);
    return part;
}

TCvStaff* TCvScore::InsertStaff()
{
    TCvEditFrame frame(*this, ukInsertStaff, false);
    TCvScoreView* view = frame.View();
    if (!view) return nullptr;
    TCvStaff* staff = nullptr;
    Bracketed([&] {
        TCvPart* part = ActivePart();
        if (!part || part->StaffCount() >= CvLimits::MaxStavesPerPart) return;
        if (TCvMeasure* first = part->GetMeasure(0)) InsertClef(*this, first, part->StaffCount());
        staff = part->AddStaff();
        if (!staff) return;
        // Every measure keeps one staff-voice byte per staff, as formatting
        // and a replay of the measures leave them, also where the layout does
        // not reach the part (another part in the part view).
        for (TCvMeasure* measure : part->Measures())
            measure->StaffVoices.resize(static_cast<size_t>(part->StaffCount()), 0);
        staff->AddVoice();
        view->FCursorStaff = staff->Index;
        view->ValidateCursor(false, 0);
        view->DoActiveChanged(staff);
    });
    Changed();
    if (staff) frame.Record(staff);
    return staff;
}

TCvVoice* TCvScore::InsertVoice()
{
    TCvEditFrame frame(*this, ukInsertVoice, false);
    TCvScoreView* view = frame.View();
    if (!view) return nullptr;
    TCvVoice* voice = nullptr;
    view->ShowCursor(false);
    TryFinally(
        [&] {
            Bracketed([&] {
                TCvStaff* staff = ActiveStaff();
                voice = staff && staff->VoiceCount() < CvLimits::MaxVoicesPerStaff ? staff->AddVoice() : nullptr;
                if (!voice) return;
                view->FCursorVoice = voice->Index;
                view->DoActiveChanged(voice);
            });
        },
        [&] { view->ShowCursor(true); });
    Changed();
    if (voice) frame.Record(voice);
    return voice;
}

namespace {

// The deletions share their course: the step and its record, the removal,
// the recalculation and the cursor brought back into the tree on every path.
struct TDeletion {
    bool Bracket = true;      // inside an update bracket
    bool ClearPointer = true; // the view forgets the row under the pointer
    bool Validate = true;     // the cursor is validated again on every path
};

// The selection is cleared first: the deletion frees placed elements it may hold.
template <class T, class F> void DeleteAtCursor(TCvScore& Score, uint8_t Kind, T* Object, TDeletion How, F&& Remove)
{
    TCvEditFrame frame(Score, Kind, true);
    TCvScoreView* view = frame.View();
    if (!view || !Object) return;
    frame.Record(Object);
    if (How.ClearPointer) view->ClearPointerRow();
    view->ShowCursor(false);
    const auto removal = [&] {
        Remove();
        Score.Recalculate(0);
        Score.InvalidateWindows();
        view->ValidateCursor(false, 0);
    };
    TryFinally(
        [&] {
            if (How.Bracket)
                Score.Bracketed(removal);
            else
                removal();
        },
        [&] {
            if (How.Validate) view->ValidateCursor(false, 0);
            view->ScrollToCursor(-1, false);
            view->UpdateRuleMarkers();
            view->ShowCursor(true);
        });
    Score.Changed();
}

} // namespace

void TCvScore::DeletePiece()
{
    TCvPiece* piece = PieceCount() > 1 ? ActivePiece() : nullptr;
    DeleteAtCursor(*this, ukDeletePiece, piece, {}, [&] { delete piece; });
}

void TCvScore::DeletePart()
{
    TCvPiece* piece = ActivePiece();
    TCvPart* part = piece && piece->PartCount() > 1 ? ActivePart() : nullptr;
    DeleteAtCursor(*this, ukDeletePart, part, {}, [&] { delete part; });
}

void TCvScore::DeleteStaff()
{
    TCvPart* part = ActivePart();
    TCvStaff* staff = part && part->StaffCount() > 1 ? ActiveStaff() : nullptr;
    DeleteAtCursor(*this, ukDeleteStaff, staff, {}, [&] {
        RemoveStaffItems(staff);
        delete staff;
    });
}

void TCvScore::DeleteVoice()
{
    TCvStaff* staff = ActiveStaff();
    TCvVoice* voice = staff && staff->VoiceCount() > 1 ? ActiveVoice() : nullptr;
    DeleteAtCursor(*this, ukDeleteVoice, voice, {false, false, false}, [&] {
        RemoveVoiceItems(voice);
        delete voice;
    });
}
