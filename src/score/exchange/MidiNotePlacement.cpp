#include "score/exchange/MidiImport.h"

#include "score/model/items/ItemFactory.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/RhythmItems.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"

#include <algorithm>
#include <climits>

using namespace CvMidiImport;

namespace {

enum : uint8_t { acFlat = 0, acSharp = 2, acNatural = 4, acNaturalFlat = 5, acNaturalSharp = 6 };
// Alteration bytes: semitones in bits 0-5, bit 6 downwards, bit 7 cancels an alteration in force.
enum : uint8_t {
    alNone = 0,
    alSharp = 0x01,
    alFlat = 0x41,
    alNaturalSharp = 0x81,
    alNaturalFlat = 0xC1,
    alNatural = 0x80
};
constexpr uint8_t BlackKeyMark = 52;
constexpr uint8_t RespelledFlat = 1; // spelling of the later pieces of a note written as a flat
constexpr int MaxVoices = 4;
constexpr int StemDownAbove = 40;
// Tie flags: a tie, bit 0 curved below the heads.
constexpr uint8_t TieAbove = lfTie, TieBelow = lfTie | 0x01;
constexpr int SharpOrder[7] = {3, 0, 4, 1, 5, 2, 6}; // F C G D A E B
constexpr int FlatOrder[7] = {6, 2, 5, 1, 4, 0, 3};  // B E A D G C F
constexpr uint16_t OwnTableKey = 20;

int Step(const TCvItem& Note) { return Note.GetU8(NoteBlock::Pitch) & 0x0F; }

// Semitones of an alteration byte.
int Semitones(uint8_t Alteration)
{
    const int amount = Alteration & 0x3F;
    return Alteration & 0x40 ? -amount : amount;
}

// The alteration of each step C..B that a key signature puts in force.
void KeyTable(const TCvItem* Key, int Table[7])
{
    std::fill(Table, Table + 7, 0);
    if (!Key) return;
    const int value = Key->GetU8(MarkBlock::Value);
    if (value >= 1 && value <= 7)
        for (int i = 0; i < value; ++i) Table[SharpOrder[i]] = 1;
    else if (value >= 11 && value <= 17)
        for (int i = 0; i < value - 10; ++i) Table[FlatOrder[i]] = -1;
    else if (value == OwnTableKey)
        if (const auto* mark = dynamic_cast<const TCvMark*>(Key))
            for (uint16_t word : mark->Table()) {
                const int step = (word >> 8) & 0x0F;
                static const int Codes[6] = {0, -1, -2, 1, 2, 0};
                const int code = word & 0xFF;
                if (step < 7 && code >= 1 && code <= 5) Table[step] = Codes[code];
            }
}

// The accidental that makes a note sound Wanted semitones where InForce holds
// for its step; -1 when it needs none.
int NeededAccidental(int Wanted, int InForce)
{
    if (Wanted == InForce) return -1;
    if (Wanted < 0) return InForce == 0 ? acFlat : acNaturalFlat;
    if (Wanted > 0) return InForce == 0 ? acSharp : acNaturalSharp;
    return acNatural;
}

// Semitones of the accidentals placing writes.
int AccidentalSemitones(int Code)
{
    switch (Code) {
    case acFlat:
    case acNaturalFlat: return -1;
    case acSharp:
    case acNaturalSharp: return 1;
    default: return 0;
    }
}

int DotsOf(const TCvNote& Note)
{
    for (const TCvItem* item : Note.Items())
        if (item->Kind() == ikDots) return item->GetU16(MarkBlock::Length) + 1;
    return 0;
}

bool StemDown(const TCvItem& Note) { return (Note.GetU8(NoteBlock::Flags) & nfStemDown) != 0; }

const TCvItem* Attached(const TCvNote& Note, uint8_t Kind)
{
    for (const TCvItem* item : Note.Items())
        if (item->Kind() == Kind) return item;
    return nullptr;
}

void AttachTie(TCvNote& Note, uint8_t Flags, int Length)
{
    TCvItem* tie = CvEditor::CreateItem(ikSlur, &Note);
    tie->PutU16(LigaBlock::Extent, static_cast<uint16_t>(Length));
    tie->PutU8(LigaBlock::Flags, Flags);
}

} // namespace

