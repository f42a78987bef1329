/*
 * Puts single items and page objects into the score at the cursor, replacing or joining what
 * stands there. PlaceItem looks up the kind's rule, turns the item's time into a measure and
 * position with Locate, maps its voice with ApplyMode and hands it to the placing method for that
 * treatment. Notes and rests pass through Fit, which may cut them into pieces across bar lines.
 * FollowCursorStaff sets the staff shift that ApplyMode uses, so it has to come before the items.
 * Measures changed by voice items collect in FTouched, and RepairTouched closes their gaps and
 * redoes their beams, so it belongs after the last item. PlaceObject works apart from all this, on
 * the list of the part or the score.
 */
#include "score/edit/NotesPaste.h"

#include "score/edit/EditFrame.h"
#include "score/edit/Entry.h"
#include "score/model/Column.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/RhythmItems.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/Staff.h"
#include "score/model/UndoStep.h"

#include <algorithm>
#include <vector>

using namespace CvRhythm;

namespace {

// A paste appends no measure past this index.
constexpr int MaxPasteMeasures = 10000;
// Pieces of a split note or rest shorter than this are dropped.
constexpr int ShortestPiece = 8;
// A measure repeat clears its voice up to here.
constexpr int WholeVoice = 10000;
// The leading bytes of a note's block that PlaceNote copies into each further piece of a split
// note.
constexpr size_t CopiedNoteBytes = 24;
// A tie carries lfStemUp only when its note's stem is up; PlaceNote picks between the two by the
// stem of the piece.
constexpr uint8_t TieDown = lfTie, TieUp = lfTie | lfStemUp;
// The bits of a note's beam byte that count its flags beyond the eighth's.
constexpr uint8_t FlagBits = 0x70;

// Selects the placing method in PlaceItem. Column items and multi-rests belong to a column of the
// piece, not to a voice, so they carry no voice key.
enum TTreatment : uint8_t {
    trDiscard,
    trNote,
    trRest,
    trMark,
    trMeasureRepeat,
    trTuplet,
    trSorted,
    trColumn,
    trMultiRest,
};

// How to treat a kind, and the byte offsets in its block of the 16-bit time position and the 8-bit
// voice key. The default discards the item, so a kind without a rule is never placed. For column
// treatments KeyField is a mere 0 and must not be read as a key.
struct TRule {
    TTreatment Treatment = trDiscard;
    uint8_t TimeField = 0;
    uint8_t KeyField = 0;
};

bool InRange(uint8_t Kind, uint8_t Low, uint8_t High) { return Kind >= Low && Kind <= High; }

// PlaceItem and VoiceKeyOf both take the offsets from here, so a new kind needs its entry in this
// one place. The single kinds are matched first and the kind ranges after them, so a single entry
// wins over a range that might include it.
TRule RuleOf(uint8_t Kind)
{
    switch (Kind) {
    case ikNote: return {trNote, NoteBlock::Position, NoteBlock::VoiceKey};
    case ikPause: return {trRest, PauseBlock::Position, PauseBlock::VoiceKey};
    case ikMeasureRepeat: return {trMeasureRepeat, MarkBlock::Position, MarkBlock::VoiceKey};
    case ikTuplet: return {trTuplet, MarkBlock::Position, MarkBlock::VoiceKey};
    case ikChordSymbol: return {trSorted, 0, 8};
    case ikGraceGroup:
    case ikLyric:
    case ikInscription:
    case ikInstrumentName: return {trSorted, 0, 2};
    case ikChordFrame: return {trSorted, 0, 6};
    case ikMultiRest: return {trMultiRest, MarkBlock::Position, 0};
    case ikAccolade:
    case ikRehearsal:
    case ikSegno:
    case ikCoda:
    case ikVolta: return {trColumn, MarkBlock::Position, 0};
    case ikClef:
    case ikKeySignature:
    case ikSlash:
    case ikStrum:
    case ikOctaveLine:
    case ikBarre:
    case ikHarmonic:
    case ikChordBracket: return {trMark, MarkBlock::Position, MarkBlock::VoiceKey};
    default: break;
    }
    if (InRange(Kind, ikDaCapo, ikHeavyLight)) return {trColumn, MarkBlock::Position, 0};
    if (InRange(Kind, ikDynamic, ikBreath) || InRange(Kind, ikMuting, ikBow) || InRange(Kind, ikStaccato, ikTremolo))
        return {trMark, MarkBlock::Position, MarkBlock::VoiceKey};
    return {};
}

bool IsDot(const TCvItem* Item) { return Item->Kind() == ikDots; }

bool HasDot(const TCvItemListOwner& Owner) { return std::any_of(Owner.Items().begin(), Owner.Items().end(), IsDot); }

void FreeDots(TCvItemListOwner& Owner)
{
    // Runs from the end so that a deletion does not shift the indexes still to be visited.
    for (int i = Owner.ItemCount() - 1; i >= 0; --i)
        if (IsDot(Owner.GetItem(i))) delete Owner.GetItem(i);
}

void SetBits(TCvItem& Item, size_t Offset, uint8_t Bits, bool On)
{
    const uint8_t b = Item.GetU8(Offset);
    Item.PutU8(Offset, static_cast<uint8_t>(On ? b | Bits : b & ~Bits));
}

// The place a tuplet gives a position inside its span: the slot's start and
// sounding length; false when its table ends before the position.
bool TupletPlace(const TCvMark& Tuplet, int Position, int& Start, int& Duration)
{
    // The table lists slot lengths one after another from the tuplet's start. With a start of 64,
    // slots 21, 21, 22 and Position 90, from is 26: the first slot ends at 21, the second at 42,
    // so the result is Start 85 and Duration 21. A position within a slot is thus drawn back to
    // the slot's start.
    const int from = Position - CvRhythm::Start(Tuplet);
    int sum = 0;
    for (uint16_t slot : Tuplet.Table()) {
        if (sum + slot > from) {
            Start = CvRhythm::Start(Tuplet) + sum;
            Duration = slot;
            return true;
        }
        sum += slot;
    }
    return false;
}

} // namespace

