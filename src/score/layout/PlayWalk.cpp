/*
 * Turns the time slots of a piece's play order into channel messages, one tick per step, and
 * computes tempos both as milliseconds per tick and as whole microseconds per quarter. A run
 * begins with Begin, then PieceTempo, then Chase if it starts midway; after that Enter and Step
 * alternate. Step passes the due slots to Handle, which sends messages to the performer and adds
 * what sounds to the position's FSounding list; Endings counts that list down and sends the
 * releases. The position belongs to the caller, who may move it between steps: Enter notices the
 * move and finds the slot index again.
 */
#include "score/layout/PlayWalk.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Effect.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/MIDIEvent.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/PlayEntry.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <cmath>

namespace {

// Fits in 16 bits because it is also stored in and compared with the uint16_t entries of
// FRawProgram. A raw program is a single byte, so it can't be mistaken for this mark.
constexpr uint32_t NoProgram = 0xFFFF;

// Clamped rather than masked: 130 becomes 127, not 2. A data byte with its top bit set would be
// read as a status byte.
uint8_t DataByte(int Value) { return static_cast<uint8_t>(std::clamp(Value, 0, 127)); }

TCvPart* VoicePart(const TCvVoice* Voice) { return Voice && Voice->Staff() ? Voice->Staff()->Part() : nullptr; }

// A voice is muted with its staff and its part; no voice is never muted.
bool VoiceMuted(const TCvVoice* Voice)
{
    if (!Voice) return false;
    const TCvStaff* staff = Voice->Staff();
    const TCvPart* part = VoicePart(Voice);
    return Voice->Mute() || (staff && staff->Mute()) || (part && part->Mute());
}

// Null when the item has no measure. Callers pass that on to the performer, where no part means
// the MIDI output.
TCvPart* ItemPart(const TCvItem& Item)
{
    const TCvMeasure* m = Item.GetMeasure();
    return m ? m->Part() : nullptr;
}

bool PartMuted(const TCvItem& Item)
{
    const TCvPart* part = ItemPart(Item);
    return part && part->Mute();
}

// An item without a measure counts as lying in measure 0.
int MeasureIndex(const TCvItem& Item)
{
    const TCvMeasure* m = Item.GetMeasure();
    return m ? m->Index : 0;
}

// The voice of the note an effect note belongs to.
TCvVoice* EffectVoice(const TCvItem& Effect)
{
    const TCvItem* owner = Effect.Owner() ? Effect.Owner()->AsItem() : nullptr;
    const auto* note = owner && owner->Kind() == ikNote ? static_cast<const TCvNote*>(owner) : nullptr;
    return note ? note->Voice : nullptr;
}

// Points into the item itself, so the result is valid only as long as the item is and its data is
// not replaced. Null for items other than lyrics and marks.
const std::vector<uint8_t>* TermData(const TCvItem& Item)
{
    if (auto* lyric = dynamic_cast<const TCvLyric*>(&Item)) return &lyric->MidiData;
    if (auto* mark = dynamic_cast<const TCvMark*>(&Item)) return &mark->MidiData;
    return nullptr;
}

// Kinds that count also when the walk has passed their tick.
bool LateKind(uint8_t Kind)
{
    return Kind == ikKeySignature || Kind == ikFermata || Kind == ikPedal || Kind == ikTenuto || Kind == ikMIDIEvent;
}

// Null for a measure out of range as well as for one whose layout is not set, so callers need only
// one test.
const TCvMeasureLayout* LayoutOf(const TCvPiece& Piece, int Measure)
{
    if (Measure < 0 || Measure >= static_cast<int>(Piece.MeasureLayouts.size())) return nullptr;
    return Piece.MeasureLayouts[static_cast<size_t>(Measure)].get();
}

// The smaller of the stated count and the entries present, so an index below it can be used on
// PlayOrder directly.
int EntryCount(const TCvPiece& Piece)
{
    return std::min<int>(Piece.PlayCount, static_cast<int>(Piece.PlayOrder.size()));
}

bool Separate(const TCvPiece& Piece) { return Piece.SeparatedStaves() == 1; }

} // namespace

