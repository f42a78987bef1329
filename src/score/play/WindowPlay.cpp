/*
 * Starts, paces and ends a view's playback and recording, and lets the window thread follow them.
 * Play and Record set the tick period and the running flag, then start a run that moves its own
 * position fields; FollowPlayPosition copies that position to the cursor and turns the page when
 * needed. Stop clears the flag, wakes the pacer and waits for the thread. Where locks nest, the
 * play lock comes before PlayOrderLock. Work that belongs on the window thread arrives through
 * PostToWindow and runs in ProcessPosted.
 */
#include "platform/Pacer.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Effect.h"
#include "score/model/items/Note.h"
#include "score/model/LayoutPage.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/play/PlayThread.h"
#include "score/play/RecordThread.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"

#include <algorithm>
#include <mutex>

namespace {

// The layout of a measure, or null when the index lies outside the laid-out ones. Callers hold
// PlayOrderLock while they use the result.
const TCvMeasureLayout* PlayLayoutOf(const TCvPiece& Piece, int Measure)
{
    if (Measure < 0 || Measure >= static_cast<int>(Piece.MeasureLayouts.size())) return nullptr;
    return Piece.MeasureLayouts[Measure].get();
}

bool SeparateStaves(const TCvPiece& Piece) { return Piece.SeparatedStaves() == 1; }

// A lock taken only while Active: the window thread's readers lock the play
// and record fields only while the thread runs.
class TLockWhile {
public:
    // Active is looked at once, here. The destructor goes by the stored pointer, so it unlocks
    // exactly what was locked even if the run starts or ends in between.
    TLockWhile(std::mutex& Lock, bool Active) : FLock(Active ? &Lock : nullptr)
    {
        if (FLock) FLock->lock();
    }
    ~TLockWhile()
    {
        if (FLock) FLock->unlock();
    }
    // A copy would unlock the same mutex a second time.
    TLockWhile(const TLockWhile&) = delete;
    TLockWhile& operator=(const TLockWhile&) = delete;

private:
    std::mutex* FLock;
};

} // namespace

// Defined here because both thread classes are complete in this place, which delete needs to run
// their destructors.
void TCvWindow::TThreadDelete::operator()(TCvPlayThread* Thread) const { delete Thread; }

void TCvWindow::TThreadDelete::operator()(TCvRecordThread* Thread) const { delete Thread; }

void TCvWindow::Play()
{
    if (!FScore) return;
    if (FPlayThread) { // a run that ended by itself and was not stopped yet
        FPlayThread->WaitFor();
        FPlayThread.reset();
    }
    FScore->UpdateVSTHandles();
    // A selection without a time range (marks, texts) leaves the cursor where it is.
    if (PlaysSelection()) SetCursorPieceMeasure(FSelStartPiece, FSelStartMeasure, FSelStartTime, false);
    // Taken after the cursor has moved to the selection, so the run starts at the tempo in force
    // there.
    const double period = TickPeriodFor(TempoAtCursor(), FTempoScale);
    {
        std::lock_guard<std::mutex> lock(FPlay.FPlayLock);
        FPlay.FTickPeriod = period;
        FPlay.FPlayChanged = true;
    }
    FPlayThread = std::unique_ptr<TCvPlayThread, TThreadDelete>(new TCvPlayThread(this));
    // Raised before the run starts: RunUntil ends a run whose flag is down.
    FPlay.FPlaying = true;
    if (FHost && FHost->SchedulesPlayback()) {
        // No thread is started for such a host. What is due now is handled at once, the rest as
        // PumpPlayback is called.
        if (FPlayThread->Start()) FPlayThread->RunUntil(Pacer().Now());
        return;
    }
    FPlayThread->Resume();
}

bool TCvWindow::PumpPlayback(double Until)
{
    // False also when no run exists or the host leaves pacing to a thread, so the caller can stop
    // pumping on false.
    if (!FPlayThread || !FHost || !FHost->SchedulesPlayback()) return false;
    return FPlayThread->RunUntil(Until);
}

