// Undo steps: opening them and writing the records that take an edit back.

#include "platform/Exception.h"
#include "score/model/CalcItem.h"
#include "score/model/Column.h"
#include "score/model/Item.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/Staff.h"
#include "score/model/UndoStep.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <type_traits>

namespace {

// Opens undo and redo steps and fills them with binary records of the state to return to. A caller
// gets a step from BeginUndoStep or BeginRedoStep and hands it to the Snapshot methods before
// changing the objects, since these write what stands at the time of the call. Apart from text
// entry they go through WriteSnapshot, which skips what the step already holds and appends through
// AppendRecord. ChangeSettings and RecordMeasuresChangedBy instead run the change themselves and
// compare bytes before and after. Layout records go to a second stream with its own count.
constexpr int NoOverride = -1;

// Recorded-set keys: objects by their tag, spacing entries by the array's
// owner and the tag with the entry's index (and tick).
int64_t SpacingKey(uint8_t Tag, int Index, int Tick)
{
    // The tag sits from bit 48 up, the index in bits 16 to 47 and the tick in the low 16 bits.
    // Index 2 with tick 5 gives 2 * 65536 + 5 = 131077 below the tag. The unsigned casts keep a
    // negative index or tick from spreading its sign bits over the fields above.
    return (static_cast<int64_t>(Tag) << 48) | (static_cast<int64_t>(static_cast<uint32_t>(Index)) << 16) |
        static_cast<uint16_t>(Tick);
}

// Appends one record to Stream: Write puts it at the end, EndField (when not
// below 0) is the offset of its end field from the record's start. Whatever
// raises cuts the stream back and takes the count off again: a failed record
// leaves nothing behind and the edit goes on.
template <class F> bool AppendRecord(TMemoryStream& Stream, int32_t& Count, F&& Write)
{
    // The old size is the start of the record, so cutting back to it removes just the bytes this
    // call wrote.
    const int64_t start = Stream.GetSize();
    ++Count;
    try {
        Stream.SetPosition(start);
        Write(Stream);
        // Write may leave the position inside the record; the caller gets the stream back standing
        // at its end.
        Stream.SetPosition(Stream.GetSize());
        return true;
    } catch (...) {
        NeverRaise([&] {
            Stream.SetSize(start);
            Stream.SetPosition(start);
        });
        --Count;
        return false;
    }
}

// Writes the end position into the u32 at EndField and returns to the end.
void PatchEnd(TStream& S, int64_t EndField)
{
    // The stored end is a position in the whole stream, not a length. A snapshot record starting
    // at 100 has its tag at 100, the end field at 101 and its body from 134; with a body of 6
    // bytes the field receives 140.
    const int64_t end = S.GetPosition();
    S.SetPosition(EndField);
    S.WriteU32(static_cast<uint32_t>(end));
    S.SetPosition(end);
}

// Step limit: below 2 counts as 2 (0 or less records nothing).
int StepLimit(int32_t MaxUndo) { return std::max(MaxUndo, 2); }

} // namespace

// Steps -----------------------------------------------------------------------

TCvUndoStep* TCvScore::OpenStep(bool OnRedoList, uint8_t Kind, const std::string& Caption)
{
    LayoutChanges.Tracking = true;
    auto step = std::make_unique<TCvUndoStep>();
    step->Kind = Kind;
    step->Caption = Caption;
    // Without an active window the step keeps its default cursor.
    if (const TCvScoreView* view = ActiveWindow())
        step->Cursor = {view->FCursorPage,  view->FCursorPiece, view->FCursorPart, view->FCursorMeasure,
                        view->FCursorStaff, view->FCursorVoice, view->FCursorTime};
    // Taken before the move below empties the unique_ptr. The list owns the step, so the pointer
    // is good only until the step is trimmed or its list cleared.
    TCvUndoStep* result = step.get();
    auto& list = OnRedoList ? FRedoList : FUndoList;
    const size_t limit = static_cast<size_t>(StepLimit(MaxUndo));
    // The oldest steps stand at the front. Redo steps are trimmed before the push, so the loop
    // cannot reach the new one.
    if (OnRedoList) {
        while (!list.empty() && list.size() >= limit) list.erase(list.begin());
        list.push_back(std::move(step));
    } else {
        // Here the loop runs after the push and counts the new step too. This is why StepLimit has
        // a floor of 2: the second push makes the size 2, the older step goes and the new one
        // stays. A limit of 1 would erase the step just pushed and leave result dangling.
        list.push_back(std::move(step));
        while (list.size() >= limit) list.erase(list.begin());
    }
    if (OnUndoChanged) OnUndoChanged(this);
    return result;
}