TCvNotesPaste::TCvNotesPaste(TCvScore& Score, TCvScoreView& View, TCvEditFrame& Frame, TCvPiece& Piece, TCvPart& Part,
                             uint8_t Mode)
    : FScore(Score),
      FView(View),
      FFrame(Frame),
      FPiece(Piece),
      FPart(Part),
      FMode(Mode)
{
}

// Locating ---------------------------------------------------------------------------

bool TCvNotesPaste::Locate(int64_t Time, bool AtEnd, TPlace& Place) const
{
    // Time counts from the start of the cursor's measure. With the cursor in measure 3 and
    // measures of 512, a Time of 1100 gives measure 5, position 76. With AtEnd a Time of 512 stays
    // in measure 3 at position 512; without it, it becomes measure 4, position 0. Place is written
    // only on success.
    int m = FView.FCursorMeasure;
    if (Time < 0 || m < 0) return false;
    // Both the measure count and the layout list bound what may be indexed. Past them, or where a
    // layout is null, the last known length goes on counting for each measure.
    const int laid = std::min<int>(FPiece.MeasureCount, static_cast<int>(FPiece.MeasureLayouts.size()));
    int length = 0;
    while (Time > 0) {
        if (m >= MaxPasteMeasures) return false;
        if (m < laid && FPiece.MeasureLayouts[m])
            length = FPiece.MeasureLayouts[m]->Length;
        else if (length <= 0)
            return false; // past the laid-out measures a length of 0 would hold the walk for ever
        if (Time < length || (AtEnd && Time == length)) break;
        Time -= length;
        ++m;
    }
    // Checked again because the loop can end on its last step with m just at the limit, and does
    // not run at all for a Time of 0.
    if (m >= MaxPasteMeasures) return false;
    Place = {m, static_cast<int>(Time)};
    return true;
}

TCvMeasure* TCvNotesPaste::NeedMeasure(int Index)
{
    // The entry describes the cursor's staff and voice, with the voice key built as staff * 16 +
    // voice. The result can be null, and the callers then stop placing.
    CvEntry::TEntry entry{FScore,
                          FFrame,
                          FView,
                          &FPart,
                          &FPiece,
                          FView.FCursorStaff,
                          FView.FCursorVoice,
                          FView.FCursorStaff * 16 + FView.FCursorVoice,
                          false};
    return CvEntry::NeedMeasure(entry, Index);
}