void TCvMidiImport::PlaceNote(TCvImportEvent& Event, int Index)
{
    const TCvItem& carried = *Event.Item;
    TCvMeasure* measure = NeedMeasure(Index);
    if (!measure) return;
    const int staffCount = FPart->StaffCount();
    measure->StaffVoices.resize(static_cast<size_t>(staffCount));
    int position = carried.GetU16(NoteBlock::Position);
    int remaining = carried.GetU16(NoteBlock::Length);
    FNoteLength = remaining;
    const int offset = std::clamp<int>(Event.Time - position, INT16_MIN, INT16_MAX);
    const int extra = Event.Length - remaining;
    const bool continues = Event.ReadFlags == Continues;
    Event.ReadFlags = 0;
    const int staff = Event.Staff >= 0                                    ? std::min<int>(Event.Staff, staffCount - 1)
        : staffCount > 1 && CvRhythm::Diatonic(carried) < LowerStaffBelow ? 1
                                                                          : 0;
    FVoice = -1;
    FSpelling = static_cast<TCvNote&>(*Event.Item).SoundingAlteration;

    int index = Index;
    int length = FSignatures.Length(index);
    TCvNote* first = nullptr;
    TCvNote* last = nullptr;
    int placed = 0; // the time the pieces take
    if (const auto* tuplet = dynamic_cast<const TCvMark*>(TCvMeasure::FindTuplet(FTuplets, staff * 16, position))) {
        // One piece in the slot that holds the position.
        const std::vector<uint16_t>& slots = tuplet->Table();
        int start = tuplet->GetU16(MarkBlock::Position);
        size_t k = 0;
        while (k + 1 < slots.size() && position >= start + slots[k]) start += slots[k++];
        const int duration = slots.empty() ? tuplet->GetU16(MarkBlock::Length) : slots[k];
        last = PlacePiece(Event, nullptr, index, start, tuplet->GetU16(MarkBlock::Length), duration, 0, staff, offset);
        if (!last) return;
        placed = last->GetU16(NoteBlock::Duration);
    } else {
        while (remaining > 0) {
            int v = WholeNote;
            if (position < length)
                while (v > remaining || position + v > length) v /= 2;
            int dots = 0;
            if (position + v + v / 2 + v / 4 < length && std::abs(v / 2 + v / 4 - extra) < 4)
                dots = 2;
            else if (position + v + v / 2 < length && std::abs(v / 2 - extra) < 4)
                dots = 1;
            const int duration = v + (dots >= 1 ? v / 2 : 0) + (dots == 2 ? v / 4 : 0);
            TCvNote* piece = PlacePiece(Event, first, index, position, v, duration, dots, staff, offset);
            if (!piece) return; // the same key stands there already
            if (!first) first = piece;
            last = piece;
            const int step = DotsOf(*piece) ? piece->GetU16(NoteBlock::Duration) : piece->GetU16(NoteBlock::Length);
            if (remaining - step > 0) AttachTie(*piece, StemDown(*piece) ? TieAbove : TieBelow, step);
            placed += step;
            if (position + step < length)
                position += step;
            else if (remaining - step > 0) {
                // The next piece goes into the next measure; a note that ends at
                // the bar line makes none, so that the score ends with the music.
                measure = NeedMeasure(++index);
                if (!measure) {
                    if (remaining > step) ++FNotesCut;
                    break;
                }
                measure->StaffVoices.resize(static_cast<size_t>(staffCount));
                position = 0;
                length = FSignatures.Length(index);
            }
            remaining -= step;
        }
    }

    if (!last) return; // a note without length places no piece

    // The last piece sounds on for what the pieces leave of the note as played
    // (less when a dot or a chord made them longer).
    const int duration = last->GetU16(NoteBlock::Duration);
    const int beyond = Event.Length - placed;
    if (beyond != 0 && duration + beyond > 0)
        last->PutU16(NoteBlock::PlayLength, static_cast<uint16_t>(std::min(duration + beyond, 0xFFFF)));
    if (continues) {
        AttachTie(*last, StemDown(*last) ? TieBelow : TieAbove, duration);
        const TCvMeasure* home = last->GetMeasure();
        const int homeLength = FSignatures.Length(home ? home->Index : index);
        const int at = last->GetU16(NoteBlock::Position) + last->GetI16(NoteBlock::PlayOffset);
        const int played = last->GetU16(NoteBlock::PlayLength) ? last->GetU16(NoteBlock::PlayLength) : duration;
        if (at + played > homeLength && homeLength - at > 0)
            last->PutU16(NoteBlock::PlayLength, static_cast<uint16_t>(homeLength - at));
    }
}

