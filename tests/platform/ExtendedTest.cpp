/*
 * Tests conversion between double and the 10-byte extended format. Encode turns a double into
 * bytes, Make builds bytes that no double would produce, and results are compared through BitsOf,
 * because == takes 0.0 and -0.0 as equal and a NaN as unequal to itself. Going to extended is
 * exact; coming back has to round, overflow or underflow.
 */
#include "platform/Extended.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace ExtendedTestCases {

namespace {

using Bytes10 = std::vector<uint8_t>;

Bytes10 Encode(double d)
{
    Bytes10 b(10);
    Extended::FromDouble(d, b.data());
    return b;
}

// Lays out the 64-bit mantissa, lowest byte first, then the 16 bits of sign and exponent.
// Make(1ull << 63, 0x3FFF) gives seven zeros, 0x80, 0xFF, 0x3F, the pattern of 1.0.
Bytes10 Make(uint64_t mantissa, uint16_t signExp)
{
    Bytes10 b(10);
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(mantissa >> (8 * i));
    b[8] = static_cast<uint8_t>(signExp);
    b[9] = static_cast<uint8_t>(signExp >> 8);
    return b;
}

uint64_t BitsOf(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, 8);
    return u;
}

} // namespace

TEST(Extended, KnownBytePatterns)
{
    struct Case {
        double value;
        Bytes10 bytes;
    };
    // The exponent is biased by 0x3FFF and the mantissa stores its leading 1 explicitly. 1000 is
    // 1.953125 * 2^9, so the exponent is 0x4008 and the top mantissa byte 1.953125 * 128 = 250, or
    // 0xFA. The sign is the top bit of the last byte.
    const Case cases[] = {
        {1.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
        {-2.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}},
        {0.5, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F}},
        {1000.0, {0, 0, 0, 0, 0, 0, 0, 0xFA, 0x08, 0x40}},
        {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {-0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}},
        {std::numeric_limits<double>::infinity(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}},
        {-std::numeric_limits<double>::infinity(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF}},
        // 2^-1074: the smallest subnormal double is a normal extended value.
        {std::numeric_limits<double>::denorm_min(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xCD, 0x3B}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Encode(c.value), c.bytes);
        EXPECT_EQ(BitsOf(Extended::ToDouble(c.bytes.data())), BitsOf(c.value));
    }
}

TEST(Extended, EveryKindOfDoubleRoundTripsExactly)
{
    using L = std::numeric_limits<double>;
    // Exact equality is a fair demand: 64 mantissa bits hold the 53 of a double, and the exponent
    // range is wider too. The list goes through both ends of the normal and subnormal ranges, and
    // 2^52 + 1, which uses the lowest mantissa bit.
    const double values[] = {1.0,
                             -1.0,
                             0.1,
                             1.0 / 3.0,
                             3.141592653589793,
                             1e300,
                             -1e-300,
                             254.0 / 96.0,
                             L::max(),
                             -L::max(),
                             L::min(),
                             L::min() / 2,
                             L::min() - L::denorm_min(),
                             L::denorm_min(),
                             3 * L::denorm_min(),
                             L::epsilon(),
                             1 + L::epsilon(),
                             4503599627370497.0,
                             0.0,
                             -0.0,
                             L::infinity(),
                             -L::infinity()};
    for (double d : values) {
        SCOPED_TRACE(d);
        EXPECT_EQ(BitsOf(Extended::ToDouble(Encode(d).data())), BitsOf(d));
    }
    // NaN payloads survive, quiet or signalling.
    for (uint64_t bits : {0x7FF8000000000000ull, 0xFFF8000000000123ull, 0x7FF0000000000001ull}) {
        double nan;
        // The bits are copied in because a payload cannot be written as an ordinary number.
        std::memcpy(&nan, &bits, 8);
        EXPECT_EQ(BitsOf(Extended::ToDouble(Encode(nan).data())), bits);
    }
}