TCvColumn* TCvNotesPaste::NeedColumn(int Index)
{
    // The piece may append several columns to reach Index, so each one past the old count is
    // recorded as inserted, not just the one returned.
    const int before = FPiece.ColumnCount();
    TCvColumn* column = FPiece.NeedColumn(Index);
    for (int c = before; c < FPiece.ColumnCount(); ++c) FFrame.RecordLayout(FPiece.GetColumn(c), laInserted);
    return column;
}

void TCvNotesPaste::Touch(TCvMeasure* Measure)
{
    // A measure is recorded once, however many items land in it. The placing code calls this
    // before it changes the measure, and the list built here is what RepairTouched works through.
    if (std::find(FTouched.begin(), FTouched.end(), Measure) != FTouched.end()) return;
    FFrame.Record(Measure);
    FTouched.push_back(Measure);
}

bool TCvNotesPaste::VoiceKeyOf(const TCvItem& Item, int& Key)
{
    // Key is left alone when the result is false. The key comes as it stands in the item, before
    // any staff shift or limit.
    const TRule rule = RuleOf(Item.Kind());
    if (rule.Treatment == trDiscard || rule.Treatment == trColumn || rule.Treatment == trMultiRest) return false;
    Key = Item.GetU8(rule.KeyField);
    return true;
}

void TCvNotesPaste::FollowCursorStaff(int FirstStaff, int LastStaff)
{
    // Shifts the copy so that its first staff falls on the cursor's, but keeps its last staff
    // inside the part. With 3 staves, a copy from staves 0 to 1 and the cursor on staff 2, the
    // wanted shift of 2 is cut to 1. The final max comes last so that the first staff never goes
    // below 0, even when the copy spans more staves than the part has.
    if (FMode != 0 || FirstStaff > LastStaff) return;
    int shift = FView.FCursorStaff - FirstStaff;
    shift = std::min(shift, FPart.StaffCount() - 1 - LastStaff);
    FStaffShift = std::max(shift, -FirstStaff);
}

int TCvNotesPaste::ApplyMode(int Key) const
{
    // Take key 17, which is staff 1, voice 1, and the cursor on staff 2, voice 0. Mode 0 with a
    // shift of 1 gives 33, mode 1 keeps the voice and gives 33, and mode 2 takes the cursor's
    // voice as well and gives 32. The staff may still be one the part does not have; LimitKey sees
    // to that.
    if (FMode == 0 && FStaffShift != 0) return std::clamp(Key / 16 + FStaffShift, 0, 15) * 16 + Key % 16;
    if (FMode == 1) return FView.FCursorStaff * 16 + Key % 16;
    if (FMode == 2) return FView.FCursorStaff * 16 + FView.FCursorVoice;
    return Key;
}

bool TCvNotesPaste::LimitKey(int& Key) const
{
    // Key 53 is staff 3, voice 5; in a part of two staves whose second has two voices it becomes
    // 17, staff 1, voice 1. On false the key is unchanged and the callers drop their item.
    const int staves = FPart.StaffCount();
    if (staves <= 0) return false;
    const int staff = std::clamp(Key / 16, 0, staves - 1);
    // The voices of the staff the key lands on: another staff's count could
    // leave the item in a voice its staff does not have.
    const int voices = FPart.GetStaff(staff)->VoiceCount();
    if (voices <= 0) return false;
    Key = staff * 16 + std::clamp(Key % 16, 0, std::min(voices, 16) - 1);
    return true;
}

bool TCvNotesPaste::MeasureLength(const TCvMeasure& Measure, int& Length) const
{
    TMeasureTime time;
    if (!GetMeasureTime(Measure, time)) return false;
    Length = time.Length;
    return true;
}

TCvItem* TCvNotesPaste::FirstAt(const TCvMeasure& M, int Key, int Position) const
{
    // Finds the first item taking time that starts after Position, or at Position with a key not
    // below Key; in a measure for all voices the key is not compared. The result may therefore
    // start later or belong to another voice, so callers compare start, duration and key before
    // they treat it as standing in the same place.
    const bool all = AllVoices(M);
    for (TCvItem* item : M.Items()) {
        if (!TakesTime(item)) continue;
        const int start = Start(*item);
        if (start < Position || (start == Position && !all && CvRhythm::Key(*item) < Key)) continue;
        return item;
    }
    return nullptr;
}