TCvUndoStep* TCvScore::BeginUndoStep(uint8_t Kind, const std::string& Caption)
{
    // A null result is a normal answer and the snapshot methods accept it. The redo list is still
    // untouched at this point, so a caller that changes the score anyway has to drop it itself, as
    // ChangeSettings does.
    if (IsUndoLocked() || MaxUndo <= 0) return nullptr;
    // A new edit makes the redo steps stale: they restore states it overwrites.
    DropRedoSteps();
    return OpenStep(false, Kind, Caption);
}

void TCvScore::DropRedoSteps()
{
    // Leaves OnUndoChanged uncalled when there was nothing to drop.
    if (FRedoList.empty()) return;
    FRedoList.clear();
    if (OnUndoChanged) OnUndoChanged(this);
}

// Unlike BeginUndoStep this tests neither the undo lock nor MaxUndo, and it keeps the redo steps
// already there. With MaxUndo at 0 the limit of 2 from StepLimit applies.
TCvUndoStep* TCvScore::BeginRedoStep(uint8_t Kind, const std::string& Caption) { return OpenStep(true, Kind, Caption); }

TCvUndoStep* TCvScore::GetUndoStep(int Index) const
{
    // Index 0 is the oldest step and the last index the newest, because steps are pushed at the
    // back. An index out of range gives null.
    return Index >= 0 && Index < GetUndoCount() ? FUndoList[Index].get() : nullptr;
}

TCvUndoStep* TCvScore::GetRedoStep(int Index) const
{
    return Index >= 0 && Index < GetRedoCount() ? FRedoList[Index].get() : nullptr;
}

// Snapshot records ------------------------------------------------------------

namespace {

// The part of a writer that every snapshot record shares: the once-per-step
// test, the header (tag, end, view style, cursor with the object's own piece
// and part where given) and the body, rolled back as one on failure.
template <class F> void WriteSnapshot(TCvScore& Score, TCvUndoStep* Step, const void* Object, int64_t Key, uint8_t Tag,
                                      int Piece, int Part, F&& Body)
{
    // The header stores the cursor of the active window, so without a window nothing can be
    // recorded.
    TCvScoreView* view = Score.ActiveWindow();
    if (!Step || !view || !Object) return;
    const std::pair<const void*, int64_t> key{Object, Key};
    // The first record of an object in a step wins: it holds the state before the edit, while a
    // later one would hold a state halfway through.
    if (Step->Recorded.count(key)) return;
    const bool written = AppendRecord(*Step->Snapshots, Step->SnapshotCount, [&](TStream& s) {
        s.WriteU8(Tag);
        const int64_t endField = s.GetPosition();
        // Placeholder for the end position, which is known only after the body has been written;
        // PatchEnd fills it in.
        s.WriteU32(0);
        s.WriteU8(static_cast<uint8_t>(Score.ViewStyle()));
        s.WriteI32(view->FCursorPage);
        // Objects that know their own piece or part pass it in, because the cursor may stand
        // elsewhere; NoOverride falls back to the cursor.
        s.WriteI32(Piece != NoOverride ? Piece : view->FCursorPiece);
        s.WriteI32(Part != NoOverride ? Part : view->FCursorPart);
        s.WriteI32(view->FCursorMeasure);
        s.WriteI32(view->FCursorStaff);
        s.WriteI32(view->FCursorVoice);
        s.WriteI32(view->FCursorTime);
        Body(s);
        PatchEnd(s, endField);
    });
    // The key is kept only for a record that was really written, so after a failure a later call
    // in the same step can try again.
    if (written) Step->Recorded.insert(key);
}

// Staff and voice records carry every measure of their part.
void WritePartMeasures(TStream& S, const TCvPart* Part)
{
    // A missing part is written as a count of 0, so the count field is there in either case.
    const int n = Part ? Part->MeasureCount() : 0;
    // The count field has 16 bits: 65535 measures fit, 65536 would be stored as 0. Raising here
    // makes AppendRecord take back the staff or voice bytes already written as well.
    if (n > 0xFFFF) throw Exception("Too many measures for an undo record");
    S.WriteU16(static_cast<uint16_t>(n));
    for (int i = 0; i < n; ++i) Part->GetMeasure(i)->SaveToStream(S);
}

} // namespace

