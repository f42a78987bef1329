// TCvScore::WriteMidiFile: the score performed as the player performs it, into
// a Standard MIDI File of format 1.

#include "platform/Text.h"
#include "score/model/items/Effect.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/MIDIEvent.h"
#include "score/model/items/Note.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr uint16_t FileDivision = 384;  // file ticks per quarter note
constexpr int64_t FileTicksPerTick = 3; // score ticks run 128 to the quarter
constexpr int ChannelCount = 16;
constexpr uint32_t NoProgram = 0xFFFF;
constexpr uint16_t CommonTime = 0x0404;
constexpr int64_t MicrosecondsPerMinute = 60000000;
constexpr int64_t MaxTempo = 0xFFFFFF; // a tempo event holds 24 bits

enum : uint8_t {
    meText = 0x01,
    meRights = 0x02,
    meEndOfTrack = 0x2F,
    meTempo = 0x51,
    meTimeSignature = 0x58,
    meKeySignature = 0x59,
};

enum : uint8_t {
    stNoteOff = 0x80,
    stNoteOn = 0x90,
    stController = 0xB0,
    stProgram = 0xC0,
    stSysEx = 0xF0,
    stEscape = 0xF7,
    stMeta = 0xFF,
};

enum : uint8_t { ccBankCoarse = 0, ccVolume = 7, ccPan = 10, ccBankFine = 32, ccPedal = 64, ccPortamento = 65 };

// Runtime flags: bit 7 of a note's layout byte marks a tie carried over a bar
// line, bit 7 of its state a tie within the measure.
constexpr uint8_t TieContinued = 0x80;
// Lyric flag byte: bit 0 hyphen before the syllable, bit 1 start of a line.
enum : uint8_t { lfHyphen = 0x01, lfLineStart = 0x02 };
constexpr size_t LyricFlagsAt = 3;
constexpr size_t KeyModeAt = 6;
constexpr int MaxFlats = 7;

uint8_t ChannelOf(int Channel) { return static_cast<uint8_t>(Channel >= 0 && Channel < ChannelCount ? Channel : 0); }
uint8_t DataByte(int Value) { return static_cast<uint8_t>(std::clamp(Value, 0, 127)); }
int64_t ClampTempo(int64_t Tempo) { return std::clamp<int64_t>(Tempo, 1, MaxTempo); }

bool ContinuesTie(const TCvNote& Note)
{
    return (Note.LayoutByte & TieContinued) != 0 || (Note.State() & TieContinued) != 0;
}

// Kinds written also when the walk has passed their tick.
bool WrittenLate(uint8_t Kind)
{
    return Kind == ikKeySignature || Kind == ikFermata || Kind == ikPedal || Kind == ikTenuto || Kind == ikMIDIEvent;
}

void PutQuantity(std::vector<uint8_t>& Out, uint64_t Value)
{
    uint8_t groups[10];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(Value & 0x7F);
        Value >>= 7;
    } while (Value);
    while (n > 1) Out.push_back(static_cast<uint8_t>(0x80 | groups[--n]));
    Out.push_back(groups[0]);
}

void PutBigEndian(std::vector<uint8_t>& Out, uint32_t Value, int Bytes)
{
    for (int i = Bytes - 1; i >= 0; --i) Out.push_back(static_cast<uint8_t>(Value >> (8 * i)));
}

// One track's events, each behind its delta from the event before.
struct TTrackBuffer {
    std::vector<uint8_t> Bytes;
    int64_t LastTime = 0;

    void Event(int64_t Time, std::initializer_list<uint8_t> Data)
    {
        Delta(Time);
        Bytes.insert(Bytes.end(), Data);
    }
    void Event(int64_t Time, const std::vector<uint8_t>& Data)
    {
        Delta(Time);
        Bytes.insert(Bytes.end(), Data.begin(), Data.end());
    }
    // A message with a length: the lead byte(s), the length, the data.
    void Sized(int64_t Time, std::initializer_list<uint8_t> Lead, const uint8_t* Data, size_t Size)
    {
        Delta(Time);
        Bytes.insert(Bytes.end(), Lead);
        PutQuantity(Bytes, Size);
        Bytes.insert(Bytes.end(), Data, Data + Size);
    }

private:
    void Delta(int64_t Time)
    {
        PutQuantity(Bytes, static_cast<uint64_t>(std::max<int64_t>(Time - LastTime, 0)));
        LastTime = std::max(Time, LastTime);
    }
};

// An item whose end is still to be written.
struct TPending {
    uint8_t Kind = 0;
    uint8_t Channel = 0;
    uint8_t Key = 0;
    int64_t Remaining = 0;
};

class TMidiFileWriter {
public:
    explicit TMidiFileWriter(TCvScore& Score) : FScore(Score) {}