double TickPeriodFor(double QuartersPerMinute, int TempoScale)
{
    const double tempo = std::max(QuartersPerMinute, 1.0);
    const double scale = std::max(TempoScale, 1);
    // 60000 ms per minute times 100 for the percent scale gives 6000000, and a quarter has 128
    // ticks. Tempo 120 at scale 100: 6000000 / 120 / 128 / 100 = 3.90625 ms; at scale 200 it is
    // half that.
    return std::max(6000000.0 / tempo / 128.0 / scale, MinTickPeriod);
}

double PeriodAfterTerm(double Period, int Value)
{
    // A value above 100 speeds up by shortening the period: 4 ms with 110 gives 4 - 4 * 10 / 100 =
    // 3.6 ms, with 90 it gives 4.4 ms. From 200 on the difference would be zero or negative, and
    // the floor takes over.
    return std::max(Period - Period * (Value - 100) / 100.0, MinTickPeriod);
}

double TempoMarkQuarters(const TCvItem& Mark)
{
    // Capped at 9 so that the exponent 9 - v can't go negative.
    const int v = std::min<int>(Mark.GetU8(MarkBlock::Value), 9);
    const int b = std::max<int>(Mark.GetU16(MarkBlock::Length), 1);
    // Code 2 is the quarter: 2^7 / 128 = 1, so its beats count unchanged. Each code higher halves
    // the note: code 3 with 60 beats gives 64 * 60 / 128 = 30 quarters a minute.
    return std::ldexp(1.0, 9 - v) * b / 128.0;
}

namespace {

constexpr int64_t MicrosecondsPerMinute = 60000000;
constexpr int64_t MaxMicroseconds = 0xFFFFFF; // a tempo event holds 24 bits

// The lower bound of 1 keeps a strong tempo term from leaving zero or a negative time, from which
// later terms could not recover.
int64_t BoundMicroseconds(int64_t Value) { return std::clamp<int64_t>(Value, 1, MaxMicroseconds); }

} // namespace

int64_t QuarterMicroseconds(int QuartersPerMinute)
{
    // Tempo 120 gives 500000. Tempos of 3 and below exceed the 24 bits and are held at the
    // maximum: 60000000 / 3 = 20000000 becomes 16777215.
    return BoundMicroseconds(MicrosecondsPerMinute / std::max(QuartersPerMinute, 1));
}

int64_t MicrosecondsAfterTerm(int64_t Microseconds, int Value)
{
    // Multiplies before dividing so that small percentages are not lost; the product is 64 bits
    // wide. 500000 with 110: 500000 - 10 * 500000 / 100 = 450000.
    return BoundMicroseconds(Microseconds - (Value - 100) * Microseconds / 100);
}

int64_t TempoMarkMicroseconds(const TCvItem& Mark)
{
    // A beat of 2^(9 - v) / 128 quarters: the minute's share of a quarter
    // without first cutting the beats to whole quarters.
    const int v = std::min<int>(Mark.GetU8(MarkBlock::Value), 9);
    const int64_t b = std::max<int>(Mark.GetU16(MarkBlock::Length), 1);
    // Code 3 with 63 beats is 31.5 quarters: 7680000000 / (64 * 63) = 1904761, where 31 whole
    // quarters would give 1935483. The dividend is past 32 bits, hence the 64-bit arithmetic.
    return BoundMicroseconds(MicrosecondsPerMinute * 128 / ((int64_t{1} << (9 - v)) * b));
}

// Keeps references to the score, the position and the performer, so all three must outlive the
// walk. No piece is chosen until Begin; the program tables have one entry for each of the 16
// channels.
TCvPlayWalk::TCvPlayWalk(TCvScore& Score, TCvPlayPosition& At, TCvPerformer& Out, TCvWalkRules Rules)
    : FScore(Score),
      FAt(At),
      FOut(Out),
      FRules(Rules),
      FLastProgram(16, NoProgram),
      FRawProgram(16, NoProgram)
{
}

void TCvPlayWalk::ResetPrograms()
{
    // Both tables are cleared together: a channel left in FRawProgram would go on holding back the
    // programs of its notes.
    std::fill(FLastProgram.begin(), FLastProgram.end(), NoProgram);
    std::fill(FRawProgram.begin(), FRawProgram.end(), NoProgram);
}