void TCvScore::SnapshotPiece(TCvUndoStep* Step, TCvPiece* Piece)
{
    // Noted ahead of the tests in WriteSnapshot, so the change counts even when the step is null
    // or already holds this piece.
    NoteOtherChange();
    WriteSnapshot(*this, Step, Piece, utPiece, utPiece, NoOverride, NoOverride, [&](TStream& s) {
        // When LeavesBodyOut answers true the record is the header alone, and the object is not
        // saved.
        if (!Step->LeavesBodyOut(ukInsertPiece)) Piece->SaveToStream(s);
    });
}

void TCvScore::SnapshotPart(TCvUndoStep* Step, TCvPart* Part)
{
    NoteOtherChange();
    WriteSnapshot(*this, Step, Part, utPart, utPart, NoOverride, NoOverride, [&](TStream& s) {
        if (!Step->LeavesBodyOut(ukInsertPart)) Part->SaveToStream(s);
    });
}

void TCvScore::SnapshotStaff(TCvUndoStep* Step, TCvStaff* Staff)
{
    NoteOtherChange();
    WriteSnapshot(*this, Step, Staff, utStaff, utStaff, NoOverride, NoOverride, [&](TStream& s) {
        if (Step->LeavesBodyOut(ukInsertStaff)) return;
        // The staff comes first, then the measures of its whole part, not just this staff's share
        // of them.
        Staff->SaveToStream(s);
        WritePartMeasures(s, Staff->Part());
    });
}

namespace {

// Every measure of the score with its bytes, before a change.
struct TMeasureBytes {
    TCvMeasure* Measure;
    std::vector<uint8_t> Bytes;
};

std::vector<uint8_t> BytesOf(const TCvMeasure& Measure)
{
    // The same SaveToStream that fills a measure's snapshot, so these bytes can later be written
    // into a record unchanged.
    TMemoryStream s;
    Measure.SaveToStream(s);
    return s.TakeBytes();
}

std::vector<TCvMeasure*> EveryMeasure(TCvScore& Score)
{
    // The pointers are borrowed from the parts and hold only as long as no measure is freed.
    std::vector<TCvMeasure*> measures;
    for (int pc = 0; pc < Score.PieceCount(); ++pc)
        for (TCvPart* part : Score.GetPiece(pc)->Parts())
            for (TCvMeasure* measure : part->Measures()) measures.push_back(measure);
    return measures;
}

std::vector<TMeasureBytes> MeasuresBefore(TCvScore& Score)
{
    std::vector<TMeasureBytes> before;
    // Saves the whole score measure by measure, so the cost in time and memory grows with the
    // score and not with the size of the edit.
    for (TCvMeasure* measure : EveryMeasure(Score)) before.push_back({measure, BytesOf(*measure)});
    return before;
}

// The measures of Before that a change (which adds and frees none) altered.
std::vector<const TMeasureBytes*> Altered(const std::vector<TMeasureBytes>& Before)
{
    // The result points into Before, which therefore has to outlive it and must not be resized
    // meanwhile.
    std::vector<const TMeasureBytes*> altered;
    for (const TMeasureBytes& b : Before)
        if (BytesOf(*b.Measure) != b.Bytes) altered.push_back(&b);
    return altered;
}

// Records into Step the altered measures as they stood before.
void RecordMeasures(TCvScore& Score, TCvUndoStep* Step, const std::vector<const TMeasureBytes*>& Measures)
{
    for (const TMeasureBytes* b : Measures) {
        TCvPart* part = b->Measure->Part();
        TCvPiece* piece = part->Piece();
        // Noted for each altered measure, whether or not its record below gets written.
        Score.NoteMeasureChange(piece, b->Measure->Index);
        NeverRaise([&] {
            WriteSnapshot(Score, Step, b->Measure, utMeasure, utMeasure, piece->IndexInScore(), part->Index,
                          [&](TStream& s) {
                              // Index first, then the saved bytes: the same body SnapshotMeasure
                              // writes, but with the content from before the change, since the
                              // measure itself is already altered.
                              s.WriteU32(static_cast<uint32_t>(b->Measure->Index));
                              s.WriteBuffer(b->Bytes.data(), static_cast<int64_t>(b->Bytes.size()));
                          });
        });
    }
}

} // namespace

