/*
 * Runs window timers from one shared list of those now running: Update adds to it, and Update and
 * the destructor remove from it. Under the system clock QTimer's timeout leads to Fire; under
 * another clock that timeout is ignored and FireDue walks the list instead.
 */
#include "controls/Timer.h"

#include "platform/Clock.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<TTimer*>& RunningTimers()
{
    static std::vector<TTimer*> timers;
    return timers;
}

bool SystemClockInUse() { return dynamic_cast<TSystemClock*>(&Clock()) != nullptr; }

} // namespace

TTimer::TTimer(QObject* AOwner) : QObject(AOwner)
{
    FQTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FQTimer, &QTimer::timeout, this, [this] {
        if (SystemClockInUse()) Fire();
    });
}

TTimer::~TTimer()
{
    auto& timers = RunningTimers();
    timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
}

void TTimer::SetEnabled(bool Value)
{
    if (Value == FEnabled) return;
    FEnabled = Value;
    Update();
}

void TTimer::SetInterval(unsigned Value)
{
    if (Value == FInterval) return;
    FInterval = Value;
    Update();
}

void TTimer::SetOnTimer(TNotifyEvent Value)
{
    FOnTimer = std::move(Value);
    Update();
}

// As a window timer, every change restarts the count.
void TTimer::Update()
{
    auto& timers = RunningTimers();
    timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
    FQTimer.stop();
    FRunning = FEnabled && FInterval != 0 && FOnTimer;
    if (!FRunning) return;
    FLast = GetTickCount64();
    timers.push_back(this);
    FQTimer.start(static_cast<int>(std::min<unsigned>(FInterval, INT32_MAX)));
}

void TTimer::Fire()
{
    // Counts on from now, not from the missed due time, so a late timer does not catch up.
    FLast = GetTickCount64();
    // The handler may free the timer or replace its handler.
    TNotifyEvent handler = FOnTimer;
    if (handler) handler(this);
}

void TTimer::FireDue()
{
    const uint64_t now = GetTickCount64();
    std::vector<TTimer*> fired;
    // Searches the list afresh after each firing, as a handler may start, stop or free timers. The
    // earliest due goes first: with intervals 100 and 150 started at 0 and the clock at 200, the
    // 100 one. The fired list keeps a timer from firing twice in one call.
    for (;;) {
        TTimer* next = nullptr;
        for (TTimer* timer : RunningTimers()) {
            if (std::find(fired.begin(), fired.end(), timer) != fired.end()) continue;
            if (now - timer->FLast < timer->FInterval) continue;
            if (!next || timer->FLast + timer->FInterval < next->FLast + next->FInterval) next = timer;
        }
        if (!next) return;
        fired.push_back(next);
        next->Fire();
    }
}