bool TCvPlayWalk::Begin()
{
    ResetPrograms();
    FHolding = false;
    FHoldCount = 0;
    // Drops the list without sending note-offs. If something may still sound, Silence has to be
    // called before Begin, while the list still tells which keys are down.
    FAt.FSounding.clear();
    FPiece = FScore.GetPiece(FAt.FPlayPiece);
    FPieceIndex = FAt.FPlayPiece;
    // Needs FPiece, so it comes after the piece is fetched.
    Locate();
    return FPiece != nullptr;
}

void TCvPlayWalk::Locate()
{
    EventIndex = 0;
    FEntered = FAt.FPlayEntry;
    // Carried notes belong to the entry played just before. After a jump they would sound in the
    // wrong place, so finding the position again discards them.
    FOutside.clear();
    // For a position outside the play order the index stays 0. The scan below relies on slots
    // being sorted by Position.
    if (!FPiece || FAt.FPlayEntry < 0 || FAt.FPlayEntry >= EntryCount(*FPiece)) return;
    if (const TCvMeasureLayout* r = LayoutOf(*FPiece, FPiece->PlayOrder[FAt.FPlayEntry].Measure))
        while (EventIndex < static_cast<int>(r->TimeSlots.size()) && r->TimeSlots[EventIndex].Position < FAt.FPlayTick)
            ++EventIndex;
}

// Replays the play order from its first entry up to the start. Call it after Begin, which sets the
// piece, and after PieceTempo: tempo terms change the current tempo step by step, and PieceTempo
// would overwrite their result.
void TCvPlayWalk::Chase()
{
    if (!FPiece) return;
    const int target = FAt.FPlayEntry; // still a measure number
    for (int k = 0; k < EntryCount(*FPiece); ++k) {
        // Entries are walked as played, so a measure repeated before the target is handled each
        // time, and its tempo terms take effect each time.
        const TCvPlayEntry& e = FPiece->PlayOrder[k];
        if (const TCvMeasureLayout* r = LayoutOf(*FPiece, e.Measure))
            for (const TCvTimeSlot& slot : r->TimeSlots)
                if (e.Measure < target || slot.Position <= FAt.FPlayTick) Handle(slot, true);
        if (e.Measure == target) {
            FAt.FPlayEntry = k;
            break;
        }
    }
    // FPlayEntry has turned from a measure number into an entry index, so the slot index found by
    // Begin may belong to another measure.
    Locate();
}

void TCvPlayWalk::PieceTempo()
{
    if (!FPiece) return;
    // TempoScale changes only the tick period. Microseconds keeps the tempo as written, without
    // the scale.
    FAt.FTickPeriod = TickPeriodFor(FPiece->Tempo(), TempoScale);
    Microseconds = QuarterMicroseconds(FPiece->Tempo());
}

void TCvPlayWalk::ChannelSetup()
{
    if (!FPiece) return;
    for (const TCvPart* part : FPiece->Parts()) {
        const uint8_t status = static_cast<uint8_t>(0xB0 | ChannelOf(part->Channel()));
        // Controller 7 is volume and 10 below is pan. 255 means no value is set and sends nothing;
        // other values above 127 go out as 127.
        if (part->Volume() != 255) FOut.Short(status, 7, DataByte(part->Volume()), part);
        if (part->Pan() != 255) FOut.Short(status, 10, DataByte(part->Pan()), part);
        if (!FRules.VoiceChannels) continue;
        for (const TCvStaff* staff : part->Staves())
            for (const TCvVoice* voice : staff->Voices()) {
                // Voices with instrument 255 send nothing of their own. The others follow their
                // part's messages, so on a shared channel the voice's volume and pan are the ones
                // that last.
                if (voice->Instrument() == 255) continue;
                const uint8_t vs = static_cast<uint8_t>(0xB0 | ChannelOf(voice->Channel()));
                if (voice->Volume() != 255) FOut.Short(vs, 7, DataByte(voice->Volume()), part);
                if (voice->Pan() != 255) FOut.Short(vs, 10, DataByte(voice->Pan()), part);
            }
    }
}