namespace {

void WriteBlock(TStream& S, const std::vector<uint8_t>& Block)
{
    // The length field has 16 bits, so 65535 bytes is the largest block it can describe.
    if (Block.size() > 0xFFFF) throw Exception("Too large a settings block for an undo record");
    S.WriteU16(static_cast<uint16_t>(Block.size()));
    S.WriteBuffer(Block.data(), static_cast<int64_t>(Block.size()));
}

void WriteText(TStream& S, const std::string& Text)
{
    // The length goes first and no terminator follows; an empty text is just a length of 0.
    S.WriteU32(static_cast<uint32_t>(Text.size()));
    S.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
}

// A settings record: its tag, the piece and part its header names, and the
// body (the staff's and voice's places within the part, then the values).
struct TSettingsImage {
    uint8_t Tag = 0;
    int Piece = NoOverride, Part = NoOverride;
    std::vector<uint8_t> Body;
};

// Nil tag for an object that has no settings record.
TSettingsImage SettingsImage(TObject* Object)
{
    TSettingsImage image;
    TMemoryStream s;
    // Null matches none of the casts and ends in the last branch with tag 0, like an object of
    // another type.
    if (auto* piece = dynamic_cast<TCvPiece*>(Object)) {
        image = {utPieceSettings, piece->IndexInScore(), NoOverride, {}};
        WriteBlock(s, piece->Block());
        WriteText(s, piece->Name());
    } else if (auto* part = dynamic_cast<TCvPart*>(Object)) {
        // A part outside a piece has no piece index for the header, so it counts as having no
        // settings record. Staff and voice are turned away below for the same reason.
        if (!part->Piece()) return {};
        image = {utPartSettings, part->Piece()->IndexInScore(), part->Index, {}};
        WriteBlock(s, part->Block());
        for (const std::string* text : {&part->Name(), &part->BriefName(), &part->VSTName()}) WriteText(s, *text);
        s.WriteU32(static_cast<uint32_t>(part->Transport.size()));
        for (uint32_t step : part->Transport) s.WriteU32(step);
    } else if (auto* staff = dynamic_cast<TCvStaff*>(Object)) {
        const TCvPart* owner = staff->Part();
        if (!owner || !owner->Piece()) return {};
        image = {utStaffSettings, owner->Piece()->IndexInScore(), owner->Index, {}};
        // The header names only piece and part, so the staff's index within the part opens the
        // body; a voice adds its own index after it.
        s.WriteU32(static_cast<uint32_t>(staff->Index));
        WriteBlock(s, staff->Block());
        // The number of tuning values precedes them, so their extent can be read from the record
        // itself.
        s.WriteU8(TCvStaff::TuningSize);
        for (int i = 0; i < TCvStaff::TuningSize; ++i) s.WriteU8(staff->GetTuning(i));
    } else if (auto* voice = dynamic_cast<TCvVoice*>(Object)) {
        const TCvStaff* home = voice->Staff();
        const TCvPart* owner = home ? home->Part() : nullptr;
        if (!owner || !owner->Piece()) return {};
        image = {utVoiceSettings, owner->Piece()->IndexInScore(), owner->Index, {}};
        s.WriteU32(static_cast<uint32_t>(home->Index));
        s.WriteU32(static_cast<uint32_t>(voice->Index));
        WriteBlock(s, voice->Block());
    } else {
        return {};
    }
    // Set last, because each branch assigns image as a whole and would overwrite a body stored
    // earlier.
    image.Body = s.TakeBytes();
    return image;
}

} // namespace

void TCvScore::SnapshotStaffSettings(TCvUndoStep* Step, TCvStaff* Staff) { SnapshotSettings(Step, Staff); }

void TCvScore::SnapshotSettings(TCvUndoStep* Step, TObject* Object)
{
    NoteOtherChange();
    if (!Step || !Object) return;
    // The image is built before WriteSnapshot because the header needs the piece and part that it
    // finds.
    const TSettingsImage image = SettingsImage(Object);
    if (image.Tag == 0) return;
    WriteSnapshot(*this, Step, Object, image.Tag, image.Tag, image.Piece, image.Part,
                  [&](TStream& s) { s.WriteBuffer(image.Body.data(), static_cast<int64_t>(image.Body.size())); });
}

void TCvScore::ChangeSettings(TObject* Object, const std::function<void()>& Change)
{
    // Taken before Change runs, since afterwards the old values are gone. It serves both as the
    // yardstick for the comparison and as the body of the record.
    const TSettingsImage before = SettingsImage(Object);
    if (before.Tag == 0) {
        // An object without a settings record is still changed, but with no step and no note of
        // the change.
        Change();
        return;
    }
    // The layout may write what it derives from the settings into the
    // measures (a tablature's strings): they are recorded too.
    const std::vector<TMeasureBytes> measures = MeasuresBefore(*this);
    TryFinally(Change, [&] {
        const std::vector<const TMeasureBytes*> altered = Altered(measures);
        // A change that leaves settings and measures byte for byte as they were opens no step and
        // so keeps the redo list.
        if (SettingsImage(Object).Body == before.Body && altered.empty()) return;
        NoteOtherChange();
        NeverRaise([&] {
            // The step is opened only now, when it is known that something differs. The cursor it
            // stores is therefore the one after the change.
            TCvUndoStep* step = ActiveWindow() ? BeginUndoStep(ukSettings, "") : nullptr;
            if (!step) {
                // With no window, a locked undo or MaxUndo at 0 there is no step, yet the score
                // has changed, so the redo steps are stale all the same.
                DropRedoSteps();
                return;
            }
            WriteSnapshot(*this, step, Object, before.Tag, before.Tag, before.Piece, before.Part, [&](TStream& s) {
                s.WriteBuffer(before.Body.data(), static_cast<int64_t>(before.Body.size()));
            });
            RecordMeasures(*this, step, altered);
        });
    });
}

