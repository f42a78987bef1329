/*
 * Plays the score tick by tick, from the cursor or the position already in FPlay, until the music
 * or the selection ends or FPlaying is cleared. Start sets up the walk, Tick plays one step and
 * End silences it and informs the window. Execute does all this in real time, sleeping between
 * ticks, while RunUntil plays the ticks due up to a given time without sleeping and relies on an
 * earlier Start. The position and due time in FPlay are guarded by FPlayLock; where the play order
 * is needed too, PlayOrderLock is taken second.
 */
#include "score/play/PlayThread.h"
#include "platform/Pacer.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Piece.h"
#include "score/model/PlayEntry.h"
#include "score/model/Score.h"
#include "score/render/Window.h"

#include <algorithm>
#include <mutex>

namespace {

int BeatLength(const TCvMeasureLayout& R)
{
    // The low byte is the denominator, and a whole note is 512 ticks: 4 gives 128, 8 gives 64, and
    // 0 falls back to 128.
    const int denominator = R.TimeSignature & 0xFF;
    return denominator > 0 ? std::max(512 / denominator, 1) : 128;
}

} // namespace

TCvPlayThread::TCvPlayThread(TCvWindow* View)
    : TCvMidiThread(View, TCvWalkRules{}),
      FSelRange(View->PlaysSelection()),
      FSelStartTime(View->FSelStartTime),
      FSelEndMeasure(View->FSelEndMeasure),
      FSelEndTime(View->FSelEndTime)
{
}

void TCvPlayThread::Execute()
{
    if (!Start()) return;
    TCvWindow& v = *FView;
    TPacer& pacer = Pacer();
    auto& play = v.FPlay;
    while (play.FPlaying) {
        double due = 0;
        const TStep step = Tick();
        if (step == stEnd) break;
        // A jump back takes no time, so the due time stays and the tick at the new position
        // follows immediately.
        if (step == stAtOnce) continue;
        {
            std::lock_guard<std::mutex> lock(play.FPlayLock);
            // Counts from the previous due time, not from now, so a late tick shortens the
            // following waits instead of slowing the tempo.
            play.FPlayDue += play.FTickPeriod;
            due = play.FPlayDue;
        }
        // Sleeps outside the lock, so other threads can use the play state meanwhile.
        if (due > pacer.Now()) pacer.SleepUntil(due, play.FPlaying);
    }
    End();
}

// Returns true when the next tick is due after Until, and false once playback has ended; later
// calls then return false without running End again.
bool TCvPlayThread::RunUntil(double Until)
{
    if (FEnded) return false;
    auto& play = FView->FPlay;
    while (play.FPlaying) {
        {
            // The inner scope releases the lock before Tick, which takes the same non-recursive
            // mutex itself.
            std::lock_guard<std::mutex> lock(play.FPlayLock);
            if (play.FPlayDue > Until) return true;
        }
        const TStep step = Tick();
        if (step == stEnd) break;
        if (step == stAtOnce) continue;
        std::lock_guard<std::mutex> lock(play.FPlayLock);
        play.FPlayDue += play.FTickPeriod;
    }
    End();
    return false;
}

bool TCvPlayThread::Start()
{
    TCvWindow& v = *FView;
    TCvScore* score = v.Score();
    if (!score || !v.OnPlayShort || !v.OnPlayLong) {
        FEnded = true;
        return false;
    }
    TPacer& pacer = Pacer();
    auto& play = v.FPlay;
    bool started = false;
    {
        std::lock_guard<std::mutex> lock(play.FPlayLock);
        std::lock_guard<std::mutex> order(score->PlayOrderLock);
        // In real-time style the position already in FPlay is kept; other styles start at the
        // cursor.
        if (v.Style() != wsRealTime) {
            play.FPlayPiece = v.FCursorPiece;
            play.FPlayEntry = v.FCursorMeasure;
            play.FPlayTick = v.FCursorTime;
        }
        FWalk.TempoScale = v.TempoScale();
        started = FWalk.Begin();
        if (started) {
            FWalk.Chase();
            // Remembered for looping: Tick returns to this entry and event when the selection
            // ends.
            FStartEntry = play.FPlayEntry;
            FStartEvent = FWalk.EventIndex;
            FWalk.ChannelSetup();
        }
        play.FPlayDue = pacer.Now();
        play.FSounding.clear();
        FNextBeat = 0;
    }
    // Still returns true, so the caller's loop is skipped but End runs and the window learns that
    // playback stopped.
    if (!started) play.FPlaying = false;
    return true;
}

TCvPlayThread::TStep TCvPlayThread::Tick()
{
    TCvWindow& v = *FView;
    TCvScore& score = *v.Score();
    auto& play = v.FPlay;
    std::lock_guard<std::mutex> lock(play.FPlayLock);
    std::lock_guard<std::mutex> order(score.PlayOrderLock);
    // Read again at each tick, so a changed tempo scale takes effect during playback.
    FWalk.TempoScale = v.TempoScale();
    const TCvMeasureLayout* r = FWalk.Enter(true);
    if (!r) {
        // Without a selection end in the way, looping goes back to the first piece, not to where
        // playback started. The piece count is tested first because GetPiece(0) follows.
        if (v.FLoopPlay && score.PieceCount() > 0 && Restart()) {
            play.FPlayPiece = 0;
            play.FPlayEntry = 0;
            play.FPlayTick = 0;
            FWalk.EventIndex = 0;
            play.FTickPeriod = TickPeriodFor(score.GetPiece(0)->Tempo(), v.TempoScale());
            return stAtOnce;
        }
        play.FPlaying = false;
        return stEnd;
    }
    const TCvPlayEntry& entry = FWalk.Entry();
    // Selection end.
    if (FSelRange &&
        (entry.Measure > FSelEndMeasure || (entry.Measure == FSelEndMeasure && play.FPlayTick >= FSelEndTime))) {
        // The end is exclusive: with an end time of 256, tick 255 of the end measure is the last
        // one played.
        if (v.FLoopPlay && Restart()) {
            play.FPlayEntry = FStartEntry;
            play.FPlayTick = FSelStartTime;
            FWalk.EventIndex = FStartEvent;
            return stAtOnce;
        }
        play.FPlaying = false;
        return stEnd;
    }
    // Metronome.
    if (play.FPlayTick >= FNextBeat) {
        // The beat count advances even with the metronome off, so switching it on falls in with
        // the beat. From 0 in 3/4 the clicks come at 0, 128 and 256, the first one accented by its
        // own settings.
        if (v.FPlayMetronome) Click(FNextBeat == 0);
        FNextBeat += BeatLength(*r);
    }
    if (FWalk.Step()) FNextBeat = 0;
    FStepped = true;
    return stTick;
}

bool TCvPlayThread::Restart()
{
    // A repeat that played no tick since the last one has nothing to play:
    // it would only turn on the spot.
    if (!FStepped) return false;
    // Only a full Tick sets this again, so a second restart in a row is refused and Tick ends
    // playback.
    FStepped = false;
    return true;
}

void TCvPlayThread::End()
{
    FEnded = true;
    TCvWindow& v = *FView;
    {
        std::lock_guard<std::mutex> lock(v.FPlay.FPlayLock);
        FWalk.Silence();
    }
    TCvWindow* view = FView;
    // Captures the view and not this, because the posted call may run after the thread object is
    // gone.
    v.PostToWindow([view] {
        view->PlaybackStopped();
        if (!view->FDestroying) view->SetCursorTime(view->NearestNoteTime(view->FCursorTime));
    });
}
