/*
 * Tests date encoding, the replaceable clock behind Now and the tick counts, and the real system
 * clock. The installed clock is shared by the whole program, so the test that replaces it also has
 * to reset it.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

namespace ClockTestCases {

TEST(Clock, EncodeDateTimeUsesTheDelphiEpoch)
{
    struct Case {
        int y, m, d, h, n, s, ms;
        TDateTime expect;
    };
    // Whole days count from 30 December 1899 and the fraction is the time of day. For the day
    // before, 6:00 is a quarter, and -1 - 0.25 gives -1.25, not -0.75.
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0, 0.0},
        {1899, 12, 30, 12, 0, 0, 0, 0.5},
        {1900, 1, 1, 6, 0, 0, 0, 2.25},
        {1970, 1, 1, 0, 0, 0, 0, 25569.0},
        {2000, 2, 29, 18, 0, 0, 0, 36585.75},
        {1899, 12, 29, 6, 0, 0, 0, -1.25}, // before the epoch the time counts backwards
        {2026, 12, 12, 0, 0, 1, 500, 46368.0 + 1.5 / 86400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expect);
        // 1e-9 of a day is under a tenth of a millisecond, so an error of one millisecond is still
        // caught.
        EXPECT_NEAR(EncodeDateTime(c.y, c.m, c.d, c.h, c.n, c.s, c.ms), c.expect, 1e-9);
    }
}

TEST(Clock, FakeClockStandsInForTheSystemClock)
{
    TFakeClock fake;
    fake.SetTickCount(0xFFFFFFF0ull);
    fake.SetNow(EncodeDateTime(2026, 1, 31, 23, 59, 59, 900));
    SetClock(&fake);
    const uint32_t before = GetTickCount();
    // Moves ticks and time together by 32 ms. The low 32 bits wrap from 0xFFFFFFF0 to 0x10, and
    // 23:59:59.900 becomes 23:59:59.932, which is 68 ms before midnight.
    fake.Advance(0x20);
    EXPECT_EQ(GetTickCount64(), 0x100000010ull); // the 64-bit count does not wrap
    EXPECT_EQ(GetTickCount(), 0x10u);
    EXPECT_EQ(uint32_t(GetTickCount() - before), 0x20u); // unsigned difference across the wrap
    EXPECT_NEAR(Now(), EncodeDateTime(2026, 2, 1, 0, 0, 0, 0) - 68.0 / 86400000, 1e-9);
    // A null pointer takes the fake out of use, which must happen before this local object is
    // destroyed.
    SetClock(nullptr);
    EXPECT_NE(&Clock(), &fake);
}

TEST(Clock, SystemClockIsSteadyAndLocal)
{
    const uint64_t t0 = GetTickCount64();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const uint64_t t1 = GetTickCount64();
    // Only a lower bound is checked, as a sleep may last longer than asked.
    EXPECT_GE(t1 - t0, 20u);

    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0, hence the two additions.
    const TDateTime expect = EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                            local.tm_min, local.tm_sec, 0);
    // Five seconds allow for the fraction that time() drops and for the delay between the two
    // readings.
    EXPECT_NEAR(Now(), expect, 5.0 / 86400);
}

} // namespace ClockTestCases
