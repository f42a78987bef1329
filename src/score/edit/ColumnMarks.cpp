// Marks of a whole measure column, time signatures with the re-barring they
// bring, and raw MIDI events.

#include "platform/Exception.h"
#include "score/edit/EditFrame.h"
#include "score/layout/PlacedItems.h"
#include "score/layout/TimeSignature.h"
#include "score/model/Column.h"
#include "score/model/Item.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Mark.h"
#include "score/model/items/MIDIEvent.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/UndoStep.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Time of an item in its measure or column; -1 for an item not placed by time.
int TimeOf(const TCvItem& Item) { return Item.Kind() == ikMIDIEvent ? Item.GetU16(0) : CvEditor::ItemTime(Item); }

// Writes the time back where the kind keeps it: in the first word for a MIDI event, a rest and the
// kinds from ikChordSymbol to ikChordFrame, in the second word for the others. The store has 16
// bits, so callers pass a time inside one measure, not an offset from the start of the piece.
void SetTimeOf(TCvItem& Item, uint32_t Time)
{
    const uint8_t kind = Item.Kind();
    const bool first = kind == ikMIDIEvent || kind == ikPause || (kind >= ikChordSymbol && kind <= ikChordFrame);
    Item.PutU16(first ? 0 : 2, static_cast<uint16_t>(Time));
}

// The layout records of a piece that the last recalculation made valid.
int RecordCount(const TCvPiece* Piece)
{
    // The two counts can differ while measures have been added or removed since the last
    // recalculation, so the smaller one bounds the index into MeasureLayouts.
    return std::min<int>(Piece->MeasureCount, static_cast<int>(Piece->MeasureLayouts.size()));
}

// The cursor measure's column, appended with those before it when missing;
// the appended columns are recorded as inserted.
TCvColumn* NeedCursorColumn(TCvScore& Score, TCvEditFrame& Frame)
{
    TCvPiece* piece = Score.ActivePiece();
    // Counted before NeedColumn, which may append several columns when the cursor stands beyond
    // the last one. The difference tells which columns are new and need an insertion record.
    const int had = piece ? piece->ColumnCount() : 0;
    TCvColumn* column = Score.NeedColumn(-1);
    if (column && piece)
        for (int i = had; i < piece->ColumnCount(); ++i) Frame.RecordLayout(piece->GetColumn(i), laInserted);
    return column;
}

// The new measures and columns of one re-barring, made outside the lists.
class TRebar {
public:
    // Keeps one list of new measures for each part. Nothing in the piece changes until Run.
    TRebar(TCvScore& Score, TCvUndoStep* Step, TCvPiece* Piece, int Start, uint16_t Signature)
        : FScore(Score),
          FStep(Step),
          FPiece(Piece),
          FStart(Start),
          FMeasures(Piece->PartCount())
    {
        const uint16_t signature = CvTime::Checked(Signature);
        // Both lengths are divisors later, so neither may be 0. The high byte of the signature is
        // its upper number: a length of 512 with 4 above gives beats of 128, a length of 384 with
        // 6 above gives beats of 64.
        FLength = std::max<uint32_t>(CvTime::Length(signature), 1);
        FBeat = std::max<uint32_t>(FLength / std::max(signature >> 8, 1), 1);
    }
    ~TRebar()
    {
        // Only what a failure left unplaced.
        for (auto& list : FMeasures)
            for (TCvMeasure* m : list) delete m;
        for (TCvColumn* c : FColumns) delete c;
    }

