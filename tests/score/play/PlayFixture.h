#pragma once

// A laid-out score shown in a view whose playback goes to a log sink, paced
// by a clock that moves only when the play thread sleeps (or a test moves it).

#include "../layout/LayoutFixture.h"
#include "platform/Midi.h"
#include "platform/Pacer.h"
#include "score/render/Window.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A pacer whose sleeps wait until the test lets them go, one at a time.
class TSteppingPacer : public TPacer {
public:
    double Now() override
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FNow;
    }
    void SleepUntil(double Due, const std::atomic<bool>& Running) override
    {
        std::unique_lock<std::mutex> lock(FLock);
        FSleeps.push_back(Due);
        ++FAsleep;
        FChanged.notify_all();
        FChanged.wait(lock, [&] { return FReleases > 0 || !Running; });
        if (FReleases > 0) --FReleases;
        --FAsleep;
        if (Due > FNow) FNow = Due;
    }
    void Wake() override
    {
        {
            std::lock_guard<std::mutex> lock(FLock);
        }
        FChanged.notify_all();
    }
    // Waits until the thread sleeps its Count-th sleep; false after 10 seconds.
    bool WaitSleeps(size_t Count)
    {
        std::unique_lock<std::mutex> lock(FLock);
        return FChanged.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return FAsleep > 0 && FSleeps.size() >= Count; });
    }
    void Release(int Count = 1)
    {
        {
            std::lock_guard<std::mutex> lock(FLock);
            FReleases += Count;
        }
        FChanged.notify_all();
    }
    std::vector<double> Sleeps()
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FSleeps;
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    double FNow = 1000;
    int FAsleep = 0;
    int FReleases = 0;
    std::vector<double> FSleeps;
};

// While it lives, the play and record threads pace themselves on Value.
class TPacerScope {
public:
    explicit TPacerScope(TPacer* Value) { SetPacer(Value); }
    ~TPacerScope() { SetPacer(nullptr); }
    TPacerScope(const TPacerScope&) = delete;
    TPacerScope& operator=(const TPacerScope&) = delete;
};

struct TPlayedScore : TLayoutScore {
    TFakePacer Fake;
    TPacer* Clock;
    TPacerScope Scope;
    TMidiLogSink Sink;
    TCvWindow View;
    int StopCount = 0;
    // Called for every short message on the play thread (after it is logged).
    std::function<void(uint8_t Status, uint8_t Data1)> OnShort;

    explicit TPlayedScore(TPacer* Pacer = nullptr)
        : Clock(Pacer ? Pacer : &Fake),
          Scope(Clock),
          Sink([this] { return Clock->Now(); })
    {
        Sink.Open();
        Piece->SetTempo(120);
        View.SetScore(&Score);
        View.OnPlayShort = [this](TObject*, uint8_t Status, uint8_t Data1, uint8_t Data2, int, bool) {
            Sink.SendShort(Status, Data1, Data2);
            if (OnShort) OnShort(Status, Data1);
        };
        View.OnPlayLong = [this](TObject*, const void* Data, uint16_t Length, int) {
            Sink.SendLong(static_cast<const uint8_t*>(Data), Length);
        };
        View.OnStopPlay = [this](TObject*) { ++StopCount; };
    }
    ~TPlayedScore()
    {
        View.Stop();
        View.SetScore(nullptr);
    }

    // Plays until the player ends by itself (10 seconds at most), then stops
    // the view and runs what the thread posted.
    void PlayToEnd()
    {
        View.Play();
        WaitEnd();
    }
    void WaitEnd()
    {
        for (int i = 0; i < 10000 && View.FPlay.FPlaying; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        View.Stop();
        View.ProcessPosted();
    }

    // The log as "tick:hex bytes" lines, the tick counted in periods of
    // Period milliseconds from the first tick's time.
    std::string Log(double Period = 6000000.0 / 120 / 128 / 100) const
    {
        std::string s;
        char buf[16];
        for (const TMidiLogEntry& e : Sink.Entries()) {
            const double ticks = (e.Time - 1000) / Period;
            s += std::to_string(static_cast<long long>(ticks + (ticks < 0 ? -0.5 : 0.5))) + ":";
            for (uint8_t b : e.Data) {
                std::snprintf(buf, sizeof buf, " %02X", b);
                s += buf;
            }
            s += "\n";
        }
        return s;
    }
};