    void Write(TStream& Stream)
    {
        Text(meText, FScore.Composer);
        Text(meRights, FScore.Rights);
        for (const std::string& line : FScore.Description) Text(meText, line);
        for (int p = 0; p < FScore.PieceCount(); ++p)
            if (TCvPiece* piece = FScore.GetPiece(p)) Piece(*piece);
        Output(Stream);
    }

private:
    TCvScore& FScore;
    TTrackBuffer FConductor;
    std::array<TTrackBuffer, ChannelCount> FChannels;
    int64_t FCount = 0; // tick iterations from the start of the file
    bool FLyricWritten = false;

    // State of the piece being written.
    std::array<uint32_t, ChannelCount> FLastProgram{};
    std::array<uint32_t, ChannelCount> FRawProgram{};
    std::vector<TPending> FPending;
    uint16_t FSignature = 0;
    int64_t FTempo = 0;
    bool FHolding = false; // a fermata holds the tick
    int FHold = 0;
    int64_t FTime = 0; // file time of the iteration

    TTrackBuffer& Channel(int Ch) { return FChannels[ChannelOf(Ch)]; }

    void Text(uint8_t Type, const std::string& Ansi, int64_t Time = 0)
    {
        FConductor.Sized(Time, {stMeta, Type}, reinterpret_cast<const uint8_t*>(Ansi.data()), Ansi.size());
    }

    void TimeSignature(uint16_t Word)
    {
        const int denominator = Word & 0xFF;
        uint8_t power = 0;
        while (power < 7 && (2 << power) <= denominator) ++power;
        FConductor.Event(FTime, {stMeta, meTimeSignature, 4, static_cast<uint8_t>(Word >> 8), power, 0x60, 0x08});
    }

    void Tempo()
    {
        const auto t = static_cast<uint32_t>(FTempo);
        FConductor.Event(
            FTime,
            {stMeta, meTempo, 3, static_cast<uint8_t>(t >> 16), static_cast<uint8_t>(t >> 8), static_cast<uint8_t>(t)});
    }

    void Controller(int Ch, uint8_t Number, int Value)
    {
        Channel(Ch).Event(FTime, {static_cast<uint8_t>(stController | ChannelOf(Ch)), Number, DataByte(Value)});
    }

    void NoteOff(const TPending& P)
    {
        Channel(P.Channel).Event(FTime, {static_cast<uint8_t>(stNoteOff | P.Channel), P.Key, 0});
    }

    // Bank selects and program change before a note whose program word is
    // not the channel's last, unless raw data has chosen the program.
    void Program(int Ch, uint32_t Word)
    {
        const uint8_t ch = ChannelOf(Ch);
        if (Word == FLastProgram[ch] || FRawProgram[ch] != NoProgram) return;
        const uint8_t coarse = static_cast<uint8_t>(Word >> 16), fine = static_cast<uint8_t>(Word >> 8);
        if (coarse & 0x80) Controller(ch, ccBankCoarse, coarse & 0x7F);
        if (fine & 0x80) Controller(ch, ccBankFine, fine & 0x7F);
        Channel(ch).Event(FTime, {static_cast<uint8_t>(stProgram | ch), static_cast<uint8_t>(Word & 0x7F)});
        FLastProgram[ch] = Word;
    }

    // Stored MIDI bytes: a channel message goes to its channel's track as it
    // stands; a system exclusive message takes its length after $F0, a meta
    // event stays as stored, and any other bytes go out as an escape ($F7,
    // length, bytes) so that the track stays readable.
    void RawData(const std::vector<uint8_t>& Data)
    {
        if (Data.empty()) return;
        const uint8_t first = Data[0];
        if (first >= stNoteOff && first < stSysEx) {
            Channel(first & 0x0F).Event(FTime, Data);
            if (Data.size() > 1 && (first & 0xF0) == stProgram) FRawProgram[first & 0x0F] = Data[1];
        } else if (first == stSysEx) {
            FConductor.Sized(FTime, {stSysEx}, Data.data() + 1, Data.size() - 1);
        } else if (first == stMeta) {
            FConductor.Event(FTime, Data);
        } else {
            FConductor.Sized(FTime, {stEscape}, Data.data(), Data.size());
        }
    }

    static TCvMeasureLayout* Layout(const TCvPiece& Piece, int Index)
    {
        if (Index < 0 || Index >= static_cast<int>(Piece.MeasureLayouts.size())) return nullptr;
        return Piece.MeasureLayouts[static_cast<size_t>(Index)].get();
    }