TCvMidiImport::TPlacedNotes& TCvMidiImport::Placed(int Index)
{
    if (static_cast<int>(FPlaced.size()) <= Index) FPlaced.resize(static_cast<size_t>(Index) + 1);
    return FPlaced[static_cast<size_t>(Index)];
}

bool TCvMidiImport::VoiceTaken(int Index, int VoiceKey, int Position, int Duration, bool Chords) const
{
    if (Index >= static_cast<int>(FPlaced.size())) return false;
    const auto& ends = FPlaced[static_cast<size_t>(Index)].Ends;
    const auto voice = ends.find(VoiceKey);
    if (voice == ends.end()) return false;
    for (const auto& [start, end] : voice->second) {
        if (start >= Position + Duration) break;
        if (end > Position && !(Chords && start == Position)) return true;
    }
    return false;
}

int TCvMidiImport::OtherVoice(int Index, int Staff, int Position, int Duration)
{
    TCvStaff* staff = FPart->GetStaff(Staff);
    if (!staff) return -1;
    for (int v = 0; v < staff->VoiceCount(); ++v)
        if (v != FVoice && !VoiceTaken(Index, Staff * 16 + v, Position, Duration, false)) return v;
    if (staff->VoiceCount() >= MaxVoices) return -1;
    staff->AddVoice();
    return staff->VoiceCount() - 1;
}

int TCvMidiImport::ChooseVoice(int Index, int Staff, int Position, int Duration)
{
    TCvStaff* staff = FPart->GetStaff(Staff);
    if (!staff) return 0;
    // A note that starts with this one makes a chord with it and leaves the voice free.
    for (int v = 0; v < staff->VoiceCount(); ++v)
        if (!VoiceTaken(Index, Staff * 16 + v, Position, Duration, true)) return v;
    if (staff->VoiceCount() < MaxVoices) {
        staff->AddVoice();
        return staff->VoiceCount() - 1;
    }
    return 0;
}