void TCvWindow::Record()
{
    if (!FScore) return;
    // A recording that found no measure to count ends by itself and leaves its thread object
    // behind; it is joined before it is replaced.
    if (FRecordThread) {
        FRecordThread->WaitFor();
        FRecordThread.reset();
    }
    const double period = TickPeriodFor(TempoAtCursor(), FTempoScale);
    {
        std::lock_guard<std::mutex> lock(FRecordLock);
        FRecordTickPeriod = period;
    }
    FScore->RecordingStep = nullptr; // the run's first entry opens its step
    FRecordThread = std::unique_ptr<TCvRecordThread, TThreadDelete>(new TCvRecordThread(this));
    // Must precede Resume: Execute loops while this flag is up and would otherwise finish without
    // recording a tick.
    FRecording = true;
    FRecordThread->Resume();
}

void TCvWindow::Stop()
{
    // The object is tested as well as the flag, since a run that ended by itself still has to be
    // joined. When a play run exists, just that one is ended and a recording is left alone.
    if (FPlay.FPlaying || FPlayThread) {
        FPlay.FPlaying = false;
        Pacer().Wake();
        if (FPlayThread) {
            FPlayThread->WaitFor();
            // A run the host paces ends here: its notes are silenced.
            if (FHost && FHost->SchedulesPlayback()) FPlayThread->RunUntil(Pacer().Now());
            FPlayThread.reset();
        }
    } else if (FRecording || FRecordThread) {
        FRecording = false;
        // Cuts short the thread's sleep until the next tick, so that it sees the cleared flag
        // without delay.
        Pacer().Wake();
        if (FRecordThread) {
            // The caller must not hold FRecordLock: the thread takes it on its way out, and this
            // wait would never return.
            FRecordThread->WaitFor();
            FRecordThread.reset();
        }
    }
}

void TCvWindow::SetTempoScale(int32_t Value)
{
    // A tempo scale near 0 would make the tick period endless.
    Value = std::max<int32_t>(Value, MinTempoScale);
    if (Value == FTempoScale) return;
    if (FPlay.FPlaying) {
        // The tick period is replaced together with the scale, so the new speed applies to the
        // running playback. Otherwise storing the scale is enough, as Play and Record derive their
        // period from it.
        std::lock_guard<std::mutex> lock(FPlay.FPlayLock);
        FTempoScale = Value;
        FPlay.FTickPeriod = TickPeriodFor(TempoAtCursor(), FTempoScale);
    } else {
        FTempoScale = Value;
    }
}

// Quarters per minute for the cursor's place, 60 without a valid piece. Takes PlayOrderLock
// itself, so it must not be called with that lock held.
double TCvWindow::TempoAtCursor() const
{
    if (!FScore || FCursorPiece < 0 || FCursorPiece >= FScore->PieceCount()) return 60;
    const TCvPiece& piece = *FScore->GetPiece(FCursorPiece);
    std::lock_guard<std::mutex> order(FScore->PlayOrderLock);
    // Goes back through the play order from the entry with the cursor measure's index, or the last
    // entry if that is smaller. With an empty play order the loop is skipped and the piece's own
    // tempo counts.
    for (int k = std::min(FCursorMeasure, piece.PlayCount - 1); k >= 0; --k) {
        const TCvMeasureLayout* r = PlayLayoutOf(piece, piece.PlayOrder[k].Measure);
        if (!r) continue;
        // The first tempo mark in the measure decides, wherever in it the cursor stands.
        for (const TCvTimeSlot& slot : r->TimeSlots)
            if (slot.Item && slot.Item->Kind() == ikTempo) return TempoMarkQuarters(*slot.Item);
    }
    return piece.Tempo();
}

