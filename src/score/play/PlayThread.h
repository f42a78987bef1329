#pragma once

#include "platform/Object.h"
#include "score/layout/PlayWalk.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class TCvPart;
class TCvWindow;
struct TCvMeasureLayout;

// What the play and record threads share: the thread itself, the view, and
// the walk whose messages go out through the view's OnPlayShort and
// OnPlayLong.
class TCvMidiThread : public TObject, public TCvPerformer {
public:
    TCvMidiThread(TCvWindow* View, TCvWalkRules Rules);
    ~TCvMidiThread() override;
    TCvMidiThread(const TCvMidiThread&) = delete;
    TCvMidiThread& operator=(const TCvMidiThread&) = delete;

    // Starts Execute on a thread of its own at time-critical priority.
    void Resume();
    // Waits for Execute to end; nothing when called from the thread itself.
    void WaitFor();
    bool Finished() const { return FFinished; }

    TCvWindow* FView;

    // TCvPerformer: the walk's messages, each shown on the keyboard.
    void Short(uint8_t Status, uint8_t Data1, uint8_t Data2, const TCvPart* Part) override;
    void Long(const std::vector<uint8_t>& Data) override;
    void LitChanged() override;

protected:
    virtual void Execute() = 0;

    // The handle the messages of a part go with (0 = the MIDI output device).
    virtual intptr_t HandleOf(const TCvPart* Part) const;
    void Click(bool First);

    TCvPlayWalk FWalk;

private:
    std::thread FThread;
    std::atomic<bool> FFinished{false};
};

// Plays the score of one view in real time: paces the walk of its play
// order, clicks the metronome, ends or loops at the end of the score or of
// the selection.
class TCvPlayThread : public TCvMidiThread {
public:
    // Takes the view's selection range: the window thread may change the
    // selection while the thread plays.
    explicit TCvPlayThread(TCvWindow* View);

    // The run without a thread of its own, for a host that schedules timed
    // messages (the web viewer): Start once, then RunUntil as time passes.
    // A message goes out while FPlayDue of the view's play record holds its
    // time. False when there was nothing to play.
    bool Start();
    // Handles the ticks due before Until on the calling thread; at the end of
    // the run, or once playing was cleared, ends it. False once it has ended.
    bool RunUntil(double Until);

protected:
    void Execute() override;

private:
    enum TStep { stTick, stAtOnce, stEnd };
    TStep Tick();
    // Whether a repeat may start again: false when no tick played since the
    // run's last repeat.
    bool Restart();
    void End();
    bool FEnded = false;
    bool FStepped = true;

    int FNextBeat = 0;
    int FStartEntry = 0;
    int FStartEvent = 0;
    // The selection as playback started: two or more items end the run there.
    bool FSelRange = false;
    int FSelStartTime = 0;
    int FSelEndMeasure = 0;
    int FSelEndTime = 0;
};