TEST(Extended, ExtendedValuesRoundToNearestEven)
{
    using L = std::numeric_limits<double>;
    // The explicit leading 1 of the mantissa; alone, with exponent 0x3FFF, it stands for 1.0.
    const uint64_t one = 1ull << 63;
    const double ulp = L::epsilon(); // of 1.0
    struct Case {
        const char* what;
        Bytes10 bytes;
        double expect;
    };
    // A double keeps 53 of the 64 mantissa bits, so the low 11 are rounded away: 0x800 is one ulp
    // and 0x400 half of one. 0xC00 is one and a half ulps, a tie that goes to the even 2. Below
    // the normal range the step is fixed at 2^-1074: 1.5 steps tie and go to 2, 0.75 of a step
    // rounds to 1, and exactly half goes to 0.
    const Case cases[] = {
        {"pi rounds down", Make(0xC90FDAA22168C235ull, 0x4000), 3.141592653589793},
        {"below half an ulp", Make(one + 0x3FF, 0x3FFF), 1.0},
        {"tie to even (down)", Make(one + 0x400, 0x3FFF), 1.0},
        {"above half", Make(one + 0x401, 0x3FFF), 1.0 + ulp},
        {"tie to even (up)", Make(one + 0xC00, 0x3FFF), 1.0 + 2 * ulp},
        {"carry into the exponent", Make(~0ull, 0x3FFF), 2.0},
        {"carry past max is infinity", Make(~0ull, 0x3FFF + 1023), L::infinity()},
        {"just below the overflow tie", Make(~0ull - 0x400, 0x3FFF + 1023), L::max()},
        {"too large", Make(one, 0x7FFE), L::infinity()},
        {"too large, negative", Make(one, 0xFFFE), -L::infinity()},
        {"too small", Make(one, 0x0001), 0.0},
        {"too small, negative", Make(one, 0x8001), -0.0},
        {"half the smallest subnormal ties to zero", Make(one, 0x3FFF - 1075), 0.0},
        {"1.5 x half rounds up", Make(one | (one >> 1), 0x3FFF - 1075), L::denorm_min()},
        {"subnormal tie to even", Make(one | (one >> 1), 0x3FFF - 1074), 2 * L::denorm_min()},
        {"subnormal carries into the smallest normal", Make(~0ull, 0x3FFF - 1023), L::min()},
        {"extended denormal", Make(1, 0x0000), 0.0},
        {"pseudo-denormal", Make(one, 0x0000), 0.0},
        {"unnormal takes its numeric value", Make(one >> 1, 0x3FFF), 0.5},
        {"zero mantissa with an exponent", Make(0, 0x4005), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing bits also checks the sign of a zero result, as in the row that underflows to
        // -0.0.
        EXPECT_EQ(BitsOf(Extended::ToDouble(c.bytes.data())), BitsOf(c.expect));
    }
}

// Exponent 0x7FFF is kept for infinities and NaNs. Cutting one | 1 down to 53 bits would leave the
// mantissa of infinity, so the conversion has to keep some payload bit set.
TEST(Extended, NaNsAndPseudoInfinities)
{
    const uint64_t one = 1ull << 63;
    // A NaN whose payload sits only in bits double cannot hold stays a NaN.
    EXPECT_TRUE(std::isnan(Extended::ToDouble(Make(one | 1, 0x7FFF).data())));
    EXPECT_TRUE(std::isnan(Extended::ToDouble(Make(0xC000000000000000ull, 0xFFFF).data())));
    // A zero mantissa lacks the leading 1 that a true infinity has, so this reads as a NaN.
    EXPECT_TRUE(std::isnan(Extended::ToDouble(Make(0, 0x7FFF).data())));
    // This is minus infinity; only its sign is checked here.
    EXPECT_TRUE(std::signbit(Extended::ToDouble(Make(one, 0xFFFF).data())));
}

} // namespace ExtendedTestCases