void TCvNotesPaste::Adopt(TCvItem& Item, TCvMeasure& M)
{
    // NoRegister is set only for the move: the item gets its owner here, and its place in the list
    // comes later from Insert. The old value is put back, not simply false, in case it was already
    // set.
    const bool was = M.NoRegister;
    M.NoRegister = true;
    Item.MoveToOwner(&M);
    M.NoRegister = was;
}

void TCvNotesPaste::Insert(TCvMeasure& M, TCvItem* Item, int Key, int Position)
{
    // The index is clamped to the list, so an answer outside it still gives a valid place.
    M.InsertItem(std::clamp(FScore.FindItemInsertIndex(&M, Key, 0, Position), 0, M.ItemCount()), Item);
}

// Music items ------------------------------------------------------------------------

void TCvNotesPaste::PlaceItem(std::unique_ptr<TCvItem> Item, int64_t TimeOffset)
{
    // An item that finds no place is dropped: Item frees it on every early return.
    const TRule rule = RuleOf(Item->Kind());
    if (rule.Treatment == trDiscard) return;
    const bool column = rule.Treatment == trColumn || rule.Treatment == trMultiRest;
    // A column item at its measure's start (a volta) opens the measure at
    // that time; one past it (a closing repeat) ends the measure before.
    const int own = Item->GetU16(rule.TimeField);
    // The sum is taken in 64 bits, as a block's offset can be near the 32-bit limit. A column item
    // with its own position above 0 is located with AtEnd, so one at 512 in a measure of 512 stays
    // with that measure instead of opening the next.
    TPlace place;
    if (!Locate(int64_t{own} + TimeOffset + FView.FCursorTime, column && own > 0, place)) return;
    if (column) {
        PlaceColumnItem(std::move(Item), place.Measure);
        return;
    }
    TCvMeasure* M = NeedMeasure(place.Measure);
    if (!M) return;
    Touch(M);
    const int key = ApplyMode(Item->GetU8(rule.KeyField));
    // A measure repeat keeps the position it had in its own measure, since it stands for the whole
    // measure; the others take the position just located.
    if (rule.Treatment != trMeasureRepeat) Item->PutU16(rule.TimeField, static_cast<uint16_t>(place.Position));
    // The measure becomes the owner, but Item still holds the pointer. A placing method that keeps
    // the item has to release it; one that returns early deletes it.
    Adopt(*Item, *M);
    switch (rule.Treatment) {
    case trNote: PlaceNote(std::move(Item), M, place.Measure, place.Position, key); break;
    case trRest: PlaceRest(std::move(Item), M, place.Measure, place.Position, key); break;
    case trMark: PlaceMark(std::move(Item), *M, key); break;
    case trMeasureRepeat: PlaceMeasureRepeat(std::move(Item), *M, key); break;
    case trTuplet: PlaceTuplet(std::move(Item), *M, key); break;
    case trSorted: PlaceSorted(std::move(Item), *M, rule.KeyField, key); break;
    default: break;
    }
}

void TCvNotesPaste::PlaceMark(std::unique_ptr<TCvItem> Item, TCvMeasure& M, int Key)
{
    // Without a measure record for this index in the part, or a voice to land in, the mark is
    // dropped.
    if (!FPart.GetMeasureRecord(M.Index) || !LimitKey(Key)) return;
    Item->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(Key));
    const int position = Item->GetU16(MarkBlock::Position);
    if (Item->Kind() != ikSlash) {
        Insert(M, Item.release(), Key, position);
        return;
    }
    // Slash items take the time of notes: they replace what stands in their span.
    int length = 0;
    const int span = Item->GetU16(MarkBlock::Length);
    // A slash is not split over the bar line as a note is: at position 448 with a span of 128 in a
    // measure of 512 it would end at 576, so it is dropped.
    if (span <= 0 || !MeasureLength(M, length) || position + span > length) return;
    int index = -1;
    if (TCvItem* x = FirstAt(M, Key, position)) {
        // A rest or slash filling exactly the same span of the voice is swapped for the new one at
        // the same list index, which must be read before the deletion.
        if ((IsRest(x) || IsSlash(x)) && Start(*x) == position && Duration(*x) == span && CvRhythm::Key(*x) == Key) {
            index = M.IndexOfItem(x);
            delete x;
        } else {
            M.ClearRange(Key, position, span);
            index = M.IndexOfItem(x);
        }
    } else {
        M.ClearRange(Key, position, span);
    }
    // A negative index means that no item was found or that clearing took it out of the list, so
    // the sorted place is looked up afresh.
    if (index < 0) index = FScore.FindItemInsertIndex(&M, Key, 0, position);
    M.InsertItem(std::clamp(index, 0, M.ItemCount()), Item.release());
}

