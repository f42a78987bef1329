/*
 * Supplies the steps from which entering notes and rests at the cursor is built. EntryAtCursor
 * gathers the score, frame, view, part and voice key into a TEntry, which the steps that need the
 * cursor or the undo frame take as their first argument. Others work on a single measure or item:
 * finding times and list positions, clearing a range, or turning numeric modifier codes into
 * lengths and attached marks. ApplyModifiers reads the codes for dots and tuplets that affect
 * time, while ApplyCodes later hangs signs on a finished note, whose start, duration, key and stem
 * flags must already be set.
 */
#include "score/edit/Entry.h"

#include "score/model/CalcItem.h"
#include "score/model/Column.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/PartLayout.h"
#include "score/model/Piece.h"
#include "score/model/RhythmItems.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/UndoStep.h"

#include <algorithm>

using namespace CvRhythm;

namespace CvEntry {

namespace {

// The lf values are written whole into a liga's Flags byte by AttachLiga, and mfMeasureMark into a
// mark's by MeasureMark.
enum : uint8_t {
    lfSlide = 8,
    lfTieBelow = 16,
    lfTieAbove = 17,
    mfMeasureMark = 0x10,
};
constexpr int LastPowerOfTwo = WholeNote;
// Tuplets of 0 to 10 notes; later codes are no tuplets of entry.
constexpr int FirstTupletCode = 85, LastTupletCode = 95;

// The list's first tuplet code, 0 when none.
int TupletCode(const std::vector<int>* Modifiers)
{
    if (Modifiers)
        for (int code : *Modifiers)
            if (code >= FirstTupletCode && code <= LastTupletCode) return code;
    return 0;
}

// A record counts only when its own Index equals the slot it was found in; otherwise the measure
// is treated as having none.
const TCvMeasureLayout* OwnRecord(const TCvPiece& Piece, int Index)
{
    if (Index < 0 || Index >= static_cast<int>(Piece.MeasureLayouts.size())) return nullptr;
    const TCvMeasureLayout* record = Piece.MeasureLayouts[Index].get();
    return record && record->Index == Index ? record : nullptr;
}

} // namespace

// Stricter than TCvEditFrame::PageOf in one way: a record whose Index differs from the slot gives
// -1 as well.
int PageOfMeasure(const TCvPiece& Piece, int Index)
{
    if (Index < 0 || Index >= static_cast<int>(Piece.MeasureLayouts.size())) return -1;
    const TCvMeasureLayout* record = Piece.MeasureLayouts[Index].get();
    if (!record || record->Index != Index || !record->System || !record->System->Page) return -1;
    return record->System->Page->PageIndex;
}

// A nonzero FForceOverwrite wins over the insert state.
bool InsertMode(const TCvScore& Score) { return Score.AddState == asInsert && Score.FForceOverwrite == 0; }

std::optional<TEntry> EntryAtCursor(TCvScore& Score, TCvEditFrame& Frame, bool Insert)
{
    TCvScoreView* view = Frame.View();
    TCvPart* part = Score.ActivePart();
    if (!view || !part || !part->Piece()) return std::nullopt;
    // The eighth value is the voice key, staff * 16 + voice: staff 2, voice 1 gives 33. SlotIndex
    // and AlterationInForce take keys apart the same way, so a voice has to stay below 16.
    return TEntry{Score,
                  Frame,
                  *view,
                  part,
                  part->Piece(),
                  view->FCursorStaff,
                  view->FCursorVoice,
                  view->FCursorStaff * 16 + view->FCursorVoice,
                  Insert};
}

TCvMeasure* NeedMeasure(TEntry& E, int Index)
{
    const int before = E.Part->MeasureCount();
    TCvMeasure* measure = E.Part->NeedMeasure(Index);
    // Measures the part had to add are recorded once they exist, in ascending order; when the
    // count did not grow, the loop does nothing.
    for (int m = before; m < E.Part->MeasureCount(); ++m) E.Frame.RecordLayout(E.Part->GetMeasure(m), laInserted);
    return measure;
}

bool MeasureTime(const TCvMeasure& Measure, int& Length, int& Beat)
{
    TMeasureTime time;
    if (!GetMeasureTime(Measure, time)) return false;
    Length = time.Length;
    // A Length of 300 with Numerator 3 gives a Beat of 100. The lower bound of 1 applies when
    // Length is smaller than Numerator. On failure both outputs keep their values.
    Beat = std::max(1, time.Length / time.Numerator);
    return true;
}

// Puts a whole rest into each measure before Index where the entry's staff is still empty. Page is
// both input and result: it drops to the lowest page changed, and the frame is touched with it.
void FillEarlierMeasures(TEntry& E, int Index, int& Page)
{
    // Remembers the page of the nearest earlier measure that had one, for measures the last layout
    // did not place. If Page comes in as 5, measure 0 is on page 1 and measure 1 has no page,
    // filling measure 1 lowers Page to 1.
    int last = Page;
    for (int m = 0; m < Index && m < E.Part->MeasureCount(); ++m) {
        TCvMeasure* measure = E.Part->GetMeasure(m);
        const int page = PageOfMeasure(*E.Piece, m);
        if (page >= 0) last = page;
        const TCvMeasureLayout* record = OwnRecord(*E.Piece, m);
        if (record && (record->Flags & mlMultiRest)) continue;
        // The count is per staff, so content in another voice of the same staff also keeps the
        // measure from being filled. A StaffCounts too short for the staff is read as empty.
        if (E.Staff < static_cast<int>(measure->StaffCounts.size()) && measure->StaffCounts[E.Staff] != 0) continue;
        E.Frame.Record(measure);
        Page = std::min(Page, page >= 0 ? page : last);
        E.Frame.Touch(Page);
        // The rest gets its start, lengths and voice key while still outside the list; it joins
        // the measure only through InsertItem below, at an index clamped to the list's bounds.
        auto* rest = static_cast<TCvPause*>(measure->NewUnlistedItem(ikPause));
        SetStart(*rest, 0);
        SetLengths(*rest, WholeNote, WholeNote);
        rest->PutU8(PauseBlock::VoiceKey, static_cast<uint8_t>(E.Key));
        rest->PutU32(PauseBlock::Color, E.Score.TextColor);
        rest->PutU8(PauseBlock::FontIndex, static_cast<uint8_t>(E.Score.SymbolFontIndex));
        const int at = E.Score.FindItemInsertIndex(measure, E.Key, 0, 0);
        measure->InsertItem(std::clamp(at, 0, measure->ItemCount()), rest);
    }
}

// Returns the dotted length and makes at most one tuplet; a Tuplet already set on entry prevents a
// new one. The tuplet itself is built from the undotted D.
int ApplyModifiers(TEntry& E, TCvMeasure& Measure, const std::vector<int>* Modifiers, int D, TCvMark*& Tuplet)
{
    int d = D;
    if (!Modifiers) return d;
    const int time = E.View.FCursorTime;
    for (int code : *Modifiers) {
        // Each dot code starts again from D, so codes do not add up and the last one wins. For D =
        // 64, code 45 gives 96, 46 gives 112 and 47 gives 120.
        if (code == 45)
            d = D + D / 2;
        else if (code == 46)
            d = D + D / 2 + D / 4;
        else if (code == 47)
            d = D + D / 2 + D / 4 + D / 8;
        else if (code >= FirstTupletCode && code <= LastTupletCode && !Tuplet) {
            const auto count = static_cast<uint8_t>(code - FirstTupletCode);
            // The later items move on before the mark stands at the cursor,
            // so that they are not taken as the tuplet's own.
            if (E.Insert) Measure.InsertTime(E.Key, time, CvRoutins::TupletSpan(count, static_cast<uint16_t>(D)));
            Tuplet = E.Score.InsertTuplet(&Measure, count, static_cast<uint8_t>(E.Key), static_cast<uint16_t>(time),
                                          static_cast<uint16_t>(D));
        }
    }
    return d;
}

bool TupletPastBarLine(const TCvMeasure& Measure, const std::vector<int>* Modifiers, int D, int Time)
{
    const int code = TupletCode(Modifiers);
    int length = 0, beat = 1;
    if (code == 0 || !MeasureTime(Measure, length, beat)) return false;
    // Ending exactly on the bar line is allowed: a span of 64 in a Length of 256 fits at Time 192
    // and is too long at 193. Without a tuplet code or a known measure time the answer is false.
    return Time + CvRoutins::TupletSpan(static_cast<uint8_t>(code - FirstTupletCode), static_cast<uint16_t>(D)) >
        length;
}

void RefuseEntry(TEntry& E, int MeasuresBefore)
{
    // Measures may have been added before the entry was refused. They still need a layout, so the
    // frame is run with an empty change; otherwise it is left to end without running.
    if (E.Part->MeasureCount() == MeasuresBefore) return;
    E.Frame.Touch(E.View.FCursorPage);
    E.Frame.Run([] {});
}

// Finds the tuplet place containing Time and replaces D and Duration with the written value and
// the actual ticks there. A Time beyond the last place leaves both unchanged. A D longer than the
// tuplet's unit is cut to that unit.
void TupletSlot(const TCvMark& Tuplet, int Time, int& D, int& Duration, bool WidenToEnd)
{
    const int from = Time - Start(Tuplet);
    const int unit = Tuplet.GetU16(MarkBlock::Length);
    int s = 0;
    for (uint16_t slot : Tuplet.Table()) {
        s += slot;
        if (from >= s) continue;
        int shift = 0;
        // Counting down leaves the smallest shift that brings unit to D or less. With unit 64, D
        // 32 and a slot of 43, the shift is 1 and Duration is 21. A second such note starts at 21
        // and would end at 42, so WidenToEnd makes it 22 and the place is filled to 43.
        if (unit > D)
            for (int k = 8; k >= 0; --k)
                if ((unit >> k) <= D) shift = k;
        Duration = slot >> shift;
        // A shortened note that would end one tick before the place's end takes the tick.
        if (WidenToEnd && shift > 0 && from + Duration + 1 == s) ++Duration;
        D = unit >> shift;
        return;
    }
}

// Gives the list index for a new item at Time, relying on items being ordered by start and then by
// key. For staff 0, voice 1, items at the same time with keys 0 and 2 put it before key 2. In a
// measure where AllVoices holds, it goes before the first item at that time.
int SlotIndex(const TEntry& E, const TCvMeasure& Measure, int Time)
{
    const bool all = AllVoices(Measure);
    for (int x = 0; x < Measure.ItemCount(); ++x) {
        const TCvItem* item = Measure.GetItem(x);
        if (!TakesTime(item)) continue;
        const int s = Start(*item), staff = Key(*item) / 16, voice = Key(*item) % 16;
        if (s > Time) return x;
        if (s == Time && (all || staff > E.Staff || (staff == E.Staff && voice >= E.Voice))) return x;
    }
    return Measure.ItemCount();
}

int ClearKeepingTime(TCvMeasure& Measure, int Key, int Time, int Length)
{
    // An earlier item of the voice that reaches past Time is looked for before ClearRange changes
    // the list. With an item from 0 to 64 and Time 32, the stretch from 0 to 32 is filled again,
    // so the voice keeps its time up to the entry.
    int from = Time;
    for (const TCvItem* item : Measure.Items())
        if (TakesTime(item) && OfVoice(Measure, *item, Key) && Start(*item) < from && End(*item) > Time)
            from = Start(*item);
    const int latest = Measure.ClearRange(Key, Time, Length);
    if (from < Time) Measure.FillGap(Key, from, Time, 0, 0);
    return latest;
}

void DropMultiRests(TEntry& E, int Index)
{
    TCvColumn* column = E.Piece->GetColumn(Index);
    if (!column) return;
    // The column is recorded before its items are deleted, so the step holds them.
    E.Frame.Record(column);
    column->DeleteKind42Items();
}

// Largest power of two that fits both Rest and the room up to Length, capped at LastPowerOfTwo.
// Rest 48 at Time 0 of 256 gives 32; Rest 96 at Time 240 gives 16. The result is 0 when Rest is
// below 1 or Time has reached Length.
int SplitValue(int Rest, int Time, int Length)
{
    int value = 0;
    for (int s = 1; s <= LastPowerOfTwo; s *= 2)
        if (s <= Rest && Time + s <= Length) value = s;
    return value;
}

void RemoveCode(std::vector<int>* Modifiers, int Code)
{
    if (Modifiers) Modifiers->erase(std::remove(Modifiers->begin(), Modifiers->end(), Code), Modifiers->end());
}

// Starts from the key signature the layout record holds for this part, or 0 without one, then lets
// earlier notes of the same step and staff override it, in whatever voice they stand. The last
// match in list order decides, and a note exactly at Time does not count.
int AlterationInForce(const TCvMeasure& Measure, int Step, int Time, int Staff)
{
    int result = 0;
    const TCvMeasureLayout* record = CvRhythm::MeasureRecord(Measure);
    const TCvPart* part = Measure.Part();
    if (record && part && part->Index >= 0 && part->Index < static_cast<int>(record->Parts.size()))
        if (const TCvCalcItem* key = record->Parts[static_cast<size_t>(part->Index)].KeyPlacement)
            if (const auto* mark = dynamic_cast<const TCvMark*>(key->Item))
                result = CvEditor::KeyStepAlteration(*mark, Step);
    for (const TCvItem* item : Measure.Items())
        if (item->Kind() == ikNote && (item->GetU8(NoteBlock::VoiceKey) >> 4) == Staff &&
            (item->GetU8(NoteBlock::Pitch) & 0x0F) == Step && item->GetU16(NoteBlock::Position) < Time) {
            // The low six bits hold the amount and 0x40 makes it negative: 0x41 gives -1 and 0x02
            // gives 2. A note with amount 0 cancels what came before it.
            const uint8_t sounding = static_cast<const TCvNote*>(item)->SoundingAlteration;
            const int amount = sounding & 0x3F;
            result = sounding & 0x40 ? -amount : amount;
        }
    return result;
}

bool HasCode(const std::vector<int>* Modifiers, int Code)
{
    return Modifiers && std::find(Modifiers->begin(), Modifiers->end(), Code) != Modifiers->end();
}

// Ligas and marks keep colour and font at their own block offsets, so the type decides where to
// write; other items are left alone.
void Stamp(const TCvScore& Score, TCvItem& Item)
{
    const auto font = static_cast<uint8_t>(Score.SymbolFontIndex);
    if (dynamic_cast<TCvLiga*>(&Item)) {
        Item.PutU32(LigaBlock::Color, Score.TextColor);
        Item.PutU8(LigaBlock::FontIndex, font);
    } else if (dynamic_cast<TCvMark*>(&Item)) {
        Item.PutU32(MarkBlock::Color, Score.TextColor);
        Item.PutU8(MarkBlock::FontIndex, font);
    }
}

TCvMark* AttachMark(const TCvScore& Score, TCvItem& Owner, uint8_t Kind, int SubCode, int Value, bool First)
{
    auto* note = dynamic_cast<TCvNote*>(&Owner);
    auto* rest = dynamic_cast<TCvPause*>(&Owner);
    if (!note && !rest) return nullptr;
    bool& lock = note ? note->Lock : rest->Lock;
    TCvItemOwner* list = note ? static_cast<TCvItemOwner*>(note) : rest;
    // Lock is held only while CreateItem runs, and is released even if that raises. The mark's
    // place, front or back, is then chosen by InsertItem below.
    lock = true;
    TCvItem* made = nullptr;
    TryFinally([&] { made = CvEditor::CreateItem(Kind, list); }, [&] { lock = false; });
    auto* mark = dynamic_cast<TCvMark*>(made);
    // An item of another type is deleted here, because nothing has listed it and no caller
    // receives it.
    if (!mark) {
        delete made;
        return nullptr;
    }
    mark->PutU8(MarkBlock::Value, static_cast<uint8_t>(SubCode));
    mark->PutU16(MarkBlock::Length, static_cast<uint16_t>(Value));
    Stamp(Score, *mark);
    if (note)
        note->InsertItem(First ? 0 : note->ItemCount(), mark);
    else
        rest->InsertItem(First ? 0 : rest->ItemCount(), mark);
    return mark;
}

// Codes 50 to 56 become accidental subcodes 0 to 6, the last three going to the front of the
// note's list; 55, for example, is subcode 5 in front. Codes 101 to 104 and 133 to 138 are kept
// whole as the subcode. True means the code was recognised, even if no mark could be made.
bool AttachPitchMark(const TCvScore& Score, TCvItem& Note, int Code)
{
    if (Code >= 50 && Code <= 53)
        AttachMark(Score, Note, ikAccidental, Code - 50, 0, false);
    else if (Code >= 54 && Code <= 56)
        AttachMark(Score, Note, ikAccidental, Code - 50, 0, true);
    else if (Code == 66 || Code == 67)
        AttachMark(Score, Note, ikGlissando, Code - 66, 0, true);
    else if (Code == 68 || Code == 69)
        AttachMark(Score, Note, ikFall, Code - 68, 0, true);
    else if (Code == 72)
        AttachMark(Score, Note, ikLift, 0, 0, true);
    else if ((Code >= 101 && Code <= 104) || (Code >= 133 && Code <= 138))
        AttachMark(Score, Note, ikAccidental, Code, 0, false);
    else
        return false;
    return true;
}

void AttachLiga(const TCvScore& Score, TCvNote& Note, uint8_t Flags)
{
    if (TCvItem* liga = CvEditor::CreateItem(ikSlur, &Note)) {
        Stamp(Score, *liga);
        liga->PutU8(LigaBlock::Flags, Flags);
        // The extent is copied from the note's duration at this moment, so the duration has to be
        // final.
        liga->PutU16(LigaBlock::Extent, static_cast<uint16_t>(Duration(Note)));
    }
}

void MeasureMark(const TCvScore& Score, TCvMeasure& Measure, TCvNote& Note, uint8_t Kind, int SubCode, int Value)
{
    TCvItem* mark = Measure.NewUnlistedItem(Kind);
    if (!mark) return;
    mark->PutU8(MarkBlock::Value, static_cast<uint8_t>(SubCode));
    mark->PutU16(MarkBlock::Length, static_cast<uint16_t>(Value));
    mark->PutU16(MarkBlock::Position, static_cast<uint16_t>(Start(Note)));
    mark->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(Key(Note)));
    mark->PutU8(MarkBlock::Flags, mfMeasureMark);
    Stamp(Score, *mark);
    // The mark takes the note's index and so stands directly before it in the list; a note not
    // found there puts it at the front.
    Measure.InsertItem(std::max(Measure.IndexOfItem(&Note), 0), mark);
}