    // Treats the old measures from FStart on as one stretch of time and cuts it anew every FLength
    // ticks. Items first move into new measures and columns held outside the piece; then these
    // take the places of the old ones. The walk ends before the next column with its own time
    // signature, or with the last layout record.
    void Run()
    {
        const int records = RecordCount(FPiece);
        int last = records - 1;
        // Ticks from the start of the first re-barred measure to the start of old measure a. It is
        // 64 bits wide because it grows over the whole piece, while item times are 16-bit values.
        uint64_t off = 0;
        size_t count = 0;
        bool stopped = false;
        // The first column is replaced even when nothing moves into it.
        if (FStart < FPiece->ColumnCount() && FStart < records) NewColumn(0);
        for (int a = FStart; a < records; ++a) {
            const uint32_t oldLength = FPiece->MeasureLayouts[a]->Length;
            uint64_t extra = 0;
            if (a < FPiece->ColumnCount()) {
                TCvColumn* column = FPiece->GetColumn(a);
                if (a != FStart) {
                    // A later signature rules the measures from there on, so the walk stops before
                    // it. The break comes before last is set, which leaves last at the old measure
                    // before that signature, and the columns and measures behind it stay as they
                    // are.
                    if (TCvItem* time = FirstOfKind(column, ikTimeSignature)) {
                        count = static_cast<size_t>((off + TimeOf(*time)) / FLength);
                        stopped = true;
                        break;
                    }
                    // Recorded before its items move out, since the step needs the old contents.
                    // The start column is left out because InsertColumnMark has recorded it
                    // already. A failed record does not stop the re-barring.
                    NeverRaise([&] { FScore.SnapshotColumn(FStep, column, -1); });
                }
                MoveColumnItems(column, off, oldLength, extra);
            }
            last = a;
            for (TCvPart* part : FPiece->Parts())
                if (a < part->MeasureCount()) MoveMeasureItems(part, part->GetMeasure(a), off);
            off += oldLength + extra;
        }
        // Rounded up so that a remainder still gets a measure: two old measures of 512 cut into
        // 384 give (1024 + 383) / 384 = 3 measures, the last one partly filled.
        if (!stopped) count = static_cast<size_t>((off + FLength - 1) / FLength);
        // Every part ends with as many measures as any other.
        for (const auto& list : FMeasures) count = std::max(count, list.size());
        // NewMeasure fills its list up to the given index, so asking for the last one creates the
        // missing measures before it too. Without this, a part whose notes end early would come
        // out shorter than the others.
        for (size_t p = 0; p < FMeasures.size(); ++p)
            if (count) NewMeasure(static_cast<int>(p), count - 1);
        // Old columns follow after a stop, and they must keep the same index as their measures.
        // The new columns therefore have to reach as far as the new measures, even where no mark
        // fell into the last of them.
        if (stopped && count) NewColumn(count - 1);
        for (size_t p = 0; p < FMeasures.size(); ++p) PlaceMeasures(FPiece->GetPart(static_cast<int>(p)), p, last);
        PlaceColumns(last);
    }

private:
    TCvMeasure* NewMeasure(int Part, size_t Index)
    {
        std::vector<TCvMeasure*>& list = FMeasures[Part];
        TCvPart* part = FPiece->GetPart(Part);
        // Fills the gaps below Index as well, so that the position in the list plus FStart is the
        // measure's later index. LockLists keeps the constructor from entering the measure into
        // the part, and is released even when the constructor throws.
        while (list.size() <= Index) {
            part->LockLists = true;
            TCvMeasure* measure = nullptr;
            TryFinally([&] { measure = new TCvMeasure(part); }, [&] { part->LockLists = false; });
            list.push_back(measure);
        }
        return list[Index];
    }
    TCvColumn* NewColumn(size_t Index)
    {
        while (FColumns.size() <= Index) {
            FPiece->LockLists = true;
            TCvColumn* column = nullptr;
            TryFinally([&] { column = new TCvColumn(FPiece); }, [&] { FPiece->LockLists = false; });
            FColumns.push_back(column);
        }
        return FColumns[Index];
    }