const TCvMeasureLayout* TCvPlayWalk::Enter(bool FollowPieces)
{
    if (FAt.FPlayPiece != FPieceIndex) { // moved from outside
        FPiece = FScore.GetPiece(FAt.FPlayPiece);
        FPieceIndex = FAt.FPlayPiece;
        // No valid entry index is -1, so Locate runs below even if the new piece is entered at the
        // same entry number as the old one.
        FEntered = -1;
    }
    if (!FPiece) return nullptr;
    const TCvMeasureLayout* r = nullptr;
    if (FAt.FPlayEntry >= 0 && FAt.FPlayEntry < EntryCount(*FPiece))
        r = LayoutOf(*FPiece, FPiece->PlayOrder[FAt.FPlayEntry].Measure);
    // Reached past the last entry, and also when an entry's measure has no layout; both count as
    // the end of the piece.
    if (!r) {
        if (!FollowPieces || FScore.ViewStyle() == vsPart || Separate(*FPiece)) return nullptr;
        TCvPiece* next = nullptr;
        for (int p = FPiece->IndexInScore() + 1; p < FScore.PieceCount() && !next; ++p) {
            TCvPiece* candidate = FScore.GetPiece(p);
            // Pieces with nothing to play and pieces with separated staves are passed over, not
            // treated as the end.
            if (EntryCount(*candidate) > 0 && !Separate(*candidate)) next = candidate;
        }
        // Nothing has been changed up to here, so a null result leaves the walk in its old piece.
        if (!next || !(r = LayoutOf(*next, next->PlayOrder[0].Measure))) return nullptr;
        FPiece = next;
        FPieceIndex = FAt.FPlayPiece = next->IndexInScore();
        FAt.FPlayEntry = 0;
        // Marks the entry as already located. Locate would clear FOutside, and notes carried over
        // from the last measure of the piece before would be lost.
        FEntered = 0;
        EventIndex = 0;
        PieceTempo();
        FOut.TempoChanged();
    }
    FLayout = r;
    const TCvPlayEntry& entry = FPiece->PlayOrder[FAt.FPlayEntry];
    // Must come before Locate, which searches by this tick. On a normal advance Locate does not
    // run and EventIndex stays 0, so Step still passes the slots before the first tick; that is
    // where LateMarks picks up its kinds.
    if (FAt.FPlayTick < entry.FirstTick) FAt.FPlayTick = entry.FirstTick;
    if (FEntered != FAt.FPlayEntry) Locate();
    return r;
}

// Valid only after Enter has returned a layout, since the index is not checked here.
const TCvPlayEntry& TCvPlayWalk::Entry() const { return FPiece->PlayOrder[FAt.FPlayEntry]; }

// Needs a layout from Enter. After a true result FLayout still belongs to the entry just finished
// and FPlayEntry may lie past the last one, so Enter must be called before the next step.
bool TCvPlayWalk::Step()
{
    const TCvPlayEntry& entry = Entry();
    const auto& slots = FLayout->TimeSlots;
    HandleOutside();
    while (EventIndex < static_cast<int>(slots.size())) {
        const TCvTimeSlot& slot = slots[EventIndex];
        if (slot.Position > FAt.FPlayTick) break;
        // With LateMarks, a key signature at tick 0 of an entry that starts at tick 128 is handled
        // at tick 128, while a note at tick 0 is passed over.
        if (slot.Position == FAt.FPlayTick || (FRules.LateMarks && slot.Item && LateKind(slot.Item->Kind())))
            Handle(slot, false);
        // Moves past handled slots for good, so a tick repeated by a fermata does not strike its
        // notes again.
        ++EventIndex;
    }
    // Has to follow the slots: a note ending on this tick is still listed when its tied
    // continuation arrives, which can then take the key over. It also runs on repeated ticks, so a
    // fermata uses up the remaining lengths too.
    Endings();
    // Advance: a fermata repeats its tick, else the next tick or entry.
    if (FHolding && FHoldCount > 0) {
        --FHoldCount;
        return false;
    }
    FHolding = false;
    // The last tick to play, as ticks start at 0: a length of 512 ends on tick 511. An EndTick of
    // 0 means the entry runs to the end of the measure.
    const int end = (entry.EndTick ? entry.EndTick : FLayout->Length) - 1;
    if (FAt.FPlayTick < end) {
        ++FAt.FPlayTick;
        return false;
    }
    // Notes past the measure's end sound at the start of the next entry.
    std::vector<TCvTimeSlot> carried;
    // In a measure of length 512, a note slot at 520 is carried as position 8 of the next entry.
    // The slots in the layout are left unchanged, since only copies are moved.
    for (const TCvTimeSlot& slot : slots)
        if (slot.Position >= FLayout->Length && slot.Item && slot.Item->Kind() == ikNote) {
            carried.push_back(slot);
            carried.back().Position = slot.Position - FLayout->Length;
        }
    FOutside = std::move(carried);
    FAt.FPlayTick = 0;
    EventIndex = 0;
    // Raised together with FPlayEntry so that Enter sees a normal advance and does not call
    // Locate, which would drop the notes just carried.
    FEntered = ++FAt.FPlayEntry;
    return true;
}