double TCvWindow::GetPlayTime()
{
    if (!FScore) return 0;
    // The play lock before the play order's, as the play thread takes them.
    if (FPlay.FPlaying || FStyle == wsRealTime) {
        TLockWhile lock(FPlay.FPlayLock, FPlay.FPlaying);
        std::lock_guard<std::mutex> order(FScore->PlayOrderLock);
        const TCvPiece* piece = FScore->GetPiece(FPlay.FPlayPiece);
        if (!piece || FPlay.FPlayEntry < 0 || FPlay.FPlayEntry >= piece->PlayCount) return 0;
        const TCvPlayEntry& e = piece->PlayOrder[FPlay.FPlayEntry];
        const TCvMeasureLayout* r = PlayLayoutOf(*piece, e.Measure);
        // The start comes from the play entry, since a repeated measure is played at several
        // times. An entry starting at 8000 with tick 128 at 2 ms per tick gives 8256.
        return r ? e.StartTime + FPlay.FPlayTick * r->MsPerTick : 0;
    }
    std::lock_guard<std::mutex> order(FScore->PlayOrderLock);
    const TCvPiece* piece = FScore->GetPiece(FCursorPiece);
    const TCvMeasureLayout* r = piece ? PlayLayoutOf(*piece, FCursorMeasure) : nullptr;
    // A cursor belongs to no play entry, so the measure's own start time is used.
    return r ? r->StartTime + FCursorTime * r->MsPerTick : 0;
}

double TCvWindow::GetPlayDuration()
{
    if (!FScore) return 0;
    int index = FCursorPiece;
    if (FPlay.FPlaying || FStyle == wsRealTime) {
        TLockWhile lock(FPlay.FPlayLock, FPlay.FPlaying);
        // Just the index is copied under the play lock, which is released before PlayOrderLock is
        // taken.
        index = FPlay.FPlayPiece;
    }
    const TCvPiece* piece = FScore->GetPiece(index);
    if (!piece) return 0;
    std::lock_guard<std::mutex> order(FScore->PlayOrderLock);
    return SeparateStaves(*piece) ? piece->PieceTime : FScore->ScoreTime;
}

void TCvWindow::SetPlayTime(double Time)
{
    if (!FScore) return;
    TLockWhile lock(FPlay.FPlayLock, FPlay.FPlaying);
    std::lock_guard<std::mutex> order(FScore->PlayOrderLock);
    // Searched from the end, so the first hit is the latest entry that has begun. With entries
    // starting at 0, 2000 and 4000, a time of 3500 picks the second and plays it from its start. A
    // time before every entry changes nothing.
    for (int p = FScore->PieceCount() - 1; p >= 0; --p) {
        const TCvPiece& piece = *FScore->GetPiece(p);
        for (int k = piece.PlayCount - 1; k >= 0; --k)
            if (piece.PlayOrder[k].StartTime <= Time) {
                FPlay.FPlayPiece = p;
                FPlay.FPlayEntry = k;
                FPlay.FPlayTick = 0;
                return;
            }
    }
}

// The page the cursor belongs on: a separate piece's own page, else the last
// page with music whose first piece and measure lie at or before the cursor
// (a page may end in a later piece than it begins with). -1 when none is found.
static int PageForCursor(TCvScore& Score, const TCvScoreView& View, int From, int To)
{
    const TCvPiece* piece = Score.GetPiece(View.FCursorPiece);
    // The stored page counts from 1: page 3 gives index 2, and 0 gives -1.
    if (piece && SeparateStaves(*piece)) return piece->SeparatedPage() > 0 ? piece->SeparatedPage() - 1 : -1;
    const auto& pages = Score.PageRecords();
    const int last = std::min<int>(Score.PageCount, static_cast<int>(pages.size())) - 1;
    // The direction decides which match is found. With pages starting at measures 0, 12 and 24 and
    // the cursor at 20, a backward search from the last page stops at the second; a forward search
    // returns the first page that qualifies.
    const int step = From <= To ? 1 : -1;
    for (int p = std::clamp(From, 0, std::max(last, 0)); last >= 0 && p != To + step; p += step) {
        if (p < 0 || p > last) break;
        const TCvLayoutPage& page = *pages[p];
        if (page.Empty) continue;
        if (page.RestartPiece < View.FCursorPiece ||
            (page.RestartPiece == View.FCursorPiece && View.FCursorMeasure >= page.FirstMeasure))
            return p;
    }
    return -1;
}

