// TCvScore::WriteMidiFile: the score's performance, the walk the player
// paces, written at file times into a Standard MIDI File of format 1.

#include "platform/Text.h"
#include "score/layout/PlayWalk.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr uint16_t FileDivision = 384;  // file ticks per quarter note
constexpr int64_t FileTicksPerTick = 3; // score ticks run 128 to the quarter
constexpr int ChannelCount = 16;
constexpr uint16_t CommonTime = 0x0404;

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
    stProgram = 0xC0,
    stSysEx = 0xF0,
    stEscape = 0xF7,
    stMeta = 0xFF,
};

// Lyric flag byte: bit 0 hyphen before the syllable, bit 1 start of a line.
enum : uint8_t { lfHyphen = 0x01, lfLineStart = 0x02 };
constexpr size_t LyricFlagsAt = 3;
constexpr size_t KeyModeAt = 6;
constexpr int MaxFlats = 7;
constexpr int64_t MaxTempo = 0xFFFFFF; // microseconds a quarter a tempo event holds
// A hold is stretched over at most four whole notes; at a tempo so slow that
// they do not suffice the file holds it shorter than playback.
constexpr int64_t MaxStretchTicks = 4 * 512;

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

class TMidiFileWriter : public TCvPerformer {
public:
    explicit TMidiFileWriter(TCvScore& Score)
        : FScore(Score),
          FWalk(Score, FAt, *this, {.Light = false, .Mutes = false, .LateMarks = true, .VoiceChannels = false})
    {
    }

    void Write(TStream& Stream)
    {
        Text(meText, FScore.Composer);
        Text(meRights, FScore.Rights);
        for (const std::string& line : FScore.Description) Text(meText, line);
        for (int p = 0; p < FScore.PieceCount(); ++p)
            if (TCvPiece* piece = FScore.GetPiece(p)) Piece(*piece, p);
        Output(Stream);
    }

    // TCvPerformer: each message at the file time of the tick.
    void Short(uint8_t Status, uint8_t Data1, uint8_t Data2, const TCvPart*) override
    {
        TTrackBuffer& track = FChannels[Status & 0x0F];
        if ((Status & 0xF0) == stProgram)
            track.Event(FTime, {Status, Data1});
        else
            track.Event(FTime, {Status, Data1, Data2});
    }

    // Stored MIDI bytes (the walk passes whole messages only): a channel
    // message goes to its channel's track as it stands; a system exclusive
    // message takes its length after $F0, a meta event stays as stored, and a
    // system common or real-time message goes out as an escape ($F7, length,
    // bytes) so that the track stays readable.
    void Long(const std::vector<uint8_t>& Data) override
    {
        const uint8_t first = Data[0];
        if (first >= stNoteOff && first < stSysEx)
            FChannels[first & 0x0F].Event(FTime, Data);
        else if (first == stSysEx)
            FConductor.Sized(FTime, {stSysEx}, Data.data() + 1, Data.size() - 1);
        else if (first == stMeta)
            FConductor.Event(FTime, Data);
        else
            FConductor.Sized(FTime, {stEscape}, Data.data(), Data.size());
    }

    // The walk's tempo; slowed while a fermata's hold is stretched over ticks.
    void TempoChanged() override
    {
        int64_t microseconds = FWalk.Microseconds;
        if (FStretch.Active)
            microseconds = std::clamp<int64_t>(
                (FileTicksPerTick * FStretch.Steps * microseconds + FStretch.Length / 2) / FStretch.Length, 1,
                MaxTempo);
        const auto t = static_cast<uint32_t>(microseconds);
        const uint8_t bytes[3] = {static_cast<uint8_t>(t >> 16), static_cast<uint8_t>(t >> 8), static_cast<uint8_t>(t)};
        // A tempo replaces the one just written at the same time: readers
        // take either of two at one time.
        std::vector<uint8_t>& track = FConductor.Bytes;
        if (FLastTempoEnd == track.size() && FConductor.LastTime == FTime && FLastTempoEnd >= 3) {
            std::copy(bytes, bytes + 3, track.end() - 3);
            return;
        }
        FConductor.Event(FTime, {stMeta, meTempo, 3, bytes[0], bytes[1], bytes[2]});
        FLastTempoEnd = track.size();
    }

    void Lyric(const TCvItem& Item) override
    {
        const auto* lyric = dynamic_cast<const TCvLyric*>(&Item);
        if (!lyric) return;
        std::string text = lyric->Lines().empty() ? std::string() : Text::Utf8ToAnsi(lyric->Lines().front());
        if ((lyric->GetU8(LyricFlagsAt) & lfLineStart) || !FLyricWritten) text.insert(0, "/");
        if (lyric->NextSyllable && (lyric->NextSyllable->GetU8(LyricFlagsAt) & lfHyphen)) text += '-';
        Text(meText, text, FTime);
        FLyricWritten = true;
    }