void TCvPlayWalk::HandleOutside()
{
    // Handling a slot may not touch FOutside: take the due ones out first.
    auto due = std::stable_partition(FOutside.begin(), FOutside.end(),
                                     [&](const TCvTimeSlot& s) { return s.Position > FAt.FPlayTick; });
    const std::vector<TCvTimeSlot> now(due, FOutside.end());
    FOutside.erase(due, FOutside.end());
    for (const TCvTimeSlot& slot : now) Handle(slot, false);
}

void TCvPlayWalk::Handle(const TCvTimeSlot& Slot, bool ChaseOnly)
{
    TCvItem* item = Slot.Item;
    if (!item) return;
    // Terms (texts or user symbols) by the kind of their slot.
    if (Slot.SlotKind == tsMidiTerm) {
        if (const std::vector<uint8_t>* data = TermData(*item)) RawData(*data);
        return;
    }
    if (Slot.SlotKind == tsTempoTerm) {
        // For a tempo term Slot.Duration holds the term's value (100 + percent), not a length.
        // Both forms of the tempo are updated before the performer is told.
        FAt.FTickPeriod = PeriodAfterTerm(FAt.FTickPeriod, Slot.Duration);
        Microseconds = MicrosecondsAfterTerm(Microseconds, Slot.Duration);
        FOut.TempoChanged();
        return;
    }
    const uint8_t kind = item->Kind();
    if (kind == ikMIDIEvent) {
        if (auto* event = dynamic_cast<TCvMIDIEvent*>(item)) RawData(event->Data());
        return;
    }
    if (kind == ikPedal) {
        auto* mark = dynamic_cast<TCvMark*>(item);
        // A muted part sends neither the press nor the release. Controller 64 is the sustain
        // pedal: value 1 sends 127 (down), every other value 0 (up).
        if (mark && !(FRules.Mutes && PartMuted(*item)))
            FOut.Short(static_cast<uint8_t>(0xB0 | ChannelOf(mark->Channel)), 64,
                       mark->GetU8(MarkBlock::Value) == 1 ? 127 : 0, ItemPart(*mark));
        return;
    }
    // Whatever is handled above this line is also sent by Chase. Code moved across it changes what
    // a start in mid-piece sends ahead.
    if (ChaseOnly) return;
    switch (kind) {
    case ikTempo:
        // A tempo mark sets the tempo afresh, so the effect of earlier tempo terms ends here.
        FAt.FTickPeriod = TickPeriodFor(TempoMarkQuarters(*item), TempoScale);
        Microseconds = TempoMarkMicroseconds(*item);
        FOut.TempoChanged();
        break;
    case ikNote: {
        auto* note = dynamic_cast<TCvNote*>(item);
        if (!note) break;
        const int head = note->GetU8(NoteBlock::HeadStyle);
        // Skipped notes never reach StartNote, so they don't release a key that is already
        // sounding either.
        if (head == 2 || head == 4 || Slot.Duration == 0 || Muted(note->Voice)) break;
        StartNote(*note, Slot.Duration);
        break;
    }
    case ikPause:
        // Strictly before the rest: a lyric at the rest's own position stays lit.
        if (FRules.Light) ReleaseLyrics(0, *item, Slot.Position, false);
        break;
    case ikEffect:
        // Asks VoiceMuted directly instead of Muted, so a muted voice keeps its effect notes
        // silent even when FRules.Mutes is off.
        if (dynamic_cast<TCvEffect*>(item) && !VoiceMuted(EffectVoice(*item))) StartEffect(*item);
        break;
    case ikLyric:
        FOut.Lyric(*item);
        if (FRules.Light) LightLyric(*item);
        break;
    case ikFermata:
        // Of several fermatas on one tick the longest counts; they don't add up.
        if (!FHolding) {
            FHolding = true;
            FHoldCount = Slot.Duration;
        } else if (Slot.Duration > FHoldCount) {
            FHoldCount = Slot.Duration;
        }
        break;
    case ikTenuto: { // the portamento mark of playback
        auto* mark = dynamic_cast<TCvMark*>(item);
        if (mark && Slot.Duration != 0 && !(FRules.Mutes && (PartMuted(*item) || VoiceMuted(mark->Voice))))
            StartPortamento(*mark, Slot.Duration);
        break;
    }
    case ikKeySignature:
        if (auto* key = dynamic_cast<TCvMark*>(item)) FOut.KeySignature(*key);
        break;
    default: break;
    }
}