void TCvWindow::FollowPlayPosition()
{
    // Comes first, so calls posted by the threads run even when nothing plays or records any more.
    ProcessPosted();
    if (!FScore) return;
    if (FPlay.FPlaying) {
        const TCvPiece* piece = FScore->GetPiece(FPlay.FPlayPiece);
        if (!piece) return;
        // Both locks stay held through the drawing calls below. Nothing reached from there may
        // call GetPlayTime or TempoAtCursor, since std::mutex cannot be locked twice by one
        // thread.
        std::lock_guard<std::mutex> lock(FPlay.FPlayLock);
        std::lock_guard<std::mutex> order(FScore->PlayOrderLock);
        // Fetched again, because the play piece may have changed before the lock was taken.
        piece = FScore->GetPiece(FPlay.FPlayPiece);
        if (!piece || FPlay.FPlayEntry < 0 || FPlay.FPlayEntry >= piece->PlayCount) return;
        const int measure = piece->PlayOrder[FPlay.FPlayEntry].Measure;
        if (FPlay.FPlayPiece != FCursorPiece || measure != FCursorMeasure || FPlay.FPlayTick != FCursorTime) {
            // Hidden while the fields still hold the old position, and shown again once they hold
            // the new one.
            ShowCursor(false);
            if (FPlay.FPlayPiece != FCursorPiece) {
                FCursorPiece = FPlay.FPlayPiece;
                DoActiveChanged(CursorVoice());
            }
            FCursorMeasure = measure;
            FCursorTime = FPlay.FPlayTick;
            // The whole score is searched, as a repeat or jump can lead back to an earlier page.
            const int page = PageForCursor(*FScore, *this, FScore->PageCount - 1, 0);
            if (page >= 0 && page != FCursorPage) {
                FCursorPage = page;
                ArrangePageButtons();
                UpdatePageButtons();
            }
            ScrollToCursor(-1, true);
            UpdateRuleMarkers();
            ShowCursor(true);
        }
        if (FPlay.FPlayChanged) {
            InvalidatePages();
            FPlay.FPlayChanged = false;
        }
    } else if (FRecording) {
        std::lock_guard<std::mutex> lock(FRecordLock);
        if (FCursorMeasure == FRecordMeasure && FCursorTime == FRecordTime) return;
        ShowCursor(false);
        FCursorMeasure = FRecordMeasure;
        FCursorTime = FRecordTime;
        // Starts at the page after the cursor's, so the view turns once the cursor reaches the
        // first measure there.
        const int page = PageForCursor(*FScore, *this, FCursorPage + 1, FScore->PageCount - 1);
        // While the cursor's page is an empty one, the view stays on it.
        const bool skipped = FCursorPage >= 0 && FCursorPage < static_cast<int>(FScore->PageRecords().size()) &&
            FScore->PageRecords()[FCursorPage]->Empty;
        if (page >= 0 && page != FCursorPage && !skipped) {
            FCursorPage = page;
            ArrangePageButtons();
            UpdatePageButtons();
        }
        ScrollToCursor(-1, true);
        UpdateRuleMarkers();
        ShowCursor(true);
    }
}

void TCvWindow::PlaybackStopped()
{
    {
        // Released before the handler is called, so that OnStopPlay may use methods that take this
        // lock.
        std::lock_guard<std::mutex> lock(FPlay.FPlayLock);
        FPlay.FPlayChanged = true;
    }
    // The notes lit while playing show in their own colours again.
    if (!FDestroying) InvalidatePages();
    if (OnStopPlay) OnStopPlay(this);
}

void TCvWindow::SetPlayMetronome(bool Value)
{
    TLockWhile lock(FPlay.FPlayLock, FPlay.FPlaying);
    FPlayMetronome = Value;
}

void TCvWindow::SetRecordRealTime(bool Value)
{
    TLockWhile lock(FRecordLock, FRecording);
    FRecordRealTime = Value;
    // Left standing, a count-in would keep the tick count still and make Press and Release ignore
    // keys until the measure ends.
    if (!Value) FCountIn = false;
}

