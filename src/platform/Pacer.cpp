#include "platform/Pacer.h"

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <sched.h>

namespace {

using TSteady = std::chrono::steady_clock;

TSystemPacer SystemPacer;
std::atomic<TPacer*> CurrentPacer{&SystemPacer};

} // namespace

double TSystemPacer::Now()
{
    return std::chrono::duration<double, std::milli>(TSteady::now().time_since_epoch()).count();
}

void TSystemPacer::SleepUntil(double Due, const std::atomic<bool>& Running)
{
    const auto due = TSteady::time_point(
        std::chrono::duration_cast<TSteady::duration>(std::chrono::duration<double, std::milli>(Due)));
    std::unique_lock<std::mutex> lock(FLock);
    FWake.wait_until(lock, due, [&Running] { return !Running.load(); });
}

void TSystemPacer::Wake()
{
    // Taking the lock orders the caller's cleared flag before a sleeper's look at it.
    {
        std::lock_guard<std::mutex> lock(FLock);
    }
    FWake.notify_all();
}

double TFakePacer::Now()
{
    std::lock_guard<std::mutex> lock(FLock);
    return FNow;
}

void TFakePacer::SleepUntil(double Due, const std::atomic<bool>& /*Running*/)
{
    std::lock_guard<std::mutex> lock(FLock);
    FSleeps.push_back(Due);
    if (Due > FNow) FNow = Due;
}

void TFakePacer::Advance(double Milliseconds)
{
    std::lock_guard<std::mutex> lock(FLock);
    FNow += Milliseconds;
}

std::vector<double> TFakePacer::Sleeps()
{
    std::lock_guard<std::mutex> lock(FLock);
    return FSleeps;
}

TPacer& Pacer() { return *CurrentPacer.load(); }

void SetPacer(TPacer* Value) { CurrentPacer.store(Value ? Value : &SystemPacer); }

void SetThreadTimeCritical()
{
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 1;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}