TCvNote* TCvMidiImport::PlacePiece(TCvImportEvent& Event, TCvNote* First, int Index, int Position, int Display,
                                   int Duration, int Dots, int Staff, int Offset)
{
    TCvMeasure& measure = *FPart->GetMeasure(Index);
    const TCvItem& source = First ? static_cast<const TCvItem&>(*First) : *Event.Item;
    int table[7];
    KeyTable(FKeyInForce, table);

    // The stem is decided while the note still counts as voice 0.
    const TCvStaff* staff = FPart->GetStaff(Staff);
    bool down = staff && staff->VoiceCount() > 1 ? FVoice > 0 : CvRhythm::Diatonic(source) > StemDownAbove;
    if (FVoice < 0) FVoice = ChooseVoice(Index, Staff, Position, Duration);
    int voiceKey = Staff * 16 + FVoice;

    // Where the piece goes in the list (before the first note at a later
    // position or voice key), and the alterations in force before it: those
    // of the last notes of the staff at earlier positions.
    TPlacedNotes& placed = Placed(Index);
    int at = measure.ItemCount();
    auto findPlace = [&] {
        KeyTable(FKeyInForce, table);
        for (auto it = placed.Steps.lower_bound({Staff, INT_MIN});
             it != placed.Steps.end() && it->first.first == Staff && it->first.second < Position; ++it)
            for (int s = 0; s < 7; ++s)
                if (it->second[s].VoiceKey >= 0) table[s] = Semitones(it->second[s].Alteration);
        const auto next = placed.Firsts.lower_bound({Position, voiceKey});
        const std::vector<TCvItem*>& items = measure.Items();
        at = next == placed.Firsts.end()
            ? measure.ItemCount()
            : static_cast<int>(std::find(items.begin(), items.end(), next->second) - items.begin());
    };
    findPlace();
    TCvNote* chordNote = nullptr;
    if (at < measure.ItemCount()) {
        auto* there = static_cast<TCvNote*>(measure.GetItem(at));
        const auto sameKey = [&](const TCvNote* note) {
            const auto key = FPlacedKeys.find(note);
            return key != FPlacedKeys.end() && key->second == Event.Key;
        };
        if (there->GetU16(NoteBlock::Position) == Position && there->GetU8(NoteBlock::VoiceKey) == voiceKey &&
            sameKey(there)) {
            // The same key stands there already: a note that lasts no longer
            // than it is covered by it; a longer one (on its first piece)
            // takes another voice, so that it is not lost.
            const bool longer =
                !First && FNoteLength > there->GetU16(NoteBlock::Duration) && Attached(*there, ikSlur) == nullptr;
            const int other = longer ? OtherVoice(Index, Staff, Position, FNoteLength) : -1;
            if (other < 0) return nullptr;
            FVoice = other;
            voiceKey = Staff * 16 + FVoice;
            findPlace();
            there = at < measure.ItemCount() ? static_cast<TCvNote*>(measure.GetItem(at)) : nullptr;
        }
        if (there && there->GetU16(NoteBlock::Position) == Position && there->GetU8(NoteBlock::VoiceKey) == voiceKey) {
            if (sameKey(there)) return nullptr;
            chordNote = there;
            chordNote->PutU8(NoteBlock::Flags, chordNote->GetU8(NoteBlock::Flags) | nfChord);
            down = StemDown(*chordNote);
            Display = chordNote->GetU16(NoteBlock::Length);
            Duration = chordNote->GetU16(NoteBlock::Duration);
            // A chord's heads share their dots.
            Dots = DotsOf(*chordNote);
        }
    }

    auto* piece = static_cast<TCvNote*>(measure.NewUnlistedItem(ikNote));
    if (First)
        piece->PutU8(NoteBlock::Pitch, First->GetU8(NoteBlock::Pitch));
    else {
        piece->Assign(*Event.Item);
        piece->SoundingAlteration = static_cast<const TCvNote&>(*Event.Item).SoundingAlteration;
    }
    FPlacedKeys[piece] = Event.Key;

    // Black keys D sharp and A sharp are written as E flat and B flat, and so
    // is a black key whose flat the key holds (A flat in E flat major); a note
    // without an accidental keeps the alteration in force, so that later notes
    // of the measure see it.
    int step = Step(*piece);
    int accidental = -1;
    uint8_t alteration = alNone;
    int keyTable[7];
    KeyTable(FKeyInForce, keyTable);
    if (FSpelling == BlackKeyMark && (step == 1 || step == 5 || (!First && step < 6 && keyTable[step + 1] == -1))) {
        ++step;
        piece->PutU8(NoteBlock::Pitch, static_cast<uint8_t>((piece->GetU8(NoteBlock::Pitch) & 0xF0) | step));
        FSpelling = RespelledFlat;
    }
    const int inForce = table[step];
    if (FSpelling == RespelledFlat) {
        if (inForce == 0) {
            accidental = acFlat;
            alteration = alFlat;
        } else if (inForce != -1) {
            accidental = acNaturalFlat;
            alteration = alNaturalFlat;
        } else
            alteration = alFlat;
    } else if (FSpelling == BlackKeyMark) {
        if (inForce == 0) {
            accidental = acSharp;
            alteration = alSharp;
        } else if (inForce != 1) {
            accidental = acNaturalSharp;
            alteration = alNaturalSharp;
        } else
            alteration = alSharp;
    } else if (inForce != 0) {
        accidental = acNatural;
        alteration = alNatural;
    }
    piece->SoundingAlteration = alteration;
    if (accidental >= 0)
        CvEditor::CreateItem(ikAccidental, piece)->PutU8(MarkBlock::Value, static_cast<uint8_t>(accidental));

    piece->PutU16(NoteBlock::Position, static_cast<uint16_t>(Position));
    piece->PutI16(NoteBlock::PlayOffset, static_cast<int16_t>(Offset));
    piece->PutU8(NoteBlock::VoiceKey, static_cast<uint8_t>(voiceKey));
    piece->PutU16(NoteBlock::Length, static_cast<uint16_t>(Display));
    piece->PutU16(NoteBlock::Duration, static_cast<uint16_t>(Duration));
    piece->PutU8(
        NoteBlock::Flags,
        static_cast<uint8_t>(piece->GetU8(NoteBlock::Flags) | (down ? nfStemDown : 0) | (chordNote ? nfChord : 0)));
    piece->PutU8(NoteBlock::Velocity, Event.Velocity);
    const int beams = Display == 32 ? 1 : Display == 16 ? 2 : Display == 8 ? 3 : Display == 4 ? 4 : 0;
    piece->PutU8(NoteBlock::Beam, static_cast<uint8_t>((piece->GetU8(NoteBlock::Beam) & 0x8F) | beams << 4));
    measure.InsertItem(at, piece);
    const int start = piece->GetU16(NoteBlock::Position);
    int& end = placed.Ends[voiceKey][start];
    end = std::max(end, start + piece->GetU16(NoteBlock::Duration));
    placed.Firsts[{start, voiceKey}] = piece;
    // A later voice key comes later in the list; the same one comes before the notes there.
    if (step < 7) {
        TPlacedNotes::TStep& last = placed.Steps[{Staff, start}][static_cast<size_t>(step)];
        if (voiceKey > last.VoiceKey) last = {voiceKey, alteration};
    }
    if (Dots > 0) CvEditor::CreateItem(ikDots, piece)->PutU16(MarkBlock::Length, static_cast<uint16_t>(Dots - 1));
    // Chords are put in pitch order once the part's notes are placed.
    if (chordNote) FChords.insert({Index, voiceKey, Position});
    return piece;
}

