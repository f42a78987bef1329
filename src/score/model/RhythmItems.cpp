/*
 * Reads and writes the timing of notes, rests, slash items and tuplets by choosing the block field
 * that fits the item's kind, so that callers need not know the layouts. A second group works on
 * measures: it finds the layout record, derives length and time signature from it and decides
 * which items belong to a voice.
 */
#include "score/model/RhythmItems.h"

#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"

#include <algorithm>

namespace CvRhythm {

bool IsTuplet(const TCvItem* Item) { return Item->Kind() == ikTuplet; }

int LastStartBefore(const TCvMeasure& Measure, int T)
{
    int best = -1;
    // The whole list is scanned, so the items need not be sorted by time.
    for (const TCvItem* item : Measure.Items())
        if (TakesTime(item)) {
            const int start = CvEditor::ItemTime(*item);
            if (start < T && start > best) best = start;
        }
    return best;
}

int FirstStartAfter(const TCvMeasure& Measure, int T)
{
    int best = NoTime;
    for (const TCvItem* item : Measure.Items())
        if (TakesTime(item)) {
            const int start = CvEditor::ItemTime(*item);
            if (start > T && start < best) best = start;
        }
    return best;
}

int Start(const TCvItem& Item) { return std::max(CvEditor::ItemTime(Item), 0); }

void SetStart(TCvItem& Item, int Position)
{
    const auto v = static_cast<uint16_t>(std::clamp(Position, 0, 0xFFFF));
    // Rests keep their position at an offset of their own; any other kind is written at the
    // note's.
    Item.PutU16(IsRest(&Item) ? PauseBlock::Position : NoteBlock::Position, v);
}

int Key(const TCvItem& Item) { return CvEditor::ItemVoiceKey(Item); }

int Duration(const TCvItem& Item)
{
    switch (Item.Kind()) {
    case ikNote: return Item.GetU16(NoteBlock::Duration);
    case ikPause: return std::max<int>(Item.GetI16(PauseBlock::Duration), 0);
    case ikSlash: return Item.GetU16(MarkBlock::Length);
    // A tuplet's span is derived, not stored: value 3 with length 100 gives 200.
    case ikTuplet: return CvRoutins::TupletSpan(Item.GetU8(MarkBlock::Value), Item.GetU16(MarkBlock::Length));
    default: return 0;
    }
}

int BeamCount(int Notated)
{
    int count = 0;
    // A sixteenth is below a quarter and below an eighth but not below itself, which makes two. A
    // dotted eighth gives one. Zero must be kept out, as it would stay below each length until the
    // halving reached 0.
    for (int length = WholeNote / 4; Notated > 0 && Notated < length; length /= 2) ++count;
    return count;
}

int Notated(const TCvItem& Item)
{
    switch (Item.Kind()) {
    case ikNote: return Item.GetU16(NoteBlock::Length);
    case ikPause: return std::max<int>(Item.GetI16(PauseBlock::Length), 0);
    case ikSlash: return Item.GetU16(MarkBlock::Length);
    default: return 0;
    }
}

void SetLengths(TCvItem& Item, int Notated, int Duration)
{
    const auto n = static_cast<uint16_t>(std::clamp(Notated, 0, 0xFFFF));
    const auto d = static_cast<uint16_t>(std::clamp(Duration, 0, 0xFFFF));
    switch (Item.Kind()) {
    case ikNote:
        Item.PutU16(NoteBlock::Length, n);
        Item.PutU16(NoteBlock::Duration, d);
        break;
    case ikPause:
        // Rests store signed words, so their lengths stop at 32767 instead of 65535.
        Item.PutI16(PauseBlock::Length, static_cast<int16_t>(std::min(Notated, 0x7FFF)));
        Item.PutI16(PauseBlock::Duration, static_cast<int16_t>(std::min(Duration, 0x7FFF)));
        break;
    // A slash item has one length field, which takes Duration; Notated is ignored.
    case ikSlash: Item.PutU16(MarkBlock::Length, d); break;
    default: break;
    }
}

int Diatonic(const TCvItem& Note)
{
    const uint8_t pitch = Note.GetU8(NoteBlock::Pitch);
    // The low four bits are the step and the high four the octave: 0x42 gives 2 + 7 * 4 = 30.
    return (pitch & 0x0F) + 7 * (pitch >> 4);
}

uint8_t NoteFlags(const TCvItem& Note) { return Note.GetU8(NoteBlock::Flags); }

void SetNoteFlags(TCvItem& Note, uint8_t Set, uint8_t Clear)
{
    // Clear is applied before Set, so a bit given in both ends up set.
    Note.PutU8(NoteBlock::Flags, static_cast<uint8_t>((NoteFlags(Note) & ~Clear) | Set));
}

uint8_t JoinBits(const TCvItem& Note) { return Note.GetU8(NoteBlock::Beam) & jbJoinBits; }

void SetJoinBits(TCvItem& Note, uint8_t Set, uint8_t Clear)
{
    const uint8_t beam = Note.GetU8(NoteBlock::Beam);
    Note.PutU8(NoteBlock::Beam, static_cast<uint8_t>((beam & ~Clear) | Set));
}

bool AllVoices(const TCvMeasure& Measure)
{
    return (Measure.Block()[TCvMeasure::TSettings::Flags] & TCvMeasure::mfAllVoices) != 0;
}

bool OfVoice(const TCvMeasure& Measure, const TCvItem& Item, int VoiceKey)
{
    return AllVoices(Measure) || Key(Item) == VoiceKey;
}

const TCvMeasureLayout* MeasureRecord(const TCvMeasure& Measure)
{
    // The measure's own record wins; the lookup by index serves measures without one.
    if (Measure.Layout) return Measure.Layout;
    return Measure.Part()->GetMeasureRecord(Measure.Index);
}

bool GetMeasureTime(const TCvMeasure& Measure, TMeasureTime& Time)
{
    // Reset first, so a false return leaves 4/4 and no values from an earlier call.
    Time = TMeasureTime();
    const TCvMeasureLayout* record = MeasureRecord(Measure);
    if (!record) return false;
    // A record with another index belongs to an earlier measure, so its values for the measure
    // that follows apply.
    const bool own = record->Index == Measure.Index;
    const int signature = own ? record->TimeSignature : record->NextSignature;
    const int length = own ? record->Length : record->NextLength;
    // The numerator is the high byte: 0x0608 is 6/8. If either half is zero, both defaults stay,
    // which also keeps the division below from dividing by zero.
    const int numerator = signature >> 8, denominator = signature & 0xFF;
    if (numerator != 0 && denominator != 0) {
        Time.Numerator = numerator;
        Time.Denominator = denominator;
    }
    if (length > 0)
        Time.Length = length;
    else
        Time.Length = std::clamp(Time.Numerator * WholeNote / Time.Denominator, 1, 0xFFFF);
    return true;
}

TCvScore* ScoreOf(const TCvMeasure& Measure)
{
    TCvPiece* piece = Measure.Part()->Piece();
    return piece ? piece->Score() : nullptr;
}

} // namespace CvRhythm
