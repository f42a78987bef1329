// Chord detection: the notes of one voice at one time named as chord data in
// a chord symbol of their staff.

#include "platform/Exception.h"
#include "score/edit/EditFrame.h"
#include "score/model/items/Chord.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Note.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/Measure.h"
#include "score/model/Score.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr uint8_t ChordUndoKind = 5;
// Slots in a note array; CollectChord stops when they are full, so further notes of a larger chord
// are ignored.
constexpr int MaxChordNotes = 8;
// Room to spare: three leading bytes and at most eight codes make 11. The rest stay zero and are
// passed to SetData too.
constexpr size_t ChordDataSize = 20;

// Sounding alteration: semitones in bits 0-5, bit 6 downwards.
constexpr uint8_t AlterationDown = 0x40;
constexpr uint8_t AlterationAmount = 0x3F;

// Semitone counts from the C of octave 0, alteration included. Step and Octave keep the written
// pitch, so that the root's name does not depend on its sound.
struct TChordNote {
    int16_t Semitone = 0;
    uint8_t Step = 0;
    uint8_t Octave = 0;
    uint8_t Marker = 0; // 50 lowered, 52 raised
};
using TChordNotes = std::array<TChordNote, MaxChordNotes>;

// The notes of a voice key at a position in list order (lowest first); the count found.
int CollectChord(const TCvMeasure* Measure, int VoiceKey, int Position, TChordNotes& Notes)
{
    static constexpr int semitones[7] = {0, 2, 4, 5, 7, 9, 11};
    Notes = {};
    if (!Measure) return 0;
    int count = 0;
    for (const TCvItem* item : Measure->Items()) {
        if (count == MaxChordNotes) break;
        if (item->Kind() != ikNote || item->GetU8(NoteBlock::VoiceKey) != VoiceKey ||
            item->GetU16(NoteBlock::Position) != Position)
            continue;
        const auto* note = dynamic_cast<const TCvNote*>(item);
        if (!note) continue;
        // The low four bits give the step, the high four the octave: 0x42 is E in octave 4,
        // semitone 4 + 48 = 52. An alteration of 0x41 lowers it to 51 and sets Marker to 50.
        const uint8_t pitch = note->GetU8(NoteBlock::Pitch);
        TChordNote& e = Notes[count++];
        e.Step = static_cast<uint8_t>((pitch & 0x0F) % 7);
        e.Octave = static_cast<uint8_t>(pitch >> 4);
        int semitone = semitones[e.Step] + 12 * e.Octave;
        const int amount = note->SoundingAlteration & AlterationAmount;
        if (amount) {
            const bool down = note->SoundingAlteration & AlterationDown;
            semitone += down ? -amount : amount;
            e.Marker = down ? 50 : 52;
        }
        e.Semitone = static_cast<int16_t>(semitone);
    }
    return count;
}

// The chord's notes without the octave doublings: a note whose pitch class a
// lower note already has adds no tone to the name, and left among the others
// it would be read as the ninth, eleventh or thirteenth its interval matches.
TChordNotes DistinctPitchClasses(const TChordNotes& Notes, int Count)
{
    // A lowered note in octave 0 can be negative, and % keeps the sign: C flat there is -1, which
    // the added 12 turns into 11.
    const auto pitchClass = [](const TChordNote& N) { return ((N.Semitone % 12) + 12) % 12; };
    // The first note of each pitch class stays, so slot 0 still holds the root. Slots left over
    // remain zero, which BuildChordData takes as no note.
    TChordNotes distinct{};
    int kept = 0;
    for (int i = 0; i < Count; ++i) {
        bool repeated = false;
        for (int k = 0; k < kept && !repeated; ++k) repeated = pitchClass(distinct[k]) == pitchClass(Notes[i]);
        if (!repeated) distinct[kept++] = Notes[i];
    }
    return distinct;
}

