#pragma once

#include <cstdint>

// Time signature words (numerator * 256 + denominator) as the layout takes
// them: a word that gives no sensible measure counts as 4/4.
namespace CvTime {

constexpr uint16_t Common = 0x0404;
constexpr int MaxLength = 8192; // ticks, 16 whole notes

// Numerator at least 1, denominator a power of two up to 64, length at most MaxLength.
constexpr bool IsValid(uint16_t Code)
{
    const int numerator = Code >> 8, denominator = Code & 0xFF;
    if (numerator < 1 || denominator < 1 || denominator > 64 || (denominator & (denominator - 1)) != 0) return false;
    return numerator * 512 / denominator <= MaxLength;
}
constexpr uint16_t Checked(uint16_t Code) { return IsValid(Code) ? Code : Common; }
// Length in ticks of a word; that of 4/4 for a word that is not valid.
constexpr uint16_t Length(uint16_t Code)
{
    const uint16_t c = Checked(Code);
    return static_cast<uint16_t>((c >> 8) * 512 / (c & 0xFF));
}

} // namespace CvTime
