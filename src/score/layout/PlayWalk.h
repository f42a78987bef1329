#pragma once

// The performance of a score: one walk of the play order's time slots, tick
// by tick, that turns score items into MIDI messages and moves a play
// position. It neither locks nor sleeps: the player paces it in real time,
// the MIDI file writer writes what it yields at file times.

#include "score/layout/PlayPosition.h"
#include "score/model/MeasureLayout.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TCvItem;
class TCvMark;
class TCvPart;
class TCvPiece;
class TCvScore;
class TCvVoice;
struct TCvMeasureLayout;
struct TCvPlayEntry;

// Milliseconds per tick at a tempo (quarter notes per minute) and a tempo
// scale (percent). Tempos and scales below 1 count as 1; the result is never
// below MinTickPeriod.
double TickPeriodFor(double QuartersPerMinute, int TempoScale);
// A period after a tempo term of Value (100 + percent); never below MinTickPeriod.
double PeriodAfterTerm(double Period, int Value);
// Quarter notes per minute of a tempo mark (note value code, beats per minute).
double TempoMarkQuarters(const TCvItem& Mark);
// Microseconds a quarter in the integer steps a MIDI file states them: of a
// tempo in quarters per minute, after a tempo term of Value, of a tempo mark
// (its beat's exact share of a quarter). Kept within 1 .. 2^24 - 1.
int64_t QuarterMicroseconds(int QuartersPerMinute);
int64_t MicrosecondsAfterTerm(int64_t Microseconds, int Value);
int64_t TempoMarkMicroseconds(const TCvItem& Mark);
constexpr double MinTickPeriod = 0.25;

// Where the messages of a walk go.
class TCvPerformer {
public:
    virtual ~TCvPerformer() = default;
    // A channel message for the plug-in of Part (nil: the MIDI output).
    virtual void Short(uint8_t Status, uint8_t Data1, uint8_t Data2, const TCvPart* Part) = 0;
    // Raw bytes of a term or MIDI event, as stored.
    virtual void Long(const std::vector<uint8_t>& Data) = 0;
    // FTickPeriod changed: a tempo mark, a tempo term or a new piece.
    virtual void TempoChanged() {}
    virtual void Lyric(const TCvItem&) {}
    virtual void KeySignature(const TCvMark&) {}
    // A note or lyric was lit or unlit.
    virtual void LitChanged() {}
};

// How a walk performs.
struct TCvWalkRules {
    // Sounding notes and lyrics are lit; rests and ending notes unlight lyrics.
    bool Light = true;
    // Muted voices, staves and parts silence their notes, pedals and
    // portamentos (effect notes of muted voices are never started).
    bool Mutes = true;
    // Key signatures, fermatas, pedals, portamentos and raw events before an
    // entry's first tick still count.
    bool LateMarks = false;
    // The channel set-up sends voices' own volume and pan too.
    bool VoiceChannels = true;
};

// A channel number as a message carries it: 0 for numbers past 15.
inline uint8_t ChannelOf(int Channel) { return static_cast<uint8_t>(Channel >= 0 && Channel < 16 ? Channel : 0); }

class TCvPlayWalk {
public:
    TCvPlayWalk(TCvScore& Score, TCvPlayPosition& At, TCvPerformer& Out, TCvWalkRules Rules);

    int TempoScale = 100;
    // The tempo of FTickPeriod at scale 100 as a MIDI file states it.
    int64_t Microseconds = 500000;

    // Starts over in the piece of At.FPlayPiece: programs and the fermata
    // forgotten, the event index at the first slot not before At.FPlayTick.
    // False without that piece.
    bool Begin();
    // Sends what lies before the start (raw data, tempo terms, pedals), with
    // At.FPlayEntry still a measure number, which then becomes the first
    // entry of that measure (or stays as it is when no entry has it).
    void Chase();
    // FTickPeriod and Microseconds from the piece's own tempo.
    void PieceTempo();
    // Volume and pan of the piece's parts (and voices).
    void ChannelSetup();
    // The current entry's measure layout, the tick moved up to the entry's
    // first tick. At the end of a piece, with FollowPieces, the next piece
    // that plays with it is taken (FTickPeriod from its tempo); nil when none.
    const TCvMeasureLayout* Enter(bool FollowPieces);
    const TCvPlayEntry& Entry() const;
    TCvPiece* Piece() const { return FPiece; }
    // The tick's events, the endings of what sounds, then the advance to the
    // next tick (a fermata repeats it). True when a new entry begins.
    bool Step();
    // The position of the next slot to handle in the current measure.
    int EventIndex = 0;
    // Handles one slot; ChaseOnly handles only what a start sends ahead.
    void Handle(const TCvTimeSlot& Slot, bool ChaseOnly);
    // Note-offs of what ran out; every element counts one tick down.
    void Endings();
    // Note-offs for every note and effect note; lit items unlit; list emptied.
    void Silence();
    // Forgets the programs sent and those raw data chose.
    void ResetPrograms();
    // Whether a fermata holds the tick: the last step repeats it, and this
    // many repetitions follow.
    bool Holding() const { return FHolding; }
    int HoldsToCome() const { return FHolding ? FHoldCount + 1 : 0; }

private:
    void RawData(const std::vector<uint8_t>& Data);
    void ProgramFor(int Channel, uint32_t Program, const TCvPart* Part);
    void StartNote(TCvItem& Note, int Length);
    void StartEffect(TCvItem& Effect);
    void StartPortamento(TCvMark& Mark, int Length);
    void LightLyric(TCvItem& Lyric);
    void ReleaseLyrics(size_t From, const TCvItem& By, int Position, bool AtToo);
    bool Muted(const TCvVoice* Voice) const;
    // EventIndex at the first slot of the current entry not before the tick.
    void Locate();
    // Handles the notes carried from the entry before that are due at the tick.
    void HandleOutside();

    TCvScore& FScore;
    TCvPlayPosition& FAt;
    TCvPerformer& FOut;
    TCvWalkRules FRules;
    TCvPiece* FPiece = nullptr;
    const TCvMeasureLayout* FLayout = nullptr;
    // The entry whose slots EventIndex counts: a position moved from outside
    // starts its measure's slots afresh.
    int FPieceIndex = -1;
    int FEntered = -1;
    std::vector<uint32_t> FLastProgram;
    std::vector<uint16_t> FRawProgram;
    bool FHolding = false;
    int FHoldCount = 0;
    // Note slots past the end of the entry before (grace notes after its
    // last note), timed in the current entry.
    std::vector<TCvTimeSlot> FOutside;
};
