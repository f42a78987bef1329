#include "score/model/file/Arrays.h"

#include "score/model/Routins.h"

namespace CvArrays {

template <class T> void Write(TStream& stream, const std::vector<T>& values)
{
    CvRoutins::WriteCount(stream, values.size());
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    for (size_t i = 0; i < values.size(); ++i) {
        auto v = static_cast<std::make_unsigned_t<T>>(values[i]);
        for (size_t b = 0; b < sizeof(T); ++b)
            bytes[i * sizeof(T) + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    if (!bytes.empty())
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

template <class T> void Read(TStream& stream, std::vector<T>& values)
{
    const uint16_t count = stream.ReadU16();
    std::vector<uint8_t> bytes(size_t(count) * sizeof(T));
    if (!bytes.empty())
        stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    std::vector<T> result(count);
    for (size_t i = 0; i < count; ++i) {
        std::make_unsigned_t<T> v = 0;
        for (size_t b = 0; b < sizeof(T); ++b)
            v = static_cast<std::make_unsigned_t<T>>(v | (std::make_unsigned_t<T>(bytes[i * sizeof(T) + b]) << (8 * b)));
        result[i] = static_cast<T>(v);
    }
    values = std::move(result);
}

void WriteAlign(TStream& stream, const std::vector<uint8_t>& values)
{
    CvRoutins::WriteCount(stream, values.size());
    std::vector<uint8_t> bytes(values);
    bytes.resize(values.size() * 2, 0);
    if (!bytes.empty())
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void ReadAlign(TStream& stream, std::vector<uint8_t>& values)
{
    const uint16_t count = stream.ReadU16();
    std::vector<uint8_t> bytes(size_t(count) * 2);
    if (!bytes.empty())
        stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    bytes.resize(count);
    values = std::move(bytes);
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