    void Piece(TCvPiece& P)
    {
        FTime = FCount * FileTicksPerTick;
        const TCvMeasureLayout* first = Layout(P, 0);
        FSignature = first ? first->TimeSignature : CommonTime;
        TimeSignature(FSignature);
        FTempo = ClampTempo(MicrosecondsPerMinute / std::max<int>(P.Tempo(), 1));
        Tempo();
        FLastProgram.fill(NoProgram);
        FRawProgram.fill(NoProgram);
        FPending.clear();
        FHolding = false;
        for (const TCvPart* part : P.Parts()) {
            if (part->Volume() != 255) Controller(part->Channel(), ccVolume, part->Volume());
            if (part->Pan() != 255) Controller(part->Channel(), ccPan, part->Pan());
        }

        const int entries = std::min<int>(P.PlayCount, static_cast<int>(P.PlayOrder.size()));
        int entry = 0, tick = 0;
        size_t event = 0;
        while (entry < entries) {
            const TCvPlayEntry& e = P.PlayOrder[static_cast<size_t>(entry)];
            const TCvMeasureLayout* r = Layout(P, e.Measure);
            if (!r) break;
            FTime = FCount * FileTicksPerTick;
            if (r->TimeSignature != FSignature) {
                FSignature = r->TimeSignature;
                TimeSignature(FSignature);
            }
            tick = std::max<int>(tick, e.FirstTick);
            for (; event < r->TimeSlots.size(); ++event) {
                const TCvTimeSlot& slot = r->TimeSlots[event];
                if (slot.Position > tick) break;
                if (slot.Item && (slot.Position == tick || WrittenLate(slot.Item->Kind()))) Event(slot);
            }
            Endings();
            // Advance: a fermata repeats its tick, else the next tick or entry.
            if (FHolding && FHold > 0) {
                --FHold;
            } else {
                FHolding = false;
                const int end = (e.EndTick ? e.EndTick : r->Length) - 1;
                if (tick >= end) {
                    tick = 0;
                    event = 0;
                    ++entry;
                } else {
                    ++tick;
                }
            }
            ++FCount;
        }
        for (size_t k = FPending.size(); k-- > 0;)
            if (FPending[k].Kind != ikTenuto) NoteOff(FPending[k]);
        FPending.clear();
    }

    void Event(const TCvTimeSlot& Slot)
    {
        TCvItem& item = *Slot.Item;
        switch (item.Kind()) {
        case ikNote:
            if (auto* note = dynamic_cast<TCvNote*>(&item)) Note(*note, Slot.Duration);
            break;
        case ikEffect:
            if (auto* effect = dynamic_cast<TCvEffect*>(&item)) EffectNote(*effect);
            break;
        case ikTempo: {
            const int value = std::min<int>(item.GetU8(MarkBlock::Value), 9);
            const int64_t quarters = (int64_t{1} << (9 - value)) * item.GetU16(MarkBlock::Length) / 128;
            FTempo = ClampTempo(MicrosecondsPerMinute / std::max<int64_t>(quarters, 1));
            Tempo();
            break;
        }
        case ikLyric:
            if (auto* lyric = dynamic_cast<TCvLyric*>(&item)) Lyric(*lyric);
            break;
        case ikInscription:
            if (Slot.SlotKind == tsMidiTerm) {
                if (auto* term = dynamic_cast<TCvLyric*>(&item)) RawData(term->MidiData);
            } else {
                FTempo = ClampTempo(FTempo - (Slot.Duration - 100) * FTempo / 100);
                Tempo();
            }
            break;
        case ikFermata:
            if (!FHolding) {
                FHolding = true;
                FHold = Slot.Duration;
            } else {
                FHold = std::max<int>(FHold, Slot.Duration);
            }
            break;
        case ikPedal:
            if (auto* pedal = dynamic_cast<TCvMark*>(&item))
                Controller(pedal->Channel, ccPedal, item.GetU8(MarkBlock::Value) == 1 ? 127 : 0);
            break;
        case ikTenuto:
            if (auto* mark = dynamic_cast<TCvMark*>(&item)) {
                Controller(mark->Channel, ccPortamento, 127);
                FPending.push_back({ikTenuto, ChannelOf(mark->Channel), 0, item.GetU16(MarkBlock::Length)});
            }
            break;
        case ikMIDIEvent:
            if (auto* raw = dynamic_cast<TCvMIDIEvent*>(&item)) RawData(raw->Data());
            break;
        case ikKeySignature:
            if (auto* key = dynamic_cast<TCvMark*>(&item)) KeySignature(*key);
            break;
        default: break;
        }
    }

    // The first pending element of a kind, channel and key; end() when none.
    std::vector<TPending>::iterator Sounding(uint8_t Kind, uint8_t Ch, uint8_t Key)
    {
        return std::find_if(FPending.begin(), FPending.end(),
                            [&](const TPending& P) { return P.Kind == Kind && P.Channel == Ch && P.Key == Key; });
    }

