/*
 * Turns vectors of integers into counted array sections and back, building each value from bytes
 * by shifts, so the stored form does not depend on the machine's byte order. Write and Read share
 * one layout for the element types instantiated at the end, while WriteAlign and ReadAlign handle
 * bytes with a doubled payload. Elements pass through a temporary buffer, and the readers assign
 * the caller's vector as their last step.
 */
#include "score/model/file/Arrays.h"

#include "score/model/Routins.h"

namespace CvArrays {

template <class T> void Write(TStream& Stream, const std::vector<T>& Values)
{
    CvRoutins::WriteCount(Stream, Values.size());
    std::vector<uint8_t> bytes(Values.size() * sizeof(T));
    for (size_t i = 0; i < Values.size(); ++i) {
        // The unsigned type makes the right shift bring in zeros and keeps the bit pattern:
        // int16_t -2 becomes 0xFFFE and is stored as FE FF.
        auto v = static_cast<std::make_unsigned_t<T>>(Values[i]);
        for (size_t b = 0; b < sizeof(T); ++b) bytes[i * sizeof(T) + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    if (!bytes.empty()) Stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

template <class T> void Read(TStream& Stream, std::vector<T>& Values)
{
    const uint16_t count = Stream.ReadU16();
    std::vector<uint8_t> bytes(size_t(count) * sizeof(T));
    if (!bytes.empty()) Stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    std::vector<T> result(count);
    for (size_t i = 0; i < count; ++i) {
        std::make_unsigned_t<T> v = 0;
        for (size_t b = 0; b < sizeof(T); ++b)
            v = static_cast<std::make_unsigned_t<T>>(v |
                                                     (std::make_unsigned_t<T>(bytes[i * sizeof(T) + b]) << (8 * b)));
        result[i] = static_cast<T>(v);
    }
    Values = std::move(result);
}

void WriteAlign(TStream& Stream, const std::vector<uint8_t>& Values)
{
    CvRoutins::WriteCount(Stream, Values.size());
    std::vector<uint8_t> bytes(Values);
    // The padding goes behind the values, not between them: {5, 7} is stored as count 2, then 5 7
    // 0 0.
    bytes.resize(Values.size() * 2, 0);
    if (!bytes.empty()) Stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void ReadAlign(TStream& Stream, std::vector<uint8_t>& Values)
{
    const uint16_t count = Stream.ReadU16();
    std::vector<uint8_t> bytes(size_t(count) * 2);
    if (!bytes.empty()) Stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Cuts off the second half, so just the values reach the caller.
    bytes.resize(count);
    Values = std::move(bytes);
}

template void Write<int16_t>(TStream&, const std::vector<int16_t>&);
template void Write<uint16_t>(TStream&, const std::vector<uint16_t>&);
template void Write<uint8_t>(TStream&, const std::vector<uint8_t>&);
template void Write<uint32_t>(TStream&, const std::vector<uint32_t>&);
template void Read<int16_t>(TStream&, std::vector<int16_t>&);
template void Read<uint16_t>(TStream&, std::vector<uint16_t>&);
template void Read<uint8_t>(TStream&, std::vector<uint8_t>&);
template void Read<uint32_t>(TStream&, std::vector<uint32_t>&);

} // namespace CvArrays