void TCvScore::SnapshotScoreProperties(TCvUndoStep* Step, const std::vector<uint8_t>& Properties)
{
    // The bytes come from the caller and are written as given, so they have to be collected before
    // the properties change.
    NoteOtherChange();
    WriteSnapshot(*this, Step, this, utScoreProperties, utScoreProperties, NoOverride, NoOverride,
                  [&](TStream& s) { s.WriteBuffer(Properties.data(), static_cast<int64_t>(Properties.size())); });
}

void TCvScore::SnapshotUserSymbols(TCvUndoStep* Step)
{
    NoteOtherChange();
    // The address of UserSymbols serves as the object in the key, which allows one such record per
    // step.
    WriteSnapshot(*this, Step, &UserSymbols, utUserSymbols, utUserSymbols, NoOverride, NoOverride,
                  [&](TStream& s) { WriteUserSymbols(s); });
}

void TCvScore::SnapshotVoice(TCvUndoStep* Step, TCvVoice* Voice)
{
    NoteOtherChange();
    WriteSnapshot(*this, Step, Voice, utVoice, utVoice, NoOverride, NoOverride, [&](TStream& s) {
        if (Step->LeavesBodyOut(ukInsertVoice)) return;
        Voice->SaveToStream(s);
        // A voice without a staff still gets a measure count, of 0.
        WritePartMeasures(s, Voice->Staff() ? Voice->Staff()->Part() : nullptr);
    });
}

void TCvScore::SnapshotMeasure(TCvUndoStep* Step, TCvMeasure* Measure, int Index)
{
    // A negative Index stands for the measure's own index. The change is noted for that place even
    // when Step is null.
    if (Measure) NoteMeasureChange(Measure->Part()->Piece(), Index < 0 ? Measure->Index : Index);
    if (!Measure) return;
    TCvPart* part = Measure->Part();
    TCvPiece* piece = part->Piece();
    WriteSnapshot(*this, Step, Measure, utMeasure, utMeasure, piece->IndexInScore(), part->Index, [&](TStream& s) {
        // The index stays in the record even when the measure's content is left out.
        s.WriteU32(static_cast<uint32_t>(Index < 0 ? Measure->Index : Index));
        if (!Step->LeavesBodyOut(ukInsertMeasures)) Measure->SaveToStream(s);
    });
}

void TCvScore::SnapshotColumn(TCvUndoStep* Step, TCvColumn* Column, int Index)
{
    // The same rule as for measures: a negative Index means the column's own. The header takes its
    // piece from the column and its part from the cursor, as a column belongs to a piece.
    if (Column) NoteMeasureChange(Column->Piece(), Index < 0 ? Column->Index : Index);
    if (!Column) return;
    WriteSnapshot(*this, Step, Column, utColumn, utColumn, Column->Piece()->IndexInScore(), NoOverride,
                  [&](TStream& s) {
                      s.WriteU32(static_cast<uint32_t>(Index < 0 ? Column->Index : Index));
                      if (!Step->LeavesBodyOut(ukInsertMeasures)) Column->SaveToStream(s);
                  });
}

void TCvScore::RecordMeasuresChangedBy(TCvUndoStep* Step, const std::function<void()>& Change)
{
    // Change has to run in either case; without a step or window the costly copy of all measures
    // is skipped.
    if (!Step || !ActiveWindow()) {
        Change();
        return;
    }
    const std::vector<TMeasureBytes> before = MeasuresBefore(*this);
    // Only measures whose bytes differ are recorded. Change must not add or free measures, because
    // the pointers in before are used again after it.
    TryFinally(Change, [&] { RecordMeasures(*this, Step, Altered(before)); });
}