void TCvWindow::SetRecordTrim(bool Value)
{
    TLockWhile lock(FRecordLock, FRecording);
    FRecordTrim = Value;
}

void TCvWindow::SetRecordMetronome(bool Value)
{
    TLockWhile lock(FRecordLock, FRecording);
    FRecordMetronome = Value;
}

void TCvWindow::SetPlayRecord(bool Value)
{
    TLockWhile lock(FRecordLock, FRecording);
    FPlayRecord = Value;
    if (!FRecording || !OnPlayShort) return;
    // Notes sounding at the switch are released either way: channel 9 with key 38 sends 0x89, 38,
    // 0. The record thread runs its walk under this same lock, which is held while the handler is
    // called, so the handler must not take it.
    for (const TCvSounding& s : FPlay.FSounding) {
        uint8_t channel = 0, key = 0;
        if (s.Item->Kind() == ikNote) {
            channel = static_cast<TCvNote*>(s.Item)->Channel;
            key = static_cast<TCvNote*>(s.Item)->MidiPitch;
        } else if (s.Item->Kind() == ikEffect) {
            channel = static_cast<TCvEffect*>(s.Item)->Channel;
            key = static_cast<TCvEffect*>(s.Item)->MidiPitch;
        } else {
            continue;
        }
        OnPlayShort(this, static_cast<uint8_t>(0x80 | (channel & 0x0F)), key & 0x7F, 0, 0, true);
    }
}

bool TCvWindow::IsRecordCountIn()
{
    // Takes the record lock itself, so Press and Release ask before they lock it for the tick
    // count.
    TLockWhile lock(FRecordLock, FRecording);
    return FCountIn;
}

// A record field read under the record lock; 0 while nothing records.
int TCvWindow::RecordField(const int32_t& Field)
{
    // The field comes by reference so that it is read under the lock; by value the caller would
    // have copied it before.
    if (!FRecording) return 0;
    std::lock_guard<std::mutex> lock(FRecordLock);
    return Field;
}

int TCvWindow::GetRecordTicks() { return RecordField(FRecordTicks); }

int TCvWindow::GetRecordTime() { return RecordField(FRecordTime); }

int TCvWindow::GetRecordMeasure() { return RecordField(FRecordMeasure); }

void TCvWindow::AdvanceRecordPosition()
{
    if (!FRecording) return;
    // The cursor moves before the lock is taken, and the record position then follows it.
    // FollowPlayPosition finds the two equal and has nothing to redraw.
    CursorRight(false);
    std::lock_guard<std::mutex> lock(FRecordLock);
    FRecordMeasure = FCursorMeasure;
    FRecordTime = FCursorTime;
}

TCvScoreView::TRecordFlags TCvWindow::LockRecordFlags(std::unique_lock<std::mutex>& Lock)
{
    // The lock is handed to the caller, so the returned flags hold until the caller lets it go.
    // While nothing records, Lock is left as it came.
    if (FRecording) Lock = std::unique_lock<std::mutex>(FRecordLock);
    return {FRecording, FRecordMetronome, FRecordTrim};
}

void TCvWindow::PostToWindow(std::function<void()> Call)
{
    {
        std::lock_guard<std::mutex> lock(FPostLock);
        FPosted.push_back(std::move(Call));
    }
    // Told after the lock is released, so a host that answers by calling ProcessPosted at once
    // does not block on it.
    if (FHost) FHost->PostedCallsWaiting();
}

void TCvWindow::ProcessPosted()
{
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> lock(FPostLock);
        // Swapped out so the calls run without the lock and may post further ones; those wait for
        // the next round.
        calls.swap(FPosted);
    }
    for (auto& call : calls) call();
}

void TCvWindow::PlayShortWhilePlaying(TObject* Sender, uint8_t MidiMessage, uint8_t Data1, uint8_t Data2, int AVST,
                                      bool AShow)
{
    // Once playing is cleared, messages that still arrive here are dropped.
    if (FPlay.FPlaying && OnPlayShort) OnPlayShort(Sender, MidiMessage, Data1, Data2, AVST, AShow);
}
