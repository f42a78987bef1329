#pragma once

#include "platform/Stream.h"

#include <cstdint>
#include <vector>

// Chord data of chord symbols and chord frames: byte 0 = a, byte 1 = b, then
// a + b bytes. Stored as a u16 size and the bytes.
namespace CvElements {

// Makes a buffer hold what its counts say: a buffer shorter than 2 + a + b is
// padded with zeros, so that readers of the counts stay inside it. An empty
// buffer stays empty.
void NormalizeChordData(std::vector<uint8_t>& Data);

// A counted buffer copied from data: 2 + a + b bytes, padded with zeros where
// the available bytes end first.
std::vector<uint8_t> CopyChordData(const uint8_t* Data, size_t Available);

// Reads the u16 size and the data, bounded by the stream's end.
void ReadChordData(TStream& Stream, std::vector<uint8_t>& Data);
// An empty buffer is written as two zero counts.
void WriteChordData(TStream& Stream, const std::vector<uint8_t>& Data);

} // namespace CvElements
