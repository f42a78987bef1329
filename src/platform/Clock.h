#pragma once

#include <cstdint>

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

// Where the program takes its time from. Timers and date fields ask the
// current clock, so that tests can put a settable one in its place.
class TClock {
public:
    virtual ~TClock() = default;
    // Milliseconds of a steady clock; never goes back, never wraps.
    virtual uint64_t TickCount() = 0;
    // The local date and time.
    virtual TDateTime Now() = 0;
};

class TSystemClock : public TClock {
public:
    uint64_t TickCount() override;
    TDateTime Now() override;
};

// A clock that moves only when told to.
class TFakeClock : public TClock {
public:
    uint64_t TickCount() override { return FTicks; }
    TDateTime Now() override { return FNow; }
    void SetTickCount(uint64_t ticks) { FTicks = ticks; }
    void SetNow(TDateTime now) { FNow = now; }
    // Moves both the tick count and the date.
    void Advance(uint64_t milliseconds);

private:
    uint64_t FTicks = 0;
    TDateTime FNow = 0;
};

// The current clock; SetClock(nullptr) restores the system clock. The clock
// set must outlive its use.
TClock& Clock();
void SetClock(TClock* clock);

uint64_t GetTickCount64();
// The low 32 bits, wrapping as the Windows call does (compare by unsigned difference).
uint32_t GetTickCount();
TDateTime Now();

// Delphi's encoding: before 1899-12-30 the time is subtracted from the day.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);
