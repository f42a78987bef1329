/*
 * Sends every time query through one replaceable clock, held in an atomic pointer, and converts
 * calendar dates to day numbers.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <ctime>

namespace {

TSystemClock SystemClock;
std::atomic<TClock*> CurrentClock{&SystemClock};

constexpr double kMsPerDay = 86400000.0;

// Days from 1970-01-01 in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int m, int d)
{
    // Years are counted from March, which puts the leap day last: January and February belong to
    // the year before.
    y -= m <= 2;
    // Rounds down for negative years too, so yoe stays within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Days since 1 March: 1 April gives (153 + 2) / 5 = 31.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

} // namespace

uint64_t TSystemClock::TickCount()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TDateTime TSystemClock::Now()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    // A leap second, 60, is held at 59 so that the time does not run into the next minute.
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec > 59 ? 59 : local.tm_sec, static_cast<int>(ts.tv_nsec / 1000000));
}

void TFakeClock::Advance(uint64_t milliseconds)
{
    FTicks += milliseconds;
    FNow += static_cast<double>(milliseconds) / kMsPerDay;
}

TClock& Clock() { return *CurrentClock.load(); }

void SetClock(TClock* clock) { CurrentClock.store(clock ? clock : &SystemClock); }

uint64_t GetTickCount64() { return Clock().TickCount(); }

uint32_t GetTickCount() { return static_cast<uint32_t>(GetTickCount64()); }

TDateTime Now() { return Clock().Now(); }

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    // 25569 is the day number of 1970-01-01, so noon on that day encodes as 25569.5.
    const double date = static_cast<double>(DaysFromCivil(year, month, day) + 25569);
    const double time = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / kMsPerDay;
    // 1899-12-29 06:00 has date -1 and time 0.25, giving -1.25.
    return date >= 0 ? date + time : date - time;
}