    // Codes 1..7 are sharps and 11..17 flats; a custom key (20) or any other
    // code has no key signature event. The notes of a transposing part sound
    // in concert, and so does its key: the written key moved by the part's
    // transposition, a fifth for every seven semitones.
    void KeySignature(const TCvMark& Key) override
    {
        const TCvMeasure* measure = Key.GetMeasure();
        WriteKey(Key.Channel, Key.GetU8(MarkBlock::Value), Key.GetU8(KeyModeAt) != 0,
                 measure ? measure->Part() : nullptr);
    }

private:
    TCvScore& FScore;
    TCvPlayPosition FAt;
    TCvPlayWalk FWalk;
    TTrackBuffer FConductor;
    std::array<TTrackBuffer, ChannelCount> FChannels;
    // File time counts the written ticks walked, three file ticks each, so
    // that the music stands at its bars. A fermata's hold repeats a tick in
    // the walk; in the file it takes no ticks of its own: the tempo slows
    // over the ticks from the fermata on (as few as a tempo event can slow
    // enough) so that they last as long as they and the hold are heard.
    int64_t FTicks = 0; // written ticks walked from the start of the file
    int64_t FTime = 0;  // file time of the iteration
    struct TStretch {
        bool Active = false;
        int64_t Start = 0;   // file time of its first iteration
        int64_t Length = 0;  // file ticks it spans, up to the bar of EndTick
        int64_t Steps = 0;   // walk iterations it spans
        int64_t Done = 0;    // iterations walked
        int64_t EndTick = 0; // the written tick where it ends
    } FStretch;
    bool FRestoreTempo = false;
    size_t FLastTempoEnd = 0; // where the last tempo event of the conductor track ends
    bool FLyricWritten = false;

    int64_t IterationTime() const
    {
        return FStretch.Active ? FStretch.Start + FStretch.Length * FStretch.Done / FStretch.Steps
                               : FTicks * FileTicksPerTick;
    }

    // A hold of Holds repetitions begins at the iteration of FTime; one
    // begun within a stretch joins it.
    void Stretch(int64_t Holds)
    {
        int64_t end = FStretch.Active ? FStretch.EndTick : FTicks + 1;
        int64_t steps = (FStretch.Active ? FStretch.Steps - FStretch.Done : 1) + Holds;
        const int64_t start = FTime;
        // Each further tick the stretch takes adds an iteration and three file
        // ticks: the fewest with which the slowed tempo fits a tempo event.
        const int64_t us = FWalk.Microseconds;
        const int64_t over = FileTicksPerTick * steps * us - MaxTempo * (FileTicksPerTick * end - start);
        if (over > 0) {
            const int64_t perTick = FileTicksPerTick * (MaxTempo - us);
            const int64_t more =
                perTick > 0 ? std::min((over + perTick - 1) / perTick, MaxStretchTicks) : MaxStretchTicks;
            end += more;
            steps += more;
        }
        FStretch = {true, start, FileTicksPerTick * end - start, steps, 0, end};
        TempoChanged();
    }

    void WriteKey(int Channel, int Code, bool Minor, const TCvPart* Part)
    {
        int sf = Code < 10 ? Code : 10 - Code;
        if (sf < -MaxFlats || sf > MaxFlats) return;
        if (Part) {
            int fifths = (7 * Part->TransportShift()) % 12;
            if (fifths < 0) fifths += 12;
            if (fifths > 6) fifths -= 12;
            sf += fifths;
            if (sf > MaxFlats) sf -= 12;
            if (sf < -MaxFlats) sf += 12;
        }
        FChannels[ChannelOf(Channel)].Event(
            FTime, {stMeta, meKeySignature, 2, static_cast<uint8_t>(sf), static_cast<uint8_t>(Minor ? 1 : 0)});
    }

    // A key of no signs at a piece's start is no event of the walk; for a
    // transposing part it sounds in a key with signs.
    void TransposedPlainKeys(const TCvPiece& P)
    {
        for (const TCvPart* part : P.Parts()) {
            if (part->TransportShift() % 12 == 0) continue;
            const TCvMeasure* first = part->GetMeasure(0);
            const TCvItem* key = nullptr;
            if (first)
                for (const TCvItem* item : first->Items())
                    if (item->Kind() == ikKeySignature) {
                        key = item;
                        break;
                    }
            if (key && key->GetU8(MarkBlock::Value) != 0) continue;
            WriteKey(part->Channel(), 0, key && key->GetU8(KeyModeAt) != 0, part);
        }
    }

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

    // The piece's time signature and tempo, volume and pan of its parts, then
    // its play order walked tick by tick; what still sounds ends at the time
    // of the last tick.
    void Piece(TCvPiece& P, int Index)
    {
        FTime = FTicks * FileTicksPerTick;
        const TCvMeasureLayout* first = P.MeasureLayouts.empty() ? nullptr : P.MeasureLayouts.front().get();
        uint16_t signature = first ? first->TimeSignature : CommonTime;
        TimeSignature(signature);
        FAt.FPlayPiece = Index;
        FAt.FPlayEntry = 0;
        FAt.FPlayTick = 0;
        FWalk.Begin();
        FWalk.PieceTempo();
        TempoChanged();
        FWalk.ChannelSetup();
        TransposedPlainKeys(P);
        while (const TCvMeasureLayout* r = FWalk.Enter(false)) {
            FTime = IterationTime();
            if (FRestoreTempo) {
                FRestoreTempo = false;
                TempoChanged();
            }
            if (r->TimeSignature != signature) {
                signature = r->TimeSignature;
                TimeSignature(signature);
            }
            const bool held = FWalk.Holding();
            FWalk.Step();
            if (FWalk.Holding() && !held) Stretch(FWalk.HoldsToCome());
            if (!FWalk.Holding()) ++FTicks;
            if (FStretch.Active && ++FStretch.Done == FStretch.Steps) {
                FStretch.Active = false;
                FRestoreTempo = true;
            }
        }
        FWalk.Silence();
        // A piece that ends within a stretch: the next one starts after it.
        if (FStretch.Active) FTicks = std::max(FTicks, FStretch.EndTick);
        FStretch.Active = false;
        FRestoreTempo = false;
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
