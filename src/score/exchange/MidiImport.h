#pragma once

#include "platform/Stream.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class TCvItem;
class TCvLyric;
class TCvMeasure;
class TCvNote;
class TCvPart;
class TCvPiece;
class TCvScore;

namespace CvMidiImport {

// Measures an import fills at most, as many as a part of a score file holds.
// Events and continuations beyond them are dropped.
constexpr int MaxMeasures = 10000;
// Read flags of a note that goes on in the next measure.
constexpr uint8_t Continues = 30;
// The drums' channel (the tenth, counted from 0).
constexpr int DrumChannel = 9;
// The channel of a part made before a note told it its channel.
constexpr uint8_t UnknownChannel = 255;
// The pitch index below which a two-staff part writes on its lower staff.
constexpr int LowerStaffBelow = 29;

// A note, syllable, key signature or tempo mark found in a track, with the
// item it carries until the item is placed in the score.
struct TCvImportEvent {
    int32_t Time = 0;    // score ticks from the start; the offset in its measure once distributed
    uint16_t Length = 0; // score ticks as played
    uint8_t Key = 0;     // MIDI key
    uint8_t Velocity = 0;
    uint8_t ReadFlags = 0;         // Continues while the note goes on in the next measure
    int Track = 0;                 // the track chunk (from 1) that played the note
    int8_t Staff = -1;             // the staff of the note's track; -1 when the pitch chooses it
    std::unique_ptr<TCvItem> Item; // owned here, not by the score
};
using TCvImportEvents = std::vector<std::unique_ptr<TCvImportEvent>>;

// The reader's lists of one part.
struct TCvImportPart {
    TCvPart* Part = nullptr;
    TCvImportEvents Open;     // note-ons waiting for their note-off
    TCvImportEvents Finished; // closed notes, syllables and key signatures in the order finished
    bool LowNotes = false;
    std::vector<int> Tracks; // the tracks that played notes into the part, in the order of their first note
};

// The time signature word (numerator * 256 + denominator) in force from each
// measure on; the last entry holds for every measure past the list.
class TCvSignatureList {
public:
    TCvSignatureList() : FWords{0x0404} {}

    int Count() const { return static_cast<int>(FWords.size()); }
    uint16_t Word(int Measure) const;
    // numerator * WholeNote / denominator of measure's signature.
    int Length(int Measure) const;
    // The signature from the first bar line at or after Time on; false (and
    // nothing changes) when that bar line lies past MaxMeasures.
    bool Set(uint8_t Numerator, uint8_t Denominator, int32_t Time);
    // Measure index and offset of a time; false past MaxMeasures.
    bool Locate(int32_t Time, int& Measure, int& Offset) const;

    static int WordLength(uint16_t Word);

private:
    std::vector<uint16_t> FWords;
    mutable std::vector<int64_t> FStarts; // start of each listed measure and the end of the last; empty when stale
};

// The notes one quantising pass takes: all, those above or below middle C,
// or those of one track's staff.
enum TCvStaffFilter { sfAll, sfUpper, sfLower, sfTrackStaff };
// Tracks of a format-1 file that play a keyboard part on one channel keep a
// staff each, up to this many; later ones share the last.
constexpr int MaxTrackStaves = 4;

// round(A / B), a half to the even neighbour; A >= 0, B > 0.
int64_t RoundHalfEven(int64_t A, int64_t B);

// One call of TCvScore::ReadMidiFile: the chunks read into per-part event
// lists, then the score built from them.
class TCvMidiImport {
public:
    explicit TCvMidiImport(TCvScore& Score);
    ~TCvMidiImport();
    TCvMidiImport(const TCvMidiImport&) = delete;
    TCvMidiImport& operator=(const TCvMidiImport&) = delete;

    // Reads the chunks of the stream, from its position to its end.
    void ReadChunks(TStream& Stream);
    // Turns the lists read into measures of the piece.
    void BuildScore();
    // Raises the message that names the tracks an event ran past the end of, or
    // else the one that counts the notes the score could not hold.
    void ReportDamage() const;

private:
    // Reading (the file's chunks and tracks).
    class TTrack;
    void ReadChunk(TStream& Stream);
    void ReadTrack(const std::vector<uint8_t>& Body);
    void ReadEvents(TTrack& Track);
    // The notes of the track still waiting for their note-off, ended at Time
    // where the track is cut and counted as cut short: the rest of the track
    // is not read.
    void CutOpenNotes(int32_t Time);
    int32_t ScoreTime(int64_t FileTime) const;
    // Reports the share done: reading the file counts as much as building the parts.
    void Progress(int64_t Done) const;
    // A new part with its lists, appended by TCvPiece::AddPart or made by the
    // part's constructor; nil once the piece holds as many parts as a file can.
    TCvImportPart* NewPart(bool Append, uint8_t Channel);
    void SetChannel(TCvImportPart& Lists, int Channel);
    TCvImportPart* PartForChannel(TTrack& Track, int Channel, bool Create);
    void NeedCurrentPart(TTrack& Track);
    void NoteOff(TTrack& Track, int Channel, uint8_t Key, int32_t Time);
    void NoteOn(TTrack& Track, int Channel, uint8_t Key, uint8_t Velocity, int32_t Time);
    void CloseNote(TCvImportPart& Lists, uint8_t Key, int32_t Time);
    void ProgramChange(TTrack& Track, int Channel, uint8_t Program);
    void MetaEvent(TTrack& Track, uint8_t Type, const std::vector<uint8_t>& Data, int32_t Time);
    void Syllable(TTrack& Track, uint8_t Type, const std::string& Text, int32_t Time);
    void AddTempo(const std::vector<uint8_t>& Data, int32_t Time);
    void AddKeySignature(TTrack& Track, const std::vector<uint8_t>& Data, int32_t Time);
    // The key signatures a track gave before its first note go to the parts
    // it played notes into; those of a track without notes to every part.
    void FinishTrackKeys(TTrack& Track);
    // A key signature into the part's finished list before its first event at
    // or after the key's time; none when the part has a key there already.
    static void InsertKey(TCvImportPart& Lists, std::unique_ptr<TCvImportEvent> Key);

