#pragma once

#include "platform/Object.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class TCvItem;
class TCvPart;
class TCvPiece;
class TCvWindow;
struct TCvMeasureLayout;
struct TCvTimeSlot;

// Milliseconds per tick at a tempo (quarter notes per minute) and a tempo
// scale (percent). Tempos and scales below 1 count as 1; the result is never
// below MinTickPeriod.
double TickPeriodFor(double QuartersPerMinute, int TempoScale);
// A period after a tempo term of Value (100 + percent); never below MinTickPeriod.
double PeriodAfterTerm(double Period, int Value);
// Quarter notes per minute of a tempo mark (note value code, beats per minute).
double TempoMarkQuarters(const TCvItem& Mark);
constexpr double MinTickPeriod = 0.25;

// What the play and record threads share: the thread itself, the view, the
// per-channel program state and the messages of score items.
class TCvMidiThread : public TObject {
public:
    explicit TCvMidiThread(TCvWindow* View) : FView(View) {}
    ~TCvMidiThread() override;
    TCvMidiThread(const TCvMidiThread&) = delete;
    TCvMidiThread& operator=(const TCvMidiThread&) = delete;

    // Starts Execute on a thread of its own at time-critical priority.
    void Resume();
    // Waits for Execute to end; nothing when called from the thread itself.
    void WaitFor();
    bool Finished() const { return FFinished; }

    TCvWindow* FView;

protected:
    virtual void Execute() = 0;

    void ResetPrograms();
    // Sends through the view's OnPlayShort / OnPlayLong when assigned.
    void Short(uint8_t Status, uint8_t Data1, uint8_t Data2, intptr_t Handle, bool Show);
    void Long(const std::vector<uint8_t>& Data);
    // Raw bytes of a term or MIDI event; a program change in them stops the
    // automatic program changes of its channel.
    void RawData(const std::vector<uint8_t>& Data);
    // Bank selects and program change for a program word when it differs from
    // the channel's last one and no raw program change was met there.
    void ProgramFor(int Channel, uint32_t Program, intptr_t Handle);
    // The handle the messages of a part go with (0 = the MIDI output device).
    virtual intptr_t HandleOf(const TCvPart* Part) const;
    void Click(bool First);

    // Starts a note or effect note (restrike first), a pedal or portamento
    // mark; the tick work of both threads.
    void StartNote(TCvItem& Note, bool Light);
    void StartEffect(TCvItem& Effect);
    void Pedal(TCvItem& Mark);
    void StartPortamento(TCvItem& Mark, int Length);
    // Walks the sounding list from the end: note-offs of what ran out.
    void Endings(bool ReleaseLyrics);
    // Note-offs for every note and effect note of the sounding list; lit
    // items are unlit, and the list is emptied.
    void SilenceAll();

    std::array<uint32_t, 16> FLastProgram{};
    std::array<uint16_t, 16> FRawProgram{};

private:
    std::thread FThread;
    std::atomic<bool> FFinished{false};
};

// Plays the score of one view in real time.
class TCvPlayThread : public TCvMidiThread {
public:
    // Takes the view's selection range: the window thread may change the
    // selection while the thread plays.
    explicit TCvPlayThread(TCvWindow* View);

protected:
    void Execute() override;

private:
    // One run of the tick loop; false when playback ends.
    enum TStep { stTick, stAtOnce, stEnd };
    TStep Tick();
    void Chase();
    void ChannelSetup(const TCvPiece& Piece);
    void HandleEvent(const TCvTimeSlot& Slot, bool ChaseOnly);
    void ReleaseLyricsBefore(const TCvItem& Rest, int Tick);
    void LightLyric(TCvItem& Lyric);
    void End();

    TCvPiece* FPiece = nullptr;
    int FEventIndex = 0;
    int FNextBeat = 0;
    int FBeatLength = 128;
    int FStartEntry = 0;
    int FStartEvent = 0;
    bool FHolding = false;
    int FHoldCount = 0;
    // The selection as playback started: two or more items end the run there.
    bool FSelRange = false;
    int FSelStartTime = 0;
    int FSelEndMeasure = 0;
    int FSelEndTime = 0;
};