void TCvNotesPaste::PlaceMeasureRepeat(std::unique_ptr<TCvItem> Item, TCvMeasure& M, int Key)
{
    // The voice is cleared only for a sign that stays, and it is the voice the sign occupies.
    if (!FPart.GetMeasureRecord(M.Index) || !LimitKey(Key)) return;
    // Clears the voice from position 0 whatever the sign's own position, before the sign goes in,
    // so that it does not fall to its own clearing.
    M.ClearRange(Key, 0, WholeVoice);
    Item->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(Key));
    const int position = Item->GetU16(MarkBlock::Position);
    Insert(M, Item.release(), Key, position);
}

void TCvNotesPaste::PlaceTuplet(std::unique_ptr<TCvItem> Item, TCvMeasure& M, int Key)
{
    if (!FPart.GetMeasureRecord(M.Index) || !LimitKey(Key)) return;
    Item->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(Key));
    const int position = Item->GetU16(MarkBlock::Position);
    // The length the tuplet takes in the measure follows from its value and length fields. One
    // that would cross the bar line is dropped, and its notes are then fitted like any others.
    const int span = CvRoutins::TupletSpan(Item->GetU8(MarkBlock::Value), Item->GetU16(MarkBlock::Length));
    int length = 0;
    if (!MeasureLength(M, length) || position + span > length) return;
    // A tuplet already covering this position in the voice gives way to the new one. Fit finds
    // tuplets by searching the measure, so a note takes a tuplet's slot only if the tuplet was
    // placed before it.
    delete M.FindTuplet(Key, position);
    Insert(M, Item.release(), Key, position);
}

void TCvNotesPaste::PlaceSorted(std::unique_ptr<TCvItem> Item, TCvMeasure& M, int KeyField, int Key)
{
    if (!FPart.GetMeasureRecord(M.Index) || !LimitKey(Key)) return;
    // The offset of the key differs between these kinds and comes from RuleOf; the position lies
    // at offset 0 in all of them.
    Item->PutU8(static_cast<size_t>(KeyField), static_cast<uint8_t>(Key));
    const int position = Item->GetU16(0);
    Insert(M, Item.release(), Key, position);
}

void TCvNotesPaste::PlaceColumnItem(std::unique_ptr<TCvItem> Item, int Index)
{
    TCvColumn* column = NeedColumn(Index);
    if (!column) return;
    // The set makes sure a column is recorded once, before its first change, even when several
    // items go into it.
    if (FRecordedColumns.insert(column).second) FFrame.Record(column);
    // A multi-rest empties the measures under it in every part. Any other kind is dropped when the
    // column already holds one of its kind, so pasting twice does not double a repeat sign.
    if (Item->Kind() == ikMultiRest)
        ClearColumnMeasures(Index);
    else if (std::any_of(column->Items().begin(), column->Items().end(),
                         [&](const TCvItem* i) { return i->Kind() == Item->Kind(); }))
        return;
    Item->MoveToOwner(column);
    // Ownership is given up only once the column really lists the item; otherwise Item still
    // deletes it.
    if (column->IndexOfItem(Item.get()) >= 0) Item.release();
}

