#pragma once

#include <cstdint>

// The 80-bit extended float of stored blocks (x87 layout, little-endian: a
// 64-bit mantissa with an explicit integer bit, then 15 exponent bits biased
// by 16383 and the sign). Converted to and from double in integer arithmetic,
// so nothing depends on the compiler's long double.
namespace Extended {

constexpr int kSize = 10;

// Rounds to nearest, ties to even; values beyond double's range become
// infinity or (signed) zero. NaN payloads keep their top bits.
double ToDouble(const uint8_t* p10);
// Exact for every double.
void FromDouble(double value, uint8_t* p10);

} // namespace Extended
