#pragma once

#include <cstdint>

// Bits of a mark's flags byte (MarkBlock::Flags) for kinds that use it for
// nothing else.
namespace MarkBlock {
constexpr uint8_t VoltaOpen = 0x01;     // a volta's end has no hook (a last ending)
constexpr uint8_t TempoBrackets = 0x01; // a metronome mark stands in parentheses
} // namespace MarkBlock