    void MoveColumnItems(TCvColumn* Column, uint64_t Off, uint32_t OldLength, uint64_t& Extra)
    {
        // The index is not advanced, because MoveToOwner takes the item out of this column and the
        // next one moves up. The loop ends when the column is empty.
        for (int i = 0; i < Column->ItemCount();) {
            TCvItem* item = Column->GetItem(i);
            const uint8_t kind = item->Kind();
            const int time = TimeOf(*item);
            const uint64_t at = Off + static_cast<uint64_t>(std::max(time, 0));
            // The quotient is the new measure, the remainder the time in it: with Off 512, time
            // 128 and a length of 384, 640 gives measure 1 and time 256. A position of -1 leaves
            // the item's stored time untouched.
            uint64_t j = at / FLength;
            int64_t position = static_cast<int64_t>(at % FLength);
            switch (kind) {
            case ikTimeSignature:
            case ikMeasureNumber:
            case ikRehearsal: position = -1; break;
            case ikVolta:
                j = (Off + OldLength) / FLength;
                position = -1;
                break;
            case ikMultiRest: {
                // The measures that the rest covers beyond its own have no separate length in this
                // step, so their time is handed back through Extra. A rest over 4 measures with
                // OldLength 384 and FLength 512 adds 3 * 384 = 1152 to the offset. A stored count
                // of 0 is taken as 1.
                const uint64_t covered = std::max<int>(item->GetU16(MarkBlock::Length), 1) - 1;
                Extra = covered * (OldLength > FLength ? OldLength - FLength : OldLength);
                position = -1;
                break;
            }
            case ikSegno:
            case ikCoda:
            case ikDaCapo:
            case ikDalSegno:
            case ikBeginRepeat:
            case ikEndRepeat:
            case ikDoubleBar:
            case ikFinalBar:
            case ikHeavyLight:
                // Bar signs belong to a bar line and must not land inside a measure when they
                // stood on one. For a sign at 512 in a first measure of 512, cut into 384, the
                // plain division would give measure 1 at time 128; here it becomes measure 511 /
                // 384 = 1 at time 384.
                if (time > 0 && static_cast<uint32_t>(time) == OldLength) {
                    // At the end of the old measure: at the end of the new
                    // one that holds its last tick.
                    j = (at - 1) / FLength;
                    position = FLength;
                } else if (time == 0) {
                    // At the start of the old measure: at the start of the
                    // new one its time falls in.
                    position = 0;
                }
                break;
            default:
                // An item without a time goes to the new measure in which its old one starts. Its
                // position stays -1, since the remainder would otherwise be written into a field
                // that holds no time.
                if (time < 0) {
                    j = Off / FLength;
                    position = -1;
                }
                break;
            }
            item->MoveToOwner(NewColumn(static_cast<size_t>(j)));
            if (position >= 0) SetTimeOf(*item, static_cast<uint32_t>(position));
        }
    }

    void MoveMeasureItems(TCvPart* Part, TCvMeasure* Measure, uint64_t Off)
    {
        const int p = Part->Index;
        // The record is taken before the first item leaves, while the measure is still whole.
        NeverRaise([&] { FScore.SnapshotMeasure(FStep, Measure, -1); });
        for (int i = 0; i < Measure->ItemCount();) {
            TCvItem* item = Measure->GetItem(i);
            const uint8_t kind = item->Kind();
            // Rests stay behind and are freed with the old measure. PlaceMeasures fills the new
            // measures with rests that suit the new length.
            if (kind == ikPause) {
                ++i;
                continue;
            }
            const int time = TimeOf(*item);
            const uint64_t at = Off + static_cast<uint64_t>(std::max(time, 0));
            size_t j = static_cast<size_t>(at / FLength);
            uint32_t q = static_cast<uint32_t>(at % FLength);
            // These kinds change their measure but keep the stored position as it is.
            bool keepPosition = time < 0 || kind == ikAccolade || kind == ikKeySignature || kind == ikMeasureRepeat;
            if (time < 0) j = static_cast<size_t>(Off / FLength);
            // A slash or tuplet cannot be cut at a bar line. With a length of 384, a slash of 256
            // at time 256 would end at 512, so it is dropped. The notes of a dropped tuplet still
            // move and are dealt with in FitNote.
            if ((kind == ikSlash && q + item->GetU16(MarkBlock::Length) > FLength) ||
                (kind == ikTuplet &&
                 q + CvRoutins::TupletSpan(item->GetU8(MarkBlock::Value), item->GetU16(MarkBlock::Length)) > FLength)) {
                ++i; // does not fit: freed with the old measure
                continue;
            }
            TCvMeasure* target = NewMeasure(p, j);
            item->MoveToOwner(target);
            if (!keepPosition) SetTimeOf(*item, q);
            if (kind == ikNote) FitNote(static_cast<TCvNote*>(item), Measure, time, p, j, q);
        }
    }

