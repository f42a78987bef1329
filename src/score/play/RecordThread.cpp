#include "score/play/RecordThread.h"
#include "platform/Pacer.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/render/Window.h"

#include <algorithm>
#include <mutex>

namespace {

// Whether Tick has a measure to count at Measure: a laid-out one, or the
// time after the last when every measure is laid out.
bool HasMeasureToCount(const TCvPiece& Piece, int Measure)
{
    const int laidOut = std::min<int>(Piece.MeasureCount, static_cast<int>(Piece.MeasureLayouts.size()));
    return (Measure >= 0 && Measure < laidOut) ||
        (laidOut > 0 && Piece.MeasureCount <= static_cast<int>(Piece.MeasureLayouts.size()));
}

} // namespace

void TCvRecordThread::Execute()
{
    TCvWindow& v = *FView;
    TCvScore* score = v.Score();
    if (!score) return;
    TPacer& pacer = Pacer();
    {
        std::lock_guard<std::mutex> lock(v.FRecordLock);
        FPiece = score->GetPiece(v.FCursorPiece);
        v.FRecordMeasure = v.FCursorMeasure;
        v.FRecordTime = v.FCursorTime;
        FMeasureTick = v.FCursorTime;
        v.FRecordDue = pacer.Now();
        v.FRecordTicks = 0;
        FNextBeat = 0;
        v.FCountIn = v.FRecordRealTime;
        FWalk.ResetPrograms();
        if (FPiece) {
            std::lock_guard<std::mutex> order(score->PlayOrderLock);
            if (!HasMeasureToCount(*FPiece, v.FRecordMeasure)) FPiece = nullptr;
        }
    }
    // Also when stopped before it got here: no end marker without a measure.
    if (!FPiece) return;
    while (v.FRecording) {
        if (!Tick()) return; // no measure to count: ends without the end marker
        double due = 0;
        {
            std::lock_guard<std::mutex> lock(v.FRecordLock);
            v.FRecordDue += v.FRecordTickPeriod;
            due = v.FRecordDue;
        }
        if (due > pacer.Now()) pacer.SleepUntil(due, v.FRecording);
    }
    TCvWindow* view = FView;
    std::lock_guard<std::mutex> lock(v.FRecordLock);
    // The end marker stops the recording through the window thread.
    view->PostToWindow([view] {
        if (view->OnPlayShort) view->OnPlayShort(view, 255, 47, 0, 0, true);
        if (!view->FDestroying) view->SetCursorTime(view->NearestNoteTime(view->FCursorTime));
    });
    FWalk.Silence();
}

bool TCvRecordThread::Tick()
{
    TCvWindow& v = *FView;
    TCvScore& score = *v.Score();
    std::lock_guard<std::mutex> lock(v.FRecordLock);
    std::lock_guard<std::mutex> order(score.PlayOrderLock);
    const int laidOut = std::min<int>(FPiece->MeasureCount, static_cast<int>(FPiece->MeasureLayouts.size()));
    const TCvMeasureLayout* r = nullptr;
    int signature = 0;
    bool past = false;
    if (v.FRecordMeasure >= 0 && v.FRecordMeasure < laidOut) {
        r = FPiece->MeasureLayouts[v.FRecordMeasure].get();
        signature = r->TimeSignature;
    } else if (laidOut > 0 && FPiece->MeasureCount <= static_cast<int>(FPiece->MeasureLayouts.size())) {
        r = FPiece->MeasureLayouts[laidOut - 1].get();
        signature = r->NextSignature;
        past = true;
    } else {
        return false;
    }
    const int denominator = signature & 0xFF;
    const int beat = denominator > 0 ? std::max(512 / denominator, 1) : 128;
    // Metronome.
    if (FMeasureTick >= FNextBeat) {
        if (v.FRecordMetronome) Click(FNextBeat == 0);
        FNextBeat += beat;
    }
    if (v.FPlayRecord && v.FRecordRealTime && !v.FCountIn && !past) PlayAlong(*r);
    // The counts of what plays along run on also while it is silenced.
    FWalk.Endings();
    // Advance.
    const int length = std::max<int>(r->Length, 1);
    if (FMeasureTick < length - 1) {
        ++FMeasureTick;
    } else {
        FMeasureTick = 0;
        FNextBeat = 0;
        if (v.FRecordRealTime && !v.FCountIn) ++v.FRecordMeasure;
        v.FCountIn = false;
    }
    if (v.FRecordRealTime && !v.FCountIn) v.FRecordTime = FMeasureTick;
    if (!v.FCountIn) ++v.FRecordTicks;
    return true;
}

// The slots at the record position, through the walk; its tempo changes
// are the recording's.
void TCvRecordThread::PlayAlong(const TCvMeasureLayout& R)
{
    TCvWindow& v = *FView;
    FWalk.TempoScale = v.TempoScale();
    v.FPlay.FTickPeriod = v.FRecordTickPeriod;
    for (const TCvTimeSlot& slot : R.TimeSlots)
        if (slot.Position == v.FRecordTime) FWalk.Handle(slot, false);
    v.FRecordTickPeriod = v.FPlay.FTickPeriod;
}