void TCvScore::SnapshotItem(TCvUndoStep* Step, TCvItem* Item)
{
    NoteOtherChange();
    WriteSnapshot(*this, Step, Item, utItem, utItem, NoOverride, NoOverride, [&](TStream& s) {
        // Place in the owner and kind come before the content, so both can be read before the
        // item's own data.
        s.WriteU32(static_cast<uint32_t>(Item->IndexInOwner()));
        s.WriteU8(Item->Kind());
        Item->SaveToStream(s);
    });
}

void TCvScore::SnapshotObjectList(TCvUndoStep* Step, TCvItemListOwner* List)
{
    NoteOtherChange();
    if (!List) return;
    // Null for a list that is not a part's. The header then keeps the cursor's piece and part, and
    // the flag byte of the body is 0.
    auto* part = dynamic_cast<TCvPart*>(List);
    const int piece = part ? part->Piece()->IndexInScore() : NoOverride;
    WriteSnapshot(*this, Step, List, utObjectList, utObjectList, piece, part ? part->Index : NoOverride,
                  [&](TStream& s) {
                      s.WriteU8(part ? 1 : 0);
                      s.WriteU32(static_cast<uint32_t>(List->ItemCount()));
                      for (const TCvItem* item : List->Items()) {
                          s.WriteU8(item->Kind());
                          item->SaveToStream(s);
                      }
                  });
}

void TCvScore::SnapshotMove(TCvUndoStep* Step, const TCvTreeMove& Move)
{
    NoteOtherChange();
    // Every move is a record of its own: keyed by its place in the step.
    WriteSnapshot(*this, Step, Step, static_cast<int64_t>(utMove) << 32 | (Step ? Step->SnapshotCount : 0), utMove,
                  NoOverride, NoOverride, [&](TStream& s) {
                      s.WriteU8(Move.Level);
                      // Four source values, then four target values in the same order; with the
                      // level byte the body is 33 bytes long.
                      for (int32_t v : {Move.FromPiece, Move.FromPart, Move.FromStaff, Move.From, Move.ToPiece,
                                        Move.ToPart, Move.ToStaff, Move.To})
                          s.WriteI32(v);
                  });
}

// Spacing ---------------------------------------------------------------------

namespace {

// Calls Use with the array Tag addresses at the cursor (for the space before
// a note: the column or measure Index, made when Make and missing); false
// when there is none.
template <class F> bool WithSpacingArray(TCvScore& Score, uint8_t Tag, int Index, bool Make, F&& Use)
{
    TCvScoreView* view = Score.ActiveWindow();
    if (!view || Index < 0) return false;
    const bool composition = Score.ViewStyle() == vsComposition;
    TCvPiece* piece = Score.GetPiece(view->FCursorPiece);
    TCvPart* part = Score.ActivePart();
    // The composition view keeps its spacing in the piece, the other views in the active part.
    // Either may be null, which the cases below test.
    TCvLayoutArrays* arrays = composition ? static_cast<TCvLayoutArrays*>(piece) : part;
    switch (Tag) {
    case utLeftOffset: return arrays && (Use(arrays->SystemLeftOffsets), true);
    case utRightOffset: return arrays && (Use(arrays->SystemRightOffsets), true);
    case utTopOffset: return arrays && (Use(arrays->StaffOffsets), true);
    case utMeasureSpace: return arrays && (Use(arrays->MeasureOffsets), true);
    case utEmptyStaves: return arrays && (Use(arrays->HideEmptyRows), true);
    case utNoteSpace:
        if (composition) {
            // Note spaces belong to a single column or measure. Only Make may create a missing
            // one; reading passes false and leaves the score as it is.
            TCvColumn* column = piece ? (Make ? piece->NeedColumn(Index) : piece->GetColumn(Index)) : nullptr;
            return column && (Use(column->DoleOffsets), true);
        } else {
            TCvMeasure* measure = part ? (Make ? part->NeedMeasure(Index) : part->GetMeasure(Index)) : nullptr;
            return measure && (Use(measure->SpacingWords), true);
        }
    default: return false;
    }
}

// Where the entry of Tag lies in its array: the cursor time for the space
// before a note, else Index.
size_t SpacingSlot(TCvScore& Score, uint8_t Tag, int Index)
{
    // Uses the active window untested, so it may be called only from within WithSpacingArray,
    // which has found one. A negative cursor time would turn into a huge slot and has to be turned
    // away beforehand.
    return static_cast<size_t>(Tag == utNoteSpace ? Score.ActiveWindow()->FCursorTime : Index);
}

// The entry at Slot, the array grown to Slot + 1 when Grow; nil past it.
template <class A> auto* EntryAt(A& Array, size_t Slot, bool Grow)
{
    if (Slot >= Array.size()) {
        if (!Grow) return static_cast<typename A::value_type*>(nullptr);
        // New entries are 0. Slot 5 in an array of 3 makes it 6 long with entries 3 to 5 at 0.
        // Growing can move the storage, so pointers from earlier calls are no longer valid.
        Array.resize(Slot + 1, 0);
    }
    return &Array[Slot];
}

} // namespace

