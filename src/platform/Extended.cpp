#include "platform/Extended.h"

#include "platform/Bytes.h"

#include <bit>
#include <cstring>

namespace Extended {
namespace {

constexpr int kExtBias = 16383;
constexpr int kDoubleBias = 1023;
constexpr uint64_t kIntegerBit = uint64_t(1) << 63;
constexpr uint64_t kFraction52 = (uint64_t(1) << 52) - 1;

double FromBits(uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

uint64_t ToBits(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// m shifted right by s bits, rounded to nearest with ties to even.
uint64_t ShiftRound(uint64_t m, int s)
{
    if (s <= 0) return m;
    if (s > 64) return 0;
    uint64_t q = s == 64 ? 0 : m >> s;
    uint64_t rest = s == 64 ? m : m & ((uint64_t(1) << s) - 1);
    uint64_t half = uint64_t(1) << (s - 1);
    if (rest > half || (rest == half && (q & 1))) ++q;
    return q;
}

} // namespace

double ToDouble(const uint8_t* p10)
{
    const uint64_t mantissa = Bytes::GetU64(p10);
    const uint16_t signExp = Bytes::GetU16(p10 + 8);
    const uint64_t sign = uint64_t(signExp >> 15) << 63;
    const int exp = signExp & 0x7FFF;

    if (exp == 0x7FFF) {
        // Infinity needs the integer bit; anything else there is a NaN
        // (pseudo-infinities are invalid operands on the x87 too).
        if (mantissa == kIntegerBit) return FromBits(sign | (uint64_t(0x7FF) << 52));
        uint64_t fraction = (mantissa >> 11) & kFraction52;
        if (fraction == 0) fraction = uint64_t(1) << 51;
        return FromBits(sign | (uint64_t(0x7FF) << 52) | fraction);
    }
    if (mantissa == 0) return FromBits(sign);

    // value = mantissa * 2^(e - bias - 63); denormals share the exponent of
    // the smallest normal. Unnormals are taken at their numeric value.
    const int e = exp == 0 ? 1 : exp;
    const int lz = std::countl_zero(mantissa);
    const uint64_t m = mantissa << lz; // leading bit at 63
    int lead = e - kExtBias - lz;      // exponent of the leading bit
    if (lead > kDoubleBias) return FromBits(sign | (uint64_t(0x7FF) << 52));

    if (lead >= 1 - kDoubleBias) {
        uint64_t q = ShiftRound(m, 11); // 53 significant bits
        if (q >> 53) {                  // rounding carried out
            q >>= 1;
            ++lead;
            if (lead > kDoubleBias) return FromBits(sign | (uint64_t(0x7FF) << 52));
        }
        return FromBits(sign | (uint64_t(lead + kDoubleBias) << 52) | (q & kFraction52));
    }
    // Subnormal result: fewer significant bits; a carry into bit 52 yields
    // the smallest normal, which the bit pattern expresses by itself.
    const int shift = 11 + (1 - kDoubleBias - lead);
    return FromBits(sign | ShiftRound(m, shift));
}

void FromDouble(double value, uint8_t* p10)
{
    const uint64_t bits = ToBits(value);
    const uint16_t sign = static_cast<uint16_t>((bits >> 63) << 15);
    const int exp = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & kFraction52;

    uint64_t mantissa = 0;
    int extExp = 0;
    if (exp == 0x7FF) {
        mantissa = kIntegerBit | (fraction << 11);
        extExp = 0x7FFF;
    } else if (exp == 0) {
        if (fraction != 0) {
            const int lz = std::countl_zero(fraction);
            mantissa = fraction << lz;
            extExp = (63 - lz) - 1074 + kExtBias;
        }
    } else {
        mantissa = kIntegerBit | (fraction << 11);
        extExp = exp - kDoubleBias + kExtBias;
    }
    Bytes::PutU64(p10, mantissa);
    Bytes::PutU16(p10 + 8, static_cast<uint16_t>(sign | extExp));
}

} // namespace Extended