    // A moved note that leaves its tuplet or crosses the new bar line is
    // split into tied pieces.
    void FitNote(TCvNote* Note, const TCvMeasure* Old, int OldTime, int Part, size_t J, uint32_t Q)
    {
        // Works after the note has its new measure and time. A tuplet of the same voice in the new
        // measure that covers the note came along with it, so the note keeps its duration.
        const int key = Note->GetU8(NoteBlock::VoiceKey);
        const uint32_t d = Note->GetU16(NoteBlock::Duration);
        for (const TCvItem* item : FMeasures[Part][J]->Items())
            if (item->Kind() == ikTuplet && CvEditor::ItemVoiceKey(*item) == key) {
                const uint32_t start = TimeOf(*item);
                const uint32_t span =
                    CvRoutins::TupletSpan(item->GetU8(MarkBlock::Value), item->GetU16(MarkBlock::Length));
                if (start <= Q && Q < start + span) return;
            }
        // A tuplet still found in the old measure did not come along, so the note must be written
        // in plain values. The second test catches the bar line: a duration of 256 at time 256
        // ends at 512, past a length of 384.
        if (Old->FindTuplet(key, OldTime) || Q + d > FLength) Split(Note, Part, J, Q);
    }

    // Cuts the duration into plain or dotted values and ties them, opening further measures as
    // needed. With a length of 384 and beats of 128, a duration of 256 at time 256 becomes 128 up
    // to the bar line and, tied to it, 128 at time 0 of the next measure.
    void Split(TCvNote* X, int Part, size_t J, uint32_t Q)
    {
        // The old dots go first, as the loop below adds those that fit the new values. It runs
        // downwards because a deleted item leaves the list and shifts the entries after it.
        for (int i = X->ItemCount() - 1; i >= 0; --i) {
            TCvItem* item = X->GetItem(i);
            if (item && item->Kind() == ikDots) delete item;
        }
        uint32_t rem = X->GetU16(NoteBlock::Duration), t = Q;
        TCvMeasure* target = FMeasures[Part][J];
        TCvNote* piece = X;
        while (rem > 0) {
            // Takes the largest power of two up to 512 that neither exceeds the remaining duration
            // nor crosses the bar line. Since t stays below FLength, a value of 1 still fits, so
            // the loop makes progress.
            uint32_t c = 512;
            while (c > 1 && (c > rem || t + c > FLength)) c /= 2;
            // The first piece is the moved note itself, which keeps its child items. Later passes
            // come here with a null pointer and create a new note that copies pitch, voice and
            // look from it.
            if (piece != X) {
                piece = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, target));
                for (size_t o : {NoteBlock::Pitch, NoteBlock::Flags, NoteBlock::Beam, NoteBlock::Velocity,
                                 NoteBlock::VoiceKey, NoteBlock::HeadStyle, NoteBlock::StemLength})
                    piece->PutU8(o, X->GetU8(o));
            }
            piece->PutU16(NoteBlock::Position, static_cast<uint16_t>(t));
            piece->PutU16(NoteBlock::Length, static_cast<uint16_t>(c));
            // The old beam group no longer fits the cut notes; PlaceMeasures has the beams worked
            // out again after the measure is in place.
            piece->BeamGroup = 0;
            const uint32_t nextBeat = (t / FBeat + 1) * FBeat;
            uint32_t e = c;
            const uint32_t two = c + c / 2 + c / 4, one = c + c / 2;
            // A dotted value must end before the bar line and before the next beat. For 96
            // remaining at time 0 with beats of 128, c is 64, the double-dotted 112 is too long,
            // and the single-dotted 96 is taken. Length keeps the undotted 64, Duration gets 96.
            if (c < 256 && rem >= two && t + two < FLength && t + two < nextBeat) {
                e = two;
                Dot(piece, 1);
            } else if (c < 512 && rem >= one && t + one < FLength && t + two < nextBeat) {
                e = one;
                Dot(piece, 0);
            }
            piece->PutU16(NoteBlock::Duration, static_cast<uint16_t>(e));
            // The tie hangs on the piece it starts from and spans that piece's duration. The last
            // piece has nothing left after it and gets none.
            if (rem > e) {
                TCvItem* tie = CvEditor::CreateItem(ikSlur, piece);
                tie->PutU8(LigaBlock::Flags, (piece->GetU8(NoteBlock::Flags) & nfStemDown) ? 16 : 17);
                tie->PutU16(LigaBlock::Extent, static_cast<uint16_t>(e));
            }
            rem -= std::min(rem, e);
            if (t + e < FLength) {
                t += e;
            } else if (rem > 0) {
                target = NewMeasure(Part, ++J);
                t = 0;
            }
            piece = nullptr;
        }
    }

    // A new object in the place of a recorded one: the step holds that
    // place's state from before already, so later records of the new object
    // are left out, and the freed object's address is free for others.
    void Replaced(const void* Old, const void* New, int64_t Key)
    {
        // Erase tells whether the old object was recorded. If it was not, the new object gets no
        // entry either, so that a later change to it can still be recorded.
        if (FStep && FStep->Recorded.erase({Old, Key})) FStep->Recorded.insert({New, Key});
    }

    static void Dot(TCvNote* Note, int Value)
    {
        CvEditor::CreateItem(ikDots, Note)->PutU8(MarkBlock::Value, static_cast<uint8_t>(Value));
    }

    // Puts the new measures of one part into the piece. Three old measures of 512 from index 2
    // become four of 384: indices 2 to 4 are replaced and index 5 is inserted. With a length of
    // 768 there are two new ones, and the old measure at index 4 is deleted at the end.
    void PlaceMeasures(TCvPart* Part, size_t P, int Last)
    {
        std::vector<TCvMeasure*>& list = FMeasures[P];
        for (size_t i = 0; i < list.size(); ++i) {
            const int x = FStart + static_cast<int>(i);
            TCvMeasure* measure = list[i];
            if (x < Part->MeasureCount() && x <= Last) {
                TCvMeasure* old = Part->GetMeasure(x);
                Replaced(old, measure, utMeasure);
                // The old measure leaves the part's list when it is deleted, which frees index x
                // for the new one.
                delete old;
                Part->InsertMeasure(measure, x);
            } else {
                Part->InsertMeasure(measure, x < Part->MeasureCount() ? x : -1);
                NeverRaise([&] { FScore.RecordMeasureLayout(FStep, measure, laInserted); });
            }
            // The part owns the measure now; the empty slot keeps the destructor from deleting it
            // a second time.
            list[i] = nullptr;
            // Items arrived from several old measures and from splitting, so they are put in order
            // before the beams are built and the gaps are filled with rests.
            measure->SortItems();
            measure->UpdateBeams(0, true);
            measure->FillWithRests(true, static_cast<int>(FLength), true, -1);
        }
        // Old measures for which there is no new one are removed from the back, so that the
        // indices still to visit stay valid. The record is made while the measure still exists.
        for (int x = std::min(Last, Part->MeasureCount() - 1); x >= FStart + static_cast<int>(list.size()); --x) {
            TCvMeasure* old = Part->GetMeasure(x);
            NeverRaise([&] { FScore.RecordMeasureLayout(FStep, old, laDeleted); });
            delete old;
        }
        list.clear();
        Part->RenumberMeasures();
    }

    void PlaceColumns(int Last)
    {
        for (size_t i = 0; i < FColumns.size(); ++i) {
            const int x = FStart + static_cast<int>(i);
            TCvColumn* column = FColumns[i];
            if (x < FPiece->ColumnCount() && x <= Last) {
                TCvColumn* old = FPiece->GetColumn(x);
                Replaced(old, column, utColumn);
                delete old;
                FPiece->InsertColumn(column, x);
            } else {
                FPiece->InsertColumn(column, x < FPiece->ColumnCount() ? x : -1);
                NeverRaise([&] { FScore.RecordColumnLayout(FStep, column, laInserted); });
            }
            FColumns[i] = nullptr;
        }
        // As with the measures, the surplus goes from the back. The lower bound of 1 keeps this
        // loop from deleting the first column of the piece.
        for (int x = std::min(Last, FPiece->ColumnCount() - 1);
             x >= std::max(FStart + static_cast<int>(FColumns.size()), 1); --x) {
            TCvColumn* old = FPiece->GetColumn(x);
            NeverRaise([&] { FScore.RecordColumnLayout(FStep, old, laDeleted); });
            delete old;
        }
        FColumns.clear();
    }

    TCvScore& FScore;
    TCvUndoStep* FStep;
    TCvPiece* FPiece;
    int FStart;
    uint32_t FLength = 512, FBeat = 128;
    std::vector<std::vector<TCvMeasure*>> FMeasures; // by part
    std::vector<TCvColumn*> FColumns;
};

} // namespace