void TCvNotesPaste::ClearColumnMeasures(int Index)
{
    // Goes through all parts, as a column runs through the whole piece. The measures are recorded
    // but not added to FTouched, so this alone does not make RepairTouched fill them with rests
    // again.
    for (int p = 0; p < FPiece.PartCount(); ++p) {
        TCvPart* part = FPiece.GetPart(p);
        // Parts may have fewer measures than the piece has columns.
        if (Index >= part->MeasureCount()) continue;
        TCvMeasure* M = part->GetMeasure(Index);
        FFrame.Record(M);
        for (int i = M->ItemCount() - 1; i >= 0; --i) {
            TCvItem* item = M->GetItem(i);
            if (TakesTime(item) || item->Kind() == ikTuplet) delete item;
        }
    }
}

// Notes and rests --------------------------------------------------------------------

void TCvNotesPaste::Fit(TCvItemListOwner& Item, TCvMeasure* M, int Index, int Position, int Key, const TPieceFn& Piece)
{
    // Works out where the item goes and calls Piece once for each part of it, in time order: one
    // call for a tuplet slot or an item that fits, several for a split. Piece gets the measure,
    // the start, the notated and the sounding length, and whether a tie to a next piece is wanted.
    TCvItem& item = *Item.AsItem();
    // Inside a tuplet of the voice the item takes the place under it.
    if (auto* tuplet = static_cast<TCvMark*>(M->FindTuplet(Key, Position))) {
        int start = 0, duration = 0;
        if (TupletPlace(*tuplet, Position, start, duration)) {
            // The slot sets the sounding length and the tuplet the notated one, so dots from the
            // old place would no longer agree with them.
            FreeDots(Item);
            Piece(*M, start, tuplet->GetU16(MarkBlock::Length), duration, false);
            return;
        }
    }
    int length = 0;
    const int display = Notated(item), duration = Duration(item);
    if (duration <= 0 || !MeasureLength(*M, length)) return; // what takes no time has no place
    // An item stays whole only if it ends by the bar line and its notation explains its length:
    // 128 sounding 128, or 128 sounding 192 with a dot. A note of 128 sounding 85, taken out of
    // its tuplet, has neither and is split into plain values.
    if (Position + duration <= length && (display == duration || HasDot(Item))) {
        Piece(*M, Position, display, duration, false);
        return;
    }
    // Split at powers of two, over the bar lines.
    FreeDots(Item);
    for (int remaining = duration; remaining > 0;) {
        const int value = CvEntry::SplitValue(remaining, Position, length);
        if (value < ShortestPiece) break;
        // The tie is asked for only if what is left is long enough to become a piece. With 70
        // remaining and a value of 64, the 6 left over are dropped and no tie is set.
        Piece(*M, Position, value, value, remaining - value >= ShortestPiece);
        remaining -= value;
        if (Position + value < length)
            Position += value;
        else if (remaining >= ShortestPiece) {
            // Only a piece that follows takes the next measure: none is appended for nothing.
            M = NeedMeasure(++Index);
            if (!M || !MeasureLength(*M, length)) break;
            Position = 0;
            Touch(M);
        } else
            break;
    }
}

