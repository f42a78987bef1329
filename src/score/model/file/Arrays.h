#pragma once

#include "platform/Stream.h"

#include <cstdint>
#include <type_traits>
#include <vector>

// Array sections of the chunks: a u16 count, then the elements little-endian.
// Reading raises when the data at hand ends first; the target keeps its value then.
namespace CvArrays {

template <class T> void Write(TStream& Stream, const std::vector<T>& Values);
template <class T> void Read(TStream& Stream, std::vector<T>& Values);

// Spacing-override bytes: count, then the count bytes and as many bytes that
// carry nothing (written as 0, ignored when read).
void WriteAlign(TStream& Stream, const std::vector<uint8_t>& Values);
void ReadAlign(TStream& Stream, std::vector<uint8_t>& Values);

extern template void Write<int16_t>(TStream&, const std::vector<int16_t>&);
extern template void Write<uint16_t>(TStream&, const std::vector<uint16_t>&);
extern template void Write<uint8_t>(TStream&, const std::vector<uint8_t>&);
extern template void Write<uint32_t>(TStream&, const std::vector<uint32_t>&);
extern template void Read<int16_t>(TStream&, std::vector<int16_t>&);
extern template void Read<uint16_t>(TStream&, std::vector<uint16_t>&);
extern template void Read<uint8_t>(TStream&, std::vector<uint8_t>&);
extern template void Read<uint32_t>(TStream&, std::vector<uint32_t>&);

} // namespace CvArrays
