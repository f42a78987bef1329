#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

// The clock and the sleep of a thread that runs in real time (the play and
// record threads): milliseconds of a 64-bit monotonic clock with sub-millisecond
// resolution, and a sleep until an absolute time that Wake cuts short.
class TPacer {
public:
    virtual ~TPacer() = default;
    // Milliseconds of a monotonic clock; never goes back, never wraps.
    virtual double Now() = 0;
    // Sleeps until Due (a time of Now), or until Running is found cleared
    // after a Wake; returns at once when Due has passed or Running is clear.
    virtual void SleepUntil(double Due, const std::atomic<bool>& Running) = 0;
    // Has every sleeper look at its Running flag again.
    virtual void Wake() = 0;
};

// The steady clock of the system.
class TSystemPacer : public TPacer {
public:
    double Now() override;
    void SleepUntil(double Due, const std::atomic<bool>& Running) override;
    void Wake() override;

private:
    std::mutex FLock;
    std::condition_variable FWake;
};

// A clock that moves only when a thread sleeps (to the time it sleeps until)
// or when told to: paced threads then run as fast as they can, at exact times.
class TFakePacer : public TPacer {
public:
    double Now() override;
    void SleepUntil(double Due, const std::atomic<bool>& Running) override;
    void Wake() override {}
    // Moves the clock on, as if the caller's work took that long.
    void Advance(double Milliseconds);
    // The times slept until, in order.
    std::vector<double> Sleeps();

private:
    std::mutex FLock;
    double FNow = 1000;
    std::vector<double> FSleeps;
};

// The process's pacer: the system's unless a test set another. The pacer set
// must outlive its use; nil restores the system's.
TPacer& Pacer();
void SetPacer(TPacer* Value);

// Asks for real-time scheduling of the calling thread (SCHED_FIFO, as the
// process's limits allow), timers without slack and the thread's stack locked
// in memory; quietly keeps what the system refuses.
void SetThreadTimeCritical();