void TCvNotesPaste::PlaceNote(std::unique_ptr<TCvItem> Item, TCvMeasure* M, int Index, int Position, int Key)
{
    // N stays usable throughout the pieces: after the release the measure owns it, and further
    // pieces copy from it. The first piece has changed it by then, so each piece sets its own
    // chord and stem flags, lengths, start and flag count.
    if (!LimitKey(Key)) return;
    auto& N = static_cast<TCvNote&>(*Item);
    N.PutU8(NoteBlock::VoiceKey, static_cast<uint8_t>(Key));
    bool stem = (NoteFlags(N) & nfStemDown) != 0;
    bool first = true;

    // One piece; the first is N itself, the others copies of it.
    Fit(N, M, Index, Position, Key, [&](TCvMeasure& At, int Place, int Display, int Sounding, bool Tie) {
        bool chord = false;
        if (TCvItem* x = FirstAt(At, Key, Place)) {
            // All three must match for a chord or a plain swap. A note at the same start with
            // another length is cleared away, even one from this paste.
            const bool here = Start(*x) == Place && Duration(*x) == Sounding && CvRhythm::Key(*x) == Key;
            // Overwriting replaces the notes there; inserting, or a chord of the paste, joins them.
            const bool joins = CvEntry::InsertMode(FScore) || FPastedNotes.count(x) != 0;
            if (here && IsNote(x) && joins) {
                // Both notes carry the chord flag, and the new one takes the stem direction of the
                // note it joins. Later pieces keep that direction too.
                SetNoteFlags(*x, nfChord, 0);
                chord = true;
                stem = (NoteFlags(*x) & nfStemDown) != 0;
            } else if (here && (IsRest(x) || IsSlash(x)))
                delete x;
            else
                At.ClearRange(Key, Place, Sounding);
        } else {
            // What reaches into the piece from before it goes too: nothing overlaps.
            At.ClearRange(Key, Place, Sounding);
        }
        TCvNote* C = nullptr;
        if (first) {
            C = static_cast<TCvNote*>(Item.release());
            // The slurs came with the voice key of the copied place, so their end has to follow
            // the note to its new voice.
            for (TCvItem* attached : C->Items())
                if (attached->Kind() == ikSlur) attached->PutU8(LigaBlock::EndVoiceKey, static_cast<uint8_t>(Key));
            if (C->Owner() != &At) Adopt(*C, At);
        } else {
            // A further piece takes only the accidental and the marks from glissando to lift;
            // everything else attached stays with the first piece, so a slur or fingering is not
            // repeated on each tied note.
            C = static_cast<TCvNote*>(At.NewUnlistedItem(ikNote));
            std::copy_n(N.Block().begin(), CopiedNoteBytes, C->Block().begin());
            std::vector<TCvItem*> marks;
            for (TCvItem* attached : N.Items())
                if (attached->Kind() == ikAccidental || InRange(attached->Kind(), ikGlissando, ikLift))
                    marks.push_back(attached);
            C->AppendCopies(marks);
        }
        first = false;
        SetNoteFlags(*C, chord ? nfChord : 0, chord ? 0 : nfChord);
        SetNoteFlags(*C, stem ? nfStemDown : 0, stem ? 0 : nfStemDown);
        SetLengths(*C, Display, Sounding);
        SetStart(*C, Place);
        C->SetState(isSelectAfterLayout);
        Insert(At, C, Key, Place);
        // Lets a later note of the same paste join this one as a chord, even when the paste
        // overwrites.
        FPastedNotes.insert(C);
        // The flag count of the piece's own value, not what the copied note had.
        SetBits(*C, NoteBlock::Beam, FlagBits, false);
        // The count sits in the upper half of the byte: 1 for a value of 32, 2 for 16, 3 for 8.
        // For other values it stays 0 from the clearing above.
        if (Display == 8)
            SetBits(*C, NoteBlock::Beam, 0x30, true);
        else if (Display == 16)
            SetBits(*C, NoteBlock::Beam, 0x20, true);
        else if (Display == 32)
            SetBits(*C, NoteBlock::Beam, 0x10, true);
        if (Tie)
            if (TCvItem* tie = CvEditor::CreateItem(ikSlur, C)) {
                // The tie reaches as far as the piece sounds, which is where the next piece
                // starts, and ends in the same voice.
                tie->PutU16(LigaBlock::Extent, static_cast<uint16_t>(Sounding));
                tie->PutU8(LigaBlock::EndVoiceKey, static_cast<uint8_t>(Key));
                tie->PutU8(LigaBlock::Flags, stem ? TieDown : TieUp);
            }
        // Sorting waits until the note is in the list and has its final start and flags.
        if (chord) At.SortChord(Key, Place, true);
    });
}