    // Building.
    // The keyboard parts of a format-1 file that tracks on one channel made
    // (a track name makes a part of its own) become one part with a staff per track.
    void JoinKeyboardTracks();
    void ApplyConductorKeys();
    void WriteColumnMarks();
    void BuildPart(TCvImportPart& Lists);
    void AddEmptyPart();
    // A staff for each track of a keyboard part whose notes came from several
    // tracks, given to its notes; how many (0 when the pitch chooses the staff).
    int AssignTrackStaves(TCvImportPart& Lists) const;
    // TrackStaves: the notes carry their tracks' staves (AssignTrackStaves).
    void DistributeEvents(TCvImportPart& Lists, bool TrackStaves);
    TCvImportEvents& MeasureList(int Index);
    TCvMeasure* NeedMeasure(int Index);
    void PlaceNote(TCvImportEvent& Event, int Index);
    // One piece of a note in measure Index; nil when the same key stands there
    // in the voice already. A piece that joins a chord takes the chord's value.
    TCvNote* PlacePiece(TCvImportEvent& Event, TCvNote* First, int Index, int Position, int Display, int Duration,
                        int Dots, int Staff, int Offset);
    int ChooseVoice(int Index, int Staff, int Position, int Duration);
    // A voice of the staff free over the time, other than the note's; one
    // added while the staff has room; -1 when there is none.
    int OtherVoice(int Index, int Staff, int Position, int Duration);
    // Whether a note placed in measure Index under the voice key sounds over
    // part of Position..Position + Duration; with Chords, one that starts at
    // Position does not count.
    bool VoiceTaken(int Index, int VoiceKey, int Position, int Duration, bool Chords) const;
    void PlaceLyric(TCvImportEvent& Event, TCvMeasure* Measure);
    // Gives the notes of a measure, its chords sorted, the accidentals that
    // make each sound the alteration it was placed with; Key is the key
    // signature in force, Previous the measure before (nil for the first).
    void SpellMeasure(TCvMeasure& Measure, const TCvItem* Key, const TCvMeasure* Previous);
    void FinishMeasures();
    void PlaceClefChanges();
    void AddTrackName();
    void AlignTrackNames();

    // Quantising one measure list: the notes the filter passes (for
    // sfTrackStaff those of Staff), their tuplets on Staff.
    void QuantizeMeasure(int Index, TCvStaffFilter Filter, int Staff);

    TCvScore& FScore;
    TCvPiece* FPiece = nullptr;
    int FDivision = 0; // file ticks per quarter note, 0 until the header is read
    int FFormat = 0;   // 0 one track, 1 simultaneous tracks, 2 independent ones
    bool FHeaderRead = false;
    int FTrackCount = 0;             // track chunks read so far
    int64_t FFileSize = 0;           // bytes of the file's chunks
    int64_t FTrackStart = 0;         // file position of the track being read
    std::vector<int> FDamagedTracks; // numbers (from 1) of the tracks cut short by damage
    int64_t FNotesLeftOut = 0;       // notes starting past the measures an import fills
    int64_t FNotesCut = 0;           // notes longer than a note's length, reaching past those measures or a track's cut
    TCvSignatureList FSignatures;
    TCvImportEvents FTempi;
    TCvImportEvents FConductorKeys;     // key signatures of tracks without notes
    std::vector<TCvLyric*> FTrackNames; // the texts made, owned by their measures
    std::vector<std::unique_ptr<TCvImportPart>> FParts;
    std::array<TCvImportPart*, 16> FFirstPart{};  // the piece's first part of each channel
    std::unordered_set<std::string> FDescription; // the description's lines folded to small letters

    // The part being built: its lists per measure, the key signature in force
    // and, per note being placed, its voice and spelling.
    TCvPart* FPart = nullptr;
    std::vector<TCvImportEvents> FMeasureLists;
    const TCvItem* FKeyInForce = nullptr;
    std::unordered_map<const TCvItem*, uint8_t> FPlacedKeys; // MIDI key of each note placed
    int FVoice = -1;                             // voice of the note being placed, -1 before its first piece
    int FNoteLength = 0;                         // the quantised length of the note being placed
    std::set<std::tuple<int, int, int>> FChords; // measure index, voice key and position of each chord
    // The notes placed in one measure, summed up so that placing a note need
    // not read the measure's list: the notes there stay in the order of their
    // position and voice key.
    struct TPlacedNotes {
        // Per voice key: each start and the latest end of the notes starting there.
        std::map<int, std::map<int, int>> Ends;
        // The first note in the list of each position and voice key.
        std::map<std::pair<int, int>, TCvNote*> Firsts;
        // Per staff and position: for each step, the alteration of the last
        // note in the list there, with its voice key (-1 when none).
        struct TStep {
            int VoiceKey = -1;
            uint8_t Alteration = 0;
        };
        std::map<std::pair<int, int>, std::array<TStep, 7>> Steps;
    };
    std::vector<TPlacedNotes> FPlaced; // per measure index
    std::vector<TCvItem*> FTuplets;    // the tuplet marks of the measure whose events are placed
    TPlacedNotes& Placed(int Index);
    uint8_t FSpelling = 0; // its spelling mark
};

} // namespace CvMidiImport