int16_t* TCvScore::SpacingEntry(uint8_t Tag, int Index, bool Grow)
{
    int16_t* found = nullptr;
    if (Tag == utEmptyStaves || (Tag == utNoteSpace && ActiveWindow() && ActiveWindow()->FCursorTime < 0))
        return nullptr;
    // Grow also serves as Make: asking to grow creates a missing column or measure, where a plain
    // read returns null.
    WithSpacingArray(*this, Tag, Index, Grow, [&](auto& Array) {
        using T = typename std::decay_t<decltype(Array)>::value_type;
        // The lambda is compiled for each array type, the byte array included; the size test keeps
        // the cast to entries of 16 bits.
        if constexpr (sizeof(T) == sizeof(int16_t))
            found = reinterpret_cast<int16_t*>(EntryAt(Array, SpacingSlot(*this, Tag, Index), Grow));
    });
    return found;
}

uint8_t* TCvScore::EmptyStavesEntry(int Index, bool Grow)
{
    uint8_t* found = nullptr;
    // Make stays false because it matters for note spaces only; Grow acts on the array alone.
    WithSpacingArray(*this, utEmptyStaves, Index, false, [&](auto& Array) {
        using T = typename std::decay_t<decltype(Array)>::value_type;
        if constexpr (std::is_same_v<T, uint8_t>) found = EntryAt(Array, static_cast<size_t>(Index), Grow);
    });
    return found;
}

void TCvScore::SnapshotSpacing(TCvUndoStep* Step, uint8_t Tag, int Index)
{
    NoteOtherChange();
    TCvScoreView* view = ActiveWindow();
    // Relies on the spacing tags lying together, with utLeftOffset the lowest and utEmptyStaves
    // the highest.
    if (!view || Tag < utLeftOffset || Tag > utEmptyStaves) return;
    // The array's owner keys the entry: the piece, or the part in vsPart.
    const void* owner = ViewStyle() == vsComposition ? static_cast<const void*>(GetPiece(view->FCursorPiece))
                                                     : static_cast<const void*>(ActivePart());
    // Without a piece or part the score itself stands in as owner, so WriteSnapshot still has an
    // object for its key.
    if (!owner) owner = this;
    const int tick = Tag == utNoteSpace ? view->FCursorTime : 0;
    uint32_t count = 0;
    // The count stays 0 when there is no array. For shared arrays the step's first count is then
    // kept: if an array of 3 grows to 6 after the first snapshot, a second one in the same step
    // still gets 3.
    WithSpacingArray(*this, Tag, Index, false, [&](auto& Array) { count = static_cast<uint32_t>(Array.size()); });
    // The note spaces of each column or measure are arrays of their own.
    if (Step && Tag != utNoteSpace) count = Step->SpacingFirstCounts.try_emplace({owner, Tag}, count).first->second;
    // The size before writing is where the record will start, and it becomes the record's key in
    // SpacingCounts.
    const int64_t at = Step && Step->Snapshots ? Step->Snapshots->GetSize() : -1;
    const int32_t records = Step ? Step->SnapshotCount : 0;
    WriteSnapshot(*this, Step, owner, SpacingKey(Tag, Index, tick), Tag, NoOverride, NoOverride, [&](TStream& s) {
        s.WriteU32(static_cast<uint32_t>(Index));
        // The whole value: an entry past the array stores 0.
        if (Tag == utEmptyStaves) {
            const uint8_t* b = EmptyStavesEntry(Index, false);
            s.WriteU8(b ? *b : 0);
        } else {
            const int16_t* v = SpacingEntry(Tag, Index, false);
            s.WriteI16(v ? *v : 0);
        }
    });
    // A higher count shows that a record was really written. After a repeat or a failure, at is
    // the start of no record from this call and must not be entered.
    if (Step && at >= 0 && Step->SnapshotCount > records) Step->SpacingCounts[at] = count;
}