void TCvNotesPaste::PlaceRest(std::unique_ptr<TCvItem> Item, TCvMeasure* M, int Index, int Position, int Key)
{
    if (!LimitKey(Key)) return;
    auto& R = static_cast<TCvPause&>(*Item);
    R.PutU8(PauseBlock::VoiceKey, static_cast<uint8_t>(Key));
    bool first = true;

    // One piece, without ties; the first is R itself, the others take over its data.
    Fit(R, M, Index, Position, Key, [&](TCvMeasure& At, int Place, int Display, int Length, bool) {
        TCvItem* x = FirstAt(At, Key, Place);
        // Only a rest or slash of the same start, length and voice is simply swapped; a note there
        // goes through the clearing.
        if (x && !IsNote(x) && Start(*x) == Place && Duration(*x) == Length && CvRhythm::Key(*x) == Key) {
            delete x;
        } else {
            // Asked before the clearing, which may delete x. Taking out notes can break a beam, so
            // the beams are redone here.
            const bool note = x && IsNote(x);
            At.ClearRange(Key, Place, Length);
            if (note) At.UpdateBeams(0, true);
        }
        TCvPause* C = nullptr;
        if (first) {
            C = static_cast<TCvPause*>(Item.release());
            if (C->Owner() != &At) Adopt(*C, At);
        } else {
            C = static_cast<TCvPause*>(At.NewUnlistedItem(ikPause));
            // Copies all of R's data, the first piece's lengths and start included, so these must
            // be set again afterwards.
            C->Assign(R);
        }
        first = false;
        SetLengths(*C, Display, Length);
        SetStart(*C, Place);
        // The rest takes the symbol font of this score in place of the one it was copied with.
        C->PutU8(PauseBlock::FontIndex, static_cast<uint8_t>(FScore.SymbolFontIndex));
        Insert(At, C, Key, Place);
    });
}

void TCvNotesPaste::RepairTouched()
{
    for (TCvMeasure* M : FTouched) {
        // The voices are updated first, then the gaps left by clearing and dropped pieces are
        // filled with rests, and beams come last, over the final content. A measure whose length
        // cannot be found gets no rests.
        M->UpdateStaffVoices(-1);
        int length = 0;
        if (MeasureLength(*M, length)) M->FillWithRests(false, length, false, -1);
        M->UpdateBeams(0, true);
    }
}

// Page objects -----------------------------------------------------------------------

void TCvNotesPaste::PlaceObject(std::unique_ptr<TCvItem> Object)
{
    const uint8_t kind = Object->Kind();
    // The page words in objects are one higher than the cursor's page index.
    const uint16_t cursorPage = static_cast<uint16_t>(FView.FCursorPage + 1);
    TCvPart* part = FScore.ViewStyle() == vsPart ? &FPart : nullptr;
    const std::vector<TCvItem*>& list = part ? part->Items() : FScore.ScoreItems();
    int index = static_cast<int>(list.size());
    // Keeps the list in page order by inserting before the first object of a later page: with
    // pages 1, 1, 3 and the cursor on page 2 the index is 2.
    for (int i = 0; i < static_cast<int>(list.size()); ++i)
        if (CvRoutins::GetGraphicPage(*list[i]) > cursorPage) {
            index = i;
            break;
        }
    {
        // The lock is held only while the owner changes, so that the object enters the list
        // through the insert below, at the chosen index. Its old value is then restored.
        bool& lock = part ? part->LockLists : FScore.LockLists;
        const bool was = lock;
        lock = true;
        if (part)
            Object->MoveToOwner(part);
        else
            Object->MoveToOwner(&FScore);
        lock = was;
    }
    TCvItem* object = Object.release();
    if (part)
        part->InsertItem(index, object);
    else
        FScore.InsertScoreItem(index, object);
    FFrame.RecordObject(object);

    // The offset of an object's page word and of each coordinate to shift. A line has four, so
    // that both its ends move together; kinds that match neither range keep their page and
    // coordinates and are not selected.
    struct TMoved {
        size_t Page;
        std::vector<size_t> Coordinates;
    };
    TMoved moved;
    if (kind == ikOleObject || InRange(kind, ikText, ikEllipse))
        moved = {8, kind == ikLine ? std::vector<size_t>{0, 2, 4, 6} : std::vector<size_t>{0, 2}};
    else if (InRange(kind, ikArc, ikSegment))
        moved = {16, {0, 2, 8, 10, 12, 14}};
    else
        return;
    // An object from another page goes to the cursor's page with its coordinates unchanged. One
    // from the same page, or with page 0, would lie exactly on its original, so it is shifted by
    // 64 both ways.
    const uint16_t page = object->GetU16(moved.Page);
    if (page != 0 && page != cursorPage)
        object->PutU16(moved.Page, cursorPage);
    else
        for (size_t offset : moved.Coordinates)
            object->PutI16(offset, static_cast<int16_t>(object->GetI16(offset) + 64));
    object->SetState(isSelectAfterLayout);
}