void TCvMidiImport::SpellMeasure(TCvMeasure& Measure, const TCvItem* Key, const TCvMeasure* Previous)
{
    // The layout alters a step for the notes after it in list order, on each
    // staff: a note placed before one that comes earlier in the list was
    // spelled without it, so each note is checked against what it follows.
    int keyTable[7];
    KeyTable(Key, keyTable);
    std::map<int, std::array<int, 7>> staves; // the alteration in force per step
    // A note at the measure's start without an accidental of its own takes
    // the pitch of a tie that ends there in its voice on its step and octave.
    std::map<std::pair<int, int>, int> ties; // voice key and pitch: the tied note's alteration
    if (Previous)
        for (const TCvItem* item : Previous->Items())
            if (item->Kind() == ikNote)
                for (const TCvItem* attached : static_cast<const TCvNote*>(item)->Items())
                    if (attached->Kind() == ikSlur && (attached->GetU8(LigaBlock::Flags) & lfTie))
                        ties[{item->GetU8(NoteBlock::VoiceKey), item->GetU8(NoteBlock::Pitch)}] =
                            Semitones(static_cast<const TCvNote*>(item)->SoundingAlteration);
    for (TCvItem* item : Measure.Items()) {
        if (item->Kind() != ikNote) continue;
        auto& note = static_cast<TCvNote&>(*item);
        const int step = Step(note);
        if (step >= 7) continue;
        const auto [staff, fresh] = staves.try_emplace(note.GetU8(NoteBlock::VoiceKey) / 16);
        if (fresh) std::copy(keyTable, keyTable + 7, staff->second.begin());
        int& inForce = staff->second[static_cast<size_t>(step)];
        const int wanted = Semitones(note.SoundingAlteration);
        TCvItem* accidental = nullptr;
        for (TCvItem* attached : note.Items())
            if (attached->Kind() == ikAccidental) accidental = attached;
        const auto tie = note.GetU16(NoteBlock::Position) == 0
            ? ties.find({note.GetU8(NoteBlock::VoiceKey), note.GetU8(NoteBlock::Pitch)})
            : ties.end();
        const bool tiedOther = tie != ties.end() && tie->second != wanted;
        const int sounds = accidental ? AccidentalSemitones(accidental->GetU8(MarkBlock::Value))
            : tiedOther               ? tie->second
                                      : inForce;
        if (sounds != wanted) {
            int code = NeededAccidental(wanted, inForce);
            if (code < 0 && tiedOther) code = wanted < 0 ? acFlat : wanted > 0 ? acSharp : acNatural;
            if (code < 0)
                delete accidental;
            else {
                if (!accidental) accidental = CvEditor::CreateItem(ikAccidental, &note);
                accidental->PutU8(MarkBlock::Value, static_cast<uint8_t>(code));
            }
        }
        inForce = wanted;
    }
}