    void Note(TCvNote& N, int Value)
    {
        const uint8_t head = N.GetU8(NoteBlock::HeadStyle);
        if (Value == 0 || head == 2 || head == 4) return;
        const uint8_t ch = ChannelOf(N.Channel), key = DataByte(N.MidiPitch);
        // A tie carries only a key that sounds: a note flagged as continuing
        // a tie where nothing sounds (the first play of a repeated measure)
        // is struck.
        const auto it = Sounding(ikNote, ch, key);
        const bool carried = it != FPending.end() && ContinuesTie(N);
        if (it != FPending.end()) {
            if (!carried) NoteOff(*it);
            FPending.erase(it);
        }
        if (!carried) {
            Program(ch, N.Program);
            Channel(ch).Event(FTime,
                              {static_cast<uint8_t>(stNoteOn | ch), key, DataByte(N.GetU8(NoteBlock::Velocity))});
        }
        FPending.push_back({ikNote, ch, key, Value});
    }

    void EffectNote(TCvEffect& E)
    {
        const auto* owner = E.Owner() ? dynamic_cast<const TCvNote*>(E.Owner()->AsItem()) : nullptr;
        if (const TCvVoice* voice = owner ? owner->Voice : nullptr) {
            const TCvPart* part = voice->Staff() ? voice->Staff()->Part() : nullptr;
            if (voice->Mute() || (part && part->Mute())) return;
        }
        const uint8_t ch = ChannelOf(E.Channel), key = DataByte(E.MidiPitch);
        if (auto it = Sounding(ikEffect, ch, key); it != FPending.end()) {
            NoteOff(*it);
            FPending.erase(it);
        }
        Program(ch, E.Program);
        Channel(ch).Event(FTime, {static_cast<uint8_t>(stNoteOn | ch), key, DataByte(E.GetU8(EffectBlock::Velocity))});
        FPending.push_back({ikEffect, ch, key, E.GetI16(EffectBlock::Length)});
    }

    void Lyric(const TCvLyric& L)
    {
        std::string text = L.Lines().empty() ? std::string() : Text::Utf8ToAnsi(L.Lines().front());
        if ((L.GetU8(LyricFlagsAt) & lfLineStart) || !FLyricWritten) text.insert(0, "/");
        if (L.NextSyllable && (L.NextSyllable->GetU8(LyricFlagsAt) & lfHyphen)) text += '-';
        Text(meText, text, FTime);
        FLyricWritten = true;
    }

    // Codes 1..7 are sharps and 11..17 flats; a custom key (20) or any other
    // code has no key signature event.
    void KeySignature(const TCvMark& Key)
    {
        const int code = Key.GetU8(MarkBlock::Value);
        const int sf = code < 10 ? code : 10 - code;
        if (sf < -MaxFlats || sf > MaxFlats) return;
        Channel(Key.Channel)
            .Event(FTime,
                   {stMeta, meKeySignature, 2, static_cast<uint8_t>(sf),
                    static_cast<uint8_t>(Key.GetU8(KeyModeAt) ? 1 : 0)});
    }

    // The tick's endings, from the last pending element to the first.
    void Endings()
    {
        for (size_t k = FPending.size(); k-- > 0;) {
            TPending& p = FPending[k];
            if (p.Remaining == 0) {
                if (p.Kind == ikTenuto)
                    Controller(p.Channel, ccPortamento, 0);
                else
                    NoteOff(p);
                FPending.erase(FPending.begin() + static_cast<std::ptrdiff_t>(k));
            } else {
                --p.Remaining;
            }
        }
    }

    void Output(TStream& Stream)
    {
        std::vector<TTrackBuffer*> tracks{&FConductor};
        for (TTrackBuffer& channel : FChannels)
            if (!channel.Bytes.empty()) tracks.push_back(&channel);
        std::vector<uint8_t> out{'M', 'T', 'h', 'd'};
        PutBigEndian(out, 6, 4);
        PutBigEndian(out, 1, 2);
        PutBigEndian(out, static_cast<uint32_t>(tracks.size()), 2);
        PutBigEndian(out, FileDivision, 2);
        for (const TTrackBuffer* track : tracks) {
            out.insert(out.end(), {'M', 'T', 'r', 'k'});
            PutBigEndian(out, static_cast<uint32_t>(track->Bytes.size() + 4), 4);
            out.insert(out.end(), track->Bytes.begin(), track->Bytes.end());
            out.insert(out.end(), {0x00, stMeta, meEndOfTrack, 0x00});
        }
        Stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
    }
};

} // namespace

void TCvScore::WriteMidiFile(TStream& Stream) { TMidiFileWriter(*this).Write(Stream); }