void TCvScore::RestoreSpacing(uint8_t Tag, int Index, uint32_t Count, int Value)
{
    if (Tag == utNoteSpace && ActiveWindow() && ActiveWindow()->FCursorTime < 0) return;
    // A column or measure the step made is gone again by now (layout records
    // replay first) and is not made anew.
    WithSpacingArray(*this, Tag, Index, false, [&](auto& Array) {
        using T = typename std::decay_t<decltype(Array)>::value_type;
        // Brings the array back to its recorded length, dropping entries the edit added or
        // refilling with 0.
        Array.resize(Count, 0);
        // An entry beyond the old length needs no value: with Count 3 and slot 5 the resize has
        // already removed it.
        const size_t slot = SpacingSlot(*this, Tag, Index);
        if (slot < Array.size()) Array[slot] = static_cast<T>(Value);
    });
}

// Text entry ------------------------------------------------------------------

void TCvScore::SnapshotTextEdit(TCvUndoStep* Step, PCvCalcItem Element)
{
    TCvScoreView* view = ActiveWindow();
    TCvItem* item = Element ? Element->Item : nullptr;
    // Noted before the step is tested, so typing counts as a change even when nothing is recorded.
    if (item) NoteItemChange(item);
    if (!Step || !view || !item) return;
    const std::pair<const void*, int64_t> key{item, ukTextTyped};
    if (Step->Recorded.count(key)) return;
    const bool written = AppendRecord(*Step->Snapshots, Step->SnapshotCount, [&](TStream& s) {
        // These records carry neither the tag nor the end field of the other snapshots; the kind
        // comes first and decides which place fields follow.
        const uint8_t kind = item->Kind();
        s.WriteU8(kind);
        if (HasFamily(kind, kfLyric)) {
            TCvMeasure* measure = item->Owner() ? item->Owner()->AsMeasure() : nullptr;
            // Raising within the write makes AppendRecord remove the kind byte already written,
            // and typing goes on without a record.
            if (!measure) throw Exception("The lyric stands in no measure");
            s.WriteI32(measure->Part()->Piece()->IndexInScore());
            s.WriteI32(measure->Part()->Index);
            s.WriteI32(measure->Index);
            s.WriteI32(item->IndexInOwner());
        } else if (kind == ikText) {
            // The list it stands in: a part's (its piece and part), or the score's (-1, -1).
            const auto* part = dynamic_cast<const TCvPart*>(item->Owner());
            s.WriteI32(part ? part->Piece()->IndexInScore() : -1);
            s.WriteI32(part ? part->Index : -1);
            s.WriteI32(item->IndexInOwner());
        }
        // Caret and selection are stored with the item, as they stand at the time of the first
        // snapshot in this step.
        for (int32_t v : {view->FCaretChar, view->FCaretLine, view->FTextSelStartChar, view->FTextSelStartLine,
                          view->FTextSelEndChar, view->FTextSelEndLine})
            s.WriteI32(v);
        item->SaveToStream(s);
    });
    if (written) Step->Recorded.insert(key);
}

// Layout records --------------------------------------------------------------

namespace {

template <class F> void WriteLayoutRecord(TCvUndoStep* Step, uint8_t Tag, uint8_t Action, F&& Body)
{
    if (!Step) return;
    // The stream is made with the first layout record, so a step without any has none.
    if (!Step->LayoutRecords) Step->LayoutRecords = std::make_unique<TMemoryStream>();
    // No Recorded test here: repeated actions on the same column or measure are all kept, in the
    // order they were made.
    AppendRecord(*Step->LayoutRecords, Step->LayoutCount, [&](TStream& s) {
        s.WriteU8(Tag);
        const int64_t endField = s.GetPosition();
        s.WriteU32(0);
        s.WriteU8(Action);
        Body(s);
        PatchEnd(s, endField);
    });
}

} // namespace

void TCvScore::RecordColumnLayout(TCvUndoStep* Step, TCvColumn* Column, uint8_t Action)
{
    // The change is noted even when Step or Column is null.
    NoteOtherChange();
    if (!Column) return;
    WriteLayoutRecord(Step, utColumn, Action, [&](TStream& s) {
        // Only the place is stored, not the content, so the call has to come while the column's
        // index is the one the record should name.
        s.WriteI32(Column->Piece()->IndexInScore());
        s.WriteI32(Column->Index);
    });
}

void TCvScore::RecordMeasureLayout(TCvUndoStep* Step, TCvMeasure* Measure, uint8_t Action)
{
    NoteOtherChange();
    if (!Measure) return;
    WriteLayoutRecord(Step, utMeasure, Action, [&](TStream& s) {
        // A measure needs its part's index too, between those of the piece and the measure.
        s.WriteI32(Measure->Part()->Piece()->IndexInScore());
        s.WriteI32(Measure->Part()->Index);
        s.WriteI32(Measure->Index);
    });
}
