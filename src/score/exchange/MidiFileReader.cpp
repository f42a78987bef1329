/*
 * Turns the bytes of a Standard MIDI File, bare or wrapped in RIFF, into timed events sorted by
 * part, and runs the import that builds a score from them. ReadChunks needs the header before the
 * first track, because it gives the division ScoreTime divides by. Within a track, TTrack keeps
 * the reading position and the part in use; notes wait in a part's Open list until their end moves
 * them to Finished. Parts and the channel table FFirstPart are shared by all tracks, so one track
 * may close another's notes. Losses are counted on the way and thrown last, once the score is
 * built.
 */
#include "score/exchange/MidiImport.h"

#include "platform/CaseFold.h"
#include "platform/Text.h"
#include "score/exchange/ImportLimits.h"
#include "score/model/Drums.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/ScoreMessages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace CvMidiImport;

namespace {

// A chunk opens with a four-letter type and a 32-bit length.
constexpr int ChunkHeadSize = 8;
// The header body holds format, track count and division, two bytes each.
constexpr size_t DivisionAt = 4;
// A quantity can reach 268,435,455 (four groups of seven bits), so this limit can be met in a file
// that is otherwise well formed.
constexpr uint32_t MaxDelta = 100000000;
constexpr int MaxQuantityBytes = 4;
constexpr int ScoreTicksPerQuarter = 128;
constexpr uint8_t NoDrumInstrument = 255;
constexpr int DrumHeadBase = 5;
// An index is octave times 7 plus step. Keys 60 and 61 give 5 * 7 + 0 = 35 and count as low; key
// 62 gives 36 and does not.
constexpr int LowNoteIndex = 36;  // pitch index below which a part counts as reaching low
constexpr int MaxPitchIndex = 74; // G of octave 10, key 127
constexpr uint8_t BlackKeyMark = 52;
constexpr int32_t MicrosecondsPerMinute = 60000000;
constexpr uint8_t QuarterNote = 2;
// 1 << 7 is 128, the largest power of two that fits the byte a denominator is stored in.
constexpr int MaxDenominatorExponent = 7;

enum : uint8_t {
    meText = 1,
    meRights = 2,
    meTrackName = 3,
    meInstrument = 4,
    meLyric = 5,
    meMarker = 6,
    meCue = 7,
    meTempo = 0x51,
    meTimeSignature = 0x58,
    meKeySignature = 0x59,
};
// Bit 0 marks a hyphen before the syllable, bit 1 the start of a line; the writer uses the same
// bits.
enum : uint8_t { lfHyphen = 0x01, lfLineStart = 0x02 };
constexpr size_t LyricFlagsAt = 3;
constexpr size_t LyricLevelAt = 6;
constexpr int16_t SyllableLevel = 256;
constexpr size_t MinorFlagAt = 6;

// Diatonic step of each key of an octave (black keys take the step below).
constexpr int KeyStep[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
constexpr bool BlackKey[12] = {false, true, false, true, false, false, true, false, true, false, true, false};

// The caller sees to it that N bytes are there; N is at most 4, or the first bytes are shifted
// out. The bytes 01 80 give 384.
uint32_t BigEndian(const uint8_t* P, int N)
{
    uint32_t v = 0;
    for (int i = 0; i < N; ++i) v = v << 8 | P[i];
    return v;
}

// The text of a meta event: its bytes up to the first zero.
std::string MetaText(const std::vector<uint8_t>& Data)
{
    const auto end = std::find(Data.begin(), Data.end(), uint8_t{0});
    return std::string(Data.begin(), end);
}

// Without spaces and control characters at both ends.
std::string Trim(const std::string& S)
{
    // The casts to unsigned keep letters above 127, which as negative chars would pass for control
    // characters.
    size_t b = 0, e = S.size();
    while (b < e && static_cast<unsigned char>(S[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(S[e - 1]) <= ' ') --e;
    return S.substr(b, e - b);
}

// The Standard MIDI File inside a RIFF "RMID" file; the bytes unchanged otherwise.
std::vector<uint8_t> UnwrapRiff(std::vector<uint8_t> Bytes)
{
    if (Bytes.size() < 12 || std::memcmp(Bytes.data(), "RIFF", 4) != 0 || std::memcmp(Bytes.data() + 8, "RMID", 4) != 0)
        return Bytes;
    size_t at = 12;
    while (Bytes.size() - at >= ChunkHeadSize) {
        const uint8_t* head = Bytes.data() + at;
        // RIFF lengths are little-endian, unlike those of MIDI chunks. The top byte is widened
        // first so that its shift does not reach a sign bit.
        const uint32_t length = head[4] | head[5] << 8 | head[6] << 16 | static_cast<uint32_t>(head[7]) << 24;
        at += ChunkHeadSize;
        if (length > Bytes.size() - at) throw ScoreMessages::Error(ScoreMessages::smMidiChunkPastEnd);
        // The first "data" chunk is taken and whatever follows it is ignored.
        if (std::memcmp(head, "data", 4) == 0)
            return std::vector<uint8_t>(Bytes.begin() + static_cast<long>(at),
                                        Bytes.begin() + static_cast<long>(at + length));
        at += length + (length & 1);
    }
    // A RIFF wrapper without a "data" chunk holds no MIDI file.
    throw ScoreMessages::Error(ScoreMessages::smNotMidiFile);
}

// A key signature event and its mark, made anew.
std::unique_ptr<TCvImportEvent> CopyEvent(const TCvImportEvent& Event)
{
    // Events own their items, so a key given to several parts needs a mark for each. Only time and
    // item are carried over; a key signature sets no other field.
    auto copy = std::make_unique<TCvImportEvent>();
    copy->Time = Event.Time;
    auto mark = std::make_unique<TCvMark>(nullptr);
    mark->SetKind(Event.Item->Kind());
    mark->Assign(*Event.Item);
    copy->Item = std::move(mark);
    return copy;
}

} // namespace

// The reading state of one track chunk; reads never pass the chunk's body.
class TCvMidiImport::TTrack {
public:
    // The body is held by reference and must outlive the track; ReadTrack's caller keeps it for
    // the whole call.
    explicit TTrack(const std::vector<uint8_t>& Body) : FBody(Body) {}

    // An event takes at least two bytes, a delta and one more, so a single byte left over ends the
    // track without counting as damage.
    bool More() const { return FPos + 1 < FBody.size(); }
    bool Byte(uint8_t& B)
    {
        if (FPos >= FBody.size()) return false;
        B = FBody[FPos++];
        return true;
    }
    // Valid only after a successful Byte; at position 0 the index would wrap.
    void Unread() { --FPos; }
    size_t Position() const { return FPos; }
    // A variable-length quantity of at most four bytes.
    bool Quantity(uint32_t& V)
    {
        // Each byte adds seven bits, and a clear top bit marks the last: 81 48 gives 1 * 128 + 72
        // = 200. It fails when the body ends or when the fourth byte still asks for another, and V
        // then holds a partial value.
        V = 0;
        for (int i = 0; i < MaxQuantityBytes; ++i) {
            uint8_t b;
            if (!Byte(b)) return false;
            V = V << 7 | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    bool Bytes(uint32_t N, std::vector<uint8_t>& Out)
    {
        // Comparing with what is left, instead of adding N to the position, cannot overflow. On
        // failure neither the position nor Out changes.
        if (N > FBody.size() - FPos) return false;
        Out.assign(FBody.begin() + static_cast<long>(FPos), FBody.begin() + static_cast<long>(FPos + N));
        FPos += N;
        return true;
    }
    bool Skip(uint32_t N)
    {
        if (N > FBody.size() - FPos) return false;
        FPos += N;
        return true;
    }

    // Time since the track's start in file ticks. ScoreTime converts this sum, not the single
    // deltas, so rounding errors do not pile up.
    int64_t Time = 0;
    // Zero means no channel status has been seen yet.
    uint8_t RunningStatus = 0;
    // The part the track's events go to now; null before the first one that needs a part, and
    // again when a note end finds no part for its channel.
    TCvImportPart* Current = nullptr;
    // The channel of the latest note, program change or syllable; a key signature after the first
    // note goes to its part.
    int LastChannel = 0;
    bool SlashSeen = false;
    // The last syllable ended in a hyphen, which is stored as a flag of the next one.
    bool HyphenPending = false;
    // Past a delta too long to read the track's events are only counted.
    bool Cut = false;
    std::vector<TCvImportPart*> NoteParts; // the parts the track played notes into
    TCvImportEvents Keys;                  // key signatures before the track's first note

private:
    const std::vector<uint8_t>& FBody;
    size_t FPos = 0;
};

TCvMidiImport::TCvMidiImport(TCvScore& Score) : FScore(Score) { FPiece = FScore.AddPiece(); }

TCvMidiImport::~TCvMidiImport() = default;

// Chunks ------------------------------------------------------------------------

void TCvMidiImport::ReadChunks(TStream& Stream)
{
    // The whole rest of the stream is read at once, so that a wrapper can be taken off before
    // chunks are parsed.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(Stream.Remaining(), 0)));
    Stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    TMemoryStream file(UnwrapRiff(std::move(bytes)));
    FFileSize = file.GetSize();
    while (file.GetPosition() < file.GetSize()) {
        FTrackStart = file.GetPosition();
        ReadChunk(file);
        Progress(file.GetPosition());
    }
    // An empty file gets here without entering the loop, as does one made of unknown chunks alone.
    if (!FHeaderRead) throw ScoreMessages::Error(ScoreMessages::smNotMidiFile);
}

void TCvMidiImport::ReadChunk(TStream& Stream)
{
    // Before the header a truncated chunk means this is no MIDI file; after it, that a MIDI file
    // was cut short.
    const ScoreMessages::TMessage broken =
        FHeaderRead ? ScoreMessages::smMidiChunkPastEnd : ScoreMessages::smNotMidiFile;
    uint8_t head[ChunkHeadSize];
    if (Stream.Remaining() < ChunkHeadSize) throw ScoreMessages::Error(broken);
    Stream.ReadBuffer(head, ChunkHeadSize);
    const uint32_t length = BigEndian(head + 4, 4);
    if (length > Stream.Remaining()) throw ScoreMessages::Error(broken);
    const bool header = std::memcmp(head, "MThd", 4) == 0;
    const bool track = std::memcmp(head, "MTrk", 4) == 0;
    if (!header && !track) {
        // Chunks of other types are stepped over by their length, even ahead of the header.
        Stream.Seek(length, soCurrent);
        return;
    }
    if (track && !FHeaderRead) throw ScoreMessages::Error(ScoreMessages::smNotMidiFile);
    std::vector<uint8_t> body(length);
    Stream.ReadBuffer(body.data(), length);
    if (track) {
        ReadTrack(body);
        return;
    }
    // A header longer than six bytes is accepted and the extra bytes are ignored.
    if (length < DivisionAt + 2) throw ScoreMessages::Error(ScoreMessages::smMidiChunkPastEnd);
    FFormat = static_cast<int>(BigEndian(body.data(), 2));
    const uint32_t division = BigEndian(&body[DivisionAt], 2);
    // A set top bit means time counted in SMPTE frames, which cannot be turned into ticks per
    // quarter.
    if (division & 0x8000) throw ScoreMessages::Error(ScoreMessages::smMidiSmpteDivision);
    // ScoreTime divides by this value.
    if (division == 0) throw ScoreMessages::Error(ScoreMessages::smMidiNoDivision);
    FDivision = static_cast<int>(division);
    // Set last, so that tracks are read only after a header that passed all checks.
    FHeaderRead = true;
}

void TCvMidiImport::Progress(int64_t Done) const
{
    // The total is twice the file size, so reading fills the first half of the scale. The minimum
    // of 1 keeps the total from being zero.
    if (FScore.OnImportProgress) FScore.OnImportProgress(Done, 2 * std::max<int64_t>(FFileSize, 1));
}

int32_t TCvMidiImport::ScoreTime(int64_t FileTime) const
{
    // Rescales to 128 ticks a quarter and rounds to the nearest: at division 480, file time 100 is
    // 26.67 and becomes 27. The small addend lifts halves that floating point left just below .5.
    // Times too large stop at INT32_MAX.
    const double t = static_cast<double>(FileTime) * ScoreTicksPerQuarter / FDivision + 0.000001;
    return static_cast<int32_t>(std::min<double>(std::floor(t + 0.5), INT32_MAX));
}

// Tracks ------------------------------------------------------------------------

void TCvMidiImport::ReportDamage() const
{
    // What the score could not hold is told once the rest is read, in one
    // message with the damage.
    const bool lost = FNotesLeftOut > 0 || FNotesCut > 0;
    // The order is that of the message's arguments; when tracks are damaged too, their list goes
    // in front.
    const std::vector<std::string> counts{std::to_string(FNotesLeftOut), std::to_string(MaxMeasures),
                                          std::to_string(FNotesCut)};
    // This function returns normally only if no track was damaged and no note was left out or cut;
    // otherwise it throws, although the score is built.
    if (FDamagedTracks.empty()) {
        if (lost) throw ScoreMessages::Error<EPartlyRead>(ScoreMessages::smMidiNotesLeftOut, counts);
        return;
    }
    std::string tracks;
    for (size_t i = 0; i < FDamagedTracks.size(); ++i)
        tracks += (i == 0 ? "" : ", ") + std::to_string(FDamagedTracks[i]);
    const bool one = FDamagedTracks.size() == 1;
    if (!lost)
        throw ScoreMessages::Error<EPartlyRead>(
            one ? ScoreMessages::smMidiTrackPastEnd : ScoreMessages::smMidiTracksPastEnd, {tracks});
    std::vector<std::string> args{tracks};
    args.insert(args.end(), counts.begin(), counts.end());
    throw ScoreMessages::Error<EPartlyRead>(
        one ? ScoreMessages::smMidiTrackPastEndNotesLeftOut : ScoreMessages::smMidiTracksPastEndNotesLeftOut, args);
}

void TCvMidiImport::ReadTrack(const std::vector<uint8_t>& Body)
{
    // Counted before reading, so track numbers in events and messages start at 1.
    ++FTrackCount;
    TTrack track(Body);
    ReadEvents(track);
    // Must follow the events, since only then is it known which parts the track played into. It
    // also runs for a damaged track, because ReadEvents returns instead of throwing.
    FinishTrackKeys(track);
}

// Each round reads a delta and one event. Bytes are consumed in full even when the event is then
// ignored; otherwise the next delta would be read from the wrong place.
void TCvMidiImport::ReadEvents(TTrack& Track)
{
    // An event whose bytes run past the body ends the track; the track is
    // reported as damaged once the score is built.
    auto damaged = [&] {
        FDamagedTracks.push_back(FTrackCount);
        CutOpenNotes(ScoreTime(Track.Time));
    };
    std::vector<uint8_t> data;
    constexpr unsigned ProgressEvents = 16384; // events read between two progress reports
    for (unsigned events = 1; Track.More(); ++events) {
        if (events % ProgressEvents == 0) Progress(FTrackStart + static_cast<int64_t>(Track.Position()));
        uint32_t delta;
        if (!Track.Quantity(delta)) return damaged();
        // A delta this long ends the track: the notes it leaves out are
        // counted, with those past the measures an import fills.
        if (delta > MaxDelta && !Track.Cut) {
            // From here on events are still parsed, but time stands still and nothing is added to
            // the score. Open notes end at the time before the long delta.
            Track.Cut = true;
            CutOpenNotes(ScoreTime(Track.Time));
        }
        if (!Track.Cut) Track.Time += delta;
        const int32_t time = ScoreTime(Track.Time);
        uint8_t b;
        if (!Track.Byte(b)) return damaged();
        if (b == 0xFF) {
            uint8_t type;
            uint32_t length;
            if (!Track.Byte(type) || !Track.Quantity(length) || !Track.Bytes(length, data)) return damaged();
            // The bytes were consumed above, so skipping the event keeps the reading in step.
            if (!Track.Cut) MetaEvent(Track, type, data, time);
            continue;
        }
        if (b == 0xF0 || b == 0xF7) {
            uint32_t length;
            if (!Track.Quantity(length) || !Track.Skip(length)) return damaged();
            continue;
        }
        // Running status: after 90 3C 40, a delta and 3E 40 make a second note on, with 3E taken
        // as the first data byte.
        uint8_t status = Track.RunningStatus;
        uint8_t d1 = b;
        if (b & 0x80) {
            status = Track.RunningStatus = b;
            if (status >= 0xF0) continue; // a system message has no place in a file: nothing to do
            if (!Track.Byte(d1)) return damaged();
        } else if (status < 0x80 || status >= 0xF0) {
            // No channel status in force: the byte is read again as a delta.
            Track.Unread();
            continue;
        }
        const int channel = status & 0x0F;
        uint8_t d2 = 0;
        // Program change and channel pressure have one data byte; for them d2 stays 0.
        switch (status & 0xF0) {
        case 0x80:
        case 0x90:
        case 0xA0:
        case 0xB0:
        case 0xE0:
            if (!Track.Byte(d2)) return damaged();
            break;
        default: break;
        }
        if ((d1 | d2) & 0x80) continue; // data bytes out of range never reach the score
        if (Track.Cut) {
            // A note on of velocity 0 is a note end and is not counted.
            if ((status & 0xF0) == 0x90 && d2 != 0) ++FNotesLeftOut;
            continue;
        }
        switch (status & 0xF0) {
        case 0x80: NoteOff(Track, channel, d1, time); break;
        case 0x90: NoteOn(Track, channel, d1, d2, time); break;
        case 0xB0:
            // Controllers 7 and 10 are volume and pan. They go to the part the track is on; the
            // message's channel is not looked at.
            if (d1 == 7 || d1 == 10) {
                NeedCurrentPart(Track);
                if (Track.Current) d1 == 7 ? Track.Current->Part->SetVolume(d2) : Track.Current->Part->SetPan(d2);
            }
            break;
        case 0xC0: ProgramChange(Track, channel, d1); break;
        // Pressure and pitch bend are read but have no effect on the score.
        default: break;
        }
    }
}

// Ends the current track's open notes at Time. All parts are searched, since a track can play into
// several, and the track number spares notes that other tracks left open in a shared part.
void TCvMidiImport::CutOpenNotes(int32_t Time)
{
    for (const auto& lists : FParts) {
        auto& open = lists->Open;
        for (auto event = open.begin(); event != open.end();) {
            if ((*event)->Track != FTrackCount) {
                ++event;
                continue;
            }
            (*event)->Length =
                static_cast<uint16_t>(std::clamp<int64_t>(int64_t{Time} - (*event)->Time, 0, UINT16_MAX));
            lists->Finished.push_back(std::move(*event));
            // The event was moved out above, so erasing drops an empty pointer; the returned
            // iterator is the next note.
            event = open.erase(event);
            ++FNotesCut;
        }
    }
}

// Parts ---------------------------------------------------------------------------

TCvImportPart* TCvMidiImport::NewPart(bool Append, uint8_t Channel)
{
    // Callers must be ready for null.
    if (FPiece->PartCount() >= static_cast<int>(CvRoutins::MaxStoredLength))
        return nullptr; // as many parts as a score file holds
    TCvPart* part = Append ? FPiece->AddPart() : new TCvPart(FPiece);
    part->Block()[TCvPart::TSettings::Channel] = Channel;
    // Held by pointer so that the addresses kept in FFirstPart, Track.Current and NoteParts stay
    // valid when FParts grows.
    FParts.push_back(std::make_unique<TCvImportPart>());
    FParts.back()->Part = part;
    // A part without a known channel is not entered here; SetChannel enters it once a channel
    // message claims it.
    if (Channel < FFirstPart.size() && !FFirstPart[Channel]) FFirstPart[Channel] = FParts.back().get();
    return FParts.back().get();
}

void TCvMidiImport::SetChannel(TCvImportPart& Lists, int Channel)
{
    Lists.Part->Block()[TCvPart::TSettings::Channel] = static_cast<uint8_t>(Channel);
    TCvImportPart*& first = FFirstPart[static_cast<size_t>(Channel)];
    // Of several parts on one channel, the one with the lowest index stands in the table.
    if (!first || Lists.Part->Index < first->Part->Index) first = &Lists;
}

// Tries the current part if it has this channel or none yet, then the channel's first part, then,
// with Create, a new one. A part without a channel takes this one.
TCvImportPart* TCvMidiImport::PartForChannel(TTrack& Track, int Channel, bool Create)
{
    TCvImportPart* current = Track.Current;
    if (current && (current->Part->Channel() == Channel || current->Part->Channel() == UnknownChannel)) {
        SetChannel(*current, Channel);
        return current;
    }
    TCvImportPart* found = FFirstPart[static_cast<size_t>(Channel)];
    if (!found && Create) found = NewPart(true, static_cast<uint8_t>(Channel));
    // This may set null, when nothing is found and Create is off or the piece is full.
    Track.Current = found;
    return found;
}

void TCvMidiImport::NeedCurrentPart(TTrack& Track)
{
    // A track's name often comes before its first channel message, so the part starts without a
    // channel and the first such message claims it.
    if (!Track.Current) Track.Current = NewPart(false, UnknownChannel);
}

// Channel messages ------------------------------------------------------------------

void TCvMidiImport::NoteOff(TTrack& Track, int Channel, uint8_t Key, int32_t Time)
{
    Track.LastChannel = Channel;
    // A note end creates no part: without one there is no note to close.
    if (TCvImportPart* lists = PartForChannel(Track, Channel, false)) CloseNote(*lists, Key, Time);
}

void TCvMidiImport::NoteOn(TTrack& Track, int Channel, uint8_t Key, uint8_t Velocity, int32_t Time)
{
    Track.LastChannel = Channel;
    TCvImportPart* lists = PartForChannel(Track, Channel, true);
    if (!lists) return;
    int octave, step;
    uint8_t head = 0, alteration = 0;
    // On the drum channel, a key with no entry, or with one that does not play, is handled as an
    // ordinary pitch.
    const TCvDrumMapEntry* drum = Channel == DrumChannel ? FScore.DrumEntryForKey(Key) : nullptr;
    if (drum && drum->Play()) {
        // Staff position 58 gives 35, that is octave 5, step 0.
        const int p = std::clamp(drum->StaffPosition() - 23, 0, MaxPitchIndex);
        octave = p / 7;
        step = p % 7;
        const uint8_t instrument = drum->DrumInstrument();
        // From instrument 250 on, the sum would reach or pass 255, so the value for no instrument
        // is used.
        head = instrument >= NoDrumInstrument - DrumHeadBase ? NoDrumInstrument
                                                             : static_cast<uint8_t>(instrument + DrumHeadBase);
    } else {
        // Key 61 gives octave 5, step 0 and the black key mark.
        octave = Key / 12;
        step = KeyStep[Key % 12];
        alteration = BlackKey[Key % 12] ? BlackKeyMark : 0;
    }
    if (octave * 7 + step < LowNoteIndex) lists->LowNotes = true;
    // Comes before the velocity test because a velocity of 0 ends the note, and because a key
    // struck again ends the note still sounding on it.
    CloseNote(*lists, Key, Time);
    if (Velocity == 0) return;
    auto event = std::make_unique<TCvImportEvent>();
    event->Time = Time;
    event->Track = FTrackCount;
    if (std::find(lists->Tracks.begin(), lists->Tracks.end(), FTrackCount) == lists->Tracks.end())
        lists->Tracks.push_back(FTrackCount);
    if (std::find(Track.NoteParts.begin(), Track.NoteParts.end(), lists) == Track.NoteParts.end())
        Track.NoteParts.push_back(lists);
    event->Key = Key;
    event->Velocity = Velocity;
    auto note = std::make_unique<TCvNote>(nullptr);
    // Octave in the high four bits, step in the low: key 61 is stored as 0x50, key 127 as 0xA4.
    note->PutU8(NoteBlock::Pitch, static_cast<uint8_t>(octave * 16 + step));
    note->PutU8(NoteBlock::HeadStyle, head);
    note->SoundingAlteration = alteration;
    event->Item = std::move(note);
    lists->Open.push_back(std::move(event));
}

void TCvMidiImport::CloseNote(TCvImportPart& Lists, uint8_t Key, int32_t Time)
{
    // Notes are opened at the back, so the one open longest on this key is closed first, whichever
    // track began it. An end without an open note is ignored.
    auto open = std::find_if(Lists.Open.begin(), Lists.Open.end(), [&](const auto& e) { return e->Key == Key; });
    if (open == Lists.Open.end()) return;
    // Tracks that share a part may close a note before it began.
    const int64_t length = int64_t{Time} - (*open)->Time;
    // A length holds at most 65,535 ticks, just under 512 quarters; longer notes are shortened and
    // counted for the report.
    if (length > UINT16_MAX) ++FNotesCut;
    (*open)->Length = static_cast<uint16_t>(std::clamp<int64_t>(length, 0, UINT16_MAX));
    Lists.Finished.push_back(std::move(*open));
    Lists.Open.erase(open);
}

void TCvMidiImport::ProgramChange(TTrack& Track, int Channel, uint8_t Program)
{
    Track.LastChannel = Channel;
    // A reference, so the choices below also change the track's current part.
    TCvImportPart*& current = Track.Current;
    if (current && current->Part->Channel() == UnknownChannel)
        SetChannel(*current, Channel);
    else if (current && current->Part->Channel() != Channel)
        current = FFirstPart[static_cast<size_t>(Channel)];
    // Reached with null when the track had no part or the channel has none yet.
    if (!current) current = NewPart(true, static_cast<uint8_t>(Channel));
    if (current) current->Part->Block()[TCvPart::TSettings::Instrument] = Program;
}

// Meta events -----------------------------------------------------------------------

void TCvMidiImport::MetaEvent(TTrack& Track, uint8_t Type, const std::vector<uint8_t>& Data, int32_t Time)
{
    const std::string text = MetaText(Data);
    switch (Type) {
    case meText:
    case meLyric:
    case meMarker:
    case meCue: Syllable(Track, Type, text, Time); break;
    case meRights: FScore.Rights += text; break;
    case meTrackName:
    case meInstrument:
        NeedCurrentPart(Track);
        if (Track.Current) Track.Current->Part->SetName(text);
        break;
    case meTempo: AddTempo(Data, Time); break;
    case meTimeSignature:
        if (Data.size() >= 2) {
            // The second byte is a power of two: 6 and 3 mean 6/8, packed as 0x0608. The exponent
            // is tested before the word is formed.
            const int exponent = Data[1] & 31;
            // A zero numerator or a measure no position can address is refused.
            if (Data[0] != 0 && exponent <= MaxDenominatorExponent &&
                TCvSignatureList::WordLength(static_cast<uint16_t>(Data[0] << 8 | 1 << exponent)) <= UINT16_MAX)
                FSignatures.Set(Data[0], static_cast<uint8_t>(1 << exponent), Time);
        }
        break;
    case meKeySignature: AddKeySignature(Track, Data, Time); break;
    default: break;
    }
}

void TCvMidiImport::Syllable(TTrack& Track, uint8_t Type, const std::string& Text, int32_t Time)
{
    if (Text.empty()) return;
    // Set before the text is filed, so the first text with a slash already counts as a syllable.
    if (Text[0] == '/') Track.SlashSeen = true;
    if (Text[0] == '@') return;
    if (!Track.SlashSeen && Type != meText && Type != meMarker && Type != meCue) {
        // The set is filled at first use from the lines already there. It holds lower-case forms,
        // so a line that differs only in case is not added twice, while the description keeps the
        // text as written.
        if (FDescription.empty())
            for (const std::string& line : FScore.Description)
                FDescription.insert(AnsiLowerCase(Text::AnsiToUtf8(line)));
        if (FDescription.insert(AnsiLowerCase(Text::AnsiToUtf8(Text))).second) FScore.Description.push_back(Text);
        return;
    }
    std::string s = Trim(Text);
    uint8_t flags = 0;
    // A karaoke text starts a line with a slash and a paragraph with a backslash.
    if (!s.empty() && (s[0] == '/' || s[0] == '\\')) {
        s.erase(0, 1);
        flags |= lfLineStart;
    }
    // Reads the flag the previous syllable left, before this one replaces it: after "Hel-" the
    // text "lo" gets the hyphen flag. An empty text leaves it pending.
    if (Track.HyphenPending) flags |= lfHyphen;
    if (!s.empty()) {
        Track.HyphenPending = s.back() == '-';
        if (Track.HyphenPending) s.pop_back();
    }
    auto lyric = std::make_unique<TCvLyric>(nullptr);
    lyric->SetKind(Type == meText || Type == meLyric ? ikLyric : ikInscription);
    lyric->PutU8(LyricFlagsAt, flags);
    lyric->PutI16(LyricLevelAt, SyllableLevel);
    lyric->Lines().assign(1, Text::AnsiToUtf8(s));
    // Syllables go to the part of channel 0; if the track was on another channel, this moves it
    // there.
    TCvImportPart* lists = PartForChannel(Track, 0, true);
    Track.LastChannel = 0;
    if (!lists) return;
    auto event = std::make_unique<TCvImportEvent>();
    event->Time = Time;
    event->Item = std::move(lyric);
    // A syllable has no end to wait for, so it skips the Open list.
    lists->Finished.push_back(std::move(event));
}

void TCvMidiImport::AddTempo(const std::vector<uint8_t>& Data, int32_t Time)
{
    if (Data.size() < 3) return;
    const uint32_t perQuarter = BigEndian(Data.data(), 3);
    // It is the divisor below.
    if (perQuarter == 0) return; // no tempo
    auto mark = std::make_unique<TCvMark>(nullptr);
    mark->SetKind(ikTempo);
    mark->PutU8(MarkBlock::Value, QuarterNote);
    // Quarters per minute to the nearest: sequencers state 92 as 652,174 microseconds.
    mark->PutU16(
        MarkBlock::Length,
        static_cast<uint16_t>(std::min<uint32_t>((MicrosecondsPerMinute + perQuarter / 2) / perQuarter, UINT16_MAX)));
    auto event = std::make_unique<TCvImportEvent>();
    event->Time = Time;
    event->Item = std::move(mark);
    FTempi.push_back(std::move(event));
}

void TCvMidiImport::AddKeySignature(TTrack& Track, const std::vector<uint8_t>& Data, int32_t Time)
{
    if (Data.size() < 2) return;
    // The byte is signed: 0xFD is -3, three flats.
    const int sharps = static_cast<int8_t>(Data[0]);
    if (sharps == 0 || sharps < -7 || sharps > 7 || Data[1] > 1) return;
    auto mark = std::make_unique<TCvMark>(nullptr);
    mark->SetKind(ikKeySignature);
    // Sharps are stored as 1 to 7 and flats as 11 to 17, so three flats become 13; the writer
    // decodes the same codes.
    mark->PutU8(MarkBlock::Value, static_cast<uint8_t>(sharps > 0 ? sharps : 10 - sharps));
    mark->PutU8(MinorFlagAt, Data[1]);
    auto event = std::make_unique<TCvImportEvent>();
    event->Time = Time;
    event->Item = std::move(mark);
    // Before the track's first note it is not known whose key it is.
    if (Track.NoteParts.empty()) {
        Track.Keys.push_back(std::move(event));
        return;
    }
    // Null only when the piece can take no more parts; the key is then dropped.
    if (TCvImportPart* lists = PartForChannel(Track, Track.LastChannel, true))
        lists->Finished.push_back(std::move(event));
}

// Settles the keys read before the track's first note. A track without notes passes them on as
// conductor keys, one with notes copies them to each of its parts but the drums, and one that
// played drums alone drops them.
void TCvMidiImport::FinishTrackKeys(TTrack& Track)
{
    // The drums take no key.
    std::vector<TCvImportPart*> parts;
    for (TCvImportPart* lists : Track.NoteParts)
        if (lists->Part->Channel() != DrumChannel) parts.push_back(lists);
    for (auto& key : Track.Keys) {
        // Tests NoteParts, not the filtered list, so that the keys of a track of drums alone do
        // not become conductor keys.
        if (Track.NoteParts.empty())
            FConductorKeys.push_back(std::move(key));
        else
            for (TCvImportPart* lists : parts) InsertKey(*lists, CopyEvent(*key));
    }
    Track.Keys.clear();
}

void TCvMidiImport::InsertKey(TCvImportPart& Lists, std::unique_ptr<TCvImportEvent> Key)
{
    auto& list = Lists.Finished;
    // Tracks can share a part and state the same key; the first one at a given time stays.
    if (std::any_of(list.begin(), list.end(),
                    [&](const auto& e) { return e->Time == Key->Time && e->Item->Kind() == ikKeySignature; }))
        return;
    // Placing the key before the first listed event of the same or a later time puts it ahead of
    // an event at its own time.
    const auto at = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e->Time >= Key->Time; });
    list.insert(at, std::move(Key));
}

// The import ------------------------------------------------------------------------

void TCvScore::ReadMidiFile(TStream& Stream)
{
    // Runs on success and on failure alike, so that undo is unlocked and the windows are redrawn
    // in both cases.
    auto finish = [this] {
        LockUndo(false);
        FullPassPending = AutoClefs;
        FSettings[TSettings::HorzAlign] = 1;
        FSettings[TSettings::VertAlign] = 1;
        ImportReaderFlag = HideEmpty ? 1 : 0;
        Recalculate(0);
        InvalidateWindows();
    };
    Bracketed([&] {
        // Even spacing; systems but the last reach the right margin.
        FSettings[TSettings::Align] = 11 | 0x80;
        LockUndo(true);
        try {
            TCvMidiImport import(*this);
            import.ReadChunks(Stream);
            import.BuildScore();
            // Comes before ReportDamage, which throws for a partly read file: by then the score
            // must be built and cut to what can be stored.
            CvExchange::FitToStore(*this, CvExchange::ifMidi);
            import.ReportDamage();
        } catch (...) {
            // The import's own failure reaches the caller, not the finish's.
            NeverRaise(finish);
            // This also passes on the report of a partly read file, after finish has run on the
            // score.
            throw;
        }
        finish();
    });
}