// Chord data from the intervals above the lowest note.
std::array<uint8_t, ChordDataSize> BuildChordData(const TChordNotes& Notes)
{
    std::array<uint8_t, ChordDataSize> data{};
    const int root = Notes[0].Semitone;
    // An empty slot holds semitone 0 and so yields -root, which for a root above 0 is negative and
    // matches none of the intervals tested below.
    auto D = [&](int i) { return i < MaxChordNotes ? Notes[i].Semitone - root : -root; };
    auto S = [&](int i) { return i < MaxChordNotes ? Notes[i].Semitone : 0; };
    size_t pos = 3;
    auto append = [&](uint8_t code) { data[pos++] = code; };

    data[1] = 0;
    data[2] =
        static_cast<uint8_t>(Notes[0].Step + (Notes[0].Marker == 50 ? 0x20 : 0) + (Notes[0].Marker == 52 ? 0x10 : 0));
    // f is the slot taken as the fifth. A second note more than 5 semitones up means there is no
    // third, so the fifth has moved down to slot 1.
    int f = D(1) > 5 ? 1 : 2;
    // q comes from the tone after the fifth: C E G B flat gives D(3) = 10, so q = 2. A following
    // 14 raises it to 3, 4 or 5, depending on what comes next.
    int q = D(f + 1) == 9 ? 1 : D(f + 1) == 10 ? 2 : 0;
    if (q > 0 && D(f + 2) == 14) {
        if (D(f + 3) == 17)
            q = 4;
        else if (D(f + 3) == 21)
            q = 5;
        else if (S(f + 3) == 0)
            q = 3;
    }
    append(static_cast<uint8_t>(0x10 + q));
    // A minor third takes precedence: the interval of 8 is only looked at when the second note is
    // not 3 semitones up.
    if (D(1) == 3)
        append(0x20);
    else if (D(2) == 8)
        append(0x30);
    if (D(1) > 5)
        append(0x50);
    else if (D(2) == 5)
        append(0x40);
    if (D(f) == 6) append(0x90);
    // Stepping f past the major seventh lets the additions look at the tone above it: in C E G B
    // D, f becomes 3 and D(4) = 14 is found as the ninth.
    if (q == 0 && D(f + 1) == 11) {
        append(0xB0);
        ++f;
    }
    // Ninth, eleventh and thirteenth: plain, lowered or raised by a semitone.
    auto addition = [&](int Plain, uint8_t Group) {
        const int d = D(f + 1);
        if (d < Plain - 1 || d > Plain + 1) return false;
        // For the ninth, 14 gives 0xC0, 13 gives 0xC2 and 15 gives 0xC1. f is left to the caller,
        // which moves it on only after a match.
        append(static_cast<uint8_t>(Group + (d == Plain ? 0 : d < Plain ? 2 : 1)));
        return true;
    };
    if (q < 3) {
        // Leaves a zero byte in the data, which the length in data[0] counts.
        if (q == 2) ++pos;
        if (addition(14, 0xC0)) ++f;
    }
    if (q < 4 && addition(17, 0xD0)) ++f;
    if (q < 5) addition(21, 0xE0);
    // The length counts from data[2] on: C E G D yields 3, 0, 0, 0x10, 0xC0.
    data[0] = static_cast<uint8_t>(pos - 2);
    return data;
}

// One call of the command; each measure is recorded before its first chord changes.
class TChordWriter {
public:
    TChordWriter(TCvScore& Score, TCvEditFrame& Frame) : FScore(Score), FFrame(Frame) {}

    // Replaces the data of the staff's symbol at Position, or makes a new symbol there. An
    // existing one keeps its level.
    void Write(TCvMeasure* Measure, int VoiceKey, int Position, const std::array<uint8_t, ChordDataSize>& Data)
    {
        FFrame.Record(Measure);
        // The high four bits of a voice key are the staff. Comparing only these makes all voices
        // of a staff share one symbol per position, so the voice written last wins.
        const int staff = VoiceKey / 16;
        TCvChord* chord = nullptr;
        for (TCvItem* item : Measure->Items())
            if (item->Kind() == ikChordSymbol && item->GetU16(ChordBlock::Position) == Position &&
                item->GetU8(ChordBlock::VoiceKey) >> 4 == staff) {
                chord = dynamic_cast<TCvChord*>(item);
                if (chord) break;
            }
        if (!chord) {
            chord = dynamic_cast<TCvChord*>(CvEditor::CreateItem(ikChordSymbol, Measure));
            if (!chord) return;
            chord->SetData(Data.data(), Data.size());
            chord->PutU16(ChordBlock::Position, static_cast<uint16_t>(Position));
            if (FScore.GetChordLevel)
                chord->PutI16(ChordBlock::Level, static_cast<int16_t>(FScore.GetChordLevel(&FScore)));
            // Stored with voice 0, for the symbol belongs to the staff: key 0x23 becomes 0x20.
            chord->PutU8(ChordBlock::VoiceKey, static_cast<uint8_t>(staff * 16));
        } else {
            chord->SetData(Data.data(), Data.size());
        }
        // Must follow SetData, since the text is made from the symbol's new data.
        if (FScore.GetChordText) FScore.GetChordText(&FScore, chord->Data().data(), &chord->Records());
    }

private:
    TCvScore& FScore;
    TCvEditFrame& FFrame;
};

} // namespace

// Names the chord around each given note; Measure, VoiceKey and Position serve only when that
// named none. Everything goes through one frame, and layout waits until all symbols are written.
void TCvScore::NameChords(const std::vector<TCvNote*>& Notes, TCvMeasure* Measure, int VoiceKey, int Position)
{
    TCvEditFrame frame(*this, ChordUndoKind, false);
    if (!frame.View()) return;
    bool changed = false;
    TChordWriter writer(*this, frame);
    auto name = [&](TCvMeasure* At, int Key, int Time) {
        TChordNotes notes;
        const int count = CollectChord(At, Key, Time, notes);
        // Counted before doublings are dropped, so a bare octave still gets a symbol, with just
        // the root and the code 0x10.
        if (count < 2) return;
        writer.Write(At, Key, Time, BuildChordData(DistinctPitchClasses(notes, count)));
        changed = true;
    };
    TryFinally(
        [&] {
            // Several notes of one chord are harmless: the later ones find the symbol already made
            // and write the same data again. Notes owned by a TCvVorschlag are passed over.
            for (TCvNote* note : Notes)
                if (!dynamic_cast<TCvVorschlag*>(note->Owner()))
                    name(note->GetMeasure(), note->GetU8(NoteBlock::VoiceKey), note->GetU16(NoteBlock::Position));
            if (!changed) name(Measure, VoiceKey, Position);
        },
        [&] {
            // Without a named chord nothing was altered, so neither layout nor the callbacks run.
            if (!changed) return;
            Recalculate(0);
            InvalidateWindows();
            if (OnChanged) OnChanged(this);
            if (OnRecalculate) OnRecalculate(this);
        });
}