bool TCvPlayWalk::Muted(const TCvVoice* Voice) const { return FRules.Mutes && VoiceMuted(Voice); }

// Stored bytes that are no whole message (older scores kept whatever was
// typed) would break a device's running status or a file's track: left out.
void TCvPlayWalk::RawData(const std::vector<uint8_t>& Data)
{
    if (!TCvMIDIEvent::IsCompleteMessage(Data)) return;
    FOut.Long(Data);
    // The low four bits of a program change's status byte are the channel. From here on ProgramFor
    // leaves that channel alone, so notes don't replace the stored choice, until ResetPrograms.
    if (Data.size() > 1 && (Data[0] & 0xF0) == 0xC0) FRawProgram[Data[0] & 0x0F] = Data[1];
}

// Program packs three bytes: bank coarse, bank fine and program, where the top bit of a bank byte
// says that it is to be sent. 0x810005 sends controller 0 with 1, no controller 32, then program
// 5. The bank goes first because a receiver applies it with the next program change.
void TCvPlayWalk::ProgramFor(int Channel, uint32_t Program, const TCvPart* Part)
{
    const uint8_t ch = ChannelOf(Channel);
    if (Program == FLastProgram[ch] || FRawProgram[ch] != NoProgram) return;
    const uint8_t coarse = (Program >> 16) & 0xFF, fine = (Program >> 8) & 0xFF;
    if (coarse & 0x80) FOut.Short(static_cast<uint8_t>(0xB0 | ch), 0, coarse & 0x7F, Part);
    if (fine & 0x80) FOut.Short(static_cast<uint8_t>(0xB0 | ch), 32, fine & 0x7F, Part);
    FOut.Short(static_cast<uint8_t>(0xC0 | ch), Program & 0x7F, 0, Part);
    FLastProgram[ch] = Program;
}

void TCvPlayWalk::StartNote(TCvItem& Item, int Length)
{
    auto& note = static_cast<TCvNote&>(Item);
    const TCvPart* part = VoicePart(note.Voice);
    const uint8_t ch = ChannelOf(note.Channel), key = DataByte(note.MidiPitch);
    // A note that continues a tie sounds on with the key struck before; when
    // that key is not sounding (playback started on it) it is struck itself.
    bool tied = false;
    auto& list = FAt.FSounding;
    // Matches by channel and key, not by item, since that is all a note-off can name. Removing the
    // match keeps at most one listed note for each channel and key.
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->Item->Kind() != ikNote) continue;
        auto& old = static_cast<TCvNote&>(*it->Item);
        if (ChannelOf(old.Channel) != ch || DataByte(old.MidiPitch) != key) continue;
        tied = (note.State() & isTieContinued) != 0;
        // The release goes out before the new strike; sent later, it would cut off the new note.
        if (!tied) FOut.Short(static_cast<uint8_t>(0x80 | ch), key, 0, VoicePart(old.Voice));
        if (FRules.Light) {
            old.SetState(old.State() & ~isPlayLit);
            FOut.LitChanged();
        }
        // The old note's remaining ticks go with it. A tied note is listed below with its own
        // length, and its end releases the key.
        list.erase(it);
        break;
    }
    if (!tied) {
        ProgramFor(ch, note.Program, part);
        FOut.Short(static_cast<uint8_t>(0x90 | ch), key, DataByte(note.GetU8(NoteBlock::Velocity)), part);
    }
    list.push_back({&note, Length});
    if (FRules.Light) {
        note.SetState(note.State() | isPlayLit);
        FOut.LitChanged();
    }
}

