#include "platform/Pacer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#ifndef __EMSCRIPTEN__ // a browser page has no threads to schedule
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace {

using TSteady = std::chrono::steady_clock;

// The part of a time-critical thread's stack locked in memory, below the
// frame that asks: more than the play and record threads reach.
constexpr uintptr_t LockedStack = 256 * 1024;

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
#ifndef __EMSCRIPTEN__
    // Timers wake the thread at their time: one nanosecond of slack (0 would
    // restore the default).
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    // The stack from a stretch below this frame to its top is faulted in and
    // locked, so that no page fault stalls a tick.
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* base = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attr, &base, &size) == 0 && base) {
            const uintptr_t page = static_cast<uintptr_t>(std::max(1L, sysconf(_SC_PAGESIZE)));
            const uintptr_t low = reinterpret_cast<uintptr_t>(base);
            const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) & ~(page - 1);
            const uintptr_t top = low + size;
            const uintptr_t from = std::max(low, here > LockedStack ? here - LockedStack : low);
            if (top > from) mlock(reinterpret_cast<void*>(from), top - from);
        }
        pthread_attr_destroy(&attr);
    }
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 1;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
#endif
}
