#include "score/model/RhythmItems.h"

#include "score/layout/MeasureLayout.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Mark.h"
#include "score/model/Measure.h"
#include "score/model/items/Note.h"
#include "score/model/Part.h"
#include "score/model/items/Pause.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"

#include <algorithm>

namespace CvRhythm {

bool IsTuplet(const TCvItem* item)
{
    return item->Kind() == mkTuplet;
}

int LastStartBefore(const TCvMeasure& measure, int T)
{
    int best = -1;
    for (const TCvItem* item : measure.Items())
        if (TakesTime(item)) {
            const int start = CvEditor::ItemTime(*item);
            if (start < T && start > best)
                best = start;
        }
    return best;
}

int FirstStartAfter(const TCvMeasure& measure, int T)
{
    int best = NoTime;
    for (const TCvItem* item : measure.Items())
        if (TakesTime(item)) {
            const int start = CvEditor::ItemTime(*item);
            if (start > T && start < best)
                best = start;
        }
    return best;
}

int Start(const TCvItem& item)
{
    return std::max(CvEditor::ItemTime(item), 0);
}

void SetStart(TCvItem& item, int position)
{
    const auto v = static_cast<uint16_t>(std::clamp(position, 0, 0xFFFF));
    item.PutU16(IsRest(&item) ? PauseBlock::Position : NoteBlock::Position, v);
}

int Key(const TCvItem& item)
{
    return CvEditor::ItemVoiceKey(item);
}

int Duration(const TCvItem& item)
{
    switch (item.Kind()) {
    case ikNote:
        return item.GetU16(NoteBlock::Duration);
    case ikPause:
        return std::max<int>(item.GetI16(PauseBlock::Duration), 0);
    case ikSlash:
        return item.GetU16(MarkBlock::Length);
    case mkTuplet:
        return CvRoutins::TupletSpan(item.GetU8(MarkBlock::Value), item.GetU16(MarkBlock::Length));
    default:
        return 0;
    }
}

int Notated(const TCvItem& item)
{
    switch (item.Kind()) {
    case ikNote:
        return item.GetU16(NoteBlock::Length);
    case ikPause:
        return std::max<int>(item.GetI16(PauseBlock::Length), 0);
    case ikSlash:
        return item.GetU16(MarkBlock::Length);
    default:
        return 0;
    }
}

void SetLengths(TCvItem& item, int notated, int duration)
{
    const auto n = static_cast<uint16_t>(std::clamp(notated, 0, 0xFFFF));
    const auto d = static_cast<uint16_t>(std::clamp(duration, 0, 0xFFFF));
    switch (item.Kind()) {
    case ikNote:
        item.PutU16(NoteBlock::Length, n);
        item.PutU16(NoteBlock::Duration, d);
        break;
    case ikPause:
        item.PutI16(PauseBlock::Length, static_cast<int16_t>(std::min(notated, 0x7FFF)));
        item.PutI16(PauseBlock::Duration, static_cast<int16_t>(std::min(duration, 0x7FFF)));
        break;
    case ikSlash:
        item.PutU16(MarkBlock::Length, d);
        break;
    default:
        break;
    }
}

int Diatonic(const TCvItem& note)
{
    const uint8_t pitch = note.GetU8(NoteBlock::Pitch);
    return (pitch & 0x0F) + 7 * (pitch >> 4);
}

uint8_t NoteFlags(const TCvItem& note)
{
    return note.GetU8(NoteBlock::Flags);
}

void SetNoteFlags(TCvItem& note, uint8_t set, uint8_t clear)
{
    note.PutU8(NoteBlock::Flags, static_cast<uint8_t>((NoteFlags(note) & ~clear) | set));
}

uint8_t JoinBits(const TCvItem& note)
{
    return note.GetU8(NoteBlock::Beam) & jbJoinBits;
}

void SetJoinBits(TCvItem& note, uint8_t set, uint8_t clear)
{
    const uint8_t beam = note.GetU8(NoteBlock::Beam);
    note.PutU8(NoteBlock::Beam, static_cast<uint8_t>((beam & ~clear) | set));
}

bool AllVoices(const TCvMeasure& measure)
{
    return (measure.Block()[TCvMeasure::TSettings::Flags] & TCvMeasure::mfAllVoices) != 0;
}

bool OfVoice(const TCvMeasure& measure, const TCvItem& item, int key)
{
    return AllVoices(measure) || Key(item) == key;
}

const TCvMeasureLayout* MeasureRecord(const TCvMeasure& measure)
{
    if (measure.Layout)
        return measure.Layout;
    return measure.Part()->GetMeasureRecord(measure.Index);
}

bool GetMeasureTime(const TCvMeasure& measure, TMeasureTime& time)
{
    time = TMeasureTime();
    const TCvMeasureLayout* record = MeasureRecord(measure);
    if (!record)
        return false;
    const bool own = record->Index == measure.Index;
    const int signature = own ? record->TimeSignature : record->NextSignature;
    const int length = own ? record->Length : record->NextLength;
    const int numerator = signature >> 8, denominator = signature & 0xFF;
    if (numerator != 0 && denominator != 0) {
        time.Numerator = numerator;
        time.Denominator = denominator;
    }
    if (length > 0)
        time.Length = length;
    else
        time.Length = std::clamp(time.Numerator * WholeNote / time.Denominator, 1, 0xFFFF);
    return true;
}

TCvScore* ScoreOf(const TCvMeasure& measure)
{
    TCvPiece* piece = measure.Part()->Piece();
    return piece ? piece->Score() : nullptr;
}

} // namespace CvRhythm