// Sets the mark of the given kind in the cursor column. A column holds one mark per kind here: an
// existing one is changed in place and keeps its position, apart from the coda case below;
// otherwise a new one is created. Returns null without a view or a column.
TCvMark* TCvScore::InsertColumnMark(uint8_t Kind, uint8_t SubCode, uint16_t Value, uint8_t Flags, int16_t OffsetY,
                                    const std::string& Text)
{
    TCvEditFrame frame(*this, ukInsertSymbol, true);
    TCvScoreView* view = frame.View();
    if (!view) return nullptr;
    TCvColumn* column = NeedCursorColumn(*this, frame);
    if (!column) return nullptr;
    TCvPiece* piece = column->Piece();
    const int page = view->FCursorPage;
    const int cursor = view->FCursorMeasure;
    auto* mark = static_cast<TCvMark*>(FirstOfKind(column, Kind));
    // Must come before RebarMeasures and before the changes to the mark, as the step keeps the
    // column as it was.
    frame.Record(column);
    bool rebarred = false;

    if (Kind == ikTimeSignature) {
        const uint16_t length = CvTime::Length(Value);
        if ((!mark && length != WholeNote) || (mark && CvTime::Length(mark->GetU16(MarkBlock::Length)) != length)) {
            // Equal lengths need no re-barring: the notes stay where they are and just the
            // signature is rewritten. A different length moves every bar line from the cursor
            // measure up to the next signature.
            RebarMeasures(frame.Step(), cursor, Value);
            rebarred = true;
            // Re-barring has deleted the cursor column and put a new one in its place, so the old
            // pointer is dangling. An existing mark was moved into the new column and is looked up
            // there again.
            column = NeedCursorColumn(*this, frame);
            if (!column) return nullptr;
            mark = static_cast<TCvMark*>(FirstOfKind(column, Kind));
        }
    }
    const int records = RecordCount(piece);
    // Yields the layout length of the cursor measure, or 0 when it is the last one with a record
    // or lies beyond the records.
    auto measureEnd = [&] { return cursor < records - 1 ? piece->MeasureLayouts[cursor]->Length : 0; };
    if (!mark) {
        mark = static_cast<TCvMark*>(CvEditor::CreateItem(Kind, column));
        int position = view->FCursorTime;
        if (Kind == ikMultiRest) {
            position = 0;
            for (TCvPart* part : piece->Parts()) {
                TCvMeasure* measure = part->GetMeasure(cursor);
                if (!measure) continue;
                // A multi-measure rest stands in place of the music, so notes, rests, slashes and
                // tuplets of the cursor measure go in every part that has it. Each measure is
                // recorded before its items are deleted; other kinds, such as clefs, stay.
                frame.Record(measure);
                for (int i = measure->ItemCount() - 1; i >= 0; --i) {
                    const uint8_t kind = measure->GetItem(i)->Kind();
                    if (kind == ikNote || kind == ikPause || kind == ikSlash || kind == ikTuplet)
                        delete measure->GetItem(i);
                }
            }
        } else if (Kind == ikDaCapo || Kind == ikDalSegno || Kind == ikEndRepeat || Kind == ikDoubleBar ||
                   Kind == ikFinalBar) {
            position = measureEnd();
        }
        mark->PutU16(MarkBlock::Position, static_cast<uint16_t>(position));
    }
    mark->PutU8(MarkBlock::Value, SubCode);
    // Value has a meaning that depends on the kind. For a time signature it is the signature word
    // that the length test above reads back; for a multi-measure rest it is the number of measures
    // that the re-barring reads.
    mark->PutU16(MarkBlock::Length, Value);
    mark->PutU8(MarkBlock::Flags, Flags);
    mark->PutI16(MarkBlock::OffsetY, OffsetY);
    if (Kind == ikVolta) {
        // A volta's numbers are its pass list, which the painter, the play
        // order and the writer read; a list ending in a number reads "1.".
        mark->SetPassList(!Text.empty() && Text.back() >= '0' && Text.back() <= '9' ? Text + "." : Text);
    } else {
        mark->SetText(Text);
    }
    mark->PutU8(MarkBlock::FontIndex, static_cast<uint8_t>(SymbolFontIndex & 0xFF));
    mark->PutU32(MarkBlock::Color, TextColor);
    if (Kind == ikCoda && SubCode == 3) mark->PutU16(MarkBlock::Position, static_cast<uint16_t>(measureEnd()));

    Recalculate(page);
    // In part view the other parts were re-barred as well, but the recalculation before this
    // covers the shown part.
    if (rebarred) LayOutPartsNotShown(piece);
    if (Kind == ikSwing) {
        // Runs after the recalculation and records into the same step, so one undo takes back the
        // mark together with its effect. The event is raised by hand since no further
        // recalculation follows here.
        ApplySwingPairs(cursor, frame.Step());
        if (OnRecalculate) OnRecalculate(this);
    }
    InvalidateWindows();
    Changed();
    return mark;
}

