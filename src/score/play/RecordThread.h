#pragma once

#include "score/play/PlayThread.h"

// The clock of recording: moves the view's record position in real time,
// counts recording ticks, clicks the metronome, gives the count-in and plays
// the score's notes at the record position when asked. Every message goes to
// the MIDI output device (handle 0).
class TCvRecordThread : public TCvMidiThread {
public:
    // Plays along unlit; muted voices, staves and parts stay silent.
    explicit TCvRecordThread(TCvWindow* View) : TCvMidiThread(View, {.Light = false}) {}

protected:
    void Execute() override;
    intptr_t HandleOf(const TCvPart*) const override { return 0; }

private:
    // One tick; false when the piece has no measure to count in.
    bool Tick();
    void PlayAlong(const TCvMeasureLayout& R);

    TCvPiece* FPiece = nullptr;
    int FMeasureTick = 0;
    int FNextBeat = 0;
};