void ApplyCodes(const TCvScore& Score, TCvMeasure& Measure, TCvNote& Note, const std::vector<int>* Modifiers,
                bool SkipDots)
{
    if (!Modifiers) return;
    // The stem direction is read once, before the loop, and picks the tie's side for codes 30 and
    // 31 alike.
    const bool down = NoteFlags(Note) & nfStemDown;
    for (int code : *Modifiers) {
        if (code == 29)
            AttachLiga(Score, Note, lfSlide);
        else if (code == 30 || code == 31)
            AttachLiga(Score, Note, down ? lfTieBelow : lfTieAbove);
        else if (code >= 45 && code <= 47) {
            // Only the visible dots are made here: code 46 gives a dots mark with value 1. The
            // longer duration is worked out separately, in ApplyModifiers. Tuplet codes match no
            // branch and pass without effect.
            if (!SkipDots) AttachMark(Score, Note, ikDots, 0, code - 45, false);
        } else if (AttachPitchMark(Score, Note, code))
            continue;
        else if (code == 117)
            MeasureMark(Score, Measure, Note, 117, 0, 0);
        else if (code == 118)
            MeasureMark(Score, Measure, Note, 117, 3, 0);
        else if (code == 131 || code == 132 || code == 141 || code == 142)
            MeasureMark(Score, Measure, Note, static_cast<uint8_t>(code), 0, 0);
        else if (code >= 143 && code <= 147)
            MeasureMark(Score, Measure, Note, 143, 0, code - 143);
        else if (code == 148 || code == 149)
            MeasureMark(Score, Measure, Note, 149, code - 148, 0);
    }
}

uint8_t BeamingMode(const TCvScore& Score, const TCvMeasure& Measure, bool& Own)
{
    // Own tells the caller which source applied: the measure's own setting or the score's
    // AutoJoin.
    Own = Measure.Block()[TCvMeasure::TSettings::OwnBeaming] != 0;
    return Own ? Measure.Block()[TCvMeasure::TSettings::Beaming] : Score.AutoJoin();
}

void ShowHiddenRests(const TEntry& E, TCvMeasure& Measure)
{
    // Under fmFirst only voice 0 is left out, so voice 1 still has its rests shown; under fmNone
    // this applies to every voice.
    if (E.Score.AutoFillMeasure == fmNone || (E.Score.AutoFillMeasure == fmFirst && E.Voice != 0))
        Measure.ShowRests(E.Key);
}

} // namespace CvEntry