// Like StartNote, but without ties or lighting. Only other effect notes are compared, so an
// ordinary note on the same key is not released here.
void TCvPlayWalk::StartEffect(TCvItem& Item)
{
    auto& effect = static_cast<TCvEffect&>(Item);
    const TCvPart* part = VoicePart(EffectVoice(effect));
    const uint8_t ch = ChannelOf(effect.Channel), key = DataByte(effect.MidiPitch);
    auto& list = FAt.FSounding;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->Item->Kind() != ikEffect) continue;
        auto& old = static_cast<TCvEffect&>(*it->Item);
        if (ChannelOf(old.Channel) != ch || DataByte(old.MidiPitch) != key) continue;
        FOut.Short(static_cast<uint8_t>(0x80 | ch), key, 0, VoicePart(EffectVoice(old)));
        list.erase(it);
        break;
    }
    ProgramFor(ch, effect.Program, part);
    FOut.Short(static_cast<uint8_t>(0x90 | ch), key, DataByte(effect.GetU8(EffectBlock::Velocity)), part);
    // The length comes from the effect note itself, not from its slot. With zero or less, Endings
    // of the same step releases it again.
    list.push_back({&effect, effect.GetI16(EffectBlock::Length)});
}

void TCvPlayWalk::StartPortamento(TCvMark& Mark, int Length)
{
    // Controller 65 switches portamento on; Endings switches it off when the length has run out.
    FOut.Short(static_cast<uint8_t>(0xB0 | ChannelOf(Mark.Channel)), 65, 127, ItemPart(Mark));
    FAt.FSounding.push_back({&Mark, Length});
}

void TCvPlayWalk::LightLyric(TCvItem& Lyric)
{
    auto& list = FAt.FSounding;
    const int key = Lyric.GetU8(LyricBlock::VoiceKey), line = Lyric.GetU8(LyricBlock::Line);
    const TCvPart* part = ItemPart(Lyric);
    for (auto it = list.begin(); it != list.end(); ++it) {
        TCvItem* lit = it->Item;
        // One lyric at a time is lit for each part, voice key and line, so the lines of several
        // verses light independently.
        if (lit->Kind() == ikLyric && lit->GetU8(LyricBlock::VoiceKey) == key && lit->GetU8(LyricBlock::Line) == line &&
            ItemPart(*lit) == part) {
            lit->SetState(lit->State() & ~isPlayLit);
            list.erase(it);
            break;
        }
    }
    Lyric.SetState(Lyric.State() | isPlayLit);
    // Remaining is unused for lyrics: Endings does not count them down.
    list.push_back({&Lyric, 0});
    FOut.LitChanged();
}

// Unlights and takes off the lit lyrics from list index From on that have the
// voice key of By, belong to its part and lie before Position of By's measure
// (or at it, when AtToo).
void TCvPlayWalk::ReleaseLyrics(size_t From, const TCvItem& By, int Position, bool AtToo)
{
    // Notes and rests keep the voice key in different blocks, so By must be one of these two
    // kinds.
    const int key = By.Kind() == ikNote ? By.GetU8(NoteBlock::VoiceKey) : By.GetU8(PauseBlock::VoiceKey);
    const TCvPart* part = ItemPart(By);
    const int measure = MeasureIndex(By);
    auto& list = FAt.FSounding;
    for (size_t i = From; i < list.size();) {
        TCvItem* lyric = list[i].Item;
        if (lyric->Kind() == ikLyric && lyric->GetU8(LyricBlock::VoiceKey) == key && ItemPart(*lyric) == part) {
            const int m = MeasureIndex(*lyric);
            const int at = lyric->GetU16(LyricBlock::Position);
            if (m < measure || (m == measure && (at < Position || (AtToo && at == Position)))) {
                lyric->SetState(lyric->State() & ~isPlayLit);
                FOut.LitChanged();
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                // After the erase the next element stands at i, so the index must not move on.
                continue;
            }
        }
        ++i;
    }
}