// Applies a signature from StartMeasure on to the piece at the cursor. The caller must have
// recorded the start column in Step, since the re-barring does not do so itself.
void TCvScore::RebarMeasures(TCvUndoStep* Step, int StartMeasure, uint16_t Signature)
{
    TCvScoreView* view = ActiveWindow();
    TCvPiece* piece = view ? GetPiece(view->FCursorPiece) : nullptr;
    if (!piece || StartMeasure < 0) return;
    TryFinally(
        [&] {
            TRebar rebar(*this, Step, piece, StartMeasure, Signature);
            rebar.Run();
        },
        [&] {
            // Runs after a failure too: the piece must not stay locked, or new columns would no
            // longer enter its list, and column numbers must match the list again.
            piece->LockLists = false;
            piece->RenumberColumns();
        });
}

// Lays out the parts that part view does not show by making each of them the cursor part for one
// recalculation. Does nothing outside part view, with fewer than two parts, for a separated piece
// or for a piece other than the cursor's.
void TCvScore::LayOutPartsNotShown(TCvPiece* Piece)
{
    TCvScoreView* view = ActiveWindow();
    if (ViewStyle() != vsPart || !view || !Piece || Piece->PartCount() < 2 || CvPlaced::Separated(Piece) ||
        GetPiece(view->FCursorPiece) != Piece)
        return;
    const int shown = view->FCursorPart;
    const bool quiet = NoRecalcEvent;
    TryFinally(
        [&] {
            // Keeps listeners from hearing of each hidden part. The old value comes back together
            // with the cursor part, even when a recalculation throws.
            NoRecalcEvent = true;
            for (int p = 0; p < Piece->PartCount(); ++p) {
                if (p == shown) continue;
                view->FCursorPart = p;
                Recalculate(0);
            }
        },
        [&] {
            view->FCursorPart = shown;
            NoRecalcEvent = quiet;
        });
    // The shown part comes last, with the cursor and the event setting restored, so that the
    // current layout is again that of the visible part.
    Recalculate(0);
}

// Adds an event to the cursor column, creating the column if needed. Time counts from the start of
// the measure, as TimeOf reads it back during re-barring. A negative Length is taken as 0, giving
// an event with no data.
TCvMIDIEvent* TCvScore::InsertMIDIEvent(uint16_t Time, const uint8_t* Data, int Length)
{
    TCvEditFrame frame(*this, ukInsertSymbol, true);
    TCvColumn* column = NeedCursorColumn(*this, frame);
    if (!column) return nullptr;
    frame.Record(column);
    auto* event = static_cast<TCvMIDIEvent*>(CvEditor::CreateItem(ikMIDIEvent, column));
    event->PutU16(MIDIEventBlock::Word0, Time);
    event->SetData(Data, static_cast<size_t>(std::max(Length, 0)));
    Recalculate(frame.View() ? frame.View()->FCursorPage : 0);
    Changed();
    return event;
}