void TCvPlayWalk::Endings()
{
    auto& list = FAt.FSounding;
    // Runs backwards so that erasing an element does not shift those still to be visited.
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<int>(list.size())) continue;
        TCvItem* item = list[i].Item;
        // Refers into the list and must not be used after an erase. The item is not owned by the
        // list and stays usable.
        int32_t& remaining = list[i].Remaining;
        switch (item->Kind()) {
        case ikNote: {
            auto& note = static_cast<TCvNote&>(*item);
            // A note started with length 2 at tick t is counted to 1 in that same step and to 0 at
            // t + 1, and is released at t + 2. Muting its voice meanwhile releases it at once.
            if (remaining > 0 && !Muted(note.Voice)) {
                --remaining;
                break;
            }
            FOut.Short(static_cast<uint8_t>(0x80 | ChannelOf(note.Channel)), DataByte(note.MidiPitch), 0,
                       VoicePart(note.Voice));
            list.erase(list.begin() + i);
            if (FRules.Light) {
                note.SetState(note.State() & ~isPlayLit);
                FOut.LitChanged();
                // Searches from i on only: those elements have been visited already, and the ones
                // below keep their index. A lyric at the note's own position goes out with it.
                ReleaseLyrics(static_cast<size_t>(i), note, note.GetU16(NoteBlock::Position), true);
            }
            break;
        }
        case ikEffect: {
            auto& effect = static_cast<TCvEffect&>(*item);
            const TCvVoice* voice = EffectVoice(effect);
            if (remaining > 0 && !Muted(voice)) {
                --remaining;
                break;
            }
            FOut.Short(static_cast<uint8_t>(0x80 | ChannelOf(effect.Channel)), DataByte(effect.MidiPitch), 0,
                       VoicePart(voice));
            list.erase(list.begin() + i);
            break;
        }
        case ikTenuto: { // the portamento mark of playback
            auto& mark = static_cast<TCvMark&>(*item);
            // Muting either the voice or the part switches portamento off early, the same test
            // that keeps a mark from starting.
            if (remaining > 0 && !(FRules.Mutes && (VoiceMuted(mark.Voice) || PartMuted(mark)))) {
                --remaining;
                break;
            }
            FOut.Short(static_cast<uint8_t>(0xB0 | ChannelOf(mark.Channel)), 65, 0, ItemPart(mark));
            list.erase(list.begin() + i);
            break;
        }
        default: // lit lyrics stay until a note, rest or lyric lets them go
            break;
        }
    }
}

// Sends the releases whatever is muted and however many ticks remain. It works from the list
// alone, so it must run before anything clears it.
void TCvPlayWalk::Silence()
{
    auto& list = FAt.FSounding;
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        TCvItem* item = list[i].Item;
        if (item->Kind() == ikNote) {
            auto& note = static_cast<TCvNote&>(*item);
            FOut.Short(static_cast<uint8_t>(0x80 | ChannelOf(note.Channel)), DataByte(note.MidiPitch), 0,
                       VoicePart(note.Voice));
            if (FRules.Light) {
                note.SetState(note.State() & ~isPlayLit);
                FOut.LitChanged();
            }
        } else if (item->Kind() == ikEffect) {
            auto& effect = static_cast<TCvEffect&>(*item);
            FOut.Short(static_cast<uint8_t>(0x80 | ChannelOf(effect.Channel)), DataByte(effect.MidiPitch), 0,
                       VoicePart(EffectVoice(effect)));
        } else if (item->Kind() == ikLyric) {
            item->SetState(item->State() & ~isPlayLit);
            FOut.LitChanged();
        }
    }
    list.clear();
}
